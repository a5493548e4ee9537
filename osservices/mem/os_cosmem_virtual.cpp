// Virtual memory: page protection of virtual blocks, and untracked reservations
// of address space.
#include "os_cosmem_internal.h"

#include <cstdint>

EOSSTS COsMemImpl::SetAccess(void* a_pvMem, EOSMEMACCESS a_eosmemaccess)
{
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS);
    if (!posmemitem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> SetAccess on unmanaged handle...");
        return OS_STS_FAILURE;
    }
    // Only virtual blocks own whole pages; protecting a heap block would hit its neighbours.
    if (posmemitem->m_eosmemtype != OS_MEMTYPE_VIRTUAL)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized memtype...%d", posmemitem->m_eosmemtype);
        return OS_STS_FAILURE;
    }
    MEMORY_BASIC_INFORMATION mbi = {};
    if (!VirtualQuery(a_pvMem, &mbi, sizeof(mbi)))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> VirtualQuery failed...");
        return OS_STS_FAILURE;
    }
    DWORD dwProtect = 0;
    switch (a_eosmemaccess)
    {
    case OS_MEMACCESS_READONLY:
        dwProtect = PAGE_READONLY;
        break;
    case OS_MEMACCESS_READWRITE:
        dwProtect = PAGE_READWRITE;
        break;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized a_eosmemaccess...%d", a_eosmemaccess);
        return OS_STS_FAILURE;
    }
    DWORD dwOld = 0;
    if (!VirtualProtect(mbi.BaseAddress, mbi.RegionSize, dwProtect, &dwOld))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> VirtualProtect failed...");
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

void* COsMemImpl::OsMemReserve(uint64_t a_u64Size)
{
    if (a_u64Size == 0)
    {
        OSLOG(OS_LOG_WARNING, "a_u64Size is 0...");
        return nullptr;
    }
    // A 32-bit process cannot reserve more than its address space: refuse
    // rather than reserve a truncated size and report success.
    if (a_u64Size > static_cast<uint64_t>(SIZE_MAX))
    {
        OSLOG(OS_LOG_WARNING, "a_u64Size is too large...%I64u", a_u64Size);
        return nullptr;
    }
    return VirtualAlloc(nullptr, static_cast<SIZE_T>(a_u64Size), MEM_RESERVE, PAGE_EXECUTE_READWRITE);
}

void COsMemImpl::OsMemRelease(void* a_pvMem)
{
    if (a_pvMem) VirtualFree(a_pvMem, 0, MEM_RELEASE);
}
