// The file and mapping steps of OsMemSharedAlloc: opening and locking the
// backing file, sizing it, mapping it (or the page file) and mapping the view.
#include "os_cosmem_shared.h"
#include "os_coslocale.h"

#include <algorithm>

uint64_t OsMemRoundUp(uint64_t a_u64Size, uint32_t a_u32Granularity)
{
    uint64_t u64Granularity = a_u32Granularity ? a_u32Granularity : 1;
    return (a_u64Size + u64Granularity - 1) / u64Granularity * u64Granularity;
}

DWORD OsMemMapProtection(bool a_bReadOnly, bool a_bCopyOnWrite)
{
    if (a_bCopyOnWrite) return PAGE_WRITECOPY;
    return a_bReadOnly ? PAGE_READONLY : PAGE_READWRITE;
}

DWORD OsMemViewAccess(bool a_bReadOnly, bool a_bCopyOnWrite)
{
    // A copy-on-write mapping refuses views for writing; private copies are what it gives.
    if (a_bCopyOnWrite) return FILE_MAP_COPY;
    return a_bReadOnly ? FILE_MAP_READ : FILE_MAP_READ | FILE_MAP_WRITE;
}

void OsMemSharedCall::Abandon()
{
    if (m_pvView) UnmapViewOfFile(m_pvView);
    m_pvView = nullptr;
    m_pvMem = nullptr;
    if (m_hMap) CloseHandle(m_hMap);
    m_hMap = nullptr;
    if (m_bLocked) UnlockFile(m_hFile, 0, 0, 1, 0);
    m_bLocked = false;
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    // A file this call created goes with the failure (a shared one, and a link
    // document's new file, went with their handle): a peer would otherwise
    // find an empty or unsized file that no block was made of.
    bool bLeftBehind = m_bCreated && (m_eossharedalloc == OS_SHAREDALLOC_CREATE ||
                                      m_eossharedalloc == OS_SHAREDALLOC_OPENALWAYS);
    wchar_t wszName[OS_PATH_SIZE];
    if (bLeftBehind && COsLocale::CopyStringFromUtf8(wszName, OS_PATH_SIZE, m_szName)) DeleteFileW(wszName);
    m_bCreated = false;
}

bool OsMemSharedOpenFile(OsMemSharedCall& a_call)
{
    DWORD dwCreation = 0;
    DWORD dwAttributes = FILE_ATTRIBUTE_NORMAL;
    switch (a_call.m_eossharedalloc)
    {
    case OS_SHAREDALLOC_CREATE:
        dwCreation = CREATE_ALWAYS;
        break;
    case OS_SHAREDALLOC_CREATESHARED:
        // The file, and the link document in it, goes when its last handle closes.
        dwCreation = CREATE_ALWAYS;
        dwAttributes |= FILE_FLAG_DELETE_ON_CLOSE;
        break;
    case OS_SHAREDALLOC_OPEN:
        dwCreation = OPEN_EXISTING;
        break;
    case OS_SHAREDALLOC_OPENALWAYS:
        dwCreation = OPEN_ALWAYS;
        break;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized a_eossharedalloc...<%d>", static_cast<int>(a_call.m_eossharedalloc));
        return false;
    }

    // A link document is put in place whole, from a file beside its name.
    if (a_call.CreatesLink()) return OsMemSharedOpenBeside(a_call);

    // A name that does not fit the path buffer is refused rather than cut to another file's name.
    wchar_t wszName[OS_PATH_SIZE];
    if (!COsLocale::CopyStringFromUtf8(wszName, OS_PATH_SIZE, a_call.m_szName))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> CreateFile failed...<%s> %d", a_call.Name(), static_cast<int>(dwCreation));
        return false;
    }

    const DWORD dwWideShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    SetLastError(0);
    if (a_call.m_bReadOnly)
    {
        a_call.m_hFile = CreateFileW(wszName, GENERIC_READ, FILE_SHARE_READ, nullptr, dwCreation, dwAttributes, nullptr);
        // Another process writes the file: read it as a writer does, and the block is read/write.
        if (a_call.m_hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        {
            a_call.m_bReadOnly = false;
            SetLastError(0);
        }
    }
    if (!a_call.m_bReadOnly)
    {
        a_call.m_hFile = CreateFileW(wszName, GENERIC_READ | GENERIC_WRITE, dwWideShare, nullptr, dwCreation,
                                     dwAttributes, nullptr);
    }
    DWORD dwError = GetLastError();
    if (a_call.m_hFile == INVALID_HANDLE_VALUE)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> CreateFile failed...<%s> %d", a_call.Name(), static_cast<int>(dwCreation));
        return false;
    }
    a_call.m_bCreated = dwCreation != OPEN_EXISTING && dwError != ERROR_ALREADY_EXISTS;
    return true;
}

