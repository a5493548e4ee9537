// Helper program of the tests in which a process dies at the worst moment.
// Each "die" mode brings the process to the state named, sets the event
// Global\<held> and waits there until the test kills it.
//   dying_child log <file> <held>
//       holds the lock across processes of the log file <file> (the one
//       every writer of that file takes around its write) in the middle of a
//       line: the line's first part is written, its end is not
//   dying_child group <name> <group> slot|lock <held>
//       starts the services (folders as the parent redirected them) and joins
//       <group> with the event <name>; with "lock" it also holds the group's lock
//   dying_child shared <file> direct|link <held>
//       creates a shared block of 4096 bytes behind <file> with the first byte
//       of the file locked, mapping the file itself or (link) the page file
//       through a link document, and writes "alive" at its start
//   dying_child write <file> <tag> <count>
//       a process that goes on: appends <count> lines "<tag> n<i>" to the log
//       file <file>; exit 0
// Exit codes: 2 the state could not be reached, 3 the event <held> is missing.
#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_coslog.h"
#include "os_coslog_internal.h"
#include "os_cosmem.h"
#include "os_cossync.h"
#include "os_cossync_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char s_szUnfinished[] = "00042 235959999 dying_child                 1     0 T0001 S0 VE this line never ends";

int Held(const char* a_szHeld)
{
    HANDLE hheld = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string("Global\\") + a_szHeld).c_str());
    if (!hheld) return 3;
    SetEvent(hheld);
    // Killed here by the test.
    Sleep(INFINITE);
    return 0;
}

int DieInLogLine(const char* a_szFile, const char* a_szHeld)
{
    OsLogRunLock* poslogrunlock = new OsLogRunLock();   // never closed: the process dies holding it
    poslogrunlock->Open(a_szFile);
    bool bTakenOver = false;
    if (!poslogrunlock->SharesWord() || !poslogrunlock->Lock(&bTakenOver)) return 2;
    wchar_t wszFile[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, a_szFile, -1, wszFile, MAX_PATH);
    HANDLE hfile = CreateFileW(wszFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD dwWritten = 0;
    if (hfile == INVALID_HANDLE_VALUE ||
        !WriteFile(hfile, s_szUnfinished, static_cast<DWORD>(strlen(s_szUnfinished)), &dwWritten, nullptr))
        return 2;
    CloseHandle(hfile);
    return Held(a_szHeld);
}

int DieInGroup(const char* a_szName, const char* a_szGroup, const char* a_szMoment, const char* a_szHeld)
{
    OsServicesSetRegistration("<uniquename>dyingchild</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    COsSync* possync = new COsSync;   // never deleted: the process dies as a member
    if (!g_poscfg || possync->EventCreate(a_szName, a_szGroup) != OS_STS_SUCCESS) return 2;
    if (strcmp(a_szMoment, "lock") == 0 &&
        !OsSyncGroupLock(possync->m_possyncimpl->pod.m_possyncgroupShared, a_szGroup))
        return 2;
    return Held(a_szHeld);
}

int DieHoldingBlock(const char* a_szFile, const char* a_szHow, const char* a_szHeld)
{
    COsMem* posmem = new COsMem(OS_MEM_METHOD_GLOBALALLOC, true);   // never deleted
    bool bLink = strcmp(a_szHow, "link") == 0;
    posmem->OsMemSetSharedMode(bLink ? OS_SHAREDMODE_MAPPAGEFILEASNEEDED : OS_SHAREDMODE_MAPFILEASNEEDED);
    char* pch = static_cast<char*>(posmem->OsMemSharedAlloc(bLink ? OS_SHAREDALLOC_CREATESHARED : OS_SHAREDALLOC_CREATE,
                                                            a_szFile, 4096, 0, 4096, OS_SHAREDLOCK_ALWAYS,
                                                            bLink ? 0 : OS_SHAREDFLAG_NOPAGEFILE, OS_HERE));
    if (!pch || posmem->OsMemIsFileLocked(pch, OS_HERE) != OS_STS_FILELOCKED) return 2;
    strcpy(pch, "alive");
    posmem->OsMemFlush(pch);
    return Held(a_szHeld);
}

int Write(const char* a_szFile, const char* a_szTag, int a_iCount)
{
    COsLog oslog("dyingwriter", nullptr, 0, nullptr);
    oslog.Configure(a_szFile, OS_LOGMODE_APPEND, nullptr, nullptr);
    for (int i = 0; i < a_iCount; ++i) oslog.Print(OS_HERE, OS_LOG_ERROR, "%s n%d", a_szTag, i);
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && strcmp(argv[1], "log") == 0) return DieInLogLine(argv[2], argv[3]);
    if (argc == 6 && strcmp(argv[1], "group") == 0) return DieInGroup(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 5 && strcmp(argv[1], "shared") == 0) return DieHoldingBlock(argv[2], argv[3], argv[4]);
    if (argc == 5 && strcmp(argv[1], "write") == 0) return Write(argv[2], argv[3], atoi(argv[4]));
    return 1;
}
