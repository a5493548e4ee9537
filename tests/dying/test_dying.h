// Shared pieces of the tests in which another process dies at the worst
// moment: the helper program dying_child, brought to the state it is to die
// in and killed there by the test.
#pragma once

#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace dyingtest
{
// Generous: the machine is slow and shared; only a fault makes a test wait this long.
const DWORD s_dwLongMs = 60000;

// A name of this test process: runs of both targets share one kernel name space.
std::string Unique(const std::string& a_strTag);

// dying_child (or another helper program built beside the test) started with
// these arguments and a manual-reset event Global\<held> that it sets once it
// holds what it is to die holding. Killed at the end if it still runs.
class DyingChild
{
public:
    explicit DyingChild(const std::string& a_strArguments, const char* a_szProgram = "dying_child.exe");
    ~DyingChild();
    DyingChild(const DyingChild&) = delete;
    DyingChild& operator=(const DyingChild&) = delete;

    // The name to pass to the child as <held>.
    const std::string& HeldName() const { return m_strHeld; }
    // Starts the child with its arguments followed by the name of <held>;
    // true once it said it holds, false when it ended first or did not say so
    // within s_dwLongMs.
    bool StartAndWaitUntilHeld();
    // Ends it where it stands (TerminateProcess), as a crash or a task
    // manager would, and waits until it has ended.
    void Kill();
    // The exit code of a child that ended; 0xFFFFFFFF while it runs.
    DWORD ExitCode() const;

private:
    std::string m_strProgram;
    std::string m_strArguments;
    std::string m_strHeld;
    HANDLE m_hheld;
    PROCESS_INFORMATION m_pi;
};

// The services started for one test with the shared folders redirected into a
// fresh folder; the children inherit the redirection and find the same files.
class ServicesInTempFolder : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    ostest::StartEnvironment m_environment{m_temp.Path()};

    void SetUp() override;
    void TearDown() override;
};

// The other process that goes on: dying_child started with these arguments
// and waited for (at most s_dwLongMs); its exit code, 0xFFFFFFFF when it did
// not end.
DWORD RunChild(const std::string& a_strArguments);
}  // namespace dyingtest