bool OsMemSharedLockFile(OsMemSharedCall& a_call)
{
    bool bLock = false;
    switch (a_call.m_eossharedlock)
    {
    case OS_SHAREDLOCK_NONE:
        break;
    case OS_SHAREDLOCK_ALWAYS:
        bLock = true;
        break;
    case OS_SHAREDLOCK_IFNEW:
        bLock = a_call.m_bCreated;
        break;
    default:
        OSLOG(OS_LOG_WARNING, "mem>>> Unrecognized a_eossharedlock...<%d>", static_cast<int>(a_call.m_eossharedlock));
        return false;
    }
    // A lock held elsewhere is no error: the block is simply not marked locked.
    if (bLock) a_call.m_bLocked = LockFile(a_call.m_hFile, 0, 0, 1, 0) != FALSE;
    return true;
}

void OsMemSharedReadSize(OsMemSharedCall& a_call)
{
    LARGE_INTEGER liSize = {};
    if (!GetFileSizeEx(a_call.m_hFile, &liSize)) liSize.QuadPart = 0;
    // Blocks are 32-bit: a larger file reads as the largest size rather than its low half.
    a_call.m_u32FileSize = OsMemClampSize(static_cast<SIZE_T>(std::min<LONGLONG>(liSize.QuadPart, 0xFFFFFFFFll)));
    if (a_call.IsOpen() && a_call.m_u32Size == 0) a_call.m_u32Size = a_call.m_u32FileSize;
}

void OsMemSharedSizeFile(OsMemSharedCall& a_call)
{
    if (a_call.m_u8Flags & OS_SHAREDFLAG_PAGEFILE) return;
    bool bSize = a_call.m_eossharedalloc == OS_SHAREDALLOC_CREATE ||
                 a_call.m_eossharedalloc == OS_SHAREDALLOC_CREATESHARED ||
                 (a_call.IsOpen() && (a_call.m_u8Flags & OS_SHAREDFLAG_SETSIZE));
    if (!bSize) return;
    uint64_t u64Rounded = OsMemRoundUp(a_call.m_u32Size, a_call.m_u32Granularity);
    LARGE_INTEGER liEnd = {};
    liEnd.QuadPart = static_cast<LONGLONG>(u64Rounded);
    if (!SetFilePointerEx(a_call.m_hFile, liEnd, nullptr, FILE_BEGIN))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> SetFilePointer failed...%d", static_cast<int>(u64Rounded));
        return;
    }
    if (!SetEndOfFile(a_call.m_hFile))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> SetEndOfFile failed...");
        return;
    }
    a_call.m_bSized = true;
}

