// COsMemImpl::OsMemFree and OsMemFreeHandle: releasing tracked blocks and
// handles that came from elsewhere.
#include "os_cosmem_internal.h"

#include <cstdlib>

void COsMemImpl::OsMemFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Attempt to free a NULL value...");
        OSMEMLOG_CALLER(a_szModule, a_iLine);
        return;
    }
    bool bForeign = (a_eoslogflag & OS_MEMFLAG_FOREIGN) != 0;
    if (bForeign && !pod.m_pfnfree)
    {
        // Another module took it from the global heap; the table never saw it.
        OSLOG_DEBUG("mem>>> freeing value given to us by another DLL...%p", a_pvMem);
        GlobalFree(a_pvMem);
        return;
    }

    COsMemLockScope lock(&pod.m_lLock, a_bLock);
    int32_t lSlot = FindSlot(a_pvMem);
    if (lSlot < 0)
    {
        // Untracked or already released: releasing it could corrupt a heap.
        OSLOG(OS_LOG_WARNING, "mem>>> Can't find managed item...%p", a_pvMem);
        OSMEMLOG_CALLER(a_szModule, a_iLine);
        return;
    }

    OsMemItem* posmemitem = &pod.m_aosmemitem[lSlot];
    posmemitem->m_pvMem = a_pvMem;   // as every lookup of the table records it

    int32_t lLogLevel = OsLogLevel();
    bool bHeapCheck = (lLogLevel & OS_LOGLEVEL_HEAPCHECK) != 0;
    if (bHeapCheck) ValidateHeaps("mem>>> HeapValidate before free failed...", a_szModule, a_iLine, false);

    ++pod.m_lFreeCount;
    --pod.m_lCurrentCount;
    pod.m_u32CurrentBytes -= posmemitem->m_sizetSize;
    if (lLogLevel != 0)
    {
        OsLogPrint(a_szModule, a_iLine, a_eoslogflag & 4095,
                   "mem>>> %c-%s AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9d  PB:%-9d  FN:%s",
                   OsMemFreeLetter(posmemitem->m_eosmemtype), bForeign ? "**" : "  ", a_pvMem,
                   static_cast<int>(posmemitem->m_sizetSize), pod.m_lAllocCount, pod.m_lFreeCount,
                   pod.m_lCurrentCount, static_cast<int>(pod.m_u32CurrentBytes),
                   static_cast<int>(pod.m_u32PeakBytes), posmemitem->m_szName);
    }

    // The entry is free from here on; its copy says how to release the block.
    OsMemItem osmemitem;
    CopyReleaseFields(*posmemitem, &osmemitem);
    RemoveSlot(lSlot);

    bool bValidateAfter = true;
    if (!bForeign && !ReleaseGuarded(osmemitem, a_pvMem, a_szModule, a_iLine, &bValidateAfter))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Exception thrown during free...");
        OSMEMLOG_CALLER(a_szModule, a_iLine);
    }

    if (bHeapCheck && bValidateAfter)
    {
        ValidateHeaps("mem>>> HeapValidate after free failed...", a_szModule, a_iLine, false);
    }
}

// Everything a release reads from an entry: all but the name, whose 260
// bytes would make the copy cost more than the table lookup on every release.
void COsMemImpl::CopyReleaseFields(const OsMemItem& a_osmemitem, OsMemItem* a_posmemitemCopy)
{
    a_posmemitemCopy->m_eosmemtype = a_osmemitem.m_eosmemtype;
    a_posmemitemCopy->m_pvMem = a_osmemitem.m_pvMem;
    a_posmemitemCopy->m_sizetSize = a_osmemitem.m_sizetSize;
    a_posmemitemCopy->m_sizetOffset = a_osmemitem.m_sizetOffset;
    a_posmemitemCopy->m_sizetView = a_osmemitem.m_sizetView;
    a_posmemitemCopy->m_szName[0] = 0;
    a_posmemitemCopy->m_u32Flags = a_osmemitem.m_u32Flags;
    a_posmemitemCopy->m_hFile = a_osmemitem.m_hFile;
    a_posmemitemCopy->m_hMap = a_osmemitem.m_hMap;
}

