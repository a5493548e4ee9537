// The working-set snapshot: the memory status and the resident pages of the
// process, and their analysis into the largest free and used address ranges.
#include "os_cosmem_dump.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The lower 12 bits of an entry are attributes; the rest is the page's address.
uint64_t PageOf(ULONG_PTR a_uptrEntry)
{
    return static_cast<uint64_t>(a_uptrEntry & ~static_cast<ULONG_PTR>(OS_MEM_PAGESIZE - 1));
}

int ComparePages(const void* a_pvFirst, const void* a_pvSecond)
{
    uint64_t u64First = PageOf(*static_cast<const ULONG_PTR*>(a_pvFirst));
    uint64_t u64Second = PageOf(*static_cast<const ULONG_PTR*>(a_pvSecond));
    return u64First < u64Second ? -1 : (u64First > u64Second ? 1 : 0);
}

// Room for the working set to grow between the two queries.
size_t CapacityFor(size_t a_sizetCount)
{
    // The list (count word included) must stay within the DWORD byte count the query takes.
    const size_t sizetMost = MAXDWORD / sizeof(ULONG_PTR) - 1;
    if (a_sizetCount > (sizetMost - 4096) / 4) return sizetMost;
    return a_sizetCount * 4 + 4096;
}
}  // namespace

COsMemWorkingSet::COsMemWorkingSet() : m_puptrList(nullptr)
{
}

COsMemWorkingSet::~COsMemWorkingSet()
{
    if (m_puptrList) GlobalFree(m_puptrList);
}

bool COsMemWorkingSet::Query(const COsMemPsapi& a_psapi, OsMemSnapshot* a_possnapshot)
{
    memset(a_possnapshot, 0, sizeof(*a_possnapshot));
    a_possnapshot->m_memorystatus.dwLength = sizeof(a_possnapshot->m_memorystatus);
    GlobalMemoryStatusEx(&a_possnapshot->m_memorystatus);

    // A list of two words tells how many pages there are.
    ULONG_PTR auptrProbe[2] = {};
    if (!a_psapi.m_pfnQueryWorkingSet(GetCurrentProcess(), auptrProbe, sizeof(auptrProbe)) &&
        GetLastError() != ERROR_BAD_LENGTH)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> QueryWorkingSet failed...");
        return false;
    }

    // The count word comes on top of the entries, so that a full list of
    // capacity entries still fits.
    size_t sizetCapacity = CapacityFor(static_cast<size_t>(auptrProbe[0]));
    size_t sizetBytes = (sizetCapacity + 1) * sizeof(ULONG_PTR);
    if (m_puptrList) GlobalFree(m_puptrList);
    m_puptrList = static_cast<ULONG_PTR*>(GlobalAlloc(GPTR, sizetBytes));
    if (!m_puptrList)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> GlobalAlloc failed...");
        return false;
    }
    if (!a_psapi.m_pfnQueryWorkingSet(GetCurrentProcess(), m_puptrList, static_cast<DWORD>(sizetBytes)))
    {
        OSLOG(OS_LOG_ERROR, "mem>>> QueryWorkingSet failed...");
        return false;
    }
    size_t sizetPages = static_cast<size_t>(m_puptrList[0]);
    if (sizetPages > sizetCapacity)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> Buffer overflow (we'll keep going)...%ld %ld", static_cast<long>(sizetPages),
              static_cast<long>(sizetCapacity));
        sizetPages = sizetCapacity;
    }
    a_possnapshot->m_puptrEntry = m_puptrList + 1;
    a_possnapshot->m_sizetPages = sizetPages;
    return true;
}

void OsMemOfferChunk(OsMemChunk (&a_aoschunk)[OS_MEM_CHUNKS], const OsMemChunk& a_oschunk)
{
    if (a_oschunk.m_u64Size <= a_aoschunk[0].m_u64Size) return;
    int32_t lAt = 0;
    while (lAt + 1 < OS_MEM_CHUNKS && a_aoschunk[lAt + 1].m_u64Size < a_oschunk.m_u64Size)
    {
        a_aoschunk[lAt] = a_aoschunk[lAt + 1];
        ++lAt;
    }
    a_aoschunk[lAt] = a_oschunk;
}

void OsMemAnalyzeWorkingSet(OsMemSnapshot* a_possnapshot, uint64_t a_u64Limit)
{
    memset(a_possnapshot->m_aoschunkFree, 0, sizeof(a_possnapshot->m_aoschunkFree));
    memset(a_possnapshot->m_aoschunkUsed, 0, sizeof(a_possnapshot->m_aoschunkUsed));
    a_possnapshot->m_lFreeChunks = 0;
    a_possnapshot->m_lUsedChunks = 0;

    // Every entry takes part, the last one included: a lone last page is a range of its own.
    ULONG_PTR* puptrEntry = a_possnapshot->m_puptrEntry;
    size_t sizetPages = a_possnapshot->m_sizetPages;
    if (!puptrEntry || !sizetPages) return;
    qsort(puptrEntry, sizetPages, sizeof(ULONG_PTR), ComparePages);

    // Free ranges are the true gaps: from the page after the previous run to
    // the page before the next one (from address 0 before the first run).
    uint64_t u64GapStart = 0;
    size_t sizetAt = 0;
    while (sizetAt < sizetPages && puptrEntry[sizetAt] == 0) ++sizetAt;   // unused entries
    while (sizetAt < sizetPages)
    {
        uint64_t u64First = PageOf(puptrEntry[sizetAt]);
        if (u64First > a_u64Limit) break;
        uint64_t u64Last = u64First;
        for (++sizetAt; sizetAt < sizetPages; ++sizetAt)
        {
            uint64_t u64Page = PageOf(puptrEntry[sizetAt]);
            if (u64Page == u64Last) continue;   // a page listed twice
            if (u64Page != u64Last + OS_MEM_PAGESIZE || u64Page > a_u64Limit) break;
            u64Last = u64Page;
        }
        if (u64First > u64GapStart)
        {
            OsMemOfferChunk(a_possnapshot->m_aoschunkFree,
                            OsMemChunk{u64GapStart, u64First - OS_MEM_PAGESIZE, u64First - u64GapStart});
            ++a_possnapshot->m_lFreeChunks;
        }
        OsMemOfferChunk(a_possnapshot->m_aoschunkUsed,
                        OsMemChunk{u64First, u64Last, u64Last - u64First + OS_MEM_PAGESIZE});
        ++a_possnapshot->m_lUsedChunks;
        u64GapStart = u64Last + OS_MEM_PAGESIZE;
    }
}

void OsMemFillFreeList(const OsMemSnapshot& a_snapshot, OsMemFreeList* a_posmemlist)
{
    a_posmemlist->m_lCount = OS_MEM_CHUNKS;
    for (int32_t l = 0; l < OS_MEM_CHUNKS; ++l)
        a_posmemlist->m_au64Size[l] = a_snapshot.m_aoschunkFree[OS_MEM_CHUNKS - 1 - l].m_u64Size;
}