bool OsMemSharedMapDirect(OsMemSharedCall& a_call)
{
    bool bCopyOnWrite = (a_call.m_u8Flags & OS_SHAREDFLAG_COPYONWRITE) != 0;
    bool bFile = a_call.m_hFile != INVALID_HANDLE_VALUE;
    // The page file and a file this call sized take whole granules. Any other
    // file is mapped at the block size, so that an open does not lengthen it
    // beyond what the caller asked for.
    uint64_t u64Max = (!bFile || a_call.m_bSized) ? OsMemRoundUp(a_call.m_u32Size, a_call.m_u32Granularity)
                                                  : a_call.m_u32Size;
    a_call.m_hMap = CreateFileMappingW(a_call.m_hFile, nullptr, OsMemMapProtection(a_call.m_bReadOnly, bCopyOnWrite),
                                       static_cast<DWORD>(u64Max >> 32), static_cast<DWORD>(u64Max), nullptr);
    if (!a_call.m_hMap)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> CreateFileMapping failed...<%s>", a_call.Name());
        return false;
    }
    return true;
}

namespace
{
// A size read from a link document is checked against the mapping it names:
// the caller must not be handed more bytes than the view really has. A whole
// mapping must hold the whole block, as OsMemRemap moves its pointer without mapping.
bool LinkedViewCovers(const OsMemSharedCall& a_call)
{
    MEMORY_BASIC_INFORMATION mbi = {};
    uint64_t u64Needed = (a_call.m_u8Flags & OS_SHAREDFLAG_MAPALL)
                             ? a_call.m_u32Size
                             : static_cast<uint64_t>(static_cast<char*>(a_call.m_pvMem) -
                                                     static_cast<char*>(a_call.m_pvView)) + a_call.m_u32Usable;
    if (VirtualQuery(a_call.m_pvView, &mbi, sizeof(mbi)) && mbi.RegionSize >= u64Needed) return true;
    OSLOG(OS_LOG_WARNING, "mem>>> linked mapping is smaller than its maxsize...<%s> %d %d", a_call.Name(),
          static_cast<int>(mbi.RegionSize), static_cast<int>(u64Needed));
    return false;
}
}  // namespace

bool OsMemSharedMapView(OsMemSharedCall& a_call)
{
    // A pointer past the end of the block, or a length beyond it, would hand
    // the caller bytes the block does not have.
    if (a_call.m_u32Offset >= a_call.m_u32Size)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> The offset is larger than the file...");
        return false;
    }
    uint32_t u32Rest = a_call.m_u32Size - a_call.m_u32Offset;
    a_call.m_u32Usable = a_call.m_lView > 0 ? std::min(static_cast<uint32_t>(a_call.m_lView), u32Rest) : u32Rest;

    bool bCopyOnWrite = (a_call.m_u8Flags & OS_SHAREDFLAG_COPYONWRITE) != 0;
    DWORD dwAccess = OsMemViewAccess(a_call.m_bReadOnly, bCopyOnWrite);
    if (a_call.m_u8Flags & OS_SHAREDFLAG_MAPALL)
    {
        a_call.m_pvView = MapViewOfFile(a_call.m_hMap, dwAccess, 0, 0, 0);
        if (a_call.m_pvView) a_call.m_pvMem = static_cast<char*>(a_call.m_pvView) + a_call.m_u32Offset;
    }
    else
    {
        uint32_t u32Remainder = a_call.m_u32Offset % a_call.m_u32Granularity;
        uint32_t u32Start = a_call.m_u32Offset - u32Remainder;
        SIZE_T sizetLength = static_cast<SIZE_T>(u32Remainder) + a_call.m_u32Usable;
        a_call.m_pvView = MapViewOfFile(a_call.m_hMap, dwAccess, 0, u32Start, sizetLength);
        if (a_call.m_pvView) a_call.m_pvMem = static_cast<char*>(a_call.m_pvView) + u32Remainder;
    }
    if (!a_call.m_pvView)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> MapViewOfFile failed...<%s> %d %d", a_call.Name(),
              static_cast<int>(a_call.m_u32Offset), static_cast<int>(a_call.m_lView));
        return false;
    }
    return !a_call.m_bLinked || LinkedViewCovers(a_call);
}
