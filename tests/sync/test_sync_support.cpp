/*
 * Provides the shared helpers of the sync tests. Unique gives names that differ for each test
 * process, Kernel places them in the global namespace, and RawEvent makes manual-reset events that
 * the tests set directly. Child starts sync_child.exe with the given arguments and terminates it
 * on destruction if it is still running. SyncServices starts the services around each test.
 */
#include "test_sync.h"

#include <thread>

namespace synctest
{
namespace
{
const char s_szRegistration[] = "<uniquename>synctest</uniquename><entity>application</entity>";
}

std::string Unique(const std::string& a_strTag)
{
    // Adding the process id keeps concurrent test runs apart. For example, the tag "go" in process
    // 1234 gives "ostest.sync.1234.go".
    return "ostest.sync." + std::to_string(GetCurrentProcessId()) + "." + a_strTag;
}

std::string Kernel(const std::string& a_strName)
{
    return "Global\\" + a_strName;
}

HANDLE RawEvent(const std::string& a_strName)
{
    return CreateEventA(nullptr, TRUE, FALSE, Kernel(a_strName).c_str());
}

bool MutexFreeForOthers(const std::string& a_strName)
{
    bool bFree = false;
    // The check runs on another thread because a thread that already owns a mutex gets it again at
    // once. Waiting from this thread would wrongly report it free.
    std::thread thread([&] {
        Handle hmutex(OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Kernel(a_strName).c_str()));
        if (!hmutex.Get()) return;
        DWORD dwResult = WaitForSingleObject(hmutex.Get(), 0);
        // WAIT_ABANDONED also hands over ownership, so it counts as free. The mutex is released at
        // once so the check leaves it as it was.
        bFree = dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED;
        if (bFree) ReleaseMutex(hmutex.Get());
    });
    thread.join();
    return bFree;
}

Child::Child(const std::string& a_strArguments) : m_pi()
{
    std::string strCommand = "\"" + ostest::SiblingProgram("sync_child.exe") + "\" " + a_strArguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // A failed start leaves m_pi zeroed, so Wait and the destructor find a null process handle and
    // do nothing.
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
        m_pi = PROCESS_INFORMATION();
}

Child::~Child()
{
    if (!m_pi.hProcess) return;
    // A child still running is killed with exit code 99 and waited for before its handles are
    // closed.
    if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
    {
        TerminateProcess(m_pi.hProcess, 99);
        WaitForSingleObject(m_pi.hProcess, s_dwLongMs);
    }
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
}

DWORD Child::Wait()
{
    DWORD dwExitCode = 0xFFFFFFFF;
    if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, s_dwLongMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_pi.hProcess, &dwExitCode);
    return dwExitCode;
}

void SyncServices::SetUp()
{
    OsServicesSetRegistration(s_szRegistration);
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_poscfg);
}

void SyncServices::TearDown()
{
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
}

std::string SyncServices::GroupFile(const std::string& a_strGroup) const
{
    return m_temp.Join("common\\" + a_strGroup);
}
}  // namespace synctest
