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
#include "os_testfilecalls.h"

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
bool s_bStopping = false;

void StopHere()
{
    HANDLE hheld = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string("Global\\") + s_szHeld).c_str());
    if (!hheld) ExitProcess(3);
    SetEvent(hheld);
    // Killed here by the test.
    Sleep(INFINITE);
}

// Stops before the chosen call, or once it has returned; never fails one.
bool Observe(const char* a_szCall, bool a_bAfter)
{
    if (!a_bAfter && s_bArmed && strcmp(a_szCall, s_szCall) == 0 && ++s_iCalls == s_iStopAt)
    {
        s_bStopping = true;
        if (!s_bAfter) StopHere();
    }
    else if (a_bAfter && s_bStopping)
    {
        StopHere();
    }
    return false;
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
    ostest::WatchFileCalls(&Observe);
    if (strcmp(argv[1], "group") == 0) return CreateGroupMember(argv[2]);
    if (strcmp(argv[1], "link") == 0) return CreateBlock(argv[2], true);
    if (strcmp(argv[1], "block") == 0) return CreateBlock(argv[2], false);
    return 1;
}
