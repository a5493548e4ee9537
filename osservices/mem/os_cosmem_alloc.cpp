// COsMemImpl::OsMemAlloc: obtains a block from the chosen source, enters it in
// the tracking table, counts it and traces it at the caller's position.
#include "os_cosmem_internal.h"

#include <algorithm>
#include <cstdlib>

void* COsMemImpl::OsMemAlloc(uint32_t a_u32Size, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag,
                             bool a_bLock, const char* a_szName)
{
    COsMemLockScope lock(&pod.m_lLock, a_bLock);
    ++pod.m_lAllocCount;
    ++pod.m_lCurrentCount;

    int32_t lLogLevel = OsLogLevel();
    bool bHeapCheck = (lLogLevel & OS_LOGLEVEL_HEAPCHECK) != 0;
    if (bHeapCheck) ValidateHeaps("mem>>> HeapValidate before allocation failed...", a_szModule, a_iLine, false);

    Block block = ObtainBlock(a_u32Size, a_eoslogflag);
    if (block.m_pvMem)
    {
        pod.m_u32CurrentBytes += block.m_u32Size;
        pod.m_u32PeakBytes = std::max(pod.m_u32PeakBytes, pod.m_u32CurrentBytes);
    }
    else
    {
        block.m_u32Size = a_u32Size;   // the trace shows what was asked for
        // A failed attempt holds nothing: AC keeps counting it, but CC gives it
        // back, so that CC stays the number of blocks held and a failure does
        // not read as a leak. (A foreign attempt gives it back in HandOver.)
        if (!(a_eoslogflag & OS_MEMFLAG_FOREIGN)) --pod.m_lCurrentCount;
    }

    if (bHeapCheck) ValidateHeaps("mem>>> HeapValidate after allocation failed...", a_szModule, a_iLine, false);

    const char* szName = a_szName ? a_szName : "";
    if (lLogLevel != 0)
    {
        EOSMEMTYPE eosmemtype = block.m_posmemitem ? block.m_posmemitem->m_eosmemtype : OS_MEMTYPE_UNDEFINED;
        OsLogPrint(a_szModule, a_iLine, a_eoslogflag & 65535,
                   "mem>>> %c+   AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9d  PB:%-9d  FN:%s",
                   OsMemAllocLetter(eosmemtype), block.m_pvMem, static_cast<int>(block.m_u32Size),
                   pod.m_lAllocCount, pod.m_lFreeCount, pod.m_lCurrentCount,
                   static_cast<int>(pod.m_u32CurrentBytes), static_cast<int>(pod.m_u32PeakBytes), szName);
    }

    if (a_eoslogflag & OS_MEMFLAG_FOREIGN) HandOver(block, a_szModule, a_iLine, a_eoslogflag, szName, lLogLevel != 0);

    if (!block.m_pvMem)
    {
        OSMEMLOG_AT(a_szModule, a_iLine, OS_LOG_WARNING, "mem>>> Error occurred here...");
        ReportAllocationFailure();
    }
    return block.m_pvMem;
}

COsMemImpl::Block COsMemImpl::ObtainBlock(uint32_t a_u32Size, uint32_t a_eoslogflag)
{
    bool bForeign = (a_eoslogflag & OS_MEMFLAG_FOREIGN) != 0;
    if (bForeign && pod.m_pfnalloc) return ObtainFromCallback(a_u32Size);

    // The system sources add their slack behind the block: a request too large
    // for 32 bits with it gets nothing, rather than a wrapped-around small block.
    if (a_u32Size > 0xFFFFFFFFu - OS_MEM_SLACK)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> size too large...%u", a_u32Size);
        return Block();
    }

    // Whoever receives a foreign block releases it with GlobalFree (so does
    // OsMemFree with OS_MEMFLAG_FOREIGN), so without a data source manager it
    // always comes from the global heap, whatever the method or the log flag.
    if (bForeign) return ObtainGlobal(a_u32Size, a_eoslogflag);

    if ((a_eoslogflag & OS_MEMFLAG_LOGMASK) == OS_LOG_MEMORYVIRTUAL) return ObtainVirtual(a_u32Size);

    switch (pod.m_eosmemmethod)
    {
    case OS_MEM_METHOD_MALLOC:
        return ObtainMalloc(a_u32Size);
    case OS_MEM_METHOD_GLOBALALLOC:
        return ObtainGlobal(a_u32Size, a_eoslogflag);
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> unrecognized method...%d", pod.m_eosmemmethod);
        return Block();
    }
}

COsMemImpl::Block COsMemImpl::ObtainFromCallback(uint32_t a_u32Size)
{
    Block block = Block();
    block.m_pvMem = pod.m_pfnalloc(a_u32Size);
    if (!block.m_pvMem) return block;
    block.m_u32Size = a_u32Size;
    block.m_posmemitem = AddItem(block.m_pvMem);
    if (block.m_posmemitem)
        OsMemFillItem(block.m_posmemitem, OS_MEMTYPE_DSM, a_u32Size);
    else
        OSLOG(OS_LOG_WARNING, ">>> memory manager failed to allocate...");
    return block;
}

