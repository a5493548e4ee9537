// Waiting on an object, its group and a watched process, and releasing a
// mutex of the group.
//
// A group's slots hold each member's handle as its own process sees it, so a
// process never waits on a value it reads from the block: it opens every
// other member by its global name for the length of one wait. The snapshot
// is taken under the group's lock; the wait itself never holds it.
#include "os_cossync_internal.h"
#include "os_cosstring.h"

#include <climits>
#include <cstring>

void OsSyncWaitList::Add(HANDLE a_handle, int32_t a_lEntry, bool a_bOpened)
{
    if (m_dwCount >= static_cast<DWORD>(OS_SYNC_WAITHANDLES))
    {
        if (a_bOpened) CloseHandle(a_handle);
        return;
    }
    m_ahandle[m_dwCount] = a_handle;
    m_alEntry[m_dwCount] = a_lEntry;
    m_abOpened[m_dwCount] = a_bOpened;
    ++m_dwCount;
}

bool OsSyncWaitList::HasOwn() const
{
    for (DWORD dw = 0; dw < m_dwCount; ++dw)
    {
        if (m_alEntry[dw] == OS_SYNC_ENTRY_OWN) return true;
    }
    return false;
}

void OsSyncWaitList::CloseOpened()
{
    for (DWORD dw = 0; dw < m_dwCount; ++dw)
    {
        if (m_abOpened[dw]) CloseHandle(m_ahandle[dw]);
        m_abOpened[dw] = false;
    }
}

namespace
{
// True when an earlier slot of the snapshot, or the object itself, has this
// name: one name is one kernel object, and a wait list holds each object once.
bool NameListed(const OsSyncGroup* a_possyncgroup, int32_t a_lSlot, const char* a_szOwn)
{
    const char* szName = a_possyncgroup->m_aszName[a_lSlot];
    if (strcmp(szName, a_szOwn) == 0) return true;
    for (int32_t lSlot = 0; lSlot < a_lSlot; ++lSlot)
    {
        if (a_possyncgroup->m_au32Handle[lSlot] && strcmp(a_possyncgroup->m_aszName[lSlot], szName) == 0) return true;
    }
    return false;
}

// Copies the signalled name for the caller; false when it had to be cut.
bool CopyName(char* a_szName, size_t a_sizetName, const char* a_szValue)
{
    if (!a_szName) return true;
    int32_t lCapacity = a_sizetName > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int32_t>(a_sizetName);
    SStrCpy(a_szName, lCapacity, a_szValue);
    return strlen(a_szValue) < static_cast<size_t>(lCapacity);
}
}  // namespace

EOSSTS COsSyncImpl::Wait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName)
{
    if (a_szName && a_sizetName == 0)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_sizetName is 0 with a non-null a_szName...");
        return OS_STS_FAILURE;
    }
    if (pod.m_eossyncstate == OS_SYNCSTATE_UNDEFINED)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must create/open first...");
        return OS_STS_FAILURE;
    }
    if (!pod.m_hSync)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> must create event or mutex first...");
        return OS_STS_FAILURE;
    }
    if (!OnOwnThread()) return OS_STS_FAILURE;

    OsSyncWaitList list = OsSyncWaitList();
    if (pod.m_hProcess) list.Add(pod.m_hProcess, OS_SYNC_ENTRY_PROCESS, false);
    if (!pod.m_possyncgroupShared)
    {
        list.Add(pod.m_hSync, OS_SYNC_ENTRY_OWN, false);
    }
    else if (!AddGroupMembers(list))
    {
        return OS_STS_BUSY;
    }

    DWORD dwResult = WaitForMultipleObjects(list.m_dwCount, list.m_ahandle, FALSE, a_dwMilliseconds);
    EOSSTS eossts = WaitResult(list, dwResult, a_szName, a_sizetName);
    list.CloseOpened();
    return eossts;
}

bool COsSyncImpl::AddGroupMembers(OsSyncWaitList& a_list)
{
    OsSyncGroup* possyncgroupCopy = pod.m_possyncgroupCopy;
    if (!OsSyncGroupLock(pod.m_possyncgroupShared, pod.m_szGroup)) return false;
    memcpy(possyncgroupCopy, pod.m_possyncgroupShared, sizeof(OsSyncGroup));
    OsSyncGroupUnlock(pod.m_possyncgroupShared);

    for (int32_t lSlot = 0; lSlot < OS_SYNC_GROUPSLOTS; ++lSlot)
    {
        // Names come from other processes: read them bounded.
        possyncgroupCopy->m_aszName[lSlot][OS_PATH_SIZE - 1] = 0;
        if (!possyncgroupCopy->m_au32Handle[lSlot]) continue;
        if (strcmp(possyncgroupCopy->m_aszName[lSlot], pod.m_szName) == 0 && !a_list.HasOwn())
        {
            a_list.Add(pod.m_hSync, OS_SYNC_ENTRY_OWN, false);
            continue;
        }
        if (NameListed(possyncgroupCopy, lSlot, pod.m_szName)) continue;
        // A member whose object is gone (its process ended) is no longer waited on.
        HANDLE handle = OsSyncOpenMember(possyncgroupCopy->m_aszName[lSlot], OS_SYNCTYPE_UNDEFINED);
        if (handle) a_list.Add(handle, lSlot, true);
    }
    // The object's own handle is always waited on, whatever the block says.
    if (!a_list.HasOwn()) a_list.Add(pod.m_hSync, OS_SYNC_ENTRY_OWN, false);
    return true;
}

