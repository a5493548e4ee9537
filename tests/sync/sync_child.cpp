// Helper program of the synchronization tests: the other process.
//   sync_child hold-mutex <name>
//       takes the named mutex and ends without releasing it, so that it is
//       abandoned; exit 0, or 2 when it could not take it
//   sync_child wait-event <event>
//       waits until the event Global\<event> is set; exit 3 (7 when it cannot
//       be opened, 8 when it is not set within two minutes)
//   sync_child member <name> <group> <expected> <ready> <step> <go>
//       starts the services (folders as the parent redirected them), joins
//       <group> with the event <name>, sets Global\<ready>, waits on its group;
//       then sets its own event and Global\<step>, and waits for Global\<go>.
//       Exit 0 when the wait named <expected>; 2 the start or the creation
//       failed, 3 an event of the parent is missing, 4 the wait failed, 5 it
//       named another member
//   sync_child join-and-die <name> <group> terminate|exit
//       starts the services, joins <group> with the event <name> and ends at
//       once, with TerminateProcess or ExitProcess, without leaving the group.
//       Exit 0 once joined; 2 when the start or the creation failed
#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cossync.h"

#include <cstring>
#include <string>

namespace
{
const DWORD s_dwLongMs = 120000;

HANDLE OpenRaw(const char* a_szName)
{
    return OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, (std::string("Global\\") + a_szName).c_str());
}

int HoldMutex(const char* a_szName)
{
    COsSync ossync;
    if (ossync.MutexCreate(a_szName, nullptr) != OS_STS_SUCCESS) return 2;
    if (ossync.MutexWait(0, nullptr, 0) != OS_STS_SUCCESS) return 2;
    // Ends owning it: only the end of the process lets it go.
    ExitProcess(0);
}

int WaitEvent(const char* a_szEvent)
{
    HANDLE hevent = OpenRaw(a_szEvent);
    if (!hevent) return 7;
    DWORD dwResult = WaitForSingleObject(hevent, s_dwLongMs);
    CloseHandle(hevent);
    return dwResult == WAIT_OBJECT_0 ? 3 : 8;
}

int Member(char* argv[])
{
    const char* szName = argv[2];
    const char* szGroup = argv[3];
    const char* szExpected = argv[4];
    HANDLE hready = OpenRaw(argv[5]);
    HANDLE hstep = OpenRaw(argv[6]);
    HANDLE hgo = OpenRaw(argv[7]);
    if (!hready || !hstep || !hgo) return 3;

    OsServicesSetRegistration("<uniquename>syncchild</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    int iExit = 0;
    {
        COsSync ossync;
        if (!g_poscfg || ossync.EventCreate(szName, szGroup) != OS_STS_SUCCESS)
        {
            iExit = 2;
        }
        else
        {
            SetEvent(hready);
            char szSignalled[MAX_PATH] = "";
            EOSSTS eossts = ossync.EventWait(s_dwLongMs, szSignalled, sizeof(szSignalled));
            if (eossts != OS_STS_SUCCESS)
                iExit = 4;
            else if (strcmp(szSignalled, szExpected) != 0)
                iExit = 5;
            ossync.EventSet();
            SetEvent(hstep);
            WaitForSingleObject(hgo, s_dwLongMs);
        }
    }
    OsServicesStop();
    CloseHandle(hready);
    CloseHandle(hstep);
    CloseHandle(hgo);
    return iExit;
}
int JoinAndDie(const char* a_szName, const char* a_szGroup, const char* a_szHow)
{
    OsServicesSetRegistration("<uniquename>syncchild</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    COsSync* possync = new COsSync;   // never deleted: the process ends as a member
    if (!g_poscfg || possync->EventCreate(a_szName, a_szGroup) != OS_STS_SUCCESS) return 2;
    if (strcmp(a_szHow, "terminate") == 0) TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0);
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && strcmp(argv[1], "hold-mutex") == 0) return HoldMutex(argv[2]);
    if (argc > 2 && strcmp(argv[1], "wait-event") == 0) return WaitEvent(argv[2]);
    if (argc > 7 && strcmp(argv[1], "member") == 0) return Member(argv);
    if (argc > 4 && strcmp(argv[1], "join-and-die") == 0) return JoinAndDie(argv[2], argv[3], argv[4]);
    return 1;
}
