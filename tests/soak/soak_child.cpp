// Helper program of the soaks: one process of the crew, in the role named.
//   soak_child <role> <board> <slot> <serial> <seed> <arguments>
// It reports in slot <slot> of the board <board> (soak.h) what it has done
// and the first promise it saw broken, draws its own choices from <seed>,
// and goes on until the board's stop is set (or its work is done).
//   log <file> <threads> <lines>
//       starts the services and appends, from <threads> threads that start
//       together, <lines> lines each (LogMessage) to the log file <file>
//   member <group> <iterations> <others>
//       starts the services (folders as the parent redirected them), joins
//       <group> with the event <group>.m<serial> while at most <others> other
//       members are alive, then <iterations> times sets the event of a recent
//       member and waits on the group; leaves
//   mutex <name> <file A> <file B>
//       opens the named mutex and the two shared blocks, and increments A,
//       then B, while it owns the mutex
//   profile-writer|trailer-writer <file>
//       rewrites <file> generation after generation (durability.h); the
//       profile writer reads the first key before each
//   profile-reader <file>
//       reads the profile's first key, which every generation holds
//   trailer-reader <file>
//       reads the file and checks that each resource behind its trailer is whole
// Exit codes: 0 done or stopped, 2 the set-up failed (the fault is on the
// board when the board could be opened), 3 bad arguments.
#include "soak.h"

#include "../durability/durability.h"

#include "os_coscfg.h"
#include "os_coscfg_profile.h"
#include "os_coscfg_services.h"
#include "os_coslog.h"
#include "os_cosmem.h"
#include "os_cossync.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
soak::Board* s_pboard = nullptr;
soak::Slot* s_pslot = nullptr;
int s_iSerial = 0;

bool Stopped()
{
    return s_pboard->m_lStop != 0;
}

void Fault(const char* a_szFormat, ...) OS_PRINTF_FORMAT(1, 2);
void Fault(const char* a_szFormat, ...)
{
    if (InterlockedIncrement(&s_pslot->m_lFaults) != 1) return;
    va_list args;
    va_start(args, a_szFormat);
    vsnprintf(s_pslot->m_szFault, sizeof(s_pslot->m_szFault), a_szFormat, args);
    va_end(args);
}

void Count(int a_iCount)
{
    InterlockedIncrement(&s_pslot->m_alCount[a_iCount]);
}

bool StartServices(const char* a_szName)
{
    static std::string s_strRegistration;
    s_strRegistration = std::string("<uniquename>") + a_szName + "</uniquename><entity>application</entity>";
    OsServicesSetRegistration(s_strRegistration.c_str());
    OsServicesStart(nullptr);
    // The warnings the library raises (a full group, a slot freed) are
    // expected here by the hundred; the faults go to the board.
    if (g_poscfg && g_poslog)
    {
        g_poslog->SetEcho(0);
        return true;
    }
    Fault("the services did not start");
    return false;
}

// The threads start together, so that the first lines, with the header in
// front of them, come from all of them at once.
int LogWriter(const char* a_szFile, int a_iThreads, int a_iLines)
{
    if (a_iThreads < 1 || a_iThreads > soak::SLOT_COUNTS) return 3;
    if (!StartServices("soakwriter")) return 2;
    g_poslog->Configure(a_szFile, OS_LOGMODE_APPEND, nullptr, nullptr);
    HANDLE hgo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> athread;
    for (int iThread = 0; iThread < a_iThreads; ++iThread)
    {
        athread.emplace_back([=] {
            WaitForSingleObject(hgo, INFINITE);
            for (int i = 0; i < a_iLines && !Stopped(); ++i)
            {
                OSLOG(OS_LOG_ERROR, "%s", soak::LogMessage(s_iSerial, iThread, i).c_str());
                s_pslot->m_alCount[iThread] = i + 1;
            }
        });
    }
    SetEvent(hgo);
    for (std::thread& thread : athread) thread.join();
    CloseHandle(hgo);
    OsServicesStop();
    return 0;
}

