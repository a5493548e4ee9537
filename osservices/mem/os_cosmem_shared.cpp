// COsMemImpl::OsMemSharedAlloc: a mapped view of a named file or of the page
// file, entered in the tracking table as a block of kind 4.
#include "os_cosmem_shared.h"
#include "os_cosstring.h"

namespace
{
bool SharedModeMapsAll(EOSSHAREDMODE a_eossharedmode)
{
    return a_eossharedmode == OS_SHAREDMODE_MAPFILEALL || a_eossharedmode == OS_SHAREDMODE_MAPPAGEFILEALL;
}

bool SharedModeUsesPageFile(EOSSHAREDMODE a_eossharedmode)
{
    return a_eossharedmode == OS_SHAREDMODE_MAPPAGEFILEASNEEDED || a_eossharedmode == OS_SHAREDMODE_MAPPAGEFILEALL;
}

// Everything between the open of the file and the mapped view.
bool MapBlock(OsMemSharedCall& a_call)
{
    if (a_call.m_szName)
    {
        if (!OsMemSharedOpenFile(a_call) || !OsMemSharedLockFile(a_call)) return false;
        OsMemSharedReadSize(a_call);
        // On an open, a file too small to hold a block is taken for a link document.
        if (a_call.IsOpen() && !(a_call.m_u8Flags & (OS_SHAREDFLAG_NOLINKPROBE | OS_SHAREDFLAG_NOPAGEFILE)) &&
            a_call.m_u32FileSize < static_cast<uint32_t>(OS_MEM_LINKSIZE))
        {
            a_call.m_u8Flags = static_cast<uint8_t>(a_call.m_u8Flags | OS_SHAREDFLAG_PAGEFILE);
        }
        OsMemSharedSizeFile(a_call);
    }
    else
    {
        // Without a file there is nowhere to put a link document: the block is this process's own.
        a_call.m_u8Flags = static_cast<uint8_t>(a_call.m_u8Flags & ~OS_SHAREDFLAG_PAGEFILE);
    }

    if (a_call.m_u8Flags & OS_SHAREDFLAG_PAGEFILE)
    {
        bool bLinked = a_call.m_eossharedalloc == OS_SHAREDALLOC_CREATESHARED ? OsMemLinkCreate(a_call)
                                                                              : OsMemLinkOpen(a_call);
        if (!bLinked) return false;
    }
    // No link (or a small file that held none): the block maps the file itself.
    if (!a_call.m_hMap && !OsMemSharedMapDirect(a_call)) return false;
    return OsMemSharedMapView(a_call) && OsMemSharedPublish(a_call);
}
}  // namespace

void* COsMemImpl::OsMemSharedAlloc(EOSSHAREDALLOC a_eossharedalloc, const char* a_szName, uint32_t a_sizetSize,
                                   uint32_t a_sizetOffset, int32_t a_sizetView, EOSSHAREDLOCK a_eossharedlock,
                                   uint8_t a_u8Flags, const char* a_szModule, int a_iLine)
{
    if (a_eossharedalloc != OS_SHAREDALLOC_OPEN && a_sizetView <= 0)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> a_sizetView can only be -1 for OS_SHAREDALLOC_OPEN...");
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }

    COsMemLockScope lock(&pod.m_lLock, true);
    if (pod.m_eossharedmode == OS_SHAREDMODE_UNDEFINED) OsMemSetSharedMode(ChooseSharedMode(), false);
    EOSSHAREDMODE eossharedmode = pod.m_eossharedmode;
    int32_t lForceMemoryMap = OsMemForceMemoryMap();
    if ((lForceMemoryMap & 1) || SharedModeMapsAll(eossharedmode))
        a_u8Flags = static_cast<uint8_t>(a_u8Flags | OS_SHAREDFLAG_MAPALL);
    if (a_eossharedalloc == OS_SHAREDALLOC_CREATESHARED && !(a_u8Flags & OS_SHAREDFLAG_NOPAGEFILE) &&
        ((lForceMemoryMap & 2) || SharedModeUsesPageFile(eossharedmode)))
    {
        a_u8Flags = static_cast<uint8_t>(a_u8Flags | OS_SHAREDFLAG_PAGEFILE);
    }

    ++pod.m_lAllocCount;
    ++pod.m_lCurrentCount;

    OsMemSharedCall call = OsMemSharedCall();
    call.m_eossharedalloc = a_eossharedalloc;
    call.m_szName = a_szName;
    call.m_u32Requested = a_sizetSize;
    call.m_u32Size = a_sizetSize;
    call.m_u32Offset = a_sizetOffset;
    call.m_lView = a_sizetView;
    call.m_eossharedlock = a_eossharedlock;
    call.m_u8Flags = a_u8Flags;
    call.m_szModule = a_szModule;
    call.m_iLine = a_iLine;
    call.m_u32Granularity = pod.m_u32Granularity;
    call.m_bReadOnly = a_eossharedalloc == OS_SHAREDALLOC_OPEN && (a_u8Flags & OS_SHAREDFLAG_READONLY);
    call.m_hFile = INVALID_HANDLE_VALUE;

    if (!MapBlock(call) || !EnterMapped(call))
    {
        OSMEMLOG_HERE(a_szModule, a_iLine);
        --pod.m_lCurrentCount;   // nothing is held: the attempt stays in AC only
        call.Abandon();
        ReportAllocationFailure();
        return nullptr;
    }

    // Shared blocks count as held but are not the manager's own peak.
    pod.m_u32CurrentBytes += call.m_u32Size;
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_MEMORYVIRTUAL,
                   "mem>>> f+   AD:%p   SZ:%-9d  AC:%-6d  FC:%-6d  CC:%-6d  CB:%-9d  PB:%-9d %s", call.m_pvMem,
                   static_cast<int>(call.m_u32Size), pod.m_lAllocCount, pod.m_lFreeCount, pod.m_lCurrentCount,
                   static_cast<int>(pod.m_u32CurrentBytes), static_cast<int>(pod.m_u32PeakBytes), call.Name());
    }
    return call.m_pvMem;
}

bool COsMemImpl::EnterMapped(const OsMemSharedCall& a_call)
{
    OsMemItem* posmemitem = Manage(a_call.m_pvMem, nullptr, nullptr, OS_MEMTRACKER_ADD);
    if (!posmemitem)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> Manage failed...<%s>", a_call.Name());
        return false;
    }
    bool bCopyOnWrite = (a_call.m_u8Flags & OS_SHAREDFLAG_COPYONWRITE) != 0;
    posmemitem->m_eosmemtype = OS_MEMTYPE_MEMORYMAP;
    posmemitem->m_sizetSize = a_call.m_u32Size;
    posmemitem->m_sizetOffset = a_call.m_u32Offset;
    posmemitem->m_sizetView = a_call.m_u32Usable;
    SStrCpy(posmemitem->m_szName, sizeof(posmemitem->m_szName), a_call.Name());
    posmemitem->m_u32Flags = (a_call.m_bLocked ? OS_MEMITEMFLAG_FILELOCKED : 0) |
                             ((a_call.m_u8Flags & OS_SHAREDFLAG_MAPALL) ? OS_MEMITEMFLAG_MAPPEDALL : 0) |
                             (a_call.m_bReadOnly ? OS_MEMITEMFLAG_READONLY : 0) |
                             (bCopyOnWrite ? OS_MEMITEMFLAG_COPYONWRITE : 0);
    posmemitem->m_hFile = a_call.m_hFile;
    posmemitem->m_hMap = a_call.m_hMap;
    return true;
}
