// COsMemImpl: creation, callbacks, adopted blocks, and locking of movable blocks.
#include "os_cosmem_internal.h"

namespace
{
// Letters of the kinds, indexed by EOSMEMTYPE: the allocation line and the release lines.
const char s_szAllocLetters[] = ".mgvfe..";
const char s_szFreeLetters[] = ".mgvfed..";
}  // namespace

char OsMemAllocLetter(EOSMEMTYPE a_eosmemtype)
{
    return (a_eosmemtype >= 0 && a_eosmemtype <= OS_MEMTYPE_LAST) ? s_szAllocLetters[a_eosmemtype] : '.';
}

char OsMemFreeLetter(EOSMEMTYPE a_eosmemtype)
{
    return (a_eosmemtype >= 0 && a_eosmemtype <= OS_MEMTYPE_LAST) ? s_szFreeLetters[a_eosmemtype] : '.';
}

uint32_t OsMemClampSize(SIZE_T a_sizetBytes)
{
    return a_sizetBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(a_sizetBytes);
}

void OsMemFillItem(OsMemItem* a_posmemitem, EOSMEMTYPE a_eosmemtype, uint32_t a_u32Size)
{
    // A reused entry still carries the fields of its previous block.
    a_posmemitem->m_eosmemtype = a_eosmemtype;
    a_posmemitem->m_sizetSize = a_u32Size;
    a_posmemitem->m_sizetOffset = 0;
    a_posmemitem->m_sizetView = a_u32Size;
    a_posmemitem->m_szName[0] = 0;
    a_posmemitem->m_u32Flags = 0;
    a_posmemitem->m_hFile = INVALID_HANDLE_VALUE;
    a_posmemitem->m_hMap = nullptr;
}

COsMemImpl::COsMemImpl(EOSMEMMETHOD a_eosmemmethod, bool a_bOwned) : pod()
{
    pod.m_eosmemmethod = a_eosmemmethod;
    pod.m_bOwned = a_bOwned ? TRUE : FALSE;
    SYSTEM_INFO si = {};
    GetSystemInfo(&si);
    pod.m_u32Granularity = si.dwAllocationGranularity ? si.dwAllocationGranularity : 1;
}

uint32_t COsMemImpl::OsMemGetGranularity() const
{
    return pod.m_u32Granularity;
}

EOSSTS COsMemImpl::OsMemSetCallbacks(OsMemAllocProc a_pfnalloc, OsMemFreeProc a_pfnfree, OsMemLockProc a_pfnlock,
                                     OsMemUnlockProc a_pfnunlock)
{
    // All four or none: a block from one party must go back to the same party.
    if (!a_pfnalloc || !a_pfnfree || !a_pfnlock || !a_pfnunlock)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> null argument...");
        return OS_STS_FAILURE;
    }
    pod.m_pfnalloc = a_pfnalloc;
    pod.m_pfnfree = a_pfnfree;
    pod.m_pfnlock = a_pfnlock;
    pod.m_pfnunlock = a_pfnunlock;
    return OS_STS_SUCCESS;
}

EOSSTS COsMemImpl::OsMemAddExternal(void* a_pvMem, uint32_t a_u32Size)
{
    COsMemLockScope lock(&pod.m_lLock, true);
    ++pod.m_lAllocCount;
    ++pod.m_lCurrentCount;
    OsMemItem* posmemitem = Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_ADD);
    if (!posmemitem)
    {
        // A refused adoption holds nothing: AC keeps counting the attempt, but
        // CC gives it back, as a failed allocation does, so that it does not
        // read as a leak.
        --pod.m_lCurrentCount;
        OSLOG(OS_LOG_WARNING, "mem>>> Manage failed...<%p>", a_pvMem);
        return OS_STS_FAILURE;
    }
    OsMemFillItem(posmemitem, OS_MEMTYPE_EXTERNAL, a_u32Size);
    // Adopted blocks count as held but are not the manager's own peak.
    pod.m_u32CurrentBytes += a_u32Size;
    if (OsLogDebugOn())
    {
        OsLogPrint(OS_HERE, OS_LOG_MEMORYVIRTUAL,
                   "mem>>> e+   AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9d  PB:%-9d", a_pvMem,
                   static_cast<int>(a_u32Size), pod.m_lAllocCount, pod.m_lFreeCount, pod.m_lCurrentCount,
                   static_cast<int>(pod.m_u32CurrentBytes), static_cast<int>(pod.m_u32PeakBytes));
    }
    return OS_STS_SUCCESS;
}

void* COsMemImpl::OsMemLock(HANDLE a_handle)
{
    if (!a_handle)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_handle is null...");
        return nullptr;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = Manage(a_handle, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS);
    if (!posmemitem)
    {
        // Not ours: it came from the data source manager when one is installed, else from the global heap.
        return pod.m_pfnlock ? pod.m_pfnlock(a_handle) : GlobalLock(a_handle);
    }
    switch (posmemitem->m_eosmemtype)
    {
    case OS_MEMTYPE_GLOBALALLOC:
        return GlobalLock(a_handle);
    case OS_MEMTYPE_DSM:
        if (pod.m_pfnlock) return pod.m_pfnlock(a_handle);
        OSLOG(OS_LOG_WARNING, "mem>>> m_pfnlock is null...");
        return nullptr;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized memtype...%d", posmemitem->m_eosmemtype);
        return nullptr;
    }
}

void COsMemImpl::OsMemUnlock(HANDLE a_handle)
{
    if (!a_handle)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_handle is null...");
        return;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = Manage(a_handle, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS);
    if (!posmemitem)
    {
        if (pod.m_pfnunlock)
            pod.m_pfnunlock(a_handle);
        else
            GlobalUnlock(a_handle);
        return;
    }
    switch (posmemitem->m_eosmemtype)
    {
    case OS_MEMTYPE_GLOBALALLOC:
        GlobalUnlock(a_handle);
        return;
    case OS_MEMTYPE_DSM:
        if (pod.m_pfnunlock)
            pod.m_pfnunlock(a_handle);
        else
            OSLOG(OS_LOG_WARNING, "mem>>> m_pfnunlock is null...");
        return;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized memtype...%d", posmemitem->m_eosmemtype);
        return;
    }
}
