// The kill loop: a child rewrites the file, and dies at a moment drawn from
// the seed; the file must read back as one whole generation each time.
#include "durability.h"

#include "os_testmoments.h"
#include "os_testsupport.h"

#include <cstdio>

namespace durability
{
namespace
{
std::string ChildCommand(const std::string& a_strChild, Writer a_writer, const std::string& a_strFile,
                         uint32_t a_u32Generation)
{
    return "\"" + a_strChild + "\" " + WriterName(a_writer) + " \"" + a_strFile + "\" " + std::to_string(a_u32Generation);
}

// Starts the looping child and kills it a_u32DelayMicro after its first
// whole write. Empty when it wrote, else why it did not.
std::string KillWhileWriting(const std::string& a_strCommand, uint32_t a_u32DelayMicro)
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE hwritten = CreateEventA(&sa, TRUE, FALSE, nullptr);
    std::string strCommand =
        a_strCommand + " loop " + std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwritten)));
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Under a heavy load Wine has failed to start a process (once in a run of
    // a thousand here): that is no kill, and the start is tried again.
    bool bStarted = false;
    DWORD dwStartError = 0;
    for (int iTry = 0; iTry < 3; ++iTry)
    {
        bStarted = CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (bStarted) break;
        dwStartError = GetLastError();
        Sleep(100);
    }
    if (!bStarted)
    {
        CloseHandle(hwritten);
        return "the child did not start, error " + std::to_string(dwStartError);
    }
    HANDLE ahwait[2] = {hwritten, pi.hProcess};
    DWORD dwWait = WaitForMultipleObjects(2, ahwait, FALSE, 60000);
    std::string strWhy;
    if (dwWait == WAIT_OBJECT_0)
    {
        Sleep(a_u32DelayMicro / 1000);
        ostest::Spin(a_u32DelayMicro % 1000);
    }
    else if (dwWait == WAIT_OBJECT_0 + 1)
    {
        DWORD dwExit = 0;
        GetExitCodeProcess(pi.hProcess, &dwExit);
        strWhy = "the child ended before its first write, exit code " + std::to_string(dwExit);
    }
    else
    {
        strWhy = "the child wrote nothing in 60 s";
    }
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(hwritten);
    return strWhy;
}

void Fault(KillTally* a_ptally, const std::string& a_strFault)
{
    if (a_ptally->m_strFirstFault.empty()) a_ptally->m_strFirstFault = a_strFault;
}
}  // namespace

KillTally RunKills(Writer a_writer, int a_iKills, uint32_t a_u32Seed, const std::string& a_strChild)
{
    KillTally tally;
    ostest::TempFolder folder;
    std::string strFile = TargetOf(a_writer, folder.Path());
    if (a_writer == Writer::TRAILER) CreateTrailerBase(strFile);
    if (ostest::RunProcess(ChildCommand(a_strChild, a_writer, strFile, 0) + " once").m_dwExitCode != 0)
    {
        Fault(&tally, "the first generation could not be written");
        return tally;
    }
    // The moments of the kills: a fixed seed gives the same sample every run.
    ostest::Moments moments(a_u32Seed);
    for (int i = 1; i <= a_iKills; ++i)
    {
        // A generation number of its own for every child, so that each kill
        // can only leave one of that child's generations or the one before.
        uint32_t u32Delay = moments.Next(25000);
        std::string strWhy =
            KillWhileWriting(ChildCommand(a_strChild, a_writer, strFile, static_cast<uint32_t>(i) << 12), u32Delay);
        if (!strWhy.empty()) Fault(&tally, "kill " + std::to_string(i) + ": " + strWhy);
        ++tally.m_iKills;
        std::string strFault = CheckFile(a_writer, strFile);
        if (!strFault.empty())
        {
            ++tally.m_iDamaged;
            Fault(&tally, "kill " + std::to_string(i) + ": " + strFault);
        }
        // The killed child's new version may stay; the next child removes it.
        if (CountBeside(strFile) > 1)
        {
            ++tally.m_iPiledUp;
            Fault(&tally, "kill " + std::to_string(i) + ": " + std::to_string(CountBeside(strFile)) + " files beside");
        }
    }
    if (ostest::RunProcess(ChildCommand(a_strChild, a_writer, strFile, 1) + " once").m_dwExitCode != 0 ||
        !CheckFile(a_writer, strFile).empty() || CountBeside(strFile) != 0)
    {
        ++tally.m_iPiledUp;
        Fault(&tally, "the last write-back left " + std::to_string(CountBeside(strFile)) + " files beside");
    }
    return tally;
}
}  // namespace durability