bool COsMemImpl::ReleaseGuarded(const OsMemItem& a_osmemitem, void* a_pvMem, const char* a_szModule, int a_iLine,
                                bool* a_pbValidateAfter)
{
    // A system source or callback may fault on a damaged block; the caller
    // gets its log lines and goes on, the entry is already gone.
#if defined(_MSC_VER)
    __try
    {
        *a_pbValidateAfter = ReleaseBlock(a_osmemitem, a_pvMem, a_szModule, a_iLine);
        return true;
    }
    __except (EXCEPTION_EXECUTE_HANDLER)
    {
        return false;
    }
#else
    try
    {
        *a_pbValidateAfter = ReleaseBlock(a_osmemitem, a_pvMem, a_szModule, a_iLine);
        return true;
    }
    catch (...)
    {
        return false;
    }
#endif
}

// Releases a block as its kind says; false when the heaps are not to be validated afterwards.
bool COsMemImpl::ReleaseBlock(const OsMemItem& a_osmemitem, void* a_pvMem, const char* a_szModule, int a_iLine)
{
    switch (a_osmemitem.m_eosmemtype)
    {
    case OS_MEMTYPE_MALLOC:
        free(a_pvMem);
        return true;
    case OS_MEMTYPE_GLOBALALLOC:
        GlobalFree(a_pvMem);
        return true;
    case OS_MEMTYPE_VIRTUAL:
        VirtualFree(a_pvMem, 0, MEM_RELEASE);
        return true;
    case OS_MEMTYPE_MEMORYMAP:
        ReleaseMapped(a_osmemitem, a_pvMem);
        return true;
    case OS_MEMTYPE_EXTERNAL:
        return true;   // its owner releases it
    case OS_MEMTYPE_DSM:
        if (pod.m_pfnfree)
        {
            pod.m_pfnfree(a_pvMem);
            return true;
        }
        OSLOG(OS_LOG_WARNING, "mem>>> m_pfnfree is null...");
        return false;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized eosmemtype...%d", a_osmemitem.m_eosmemtype);
        OSMEMLOG_CALLER(a_szModule, a_iLine);
        return false;
    }
}

void COsMemImpl::ReleaseMapped(const OsMemItem& a_osmemitem, void* a_pvMem)
{
    // The caller's pointer lies inside the view: find the view's base.
    uintptr_t uptrMem = reinterpret_cast<uintptr_t>(a_pvMem);
    uintptr_t uptrBase = (a_osmemitem.m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL)
                             ? uptrMem - a_osmemitem.m_sizetOffset
                             : uptrMem - uptrMem % pod.m_u32Granularity;
    if (!UnmapViewOfFile(reinterpret_cast<void*>(uptrBase)))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> UnmapViewOfFile failed...");
    }
    if (a_osmemitem.m_hMap) CloseHandle(a_osmemitem.m_hMap);
    if (a_osmemitem.m_hFile != INVALID_HANDLE_VALUE) CloseHandle(a_osmemitem.m_hFile);
}

void COsMemImpl::OsMemFreeHandle(HANDLE a_handle, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag,
                                 bool a_bLock)
{
    if (!a_handle)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Attempt to free a NULL value...");
        OSMEMLOG_CALLER(a_szModule, a_iLine);
        return;
    }
    COsMemLockScope lock(&pod.m_lLock, a_bLock);
    if (OsLogDebugOn()) OsLogPrint(a_szModule, a_iLine, a_eoslogflag & 4095, "mem>>> x   AD:%p ", a_handle);
    if (!FreeHandleGuarded(a_handle))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Exception thrown during free...");
        OSMEMLOG_CALLER(a_szModule, a_iLine);
    }
}

// Gives the handle back to the data source manager when one is installed,
// else to the global heap; false when that raised an exception.
bool COsMemImpl::FreeHandleGuarded(HANDLE a_handle)
{
#if defined(_MSC_VER)
    __try
    {
        if (pod.m_pfnfree)
            pod.m_pfnfree(a_handle);
        else
            GlobalFree(a_handle);
        return true;
    }
    __except (EXCEPTION_EXECUTE_HANDLER)
    {
        return false;
    }
#else
    try
    {
        if (pod.m_pfnfree)
            pod.m_pfnfree(a_handle);
        else
            GlobalFree(a_handle);
        return true;
    }
    catch (...)
    {
        return false;
    }
#endif
}
