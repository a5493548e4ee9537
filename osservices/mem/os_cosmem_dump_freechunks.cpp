// OsMemGetFreeChunks: the sizes of the 16 largest free address ranges, from
// the same working-set snapshot as the memory report.
#include "os_cosmem_dump.h"
#include "os_cosmem_internal.h"

#include <cstring>

EOSSTS COsMemImpl::OsMemGetFreeChunks(OsMemFreeList* a_posmemlist)
{
    if (!a_posmemlist)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_posmemlist is null...");
        return OS_STS_FAILURE;
    }
    memset(a_posmemlist, 0, sizeof(*a_posmemlist));
    COsMemPsapi psapi;
    if (!psapi.Load(false)) return OS_STS_FAILURE;
    COsMemWorkingSet workingset;
    OsMemSnapshot snapshot;
    if (!workingset.Query(psapi, &snapshot)) return OS_STS_FAILURE;
    // The list is in hand: the library is not needed for the analysis.
    psapi.Unload();
    OsMemAnalyzeWorkingSet(&snapshot, snapshot.m_memorystatus.ullTotalVirtual);
    OsMemFillFreeList(snapshot, a_posmemlist);
    return OS_STS_SUCCESS;
}

EOSSTS COsMem::OsMemGetFreeChunks(OsMemFreeList* a_posmemlist)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemGetFreeChunks(a_posmemlist);
}
