// The kill loop shared by the soaks: a crew of children started, killed at
// moments drawn from the seed (half of the kills wait first until the victim
// holds the subject's lock), replaced as they end, then asked to stop.
#include "soak.h"

#include <cstdio>
#include <cstring>

namespace soak
{
namespace
{
const char* const s_aszSubject[] = {"log", "group", "mutex", "profile"};
// Generous: the machine is slow and shared; only a fault makes the run wait this long.
const DWORD s_dwLongMs = 60000;
}  // namespace

const char* SubjectName(Subject a_subject)
{
    return s_aszSubject[static_cast<int>(a_subject)];
}

bool SubjectFromName(const char* a_szName, Subject* a_psubject)
{
    for (int i = 0; i < 4; ++i)
    {
        if (strcmp(a_szName, s_aszSubject[i]) != 0) continue;
        *a_psubject = static_cast<Subject>(i);
        return true;
    }
    return false;
}

Run::Run(uint32_t a_u32Seed, const std::string& a_strChild, Tally* a_ptally)
    : m_moments(a_u32Seed),
      m_strChild(a_strChild),
      m_ptally(a_ptally),
      m_strUnique([] {
          static LONG s_lRuns = 0;
          return "ostest.soak." + std::to_string(GetCurrentProcessId()) + "." +
                 std::to_string(InterlockedIncrement(&s_lRuns));
      }()),
      m_board("Local\\" + m_strUnique + ".board", true)
{
    if (!m_board.Get()) Violation("the board could not be created, error " + std::to_string(GetLastError()));
}

Run::~Run()
{
    for (auto& pchild : m_apchild)
    {
        TerminateProcess(pchild->m_pi.hProcess, 9);
        WaitForSingleObject(pchild->m_pi.hProcess, s_dwLongMs);
        CloseHandle(pchild->m_pi.hThread);
        CloseHandle(pchild->m_pi.hProcess);
    }
}

void Run::Violation(const std::string& a_strText)
{
    if (m_ptally->m_iViolations++ == 0) m_ptally->m_strFirstViolation = a_strText;
}

std::vector<Child*> Run::Alive(const std::string& a_strRole) const
{
    std::vector<Child*> apchild;
    for (const auto& pchild : m_apchild)
        if (a_strRole.empty() || pchild->m_strRole == a_strRole) apchild.push_back(pchild.get());
    return apchild;
}

Child* Run::Start(const std::string& a_strRole, const std::string& a_strArguments, bool a_bKillable)
{
    if (!m_board.Get()) return nullptr;
    bool abTaken[BOARD_SLOTS] = {};
    for (const auto& pchild : m_apchild) abTaken[pchild->m_iSlot] = true;
    int iSlot = 0;
    while (iSlot < BOARD_SLOTS && abTaken[iSlot]) ++iSlot;
    if (iSlot == BOARD_SLOTS)
    {
        Violation("no slot of the board is free for a " + a_strRole);
        return nullptr;
    }
    memset(&m_board.Get()->m_aslot[iSlot], 0, sizeof(Slot));
    std::unique_ptr<Child> pchild(new Child);
    pchild->m_strRole = a_strRole;
    pchild->m_iSerial = ++m_iSerial;
    pchild->m_iSlot = iSlot;
    pchild->m_bKillable = a_bKillable;
    std::string strCommand = "\"" + m_strChild + "\" " + a_strRole + " Local\\" + m_strUnique + ".board " +
                             std::to_string(iSlot) + " " + std::to_string(pchild->m_iSerial) + " " +
                             std::to_string(m_moments.Next(0xFFFFFFFFu)) + " " + a_strArguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // Under a heavy load Wine has failed to start a process now and then:
    // that is no fault of the library, and the start is tried again.
    DWORD dwError = 0;
    for (int iTry = 0; iTry < 3; ++iTry)
    {
        if (CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pchild->m_pi))
        {
            ++m_ptally->m_iProcesses;
            m_apchild.push_back(std::move(pchild));
            return m_apchild.back().get();
        }
        dwError = GetLastError();
        Sleep(100);
    }
    Violation("a " + a_strRole + " did not start, error " + std::to_string(dwError));
    return nullptr;
}

void Run::End(std::vector<std::unique_ptr<Child>>::iterator a_itchild)
{
    std::unique_ptr<Child> pchild = std::move(*a_itchild);
    m_apchild.erase(a_itchild);
    GetExitCodeProcess(pchild->m_pi.hProcess, &pchild->m_dwExitCode);
    CloseHandle(pchild->m_pi.hThread);
    CloseHandle(pchild->m_pi.hProcess);
    const Slot& slot = SlotOf(*pchild);
    if (slot.m_lFaults)
    {
        // Each fault the child met is a promise broken; the first one tells which.
        std::string strFault(slot.m_szFault, strnlen(slot.m_szFault, SLOT_FAULTSIZE));
        if (m_ptally->m_iViolations == 0)
            m_ptally->m_strFirstViolation = pchild->m_strRole + " " + std::to_string(pchild->m_iSerial) + ": " + strFault;
        m_ptally->m_iViolations += slot.m_lFaults;
    }
    else if (!pchild->m_bKilled && pchild->m_dwExitCode != 0)
    {
        // A crash, or an end the child did not explain on the board.
        char szExit[32];
        snprintf(szExit, sizeof(szExit), "0x%lx", static_cast<unsigned long>(pchild->m_dwExitCode));
        Violation(pchild->m_strRole + " " + std::to_string(pchild->m_iSerial) + " ended with exit code " + szExit);
    }
    if (m_psubjects) m_psubjects->Ended(*this, *pchild);
}