int Member(ostest::Moments& a_moments, const char* a_szGroup, int a_iIterations, int a_iOthers)
{
    if (!StartServices("soakmember")) return 2;
    auto NameOf = [a_szGroup](int a_iSerial) { return std::string(a_szGroup) + ".m" + std::to_string(a_iSerial); };
    {
        COsSync member;
        EOSSTS eossts = member.EventCreate(NameOf(s_iSerial).c_str(), a_szGroup);
        if (eossts != OS_STS_SUCCESS)
        {
            Fault("the join answered %d while at most %d other members were alive", static_cast<int>(eossts), a_iOthers);
            OsServicesStop();
            return 2;
        }
        for (int i = 0; i < a_iIterations && !Stopped(); ++i)
        {
            // One of the members that joined shortly before: alive, gone, or killed.
            int iOther = s_iSerial - 1 - static_cast<int>(a_moments.Next(10));
            if (iOther > 0)
            {
                COsSync other;
                if (other.EventOpen(NameOf(iOther).c_str()) == OS_STS_SUCCESS)
                {
                    EOSSTS eosstsSet = other.EventSet();
                    if (eosstsSet != OS_STS_SUCCESS) Fault("EventSet answered %d", static_cast<int>(eosstsSet));
                    Count(soak::COUNT_OPERATIONS);
                }
            }
            char szName[OS_PATH_SIZE] = "";
            eossts = member.EventWait(a_moments.Between(5, 50), szName, sizeof(szName));
            if (eossts != OS_STS_SUCCESS && eossts != OS_STS_TIMEOUT)
                Fault("a wait on the group answered %d", static_cast<int>(eossts));
            Count(soak::COUNT_OPERATIONS);
        }
    }
    OsServicesStop();
    return 0;
}

int MutexHolder(ostest::Moments& a_moments, const char* a_szName, const char* a_szA, const char* a_szB)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    volatile LONG* plA = static_cast<volatile LONG*>(
        osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, a_szA, 0, 0, -1, OS_SHAREDLOCK_NONE, 0, OS_HERE));
    volatile LONG* plB = static_cast<volatile LONG*>(
        osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, a_szB, 0, 0, -1, OS_SHAREDLOCK_NONE, 0, OS_HERE));
    COsSync mutex;
    if (!plA || !plB || mutex.MutexOpen(a_szName) != OS_STS_SUCCESS)
    {
        Fault("the blocks or the mutex did not open");
        return 2;
    }
    while (!Stopped())
    {
        EOSSTS eossts = mutex.MutexWait(60000, nullptr, 0);
        if (eossts == OS_STS_ABANDONED)
        {
            Count(soak::COUNT_ABANDONED);
        }
        else if (eossts != OS_STS_SUCCESS)
        {
            Fault("MutexWait answered %d", static_cast<int>(eossts));
            break;
        }
        s_pslot->m_lInside = 1;
        // Read, wait, write back: two owners at once would lose increments.
        LONG lA = *plA;
        ostest::Spin(a_moments.Next(150));
        *plA = lA + 1;
        LONG lB = *plB;
        ostest::Spin(a_moments.Next(150));
        *plB = lB + 1;
        Count(soak::COUNT_OPERATIONS);
        s_pslot->m_lInside = 0;
        mutex.MutexRelease(nullptr);
    }
    osmem.OsMemFree(const_cast<LONG*>(plA), OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(const_cast<LONG*>(plB), OS_HERE, OS_LOG_MEMORY, true);
    return 0;
}

// One read of the profile's first key, which every generation holds.
void ReadFirstKey(const char* a_szFile, long a_lRead)
{
    std::string strSection;
    std::string strKey;
    durability::ProfileKeyName(0, &strSection, &strKey);
    char szValue[1024] = "";
    EOSSTS eossts = OsProfileGet(a_szFile, strSection.c_str(), strKey.c_str(), szValue, sizeof(szValue));
    if (eossts != OS_STS_SUCCESS || !szValue[0])
        Fault("read %ld of %s: OsProfileGet answered %d, value \"%s\"", a_lRead, strKey.c_str(),
              static_cast<int>(eossts), szValue);
    else if (!durability::CheckProfileValue(0, szValue).empty())
        Fault("read %ld of %s: %s", a_lRead, strKey.c_str(), durability::CheckProfileValue(0, szValue).c_str());
    Count(soak::COUNT_OPERATIONS);
}

