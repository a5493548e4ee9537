// Groups: the block that up to eight named members share through a file in
// the common folder, joining it (a slot with the member's handle value and
// name) and leaving it.
#include "os_cossync_internal.h"
#include "os_coscfg.h"
#include "os_cosfile.h"
#include "os_cosmem.h"
#include "os_cosstring.h"

#include <cstring>

// The word holds the identifier of the thread that holds the lock (0 when
// free), not just 1: a process killed while holding it would otherwise leave
// the whole group locked for good. A waiter that finds the holder ended takes
// the lock over with one exchange, so that of several waiters one wins. The
// slots are written so that a member stops at any point leaving them usable
// (a slot's handle value last on joining, first on leaving). A word of 1,
// written by a peer that records no holder, can only be waited out.
bool OsSyncGroupLock(OsSyncGroup* a_possyncgroup, const char* a_szGroup)
{
    const LONG lOwn = static_cast<LONG>(GetCurrentThreadId());
    ULONGLONG ullStart = GetTickCount64();
    for (uint32_t u32Attempt = 0;; ++u32Attempt)
    {
        LONG lHolder = InterlockedCompareExchange(&a_possyncgroup->m_lLock, lOwn, 0);
        if (lHolder == 0) return true;
        // Asking the system about the holder costs more than a yield: only now and then.
        if (lHolder != 1 && lHolder != lOwn && (u32Attempt & 63) == 63 &&
            OsLockHolderEnded(static_cast<DWORD>(lHolder), 0) &&
            InterlockedCompareExchange(&a_possyncgroup->m_lLock, lOwn, lHolder) == lHolder)
        {
            OSLOG(OS_LOG_WARNING, "sync>>> taking over the OsSyncGroup lock of an ended thread...<%s> %ld", a_szGroup,
                  static_cast<long>(lHolder));
            return true;
        }
        if (GetTickCount64() - ullStart >= OS_SYNC_LOCKWAITMS) break;
        // Hand the processor to the holder; after a while stop burning it.
        Sleep(u32Attempt < 1000 ? 0 : 1);
    }
    OSLOG(OS_LOG_WARNING, "sync>>> OsSyncGroup lock stayed busy...<%s>", a_szGroup);
    return false;
}

void OsSyncGroupUnlock(OsSyncGroup* a_possyncgroup)
{
    // A plain store, as every peer releases: a peer that exchanges 1 into the
    // word while it spins must not keep it held once the holder lets go.
    InterlockedExchange(&a_possyncgroup->m_lLock, 0);
}

bool OsSyncGroupPath(char (&a_szPath)[OS_PATH_SIZE], const char* a_szGroup)
{
    a_szPath[0] = 0;
    const char* szCommon = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY) : nullptr;
    // Without the common folder the name alone would be a file of the current folder.
    if (!szCommon || !szCommon[0])
    {
        OSLOG(OS_LOG_WARNING, "sync>>> RootCommonDirectory is not set...<%s>", a_szGroup);
        return false;
    }
    if (strlen(szCommon) + 1 + strlen(a_szGroup) >= static_cast<size_t>(OS_PATH_SIZE))
    {
        OSLOG(OS_LOG_WARNING, "sync>>> group path is too long...<%s>", a_szGroup);
        return false;
    }
    OsFilePathCopy(a_szPath, OS_PATH_SIZE, szCommon);
    OsFilePathAppend(a_szPath, OS_PATH_SIZE, a_szGroup);
    return true;
}

