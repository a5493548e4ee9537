// Operations on mapped blocks once they exist: moving the view, querying the
// entry, the lock of the file's first byte, and flushing.
#include "os_cosmem_shared.h"
#include "os_cosstring.h"

#include <algorithm>
#include <cstring>

namespace
{
// Copies one table entry into the caller's settings, together with its slot index and the address
// that slot tracks; the name copy is bounded by the size of the settings' own name buffer.
void FillSettings(OsMemSettings* a_posmemsettings, int32_t a_lIndex, void* a_pvMem, const OsMemItem& a_osmemitem)
{
    a_posmemsettings->m_lIndex = a_lIndex;
    a_posmemsettings->m_pvMem = a_pvMem;
    a_posmemsettings->m_eosmemtype = a_osmemitem.m_eosmemtype;
    a_posmemsettings->m_sizetSize = a_osmemitem.m_sizetSize;
    a_posmemsettings->m_sizetOffset = a_osmemitem.m_sizetOffset;
    a_posmemsettings->m_sizetView = a_osmemitem.m_sizetView;
    SStrCpy(a_posmemsettings->m_szName, sizeof(a_posmemsettings->m_szName), a_osmemitem.m_szName);
}

// Finds the address UnmapViewOfFile needs. A block that maps everything sits m_sizetOffset bytes
// past the start of its mapping. Otherwise MoveView placed the pointer (offset - start) bytes into
// its view, which is less than one granule, so rounding down to m_u32Granularity reaches the
// view's start whenever views begin on multiples of it.
void* BaseOfView(const OsMemItem& a_osmemitem, void* a_pvMem, uint32_t a_u32Granularity)
{
    uintptr_t uptrMem = reinterpret_cast<uintptr_t>(a_pvMem);
    if (a_osmemitem.m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL) return reinterpret_cast<void*>(uptrMem - a_osmemitem.m_sizetOffset);
    return reinterpret_cast<void*>(uptrMem - uptrMem % a_u32Granularity);
}
}  // namespace

// The entry of a mapped block; null, after logging (and, with a module path,
// the caller line), for an address that is not tracked or not a mapped block.
OsMemItem* COsMemImpl::FindMapped(const void* a_pvMem, const char* a_szModule, int a_iLine)
{
    // FindMapped takes no lock itself: every caller in this file already holds the manager's lock
    // around it.
    OsMemItem* posmemitem = Manage(a_pvMem, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS);
    if (!posmemitem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Manage didn't find mapping...");
        if (a_szModule) OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }
    // The table also tracks ordinary heap blocks, and view, lock and flush operations make sense
    // only for kind OS_MEMTYPE_MEMORYMAP.
    if (posmemitem->m_eosmemtype != OS_MEMTYPE_MEMORYMAP)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> This isn't a memory mapped pointer...");
        if (a_szModule) OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }
    return posmemitem;
}

// Pass a_bLock false only while already holding pod.m_lLock: the spin lock is not re-entrant, so a
// second acquire by the holder would wait on itself forever.
void* COsMemImpl::OsMemRemap(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule,
                             int a_iLine, bool a_bLock)
{
    COsMemLockScope lock(&pod.m_lLock, a_bLock);
    OsMemItem* posmemitem = nullptr;
    void* pvNew = MoveView(a_pvMem, a_sizetOffset, a_sizetLength, a_szModule, a_iLine, &posmemitem);
    // The trace is written after the move so that it shows both pointers; pvNew is null here on
    // any failure.
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_MEMORYVIRTUAL, "mem>>> remap: %p --> %p %9d %9d %s", a_pvMem, pvNew,
                   static_cast<int>(a_sizetOffset), static_cast<int>(a_sizetLength),
                   posmemitem ? posmemitem->m_szName : "");
    }
    return pvNew;
}