EOSSTS COsSyncImpl::WaitResult(const OsSyncWaitList& a_list, DWORD a_dwResult, char* a_szName, size_t a_sizetName)
{
    // Every position of the list counts: with a watched process and eight
    // members the last member sits at position 8, and its signal, once taken
    // by the wait, must not be reported as a failure.
    if (a_dwResult < WAIT_OBJECT_0 + a_list.m_dwCount)
    {
        DWORD dwIndex = a_dwResult - WAIT_OBJECT_0;
        if (a_list.m_alEntry[dwIndex] == OS_SYNC_ENTRY_PROCESS)
        {
            OSLOG_DEBUG("sync>>> our process died...%ld", static_cast<long>(pod.m_lProcessId));
            return OS_STS_ABANDONED;
        }
        // A name cut to fit the caller's buffer is no success: a comparison
        // with it would fail without a word.
        bool bWhole = true;
        if (!NameSignalled(a_list.m_alEntry[dwIndex], a_szName, a_sizetName, &bWhole)) return OS_STS_FAILURE;
        return bWhole ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
    }
    if (a_dwResult >= WAIT_ABANDONED_0 && a_dwResult < WAIT_ABANDONED_0 + a_list.m_dwCount)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> WaitForSingleObject returned WAIT_ABANDONED...");
        DWORD dwIndex = a_dwResult - WAIT_ABANDONED_0;
        // An abandoned mutex says so even with a cut name: its data may be
        // half changed, which matters more.
        bool bWhole = true;
        return NameSignalled(a_list.m_alEntry[dwIndex], a_szName, a_sizetName, &bWhole) ? OS_STS_ABANDONED
                                                                                        : OS_STS_FAILURE;
    }
    if (a_dwResult == WAIT_TIMEOUT) return OS_STS_TIMEOUT;
    OSLOG(OS_LOG_WARNING, "sync>>> unrecognized return from WaitForSingleObject...%d", static_cast<int>(a_dwResult));
    return OS_STS_FAILURE;
}

bool COsSyncImpl::NameSignalled(int32_t a_lEntry, char* a_szName, size_t a_sizetName, bool* a_pbWhole)
{
    if (a_lEntry == OS_SYNC_ENTRY_OWN)
    {
        *a_pbWhole = CopyName(a_szName, a_sizetName, pod.m_szName);
        return true;
    }
    if (a_lEntry < 0 || a_lEntry >= OS_SYNC_GROUPSLOTS || !pod.m_possyncgroupCopy)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> failed to find event or mutex (this should be impossible)...");
        return false;
    }
    *a_pbWhole = CopyName(a_szName, a_sizetName, pod.m_possyncgroupCopy->m_aszName[a_lEntry]);
    return true;
}

void COsSyncImpl::Release(const char* a_szName)
{
    if (!a_szName || !a_szName[0])
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szName is null...");
        return;
    }
    if (pod.m_eossyncnaming != OS_SYNCNAMING_NAMED && pod.m_eossyncnaming != OS_SYNCNAMING_GROUP)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must be a named or in a group...");
        return;
    }
    if (!pod.m_hSync)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must create event or mutex first...");
        return;
    }
    if (strcmp(a_szName, pod.m_szName) == 0)
    {
        if (OnOwnThread()) ReleaseMutex(pod.m_hSync);
        return;
    }

    // Another member: the name must be in the group, and its mutex is reached
    // by that name (a slot's handle value belongs to the member's process).
    HANDLE hmutex = GroupHasMember(a_szName) ? OsSyncOpenMember(a_szName, OS_SYNCTYPE_MUTEX) : nullptr;
    if (!hmutex)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> mutex not found...<%s>", a_szName);
        return;
    }
    ReleaseMutex(hmutex);
    CloseHandle(hmutex);
}

bool COsSyncImpl::GroupHasMember(const char* a_szName)
{
    OsSyncGroup* possyncgroup = pod.m_possyncgroupShared;
    if (!possyncgroup || !OsSyncGroupLock(possyncgroup, pod.m_szGroup)) return false;
    bool bFound = false;
    for (int32_t lSlot = 0; lSlot < OS_SYNC_GROUPSLOTS && !bFound; ++lSlot)
    {
        bFound = possyncgroup->m_au32Handle[lSlot] != 0 &&
                 strncmp(possyncgroup->m_aszName[lSlot], a_szName, OS_PATH_SIZE) == 0;
    }
    OsSyncGroupUnlock(possyncgroup);
    return bFound;
}