void Run::Pause(DWORD a_dwMs)
{
    ULONGLONG ullEnd = GetTickCount64() + a_dwMs;
    for (;;)
    {
        ULONGLONG ullNow = GetTickCount64();
        DWORD dwLeft = ullNow >= ullEnd ? 0 : static_cast<DWORD>(ullEnd - ullNow);
        std::vector<HANDLE> ahprocess;
        for (const auto& pchild : m_apchild) ahprocess.push_back(pchild->m_pi.hProcess);
        if (ahprocess.empty())
        {
            Sleep(dwLeft);
            return;
        }
        DWORD dwWait = WaitForMultipleObjects(static_cast<DWORD>(ahprocess.size()), ahprocess.data(), FALSE, dwLeft);
        if (dwWait >= WAIT_OBJECT_0 + ahprocess.size()) return;
        End(m_apchild.begin() + (dwWait - WAIT_OBJECT_0));
    }
}

bool Run::KillOne(Subjects* a_psubjects)
{
    std::vector<size_t> asizetKillable;
    for (size_t i = 0; i < m_apchild.size(); ++i)
        if (m_apchild[i]->m_bKillable) asizetKillable.push_back(i);
    if (asizetKillable.empty()) return false;
    Child& victim = *m_apchild[asizetKillable[m_moments.Next(static_cast<uint32_t>(asizetKillable.size()))]];
    // Half of the kills wait a while for the victim to hold the lock; the others land anywhere.
    bool bAim = m_moments.Next(2) == 0;
    ULONGLONG ullAimEnd = GetTickCount64() + m_moments.Between(50, 300);
    if (bAim)
    {
        // Yielding, not spinning: on a machine of two processors a spinning
        // driver would keep the victim from the lock it waits to see taken.
        while (!a_psubjects->Holding(*this, victim) && GetTickCount64() < ullAimEnd) SwitchToThread();
    }
    else
    {
        ostest::Spin(m_moments.Next(2000));
    }
    if (a_psubjects->Holding(*this, victim)) ++m_ptally->m_iKillsHolding;
    TerminateProcess(victim.m_pi.hProcess, 9);
    victim.m_bKilled = true;
    ++m_ptally->m_iKills;
    if (WaitForSingleObject(victim.m_pi.hProcess, s_dwLongMs) != WAIT_OBJECT_0)
        Violation("a killed " + victim.m_strRole + " did not end");
    a_psubjects->Killed(*this, victim);
    for (auto it = m_apchild.begin(); it != m_apchild.end(); ++it)
    {
        if (it->get() != &victim) continue;
        End(it);
        break;
    }
    return true;
}

void Run::Stop()
{
    m_bStopping = true;
    if (m_board.Get()) InterlockedExchange(&m_board.Get()->m_lStop, 1);
    ULONGLONG ullEnd = GetTickCount64() + s_dwLongMs;
    while (!m_apchild.empty())
    {
        ULONGLONG ullNow = GetTickCount64();
        DWORD dwLeft = ullNow >= ullEnd ? 0 : static_cast<DWORD>(ullEnd - ullNow);
        if (WaitForSingleObject(m_apchild.front()->m_pi.hProcess, dwLeft) != WAIT_OBJECT_0)
        {
            // A child that hangs is ended here and told apart from a kill.
            Violation("a " + m_apchild.front()->m_strRole + " did not end within 60 s of the stop");
            TerminateProcess(m_apchild.front()->m_pi.hProcess, 9);
            WaitForSingleObject(m_apchild.front()->m_pi.hProcess, s_dwLongMs);
        }
        End(m_apchild.begin());
    }
}

Tally RunSoak(Subject a_subject, int a_iKills, uint32_t a_u32Seed, const std::string& a_strChild)
{
    Tally tally;
    std::unique_ptr<Subjects> psubjects = a_subject == Subject::LOG     ? MakeLog()
                                          : a_subject == Subject::GROUP ? MakeGroup()
                                          : a_subject == Subject::MUTEX ? MakeMutex()
                                                                        : MakeProfile();
    {
        Run run(a_u32Seed, a_strChild, &tally);
        run.SetSubjects(psubjects.get());
        psubjects->Begin(run);
        int iIdle = 0;
        while (tally.m_iKills < a_iKills && iIdle < 100)
        {
            run.Pause(run.Moments().Between(20, 250));
            if (run.KillOne(psubjects.get()))
            {
                iIdle = 0;
                psubjects->AfterKill(run);
            }
            else
            {
                ++iIdle;
            }
        }
        if (tally.m_iKills < a_iKills) run.Violation("the crew died out after " + std::to_string(tally.m_iKills) + " kills");
        run.Stop();
        psubjects->End(run);
        run.SetSubjects(nullptr);
    }
    return tally;
}
}  // namespace soak