// The new pointer of OsMemRemap, or null; *a_pposmemitem receives the entry when there is one.
void* COsMemImpl::MoveView(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule,
                           int a_iLine, OsMemItem** a_pposmemitem)
{
    OsMemItem* posmemitem = FindMapped(a_pvMem, a_szModule, a_iLine);
    *a_pposmemitem = posmemitem;
    if (!posmemitem) return nullptr;
    // The offset must fall inside the block: an offset equal to m_sizetSize is refused as well.
    if (a_sizetOffset >= posmemitem->m_sizetSize)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> The offset is larger than the file...");
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }

    void* pvNew = nullptr;
    uint32_t u32Offset = a_sizetOffset;
    // The length is clipped to what remains past the offset: size 100000, offset 90000, length
    // 20000 gives 10000.
    uint32_t u32Usable = std::min(a_sizetLength, posmemitem->m_sizetSize - a_sizetOffset);
    if (posmemitem->m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL)
    {
        // The whole mapping is in view: only the pointer moves.
        pvNew = static_cast<char*>(a_pvMem) - posmemitem->m_sizetOffset + a_sizetOffset;
    }
    else
    {
        // The old view is released first and a failure is only logged, so the table entry is still
        // updated to the new view.
        if (!UnmapViewOfFile(BaseOfView(*posmemitem, a_pvMem, pod.m_u32Granularity)))
        {
            OSLOG(OS_LOG_WARNING, "mem>>> UnmapViewOfFile failed...we'll keep going...");
            OSMEMLOG_HERE(a_szModule, a_iLine);
        }
        uint32_t u32Start = 0;
        SIZE_T sizetLength = 0;
        if (a_sizetLength != 0)
        {
            // Views must start on a granule boundary: with a granularity of 65536, offset 70000
            // and usable 10000 give start 65536 and length 4464 + 10000 = 14464, and the pointer
            // lands 4464 bytes into the view.
            u32Start = a_sizetOffset - a_sizetOffset % pod.m_u32Granularity;
            sizetLength = static_cast<SIZE_T>(a_sizetOffset - u32Start) + u32Usable;
        }
        else
        {
            // The block's first piece; a block smaller than a granule has a mapping of its own size.
            u32Offset = 0;
            // A zero length resets the recorded offset and view length to 0, and a later flush
            // passes 0 as its byte count.
            u32Usable = 0;
            sizetLength = std::min(pod.m_u32Granularity, posmemitem->m_sizetSize);
        }
        // The access matches the read-only and copy-on-write flags recorded when the block was
        // entered.
        DWORD dwAccess = OsMemViewAccess((posmemitem->m_u32Flags & OS_MEMITEMFLAG_READONLY) != 0,
                                         (posmemitem->m_u32Flags & OS_MEMITEMFLAG_COPYONWRITE) != 0);
        // The high half of the file offset is always 0: offsets and sizes here are 32-bit.
        void* pvView = MapViewOfFile(posmemitem->m_hMap, dwAccess, 0, u32Start, sizetLength);
        if (!pvView)
        {
            // The old view is gone: the block is dead, only its release is left.
            OSLOG(OS_LOG_WARNING, "mem>>> MapViewOfFile failed...<%s>", posmemitem->m_szName);
            OSMEMLOG_HERE(a_szModule, a_iLine);
            // The handles are closed and reset, but the entry keeps the old pointer because no
            // REPLACE happens, so a release of that pointer still finds it.
            if (posmemitem->m_hMap) CloseHandle(posmemitem->m_hMap);
            posmemitem->m_hMap = nullptr;
            if (posmemitem->m_hFile != INVALID_HANDLE_VALUE) CloseHandle(posmemitem->m_hFile);
            posmemitem->m_hFile = INVALID_HANDLE_VALUE;
            // The flag is cleared so OsMemUnlockFile never calls UnlockFile on the closed handle,
            // and OsMemLockFile skips the invalid handle.
            posmemitem->m_u32Flags &= ~OS_MEMITEMFLAG_FILELOCKED;
        }
        else
        {
            pvNew = static_cast<char*>(pvView) + (u32Offset - u32Start);
        }
    }

    // The entry is re-keyed to the new pointer, so lookups must use it from now on. m_sizetOffset
    // is updated only after this, because the whole-mapping branch above needed the old offset.
    if (pvNew)
    {
        uintptr_t uptrNew = reinterpret_cast<uintptr_t>(pvNew);
        Manage(nullptr, &uptrNew, posmemitem, OS_MEMTRACKER_REPLACE);
        posmemitem->m_sizetOffset = u32Offset;
        posmemitem->m_sizetView = u32Usable;
    }
    return pvNew;
}

// The pointer checks come before zeroing, so a null settings pointer is never written. After that,
// a failed lookup leaves the settings all zero.
EOSSTS COsMemImpl::OsMemGetSettings(const void* a_pvMem, OsMemSettings* a_posmemsettings, bool a_bQuiet)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_pvMem is NULL...");
        return OS_STS_FAILURE;
    }
    if (!a_posmemsettings)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_posmemsettings is NULL...");
        return OS_STS_FAILURE;
    }
    memset(a_posmemsettings, 0, sizeof(*a_posmemsettings));
    COsMemLockScope lock(&pod.m_lLock, true);
    int32_t lSlot = FindSlot(a_pvMem);
    if (lSlot < 0)
    {
        // The quiet form logs a missing block only at debug level, for callers that probe
        // addresses.
        if (!a_bQuiet)
            OSLOG(OS_LOG_WARNING, "mem>>> Manage didn't find mapping...%p", a_pvMem);
        else
            OSLOG_DEBUG("mem>>> Manage didn't find mapping (this is okay)...%p", a_pvMem);
        return OS_STS_FAILURE;
    }
    FillSettings(a_posmemsettings, lSlot, pod.m_apvSlot[lSlot], pod.m_aosmemitem[lSlot]);
    return OS_STS_SUCCESS;
}

