/*
 * Helpers for the dying tests: they start dying_child.exe or another sibling program, wait until
 * it holds what the test names, and kill it. A DyingChild is used in order: construct it, which
 * creates a manual-reset event with a per-process unique name; call StartAndWaitUntilHeld, which
 * passes that name as the last argument; then Kill. The destructor kills the child if it still
 * runs and closes every handle.
 */
#include "test_dying.h"

#include "os_coscfg.h"
#include "os_coscfg_services.h"

namespace dyingtest
{
namespace
{
bool Launch(const std::string& a_strArguments, PROCESS_INFORMATION* a_ppi, const char* a_szProgram = "dying_child.exe")
{
    std::string strCommand = "\"" + ostest::SiblingProgram(a_szProgram) + "\" " + a_strArguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // Under a heavy load Wine now and then fails to start a process: that is
    // no fault of the library, and the start is tried again.
    for (int iTry = 0; iTry < 3; ++iTry)
    {
        *a_ppi = PROCESS_INFORMATION();
        // The command line is passed as a writable buffer because CreateProcessA may modify it.
        if (CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, a_ppi)) return true;
        Sleep(100);
    }
    return false;
}

int s_iChildren = 0;
}  // namespace

std::string Unique(const std::string& a_strTag)
{
    // The process id keeps names apart between concurrent runs: with pid 1234 and tag "held.1",
    // the name is "ostest.dying.1234.held.1".
    return "ostest.dying." + std::to_string(GetCurrentProcessId()) + "." + a_strTag;
}

DyingChild::DyingChild(const std::string& a_strArguments, const char* a_szProgram)
    : m_strProgram(a_szProgram),
      m_strArguments(a_strArguments),
      m_strHeld(Unique("held." + std::to_string(++s_iChildren))),
      m_pi()
{
    m_hheld = CreateEventA(nullptr, TRUE, FALSE, ("Global\\" + m_strHeld).c_str());
}

DyingChild::~DyingChild()
{
    Kill();
    if (m_pi.hProcess) CloseHandle(m_pi.hProcess);
    if (m_pi.hThread) CloseHandle(m_pi.hThread);
    if (m_hheld) CloseHandle(m_hheld);
}

bool DyingChild::StartAndWaitUntilHeld()
{
    if (!m_hheld || !Launch(m_strArguments + " " + m_strHeld, &m_pi, m_strProgram.c_str())) return false;
    HANDLE ahwait[2] = {m_hheld, m_pi.hProcess};
    // Success only if the event is signalled first; if the child exits first, the wait answers
    // index 1 and ExitCode tells why.
    return WaitForMultipleObjects(2, ahwait, FALSE, s_dwLongMs) == WAIT_OBJECT_0;
}

void DyingChild::Kill()
{
    // A child never started or already exited is left alone, so its own exit code survives.
    if (!m_pi.hProcess || WaitForSingleObject(m_pi.hProcess, 0) != WAIT_TIMEOUT) return;
    TerminateProcess(m_pi.hProcess, 99);
    // Waiting lets the test go on only once the process is dead.
    WaitForSingleObject(m_pi.hProcess, s_dwLongMs);
}

DWORD DyingChild::ExitCode() const
{
    DWORD dwExitCode = 0xFFFFFFFF;
    if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_pi.hProcess, &dwExitCode);
    return dwExitCode;
}

void ServicesInTempFolder::SetUp()
{
    OsServicesSetRegistration("<uniquename>dyingtest</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_poscfg);
}

void ServicesInTempFolder::TearDown()
{
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
}

DWORD RunChild(const std::string& a_strArguments)
{
    PROCESS_INFORMATION pi;
    if (!Launch(a_strArguments, &pi)) return 0xFFFFFFFF;
    DWORD dwExitCode = 0xFFFFFFFF;
    // On timeout the child is killed and 0xFFFFFFFF is returned.
    if (WaitForSingleObject(pi.hProcess, s_dwLongMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &dwExitCode);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return dwExitCode;
}
}  // namespace dyingtest
