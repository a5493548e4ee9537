// Two processes share a named block of memory and signal each other through
// named events that are members of one group.
//
// The parent creates the block and joins the group, then starts a second copy
// of this program as the child. The child opens the block, joins the group,
// tells the parent it has joined, writes its message into the block and sets
// its own event. A group wait sees only the members that had joined when it
// began: that is why the child says "joined" before the parent waits for it.
#include "example.h"
#include "os_cosmem.h"
#include "os_cossync.h"
#include "os_costhread.h"

#include <cstring>

namespace
{
const char s_szGroup[] = "example_group";
const char s_szParentEvent[] = "example_parent";
const char s_szChildEvent[] = "example_child";
const uint32_t s_u32BlockSize = 4096;
const DWORD s_dwWaitMs = 20000;

// The block's backing file, in the product's common folder (the same for both processes).
std::string BlockFile()
{
    return std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY)) + "\\example.block";
}

int RunChild()
{
    if (!ExampleStart("example_shared_child")) return ExampleFailed("the child's services did not start");
    char* pszBlock = static_cast<char*>(g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, BlockFile().c_str(), 0, 0, -1,
                                                                   OS_SHAREDLOCK_NONE, 0, OS_HERE));
    if (!pszBlock) return ExampleFailed("the child could not open the block");

    COsSync ossyncOwn;
    COsSync ossyncParent;
    if (ossyncOwn.EventCreate(s_szChildEvent, s_szGroup) != OS_STS_SUCCESS ||
        ossyncParent.EventOpen(s_szParentEvent) != OS_STS_SUCCESS)
        return ExampleFailed("the child could not join the group");
    ossyncParent.EventSet();   // "I have joined"

    strcpy(pszBlock, "hello from the child");
    ossyncOwn.EventSet();      // "the block holds my message"

    // Stay a member until the parent has read the message (it sets its event again).
    EOSSTS eossts = ossyncParent.EventWait(s_dwWaitMs, nullptr, 0);
    ossyncOwn.EventClose();
    g_posmem->OsMemFree(pszBlock, OS_HERE, OS_LOG_MEMORY, true);
    OsServicesStop();
    return eossts == OS_STS_SUCCESS ? 0 : 1;
}

int RunParent()
{
    if (!ExampleStart("example_shared")) return ExampleFailed("the services did not start");
    char* pszBlock = static_cast<char*>(g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, BlockFile().c_str(),
                                                                   s_u32BlockSize, 0, s_u32BlockSize,
                                                                   OS_SHAREDLOCK_NONE, 0, OS_HERE));
    COsSync ossync;
    if (!pszBlock || ossync.EventCreate(s_szParentEvent, s_szGroup) != OS_STS_SUCCESS)
        return ExampleFailed("no block or no group");

    char szProgram[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szProgram, MAX_PATH);
    COsThread osthreadChild;
    if (osthreadChild.Spawn(OS_SPAWN_NOWINDOW, szProgram, szProgram, "child", nullptr) != OS_STS_SUCCESS)
        return ExampleFailed("the child did not start");

    // First the child's "joined" on our own event, then its own event: the
    // second wait began after the child joined, so it sees the child.
    char szSignalled[MAX_PATH] = "";
    EOSSTS eossts = ossync.EventWait(s_dwWaitMs, szSignalled, sizeof(szSignalled));
    if (eossts != OS_STS_SUCCESS || strcmp(szSignalled, s_szParentEvent) != 0)
        return ExampleFailed("the child did not join");
    eossts = ossync.EventWait(s_dwWaitMs, szSignalled, sizeof(szSignalled));
    if (eossts != OS_STS_SUCCESS || strcmp(szSignalled, s_szChildEvent) != 0)
        return ExampleFailed("the child's event did not come");

    bool bMessage = strcmp(pszBlock, "hello from the child") == 0;
    ossync.EventSet();   // "read": the child may leave
    osthreadChild.WaitSpawn(s_dwWaitMs);
    printf("the child wrote: %s\n", pszBlock);
    ossync.EventClose();
    g_posmem->OsMemFree(pszBlock, OS_HERE, OS_LOG_MEMORY, true);
    OsServicesStop();
    return bMessage ? 0 : 1;
}
}  // namespace

int main(int argc, char* argv[])
{
    return argc > 1 && strcmp(argv[1], "child") == 0 ? RunChild() : RunParent();
}