EOSSTS COsMemImpl::OsMemGetFileSettings(const char* a_szFile, OsMemSettings* a_posmemsettings, bool a_bQuiet)
{
    if (!a_szFile)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_szFile is NULL...");
        return OS_STS_FAILURE;
    }
    if (!a_posmemsettings)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_posmemsettings is NULL...");
        return OS_STS_FAILURE;
    }
    memset(a_posmemsettings, 0, sizeof(*a_posmemsettings));
    COsMemLockScope lock(&pod.m_lLock, true);
    // Every unnamed block has the empty name: an empty name finds no file.
    OsMemItem* posmemitem = a_szFile[0] ? Manage(a_szFile, nullptr, nullptr, OS_MEMTRACKER_FINDNAME) : nullptr;
    if (!posmemitem)
    {
        if (!a_bQuiet)
            OSLOG(OS_LOG_WARNING, "mem>>> Manage didn't find mapping...<%s>", a_szFile);
        else
            OSLOG_DEBUG("mem>>> Manage didn't find mapping (this is okay)...<%s>", a_szFile);
        return OS_STS_FAILURE;
    }
    // SlotOf turns the entry back into its index, so both getters report the same index and
    // tracked address.
    int32_t lSlot = SlotOf(posmemitem);
    FillSettings(a_posmemsettings, lSlot, pod.m_apvSlot[lSlot], *posmemitem);
    return OS_STS_SUCCESS;
}

EOSSTS COsMemImpl::OsMemLockFile(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_pvMem is NULL...");
        return OS_STS_FAILURE;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = FindMapped(a_pvMem, a_szModule, a_iLine);
    // An untracked or non-mapped pointer reports unlocked rather than failure, after FindMapped
    // has logged.
    if (!posmemitem) return OS_STS_FILEUNLOCKED;
    // Never waits: a lock held by another process leaves the block unlocked.
    if (!(posmemitem->m_u32Flags & OS_MEMITEMFLAG_FILELOCKED) && posmemitem->m_hFile != INVALID_HANDLE_VALUE &&
        LockFile(posmemitem->m_hFile, 0, 0, 1, 0))
    {
        // The flag records only this process's own lock, and the check before LockFile ensures the
        // call is not repeated for a byte this process already holds.
        posmemitem->m_u32Flags |= OS_MEMITEMFLAG_FILELOCKED;
    }
    return (posmemitem->m_u32Flags & OS_MEMITEMFLAG_FILELOCKED) ? OS_STS_FILELOCKED : OS_STS_FILEUNLOCKED;
}

// Reports the recorded flag only: it never asks the system whether another process holds the byte.
EOSSTS COsMemImpl::OsMemIsFileLocked(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_pvMem is NULL...");
        return OS_STS_FAILURE;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = FindMapped(a_pvMem, a_szModule, a_iLine);
    if (!posmemitem) return OS_STS_FILEUNLOCKED;
    return (posmemitem->m_u32Flags & OS_MEMITEMFLAG_FILELOCKED) ? OS_STS_FILELOCKED : OS_STS_FILEUNLOCKED;
}

EOSSTS COsMemImpl::OsMemUnlockFile(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_pvMem is NULL...");
        return OS_STS_FAILURE;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = FindMapped(a_pvMem, a_szModule, a_iLine);
    if (posmemitem && (posmemitem->m_u32Flags & OS_MEMITEMFLAG_FILELOCKED))
    {
        // Clears the flag before unlocking and ignores UnlockFile's result. Every call, including
        // one for an untracked pointer, returns OS_STS_FILEUNLOCKED.
        posmemitem->m_u32Flags &= ~OS_MEMITEMFLAG_FILELOCKED;
        UnlockFile(posmemitem->m_hFile, 0, 0, 1, 0);
    }
    return OS_STS_FILEUNLOCKED;
}

EOSSTS COsMemImpl::OsMemFlush(void* a_pvMem)
{
    if (!a_pvMem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_pvMem is NULL...");
        return OS_STS_FAILURE;
    }
    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitem = FindMapped(a_pvMem, nullptr, 0);
    // A pointer that is not a mapped block was not flushed: say so.
    if (!posmemitem) return OS_STS_FAILURE;
    // Flushes m_sizetView bytes from the given pointer, which should be the block's current
    // tracked address. After a first-piece remap this count is 0, which FlushViewOfFile takes to
    // mean the rest of the view.
    return FlushViewOfFile(a_pvMem, posmemitem->m_sizetView) ? OS_STS_SUCCESS : OS_STS_FAILURE;
}
