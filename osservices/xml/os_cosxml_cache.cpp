// The large blocks document objects gave back, kept for the next objects.
//
// A block freed to the heap does not stay warm. Under Wine 8 a block of 1 MB
// or more is mapped for itself and goes back to the system when it is freed,
// and a smaller freed block keeps only its first hundred KB or so committed
// (the Windows heap also hands blocks above its own threshold back to the
// system). The next object's copy and atom list are then fresh pages, and the
// first touch of a fresh page (a fault, and the system zero-filling it) costs
// more than parsing the 4 KB it holds. So the copies and atom lists of 64 KB
// and more that objects give up come here, up to a few blocks and a fixed
// number of bytes, and the next object of about the same size works in them.
//
// So an object's destruction no longer releases every block it held: a kept
// block is released later, when the cache makes room or at the stop
// (OsXmlReleaseCache), through the memory manager like any other. It never
// leaves the accounts meanwhile: it stays allocated and in the manager's
// table, whose counts and bytes still show it. A block is in the cache or
// with one object, never both: it enters only when its object lets go of it,
// and leaves, under the lock, to one object.
#include "os_cosxml_internal.h"
#include "os_cosmem.h"

#include <cstring>

namespace
{
// The bounds (os_cosxml.h). Below OS_XML_CACHEMINBYTES the heap keeps freed
// pages itself: a freed block of 64 KB comes back without a fault under Wine
// 8. OS_XML_CACHEBLOCKS holds the copies and atom lists of two documents;
// OS_XML_CACHEBYTES the copy and atom list of a 10 MB document, or of a
// document of a million elements, on either target.

struct CachedBlock
{
    void* m_pv;
    size_t m_sizetBytes;     // what its object could use
    size_t m_sizetWritten;   // from the front, the bytes that may not be zero
};

OsSpinWord s_lockCache = 0;
CachedBlock s_ablockCache[OS_XML_CACHEBLOCKS];   // the oldest first
int32_t s_lBlocks = 0;
size_t s_sizetBytes = 0;

// A block serves a request it holds, unless it is more than twice as large:
// a small document would keep a large block from the next large one.
bool Fits(size_t a_sizetBlock, size_t a_sizetRequest)
{
    return a_sizetBlock >= a_sizetRequest && a_sizetBlock / 2 <= a_sizetRequest;
}

void RemoveAt(int32_t a_lIndex)
{
    s_sizetBytes -= s_ablockCache[a_lIndex].m_sizetBytes;
    memmove(&s_ablockCache[a_lIndex], &s_ablockCache[a_lIndex + 1],
            static_cast<size_t>(s_lBlocks - a_lIndex - 1) * sizeof(CachedBlock));
    --s_lBlocks;
}

// Takes the smallest block that fits out of the cache; an empty record when none does.
CachedBlock TakeFitting(size_t a_sizetRequest)
{
    CachedBlock block = CachedBlock();
    OsSpinLock(&s_lockCache);
    int32_t lBest = -1;
    for (int32_t l = 0; l < s_lBlocks; ++l)
    {
        if (Fits(s_ablockCache[l].m_sizetBytes, a_sizetRequest) &&
            (lBest < 0 || s_ablockCache[l].m_sizetBytes < s_ablockCache[lBest].m_sizetBytes))
        {
            lBest = l;
        }
    }
    if (lBest >= 0)
    {
        block = s_ablockCache[lBest];
        RemoveAt(lBest);
    }
    OsSpinUnlock(&s_lockCache);
    return block;
}

// Whether the process-wide memory manager holds the block: a block kept while
// an earlier manager was destroyed belongs to none, and is never handed out.
bool ManagerHolds(const void* a_pv, size_t a_sizetBytes)
{
    OsMemSettings osmemsettings;
    return g_posmem && g_posmem->OsMemGetSettings(a_pv, &osmemsettings, true) == OS_STS_SUCCESS &&
           osmemsettings.m_sizetSize >= a_sizetBytes;
}

void FreeAll(const CachedBlock* a_ablock, int32_t a_lBlocks)
{
    for (int32_t l = 0; l < a_lBlocks; ++l)
    {
        if (ManagerHolds(a_ablock[l].m_pv, a_ablock[l].m_sizetBytes))
            OsXmlFree(a_ablock[l].m_pv, OS_HERE, OS_LOG_MEMORY);
    }
}
}  // namespace