// A profile writer reads the key first, as a program that changes its
// settings does: its reload meets the other processes' opens too.
int FileWriter(durability::Writer a_writer, const char* a_szFile)
{
    // The trailer update takes its file copy from the tracked allocator.
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // A generation number of its own for every writer.
    uint32_t u32Generation = static_cast<uint32_t>(s_iSerial) << 16;
    while (!Stopped())
    {
        if (a_writer == durability::Writer::PROFILE) ReadFirstKey(a_szFile, static_cast<long>(u32Generation & 0xFFFF));
        std::string strFailure;
        if (!durability::WriteGeneration(a_writer, a_szFile, ++u32Generation, &strFailure))
            Fault("generation %u: %s", static_cast<unsigned>(u32Generation), strFailure.c_str());
        Count(soak::COUNT_OPERATIONS);
    }
    return 0;
}

int ProfileReader(const char* a_szFile)
{
    for (long lRead = 1; !Stopped(); ++lRead) ReadFirstKey(a_szFile, lRead);
    return 0;
}

// Reads as another program would: the file opened for a moment, sharing
// everything, then let go for a while, so that the writers' replaces get through.
int TrailerReader(ostest::Moments& a_moments, const char* a_szFile)
{
    for (long lRead = 1; !Stopped(); ++lRead)
    {
        HANDLE hfile = CreateFileA(a_szFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hfile == INVALID_HANDLE_VALUE)
        {
            Fault("read %ld: the file did not open, error %lu", lRead, GetLastError());
            continue;
        }
        std::string strBytes;
        char ach[65536];
        DWORD dwRead = 0;
        while (ReadFile(hfile, ach, sizeof(ach), &dwRead, nullptr) && dwRead > 0) strBytes.append(ach, dwRead);
        CloseHandle(hfile);
        std::string strFault =
            durability::CheckBytes(durability::Writer::TRAILER, strBytes, durability::Writers::SEVERAL);
        if (!strFault.empty()) Fault("read %ld: %s", lRead, strFault.c_str());
        Count(soak::COUNT_OPERATIONS);
        Sleep(a_moments.Between(1, 10));
    }
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 6) return 3;
    std::string strRole = argv[1];
    soak::BoardMapping board(argv[2], false);
    int iSlot = atoi(argv[3]);
    if (!board.Get() || iSlot < 0 || iSlot >= soak::BOARD_SLOTS) return 2;
    s_pboard = board.Get();
    s_pslot = &s_pboard->m_aslot[iSlot];
    s_iSerial = atoi(argv[4]);
    ostest::Moments moments(static_cast<uint32_t>(strtoul(argv[5], nullptr, 10)));
    char** aszArg = argv + 6;
    int iArgs = argc - 6;
    if (strRole == "log" && iArgs == 3) return LogWriter(aszArg[0], atoi(aszArg[1]), atoi(aszArg[2]));
    if (strRole == "member" && iArgs == 3) return Member(moments, aszArg[0], atoi(aszArg[1]), atoi(aszArg[2]));
    if (strRole == "mutex" && iArgs == 3) return MutexHolder(moments, aszArg[0], aszArg[1], aszArg[2]);
    if (strRole == "profile-writer" && iArgs == 1) return FileWriter(durability::Writer::PROFILE, aszArg[0]);
    if (strRole == "trailer-writer" && iArgs == 1) return FileWriter(durability::Writer::TRAILER, aszArg[0]);
    if (strRole == "profile-reader" && iArgs == 1) return ProfileReader(aszArg[0]);
    if (strRole == "trailer-reader" && iArgs == 1) return TrailerReader(moments, aszArg[0]);
    return 3;
}
