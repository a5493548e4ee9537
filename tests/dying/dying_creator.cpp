// Helper program of the tests in which a process dies while it creates a
// file that other processes read: it runs the library's own creation and
// stops inside it, at one system call, until the test kills it there. The
// stop is made through this program's import table (the library is linked
// in): the library's code runs unchanged.
//   dying_creator <what> <target> <call> <n> before|after <held>
//       <what>: group (<target> is a group name: the services start, folders
//       as the parent redirected them, and an event of that group is
//       created), link (a page-file block of 4096 bytes behind the file
//       <target>, found through a link document) or block (a block of 4096
//       bytes mapping the file <target> itself, OS_SHAREDALLOC_CREATE).
//       The <n>th call of <call> that the creation makes (CreateFileW,
//       SetEndOfFile, CreateFileMappingW, MapViewOfFile or
//       SetFileInformationByHandle, the rename into place) sets
//       the event Global\<held> before it is made or once it has returned,
//       and the process waits there to be killed.
// Exit codes: 0 the creation ended without reaching the stop, 2 it failed,
// 3 the event <held> is missing, 1 bad arguments.
#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_cossync.h"
#include "os_testimports.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* s_szCall = "";
int s_iStopAt = 0;
bool s_bAfter = false;
const char* s_szHeld = "";
bool s_bArmed = false;
int s_iCalls = 0;

void StopHere()
{
    HANDLE hheld = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string("Global\\") + s_szHeld).c_str());
    if (!hheld) ExitProcess(3);
    SetEvent(hheld);
    // Killed here by the test.
    Sleep(INFINITE);
}

// Called around each watched call: true when this call is the one to stop at.
bool IsTheStop(const char* a_szCall)
{
    return s_bArmed && strcmp(a_szCall, s_szCall) == 0 && ++s_iCalls == s_iStopAt;
}

template <typename TResult, typename TCall>
TResult Watched(const char* a_szCall, TCall a_call)
{
    bool bStop = IsTheStop(a_szCall);
    if (bStop && !s_bAfter) StopHere();
    TResult result = a_call();
    if (bStop) StopHere();
    return result;
}

decltype(&CreateFileW) s_pfnCreateFileW = nullptr;
decltype(&SetEndOfFile) s_pfnSetEndOfFile = nullptr;
decltype(&CreateFileMappingW) s_pfnCreateFileMappingW = nullptr;
decltype(&MapViewOfFile) s_pfnMapViewOfFile = nullptr;
decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle = nullptr;

HANDLE WINAPI WatchedCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                                 DWORD a_dwCreation, DWORD a_dwFlags, HANDLE a_htemplate)
{
    return Watched<HANDLE>("CreateFileW", [&] {
        return s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwCreation, a_dwFlags, a_htemplate);
    });
}

BOOL WINAPI WatchedSetEndOfFile(HANDLE a_hfile)
{
    return Watched<BOOL>("SetEndOfFile", [&] { return s_pfnSetEndOfFile(a_hfile); });
}

HANDLE WINAPI WatchedCreateFileMappingW(HANDLE a_hfile, LPSECURITY_ATTRIBUTES a_psa, DWORD a_dwProtect,
                                        DWORD a_dwHigh, DWORD a_dwLow, LPCWSTR a_wszName)
{
    return Watched<HANDLE>("CreateFileMappingW", [&] {
        return s_pfnCreateFileMappingW(a_hfile, a_psa, a_dwProtect, a_dwHigh, a_dwLow, a_wszName);
    });
}

LPVOID WINAPI WatchedMapViewOfFile(HANDLE a_hmap, DWORD a_dwAccess, DWORD a_dwHigh, DWORD a_dwLow, SIZE_T a_sizet)
{
    return Watched<LPVOID>("MapViewOfFile",
                           [&] { return s_pfnMapViewOfFile(a_hmap, a_dwAccess, a_dwHigh, a_dwLow, a_sizet); });
}

BOOL WINAPI WatchedSetFileInformationByHandle(HANDLE a_hfile, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv,
                                              DWORD a_dwBytes)
{
    return Watched<BOOL>("SetFileInformationByHandle",
                         [&] { return s_pfnSetFileInformationByHandle(a_hfile, a_class, a_pv, a_dwBytes); });
}

void WatchCalls()
{
    ostest::RedirectImport("CreateFileW", &WatchedCreateFileW, &s_pfnCreateFileW);
    ostest::RedirectImport("SetEndOfFile", &WatchedSetEndOfFile, &s_pfnSetEndOfFile);
    ostest::RedirectImport("CreateFileMappingW", &WatchedCreateFileMappingW, &s_pfnCreateFileMappingW);
    ostest::RedirectImport("MapViewOfFile", &WatchedMapViewOfFile, &s_pfnMapViewOfFile);
    ostest::RedirectImport("SetFileInformationByHandle", &WatchedSetFileInformationByHandle,
                           &s_pfnSetFileInformationByHandle);
}

int CreateGroupMember(const char* a_szGroup)
{
    OsServicesSetRegistration("<uniquename>dyingcreator</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    if (!g_poscfg) return 2;
    COsSync* possync = new COsSync;   // never deleted: the process dies in the middle
    std::string strName = std::string(a_szGroup) + ".creator";
    s_bArmed = true;
    return possync->EventCreate(strName.c_str(), a_szGroup) == OS_STS_SUCCESS ? 0 : 2;
}

int CreateBlock(const char* a_szFile, bool a_bLink)
{
    COsMem* posmem = new COsMem(OS_MEM_METHOD_GLOBALALLOC, true);   // never deleted
    posmem->OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
    s_bArmed = true;
    void* pv = posmem->OsMemSharedAlloc(a_bLink ? OS_SHAREDALLOC_CREATESHARED : OS_SHAREDALLOC_CREATE, a_szFile, 4096,
                                        0, 4096, OS_SHAREDLOCK_NONE, a_bLink ? 0 : OS_SHAREDFLAG_NOPAGEFILE, OS_HERE);
    return pv ? 0 : 2;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 7) return 1;
    s_szCall = argv[3];
    s_iStopAt = atoi(argv[4]);
    s_bAfter = strcmp(argv[5], "after") == 0;
    s_szHeld = argv[6];
    WatchCalls();
    if (strcmp(argv[1], "group") == 0) return CreateGroupMember(argv[2]);
    if (strcmp(argv[1], "link") == 0) return CreateBlock(argv[2], true);
    if (strcmp(argv[1], "block") == 0) return CreateBlock(argv[2], false);
    return 1;
}
