// What the manager holds: OsMemList, the tracking table, one log line per
// entry, and GetHeld, its counts. OsMemList reads the table
// without the lock because a failed allocation lists it while holding the lock.
#include "os_cosmem_internal.h"
#include "os_cosstring.h"

namespace
{
// The word the listing prints for a kind, indexed by EOSMEMTYPE.
const char* const s_apszListWord[] = {"undefined", "malloc",   "globalalloc", "virtual",
                                      "memorymap", "external", "dsm",         "last"};

// The listing word of a kind; an unknown value is shown as "?" and its number.
const char* ListWord(EOSMEMTYPE a_eosmemtype, char (&a_szUnknown)[16])
{
    if (a_eosmemtype >= OS_MEMTYPE_UNDEFINED && a_eosmemtype <= OS_MEMTYPE_LAST) return s_apszListWord[a_eosmemtype];
    SStrPrintf(a_szUnknown, sizeof(a_szUnknown), "?%d", static_cast<int>(a_eosmemtype));
    return a_szUnknown;
}

// The sizes are printed with the pointer conversion, like the addresses around them.
void* AsPointer(uint32_t a_u32Value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(a_u32Value));
}

void LogListLine(const char* a_szLine, void*)
{
    OSLOG(OS_LOG_ERROR, "%s", a_szLine);
}
}  // namespace

int32_t COsMemImpl::FormatList(const void* a_pvMem, OsMemListSink a_pfnsink, void* a_pvContext) const
{
    int32_t lLines = 0;
    for (int32_t lSlot = 0; lSlot < OS_MEM_ITEMS; ++lSlot)
    {
        if (a_pvMem && pod.m_apvSlot[lSlot] != a_pvMem) continue;
        const OsMemItem& osmemitem = pod.m_aosmemitem[lSlot];
        char szUnknown[16];
        char szLine[OS_MEM_LISTLINESIZE];
        SStrPrintf(szLine, sizeof(szLine), "%04d %12s %p(%p) s:%p o:%p v:%p f:%p m:%p <%s>", static_cast<int>(lSlot),
                   ListWord(osmemitem.m_eosmemtype, szUnknown), osmemitem.m_pvMem, pod.m_apvSlot[lSlot],
                   AsPointer(osmemitem.m_sizetSize), AsPointer(osmemitem.m_sizetOffset),
                   AsPointer(osmemitem.m_sizetView), osmemitem.m_hFile, osmemitem.m_hMap, osmemitem.m_szName);
        a_pfnsink(szLine, a_pvContext);
        ++lLines;
    }
    return lLines;
}

void COsMemImpl::OsMemList(const void* a_pvMem)
{
    // Without a log there is nowhere to write 1024 lines to.
    if (!g_poslog) return;
    FormatList(a_pvMem, LogListLine, nullptr);
}

void COsMem::OsMemList(const void* a_pvMem)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->OsMemList(a_pvMem);
}

EOSSTS COsMem::GetHeld(OsMemHeld* a_posmemheld)
{
    if (!a_posmemheld) return OS_STS_BADARGUMENT;
    *a_posmemheld = OsMemHeld();
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    COsMemImpl::Pod& pod = m_posmemimpl->pod;
    COsMemLockScope lock(&pod.m_lLock, true);
    a_posmemheld->m_lBlocks = pod.m_lCurrentCount;
    a_posmemheld->m_u32Bytes = pod.m_u32CurrentBytes;
    a_posmemheld->m_u32PeakBytes = pod.m_u32PeakBytes;
    a_posmemheld->m_lAllocations = pod.m_lAllocCount;
    a_posmemheld->m_lReleases = pod.m_lFreeCount;
    return OS_STS_SUCCESS;
}