namespace
{
void* MapGroup(const char* a_szPath)
{
    // The first member creates the file, which goes with the last handle on
    // it; the others open it. A second try covers a peer that created the
    // file, or took the last one away, between the test and the open.
    void* pv = nullptr;
    for (int i = 0; i < 2 && !pv; ++i)
    {
        EOSSHAREDALLOC eossharedalloc = OsFileExists(a_szPath) ? OS_SHAREDALLOC_OPEN : OS_SHAREDALLOC_CREATESHARED;
        pv = g_posmem->OsMemSharedAlloc(eossharedalloc, a_szPath, OS_SYNC_GROUPSIZE, 0,
                                        static_cast<int32_t>(OS_SYNC_GROUPSIZE), OS_SHAREDLOCK_NONE,
                                        OS_SHAREDFLAG_NOPAGEFILE, OS_HERE);
    }
    return pv;
}

int32_t FreeSlot(const OsSyncGroup* a_possyncgroup)
{
    for (int32_t lSlot = 0; lSlot < OS_SYNC_GROUPSLOTS; ++lSlot)
    {
        if (a_possyncgroup->m_au32Handle[lSlot] == 0) return lSlot;
    }
    return -1;
}

// Whether no object of that global name exists any more: every process that
// held it has ended (or closed it) without leaving the group. Only "not
// found" counts; a name that exists as another type, or that we may not
// open, still belongs to someone. This is the test for a member that
// recorded no process of its own (a peer that writes none); a live member
// waiting on the group keeps a dead one's name alive, so it is the weaker one.
bool NameIsGone(const char* a_szName)
{
    char szKernel[OS_PATH_SIZE];
    if (!OsSyncKernelName(szKernel, a_szName)) return false;
    DWORD dwError = GetLastError();
    bool bGone = false;
    HANDLE handle = OpenEventA(SYNCHRONIZE, FALSE, szKernel);
    if (!handle && GetLastError() == ERROR_FILE_NOT_FOUND)
    {
        handle = OpenMutexA(SYNCHRONIZE, FALSE, szKernel);
        bGone = !handle && GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    if (handle) CloseHandle(handle);
    SetLastError(dwError);
    return bGone;
}

// The member's process, recorded in the last bytes of its name's 260 (behind
// the terminator, where peers never read): its id and creation time, so that
// a process id the system gave to another process does not pass for the
// member, and a check word that ties them to the slot's handle value, so that
// bytes a peer left there are never taken for a record.
const uint32_t MEMBER_RECORDSIZE = 16;
const uint32_t MEMBER_RECORDAT = OS_PATH_SIZE - MEMBER_RECORDSIZE;
const uint32_t MEMBER_RECORDMARK = 0x4F534D42;

struct MemberRecord
{
    uint32_t m_u32ProcessId;
    uint32_t m_u32CreatedLow;
    uint32_t m_u32CreatedHigh;
    uint32_t m_u32Check;
};

uint32_t RecordCheck(const MemberRecord& a_record, uint32_t a_u32Handle)
{
    return a_record.m_u32ProcessId ^ a_record.m_u32CreatedLow ^ a_record.m_u32CreatedHigh ^ a_u32Handle ^
           MEMBER_RECORDMARK;
}

bool CreationTime(HANDLE a_hprocess, FILETIME* a_pftCreated)
{
    FILETIME ftExit;
    FILETIME ftKernel;
    FILETIME ftUser;
    return GetProcessTimes(a_hprocess, a_pftCreated, &ftExit, &ftKernel, &ftUser) != 0;
}

// Records this process behind the name when the name leaves room for it.
void RecordMember(char* a_szSlotName, uint32_t a_u32Handle)
{
    FILETIME ftCreated;
    if (strlen(a_szSlotName) >= MEMBER_RECORDAT || !CreationTime(GetCurrentProcess(), &ftCreated)) return;
    MemberRecord record = {static_cast<uint32_t>(GetCurrentProcessId()), ftCreated.dwLowDateTime,
                           ftCreated.dwHighDateTime, 0};
    record.m_u32Check = RecordCheck(record, a_u32Handle);
    memcpy(a_szSlotName + MEMBER_RECORDAT, &record, sizeof(record));
}

// 1 the recorded process has ended (or its id now names another process),
// 0 it lives, -1 no record or no answer: the name must tell.
int RecordedProcessEnded(const char* a_szSlotName, uint32_t a_u32Handle)
{
    MemberRecord record;
    memcpy(&record, a_szSlotName + MEMBER_RECORDAT, sizeof(record));
    if (strnlen(a_szSlotName, MEMBER_RECORDAT) >= MEMBER_RECORDAT || !record.m_u32ProcessId ||
        record.m_u32Check != RecordCheck(record, a_u32Handle))
        return -1;
    if (record.m_u32ProcessId == GetCurrentProcessId()) return 0;
    DWORD dwError = GetLastError();
    int iEnded = -1;
    HANDLE hprocess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, record.m_u32ProcessId);
    FILETIME ftCreated;
    if (!hprocess)
    {
        // No process of that id: ended. Any other refusal (access denied) tells nothing.
        if (GetLastError() == ERROR_INVALID_PARAMETER) iEnded = 1;
    }
    else if (WaitForSingleObject(hprocess, 0) == WAIT_OBJECT_0)
    {
        iEnded = 1;
    }
    else if (CreationTime(hprocess, &ftCreated))
    {
        iEnded = ftCreated.dwLowDateTime != record.m_u32CreatedLow || ftCreated.dwHighDateTime != record.m_u32CreatedHigh;
    }
    if (hprocess) CloseHandle(hprocess);
    SetLastError(dwError);
    return iEnded;
}

// Whether the member of a slot ended without leaving: by its recorded process
// when it has one, else by its name.
bool MemberIsGone(const char* a_szSlotName, uint32_t a_u32Handle)
{
    int iEnded = RecordedProcessEnded(a_szSlotName, a_u32Handle);
    if (iEnded >= 0) return iEnded == 1;
    char szName[OS_PATH_SIZE];
    memcpy(szName, a_szSlotName, OS_PATH_SIZE - 1);
    szName[OS_PATH_SIZE - 1] = 0;
    return NameIsGone(szName);
}

// Frees the slots of members that ended without leaving; a group whose
// programs crashed would otherwise stay full for good. Called under the
// group's lock, when a member is added to a full block. The slot layout is
// the one every member reads: a freed slot is zeroed as a leave does.
int32_t FreeStaleSlots(OsSyncGroup* a_possyncgroup, const char* a_szGroup)
{
    int32_t lFreed = 0;
    for (int32_t lSlot = 0; lSlot < OS_SYNC_GROUPSLOTS; ++lSlot)
    {
        uint32_t u32Handle = a_possyncgroup->m_au32Handle[lSlot];
        if (u32Handle == 0 || !MemberIsGone(a_possyncgroup->m_aszName[lSlot], u32Handle)) continue;
        // Written by other processes: the name is read no further than its slot.
        char szName[OS_PATH_SIZE];
        memcpy(szName, a_possyncgroup->m_aszName[lSlot], OS_PATH_SIZE - 1);
        szName[OS_PATH_SIZE - 1] = 0;
        OSLOG(OS_LOG_WARNING, "sync>>> freeing the slot of an ended member...<%s> <%s>", szName, a_szGroup);
        a_possyncgroup->m_au32Handle[lSlot] = 0;
        memset(a_possyncgroup->m_aszName[lSlot], 0, OS_PATH_SIZE);
        ++lFreed;
    }
    return lFreed;
}
}  // namespace