COsMemImpl::Block COsMemImpl::ObtainVirtual(uint32_t a_u32Size)
{
    Block block = Block();
    SIZE_T sizetRequest = static_cast<SIZE_T>(a_u32Size) + OS_MEM_SLACK;
    block.m_pvMem = VirtualAlloc(nullptr, sizetRequest, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block.m_pvMem) return block;
    // The block is whole pages: its size is the committed region, which SetAccess protects as one.
    MEMORY_BASIC_INFORMATION mbi = {};
    SIZE_T sizetRegion = VirtualQuery(block.m_pvMem, &mbi, sizeof(mbi)) ? mbi.RegionSize : sizetRequest;
    block.m_u32Size = OsMemClampSize(sizetRegion);
    block.m_posmemitem = AddItem(block.m_pvMem);
    if (block.m_posmemitem)
        OsMemFillItem(block.m_posmemitem, OS_MEMTYPE_VIRTUAL, block.m_u32Size);
    else
        OSLOG(OS_LOG_WARNING, "mem>>> memory manager failed to allocate...");
    return block;
}

COsMemImpl::Block COsMemImpl::ObtainMalloc(uint32_t a_u32Size)
{
    Block block = Block();
    block.m_u32Size = a_u32Size + OS_MEM_SLACK;
    block.m_pvMem = calloc(block.m_u32Size, 1);
    // Entered even when calloc gave nothing, so that this failure also says "failed to allocate".
    block.m_posmemitem = AddItem(block.m_pvMem);
    if (block.m_posmemitem)
        OsMemFillItem(block.m_posmemitem, OS_MEMTYPE_MALLOC, block.m_u32Size);
    else
        OSLOG(OS_LOG_WARNING, "mem>>> memory manager failed to allocate...");
    return block;
}

COsMemImpl::Block COsMemImpl::ObtainGlobal(uint32_t a_u32Size, uint32_t a_eoslogflag)
{
    Block block = Block();
    SIZE_T sizetRequest = static_cast<SIZE_T>(a_u32Size) + OS_MEM_SLACK;
    UINT uFlags = GMEM_ZEROINIT | ((a_eoslogflag & OS_MEMFLAG_MOVEABLE) ? GMEM_MOVEABLE : GMEM_FIXED);
    block.m_pvMem = GlobalAlloc(uFlags, sizetRequest);
    if (!block.m_pvMem) return block;
    block.m_u32Size = OsMemClampSize(GlobalBlockSize(block.m_pvMem, uFlags, sizetRequest));
    block.m_posmemitem = AddItem(block.m_pvMem);
    if (block.m_posmemitem)
        OsMemFillItem(block.m_posmemitem, OS_MEMTYPE_GLOBALALLOC, block.m_u32Size);
    else
        OSLOG(OS_LOG_WARNING, "mem>>> memory manager failed to allocate...");
    return block;
}

// The size the system reports for a new global block: it may round the block
// up, and the entry holds what the block really is. A fixed global block is a
// block of the process heap (GlobalAlloc wraps HeapAlloc on that heap), so
// HeapSize gives the very size GlobalSize would, without the handle checks
// GlobalSize adds on top of it, which show on every allocation. A movable
// block is a handle, which only GlobalSize can measure.
SIZE_T COsMemImpl::GlobalBlockSize(void* a_pvMem, UINT a_uFlags, SIZE_T a_sizetRequest)
{
    SIZE_T sizetBlock = (a_uFlags & GMEM_MOVEABLE) ? GlobalSize(a_pvMem) : HeapSize(GetProcessHeap(), 0, a_pvMem);
    // Neither call fails on a block just obtained; should one, the request is what the block holds at least.
    return (sizetBlock == 0 || sizetBlock == static_cast<SIZE_T>(-1)) ? a_sizetRequest : sizetBlock;
}

void COsMemImpl::HandOver(const Block& a_block, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag,
                          const char* a_szName, bool a_bTrace)
{
    // The block now belongs to the party it is handed to: count it as released
    // and forget it, so that the manager never releases it.
    ++pod.m_lFreeCount;
    --pod.m_lCurrentCount;
    if (a_block.m_pvMem) pod.m_u32CurrentBytes -= a_block.m_u32Size;
    if (a_bTrace)
    {
        EOSMEMTYPE eosmemtype = a_block.m_posmemitem ? a_block.m_posmemitem->m_eosmemtype : OS_MEMTYPE_UNDEFINED;
        OsLogPrint(a_szModule, a_iLine, a_eoslogflag & 65535,
                   "mem>>> %c-*  AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9d  PB:%-9d  FN:%s",
                   OsMemFreeLetter(eosmemtype), a_block.m_pvMem, static_cast<int>(a_block.m_u32Size),
                   pod.m_lAllocCount, pod.m_lFreeCount, pod.m_lCurrentCount,
                   static_cast<int>(pod.m_u32CurrentBytes), static_cast<int>(pod.m_u32PeakBytes), a_szName);
    }
    if (a_block.m_posmemitem) RemoveItem(nullptr, a_block.m_posmemitem);
}