void* OsXmlTakeBlock(size_t a_sizetBytes, bool a_bZeroed, size_t* a_psizetBlock, const char* a_szModule, int a_iLine)
{
    *a_psizetBlock = 0;
    if (!g_posmem) return nullptr;
    if (a_sizetBytes >= OS_XML_CACHEMINBYTES)
    {
        for (;;)
        {
            CachedBlock block = TakeFitting(a_sizetBytes);
            if (!block.m_pv) break;
            // One that belongs to no manager any more is forgotten: its manager
            // would have left it allocated anyway, as every block in its table.
            if (!ManagerHolds(block.m_pv, block.m_sizetBytes)) continue;
            if (a_bZeroed) memset(block.m_pv, 0, block.m_sizetWritten);
            *a_psizetBlock = block.m_sizetBytes;
            return block.m_pv;
        }
    }
    void* pv = OsXmlAlloc(a_sizetBytes, a_szModule, a_iLine, OS_LOG_MEMORY);
    if (pv) *a_psizetBlock = a_sizetBytes;
    return pv;
}

void OsXmlGiveBack(void* a_pv, size_t a_sizetBytes, size_t a_sizetWritten, const char* a_szModule, int a_iLine)
{
    if (!a_pv) return;
    // A block the manager does not hold goes to the manager all the same, which says so.
    if (a_sizetBytes < OS_XML_CACHEMINBYTES || a_sizetBytes > OS_XML_CACHEBYTES || !ManagerHolds(a_pv, a_sizetBytes))
    {
        OsXmlFree(a_pv, a_szModule, a_iLine, OS_LOG_MEMORY);
        return;
    }
    CachedBlock ablockEvicted[OS_XML_CACHEBLOCKS];
    int32_t lEvicted = 0;
    bool bKept = true;
    OsSpinLock(&s_lockCache);
    for (int32_t l = 0; l < s_lBlocks; ++l)
        if (s_ablockCache[l].m_pv == a_pv) bKept = false;   // given back twice: kept once
    if (bKept)
    {
        while (s_lBlocks > 0 && (s_lBlocks == OS_XML_CACHEBLOCKS || s_sizetBytes + a_sizetBytes > OS_XML_CACHEBYTES))
        {
            ablockEvicted[lEvicted++] = s_ablockCache[0];
            RemoveAt(0);
        }
        size_t sizetWritten = a_sizetWritten < a_sizetBytes ? a_sizetWritten : a_sizetBytes;
        s_ablockCache[s_lBlocks++] = {a_pv, a_sizetBytes, sizetWritten};
        s_sizetBytes += a_sizetBytes;
    }
    OsSpinUnlock(&s_lockCache);
    FreeAll(ablockEvicted, lEvicted);
}

void OsXmlReleaseCache()
{
    CachedBlock ablock[OS_XML_CACHEBLOCKS];
    OsSpinLock(&s_lockCache);
    int32_t lBlocks = s_lBlocks;
    memcpy(ablock, s_ablockCache, static_cast<size_t>(lBlocks) * sizeof(CachedBlock));
    s_lBlocks = 0;
    s_sizetBytes = 0;
    OsSpinUnlock(&s_lockCache);
    FreeAll(ablock, lBlocks);
}

void OsXmlCacheHolds(int32_t* a_plBlocks, size_t* a_psizetBytes)
{
    OsSpinLock(&s_lockCache);
    *a_plBlocks = s_lBlocks;
    *a_psizetBytes = s_sizetBytes;
    OsSpinUnlock(&s_lockCache);
}
