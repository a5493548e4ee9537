// COsMemImpl::Manage: the tracking table. The slot table says which address
// each entry describes; an addition takes the lowest free slot and a lookup
// the lowest slot holding the address, both found through the slot index
// rather than by walking the table. The caller holds the manager's lock.
#include "os_cosmem_internal.h"

#include <cstring>

OsMemItem* COsMemImpl::Manage(const void* a_pvMem, uintptr_t* a_puptrCursor, OsMemItem* a_posmemitem,
                              EOSMEMTRACKER a_eosmemtracker)
{
    switch (a_eosmemtracker)
    {
    case OS_MEMTRACKER_ADD:
        return AddItem(a_pvMem);
    case OS_MEMTRACKER_REMOVE:
        return RemoveItem(a_pvMem, a_posmemitem);
    case OS_MEMTRACKER_FINDADDRESS:
    {
        int32_t lSlot = FindSlot(a_pvMem);
        if (lSlot < 0) return nullptr;
        pod.m_aosmemitem[lSlot].m_pvMem = const_cast<void*>(a_pvMem);
        return &pod.m_aosmemitem[lSlot];
    }
    case OS_MEMTRACKER_FINDNAME:
        return FindName(static_cast<const char*>(a_pvMem), false, nullptr);
    case OS_MEMTRACKER_FINDNAMEPART:
        return FindName(static_cast<const char*>(a_pvMem), true, a_puptrCursor);
    case OS_MEMTRACKER_REPLACE:
        return ReplaceAddress(a_pvMem, a_posmemitem, a_puptrCursor);
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized a_eosmemtracker...%d", a_eosmemtracker);
        return nullptr;
    }
}

// Index of an entry of this table, or -1 for any other pointer.
int32_t COsMemImpl::SlotOf(const OsMemItem* a_posmemitem) const
{
    // Unsigned distance: a pointer before the table wraps around to a huge value.
    uintptr_t uptrOffset = reinterpret_cast<uintptr_t>(a_posmemitem) - reinterpret_cast<uintptr_t>(pod.m_aosmemitem);
    if (uptrOffset % sizeof(OsMemItem) != 0) return -1;
    uintptr_t uptrSlot = uptrOffset / sizeof(OsMemItem);
    return uptrSlot < static_cast<uintptr_t>(OS_MEM_ITEMS) ? static_cast<int32_t>(uptrSlot) : -1;
}

// First slot holding the address; -1 when there is none. A null address
// is never found: null marks the free slots.
int32_t COsMemImpl::FindSlot(const void* a_pvMem) const
{
    if (!a_pvMem) return -1;
    return m_slotindex.Find(a_pvMem, pod.m_apvSlot);
}

OsMemItem* COsMemImpl::AddItem(const void* a_pvMem)
{
    if (!a_pvMem) return nullptr;
    int32_t lSlot = m_slotindex.FirstFree();
    if (lSlot < 0)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> No free slots...");
        return nullptr;
    }
    pod.m_apvSlot[lSlot] = const_cast<void*>(a_pvMem);
    pod.m_aosmemitem[lSlot].m_pvMem = const_cast<void*>(a_pvMem);
    m_slotindex.Enter(lSlot, pod.m_apvSlot);
    return &pod.m_aosmemitem[lSlot];
}

OsMemItem* COsMemImpl::RemoveItem(const void* a_pvMem, OsMemItem* a_posmemitem)
{
    int32_t lSlot = a_posmemitem ? SlotOf(a_posmemitem) : FindSlot(a_pvMem);
    if (lSlot < 0)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Failed to find address...");
        return nullptr;
    }
    return RemoveSlot(lSlot);
}

OsMemItem* COsMemImpl::RemoveSlot(int32_t a_lSlot)
{
    // A free entry given by the caller has nothing in the index to take out.
    if (pod.m_apvSlot[a_lSlot]) m_slotindex.Leave(a_lSlot, pod.m_apvSlot);
    // The other fields stay as they were until the entry is reused.
    OsMemItem& osmemitem = pod.m_aosmemitem[a_lSlot];
    osmemitem.m_eosmemtype = OS_MEMTYPE_UNDEFINED;
    osmemitem.m_pvMem = nullptr;
    osmemitem.m_sizetSize = 0;
    osmemitem.m_sizetView = 0;
    osmemitem.m_szName[0] = 0;
    pod.m_apvSlot[a_lSlot] = nullptr;
    return &osmemitem;
}

// The first entry in use, from the cursor's index on (part) or from the start,
// whose name equals (or, for part, contains) the text. The part lookup writes
// the index found, or OS_MEM_ITEMS, back to the cursor.
OsMemItem* COsMemImpl::FindName(const char* a_szName, bool a_bPart, uintptr_t* a_puptrCursor)
{
    uintptr_t uptrStart = (a_bPart && a_puptrCursor) ? *a_puptrCursor : 0;
    int32_t lFound = OS_MEM_ITEMS;
    if (a_szName)
    {
        for (uintptr_t uptrSlot = uptrStart; uptrSlot < static_cast<uintptr_t>(OS_MEM_ITEMS); ++uptrSlot)
        {
            // Free entries have an empty name; they never match, not even an empty text.
            if (!pod.m_apvSlot[uptrSlot]) continue;
            const char* szItemName = pod.m_aosmemitem[uptrSlot].m_szName;
            bool bMatch = a_bPart ? strstr(szItemName, a_szName) != nullptr : strcmp(szItemName, a_szName) == 0;
            if (bMatch)
            {
                lFound = static_cast<int32_t>(uptrSlot);
                break;
            }
        }
    }
    if (a_bPart && a_puptrCursor) *a_puptrCursor = static_cast<uintptr_t>(lFound);
    if (lFound == OS_MEM_ITEMS) return nullptr;
    pod.m_aosmemitem[lFound].m_pvMem = pod.m_apvSlot[lFound];
    return &pod.m_aosmemitem[lFound];
}

// The new address travels in the cursor, which is pointer-sized so that it holds one on every target.
OsMemItem* COsMemImpl::ReplaceAddress(const void* a_pvMem, OsMemItem* a_posmemitem, uintptr_t* a_puptrCursor)
{
    int32_t lSlot = a_posmemitem ? SlotOf(a_posmemitem) : FindSlot(a_pvMem);
    if (lSlot < 0 || !a_puptrCursor)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Failed to find address...");
        return nullptr;
    }
    pod.m_aosmemitem[lSlot].m_pvMem = pod.m_apvSlot[lSlot];
    if (pod.m_apvSlot[lSlot]) m_slotindex.Leave(lSlot, pod.m_apvSlot);
    pod.m_apvSlot[lSlot] = reinterpret_cast<void*>(*a_puptrCursor);
    // A null new address leaves the slot free, as null marks free slots.
    if (pod.m_apvSlot[lSlot]) m_slotindex.Enter(lSlot, pod.m_apvSlot);
    return &pod.m_aosmemitem[lSlot];
}