EOSSTS COsSyncImpl::JoinGroup()
{
    pod.m_lSlot = -1;
    char szPath[OS_PATH_SIZE];
    if (!OsSyncGroupPath(szPath, pod.m_szGroup))
        return Refuse("the group's file has no place (services not started, or the path is too long)");
    if (g_posmem)
    {
        pod.m_possyncgroupCopy =
            static_cast<OsSyncGroup*>(g_posmem->OsMemAlloc(OS_SYNC_GROUPSIZE, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    }
    if (!pod.m_possyncgroupCopy)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> OsMemAlloc failed...");
        return Refuse("out of memory, or no memory manager");
    }
    pod.m_possyncgroupShared = static_cast<OsSyncGroup*>(MapGroup(szPath));
    if (!pod.m_possyncgroupShared)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> OsMemSharedAlloc failed...<%s> <%s>", pod.m_szName, pod.m_szGroup);
        return Refuse("the group's file could not be mapped");
    }

    OsSyncGroup* possyncgroup = pod.m_possyncgroupShared;
    if (!OsSyncGroupLock(possyncgroup, pod.m_szGroup)) return Refuse("the group's lock stayed busy", OS_STS_BUSY);
    // A new file is all zeros. Whoever maps it first under the lock writes the
    // size, so that a peer that opened it before the creator did so is no mismatch.
    if (possyncgroup->m_u64Size == 0) possyncgroup->m_u64Size = OS_SYNC_GROUPSIZE;
    if (possyncgroup->m_u64Size < OS_SYNC_GROUPSIZE)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> mismatch detected in OsSyncGroup...%d < %d",
              static_cast<int>(possyncgroup->m_u64Size), static_cast<int>(OS_SYNC_GROUPSIZE));
        OsSyncGroupUnlock(possyncgroup);
        return Refuse("the group's file is smaller than a group");
    }
    int32_t lSlot = FreeSlot(possyncgroup);
    if (lSlot < 0 && FreeStaleSlots(possyncgroup, pod.m_szGroup) > 0) lSlot = FreeSlot(possyncgroup);
    if (lSlot < 0)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> m_possyncgroupShared is full...<%s> <%s>", pod.m_szName, pod.m_szGroup);
        OsSyncGroupUnlock(possyncgroup);
        return Refuse(OS_SYNC_GROUPFULL);
    }
    memset(possyncgroup->m_aszName[lSlot], 0, OS_PATH_SIZE);
    SStrCpy(possyncgroup->m_aszName[lSlot], OS_PATH_SIZE, pod.m_szName);
    RecordMember(possyncgroup->m_aszName[lSlot], OsSyncHandleValue(pod.m_hSync));
    possyncgroup->m_au32Handle[lSlot] = OsSyncHandleValue(pod.m_hSync);
    OsSyncGroupUnlock(possyncgroup);
    pod.m_lSlot = lSlot;
    return OS_STS_SUCCESS;
}

