// Shared pieces of the synchronization tests: started services in a fresh
// folder tree, names no other test run uses, owning handles and the helper
// program sync_child started as a separate process.
#pragma once

#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cossync.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace synctest
{
// Generous: the machine is slow and shared; only a fault makes a test wait this long.
const DWORD s_dwLongMs = 60000;

// A name of this test process: runs of both targets share one kernel name space.
std::string Unique(const std::string& a_strTag);

// "Global\" + name: how another program reaches a named object.
std::string Kernel(const std::string& a_strName);

// An owning handle, closed once.
class Handle
{
public:
    explicit Handle(HANDLE a_handle = nullptr) : m_handle(a_handle) {}
    ~Handle()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A manual-reset event in the global name space, for meeting a child.
HANDLE RawEvent(const std::string& a_strName);

// True when a thread other than the caller can take the named mutex at once
// (it then releases it again).
bool MutexFreeForOthers(const std::string& a_strName);

// sync_child started with these arguments; terminated if still running at the end.
class Child
{
public:
    explicit Child(const std::string& a_strArguments);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return m_pi.hProcess != nullptr; }
    HANDLE Process() const { return m_pi.hProcess; }
    DWORD Id() const { return m_pi.dwProcessId; }
    // The exit code once it ended, or 0xFFFFFFFF when it did not end in time.
    DWORD Wait();

private:
    PROCESS_INFORMATION m_pi;
};

// Services started with the shared folders redirected into a fresh folder, so
// that group files land in <folder>\common.
class SyncServices : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    ostest::StartEnvironment m_environment{m_temp.Path()};

    void SetUp() override;
    void TearDown() override;

    // The file behind a group.
    std::string GroupFile(const std::string& a_strGroup) const;
};
}  // namespace synctest