void COsSyncImpl::LeaveGroup()
{
    OsSyncGroup* possyncgroup = pod.m_possyncgroupShared;
    int32_t lSlot = pod.m_lSlot;
    if (!possyncgroup || lSlot < 0 || lSlot >= OS_SYNC_GROUPSLOTS) return;
    pod.m_lSlot = -1;
    if (!OsSyncGroupLock(possyncgroup, pod.m_szGroup)) return;
    // Only a slot that still holds this member is cleared: whatever another
    // process wrote over it is not this object's to remove.
    if (possyncgroup->m_au32Handle[lSlot] == OsSyncHandleValue(pod.m_hSync) &&
        strncmp(possyncgroup->m_aszName[lSlot], pod.m_szName, OS_PATH_SIZE) == 0)
    {
        possyncgroup->m_au32Handle[lSlot] = 0;
        memset(possyncgroup->m_aszName[lSlot], 0, OS_PATH_SIZE);
    }
    OsSyncGroupUnlock(possyncgroup);
}

void COsSyncImpl::FreeGroupBlocks()
{
    // Without a memory manager (used after the stop) the views stay as the
    // manager's destruction left them.
    if (pod.m_possyncgroupShared && g_posmem)
        g_posmem->OsMemFree(pod.m_possyncgroupShared, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
    pod.m_possyncgroupShared = nullptr;
    if (pod.m_possyncgroupCopy && g_posmem)
        g_posmem->OsMemFree(pod.m_possyncgroupCopy, OS_HERE, OS_LOG_MEMORY, true);
    pod.m_possyncgroupCopy = nullptr;
}
