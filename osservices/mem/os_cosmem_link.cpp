// Page-file blocks reached through a link document: the creator writes into
// the named file which process holds the block's mapping and under which
// handle; a process that opens the file duplicates that handle into itself.
#include "os_coshandle.h"
#include "os_cosmem_shared.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const char s_szLinkTag[] = "<osmem>";
const uint32_t s_u32LinkTagLength = sizeof(s_szLinkTag) - 1;

// Hexadecimal digits after an optional "0x" up to the first other character;
// false for no digit, a value of 0, or more digits than 64 bits hold.
bool ReadHex(const char* a_szText, uint64_t* a_pu64Value)
{
    if (a_szText[0] == '0' && (a_szText[1] == 'x' || a_szText[1] == 'X')) a_szText += 2;
    uint64_t u64Value = 0;
    int iDigits = 0;
    for (;; ++a_szText)
    {
        char ch = *a_szText;
        int iDigit = (ch >= '0' && ch <= '9') ? ch - '0'
                     : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                     : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                : -1;
        if (iDigit < 0) break;
        // Leading zeros are padding (the creator writes the full pointer width).
        if (u64Value == 0 && iDigit == 0)
        {
            ++iDigits;
            continue;
        }
        if (u64Value >> 60) return false;
        u64Value = (u64Value << 4) | static_cast<uint64_t>(iDigit);
        ++iDigits;
    }
    *a_pu64Value = u64Value;
    return iDigits > 0 && u64Value != 0;
}

// The size is written with "%d": a request of 2 GB or more reads back negative.
bool ReadSize(const char* a_szText, uint32_t* a_pu32Value)
{
    bool bNegative = *a_szText == '-';
    if (bNegative) ++a_szText;
    int64_t llValue = 0;
    int iDigits = 0;
    for (; *a_szText >= '0' && *a_szText <= '9'; ++a_szText, ++iDigits)
    {
        llValue = llValue * 10 + (*a_szText - '0');
        if (llValue > 0xFFFFFFFFll) return false;
    }
    if (bNegative) llValue = -llValue;
    if (iDigits == 0 || llValue == 0 || llValue < INT32_MIN) return false;
    *a_pu32Value = static_cast<uint32_t>(llValue);
    return true;
}

const char* After(const char* a_szDoc, const char* a_szElement)
{
    const char* sz = strstr(a_szDoc, a_szElement);
    return sz ? sz + strlen(a_szElement) : nullptr;
}

// Logs a fault of a document and what it said.
void LogFault(EOSMEMLINKFAULT a_eosmemlinkfault, const char* a_szName, const char* a_szDoc)
{
    switch (a_eosmemlinkfault)
    {
    case OS_MEMLINK_NOPID:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to find the pid...<%s> <%s>", a_szName, a_szDoc);
        break;
    case OS_MEMLINK_BADPID:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to convert pid...<%s> <%s>", a_szName, a_szDoc);
        break;
    case OS_MEMLINK_NOHANDLE:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to find the maphandle...<%s> <%s>", a_szName, a_szDoc);
        break;
    case OS_MEMLINK_BADHANDLE:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to convert maphandle...<%s> <%s>", a_szName, a_szDoc);
        break;
    case OS_MEMLINK_NOMAXSIZE:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to find the maxsize...<%s> <%s>", a_szName, a_szDoc);
        break;
    case OS_MEMLINK_BADMAXSIZE:
        OSLOG(OS_LOG_WARNING, "mem>>> failed to convert maxsize...<%s> <%s>", a_szName, a_szDoc);
        break;
    default:
        break;
    }
}

// Copies a link document between a buffer and the first a_dwBytes of the
// call's file through a mapping of that size: into the file (flushed) when
// a_bWrite, else out of it. A mapping, not a plain read or write, because a
// byte-range lock of the creator would refuse those.
bool CopyLinkFile(OsMemSharedCall& a_call, char* a_szDoc, DWORD a_dwBytes, bool a_bWrite)
{
    OsHandle<OsKernelHandleTraits> hmap(
        CreateFileMappingW(a_call.m_hFile, nullptr, a_bWrite ? PAGE_READWRITE : PAGE_READONLY, 0, a_dwBytes, nullptr));
    if (!hmap.IsValid())
    {
        if (a_bWrite)
        {
            OSLOG(OS_LOG_WARNING, "mem>>> CreateFileMapping (link) failed...<%s>", a_call.Name());
        }
        else
        {
            OSLOG(OS_LOG_WARNING, "mem>>> CreateFileMapping failed...<%s>", a_call.Name());
        }
        return false;
    }
    OsHandle<OsViewTraits> pvView(
        MapViewOfFile(hmap.Get(), a_bWrite ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, a_bWrite ? 0 : a_dwBytes));
    if (!pvView.IsValid())
    {
        OSLOG(OS_LOG_WARNING, "mem>>> MapViewOfFile failed...<%s> %d %d", a_call.Name(), 0, static_cast<int>(a_dwBytes));
        return false;
    }
    if (!a_bWrite)
    {
        memcpy(a_szDoc, pvView.Get(), a_dwBytes);
        return true;
    }
    memcpy(pvView.Get(), a_szDoc, a_dwBytes);
    FlushViewOfFile(pvView.Get(), a_dwBytes);
    return true;
}

// Duplicates the creator's mapping handle into this process.
bool DuplicateLinked(OsMemSharedCall& a_call, const OsMemLink& a_osmemlink, const char* a_szDoc)
{
    // A handle value that does not fit this process's handles cannot be the creator's.
    if (a_osmemlink.m_u64Handle > static_cast<uint64_t>(UINTPTR_MAX))
    {
        LogFault(OS_MEMLINK_BADHANDLE, a_call.Name(), a_szDoc);
        return false;
    }
    HANDLE hprocess = OpenProcess(PROCESS_DUP_HANDLE, FALSE, a_osmemlink.m_u32Pid);
    if (!hprocess)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> OpenProcess failed...<%s> <%s>", a_call.Name(), a_szDoc);
        return false;
    }
    HANDLE hremote = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(a_osmemlink.m_u64Handle));
    HANDLE hmap = nullptr;
    BOOL bDuplicated =
        DuplicateHandle(hprocess, hremote, GetCurrentProcess(), &hmap, 0, FALSE, DUPLICATE_SAME_ACCESS);
    CloseHandle(hprocess);
    if (!bDuplicated || !hmap)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> DuplicateHandle failed...<%s> <%s>", a_call.Name(), a_szDoc);
        return false;
    }
    a_call.m_hMap = hmap;
    return true;
}
}  // namespace

int32_t OsMemLinkWrite(char* a_szDoc, int32_t a_lCapacity, uint32_t a_u32Pid, HANDLE a_hMap, uint32_t a_u32MaxSize)
{
    // Peers read this text: its form never changes.
    return SStrPrintf(a_szDoc, a_lCapacity,
                      "<osmem>\n\t<pid>%p</pid>\t<maphandle>%p</maphandle>\n<maxsize>%d</maxsize></osmem>\n",
                      reinterpret_cast<void*>(static_cast<uintptr_t>(a_u32Pid)), a_hMap,
                      static_cast<int>(a_u32MaxSize));
}

EOSMEMLINKFAULT OsMemLinkRead(const char* a_szDoc, OsMemLink* a_posmemlink)
{
    *a_posmemlink = OsMemLink();
    const char* szPid = After(a_szDoc, "<pid>");
    if (!szPid) return OS_MEMLINK_NOPID;
    uint64_t u64Pid = 0;
    if (!ReadHex(szPid, &u64Pid) || u64Pid > 0xFFFFFFFFu) return OS_MEMLINK_BADPID;
    const char* szHandle = After(a_szDoc, "<maphandle>");
    if (!szHandle) return OS_MEMLINK_NOHANDLE;
    if (!ReadHex(szHandle, &a_posmemlink->m_u64Handle)) return OS_MEMLINK_BADHANDLE;
    const char* szMaxSize = After(a_szDoc, "<maxsize>");
    if (!szMaxSize) return OS_MEMLINK_NOMAXSIZE;
    if (!ReadSize(szMaxSize, &a_posmemlink->m_u32MaxSize)) return OS_MEMLINK_BADMAXSIZE;
    a_posmemlink->m_u32Pid = static_cast<uint32_t>(u64Pid);
    return OS_MEMLINK_OK;
}

bool OsMemLinkIsDocument(const char* a_pchData, uint32_t a_u32Bytes)
{
    return a_u32Bytes >= s_u32LinkTagLength && a_u32Bytes < static_cast<uint32_t>(OS_MEM_LINKSIZE) &&
           memcmp(a_pchData, s_szLinkTag, s_u32LinkTagLength) == 0;
}

bool OsMemLinkCreate(OsMemSharedCall& a_call)
{
    bool bCopyOnWrite = (a_call.m_u8Flags & OS_SHAREDFLAG_COPYONWRITE) != 0;
    uint64_t u64Rounded = OsMemRoundUp(a_call.m_u32Size, a_call.m_u32Granularity);
    a_call.m_hMap = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, OsMemMapProtection(false, bCopyOnWrite),
                                       static_cast<DWORD>(u64Rounded >> 32), static_cast<DWORD>(u64Rounded), nullptr);
    if (!a_call.m_hMap)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> CreateFileMapping (pagefile) failed (size = %d)...<%s>",
              static_cast<int>(u64Rounded), a_call.Name());
        return false;
    }

    char szDoc[OS_MEM_LINKSIZE];
    int32_t lLength = OsMemLinkWrite(szDoc, sizeof(szDoc), GetCurrentProcessId(), a_call.m_hMap, a_call.m_u32Requested);
    if (lLength < 0 || lLength >= OS_MEM_LINKSIZE)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> requested XML link is too large...<%s> %d %d", szDoc,
              static_cast<int>(strlen(szDoc)), OS_MEM_LINKSIZE);
        return false;
    }

    // The file becomes exactly the document and its terminating zero.
    return CopyLinkFile(a_call, szDoc, static_cast<DWORD>(lLength) + 1, true);
}

bool OsMemLinkOpen(OsMemSharedCall& a_call)
{
    if (a_call.m_u32FileSize >= static_cast<uint32_t>(OS_MEM_LINKSIZE))
    {
        OSLOG(OS_LOG_WARNING, "XML link overflow...(got %d, but only have %d)", static_cast<int>(a_call.m_u32FileSize),
              OS_MEM_LINKSIZE);
        return false;
    }
    char szDoc[OS_MEM_LINKSIZE] = {};
    // Too short for the tag: nothing to read, and an empty file cannot be mapped.
    if (a_call.m_u32FileSize >= s_u32LinkTagLength && !CopyLinkFile(a_call, szDoc, a_call.m_u32FileSize, false))
        return false;
    if (!OsMemLinkIsDocument(szDoc, a_call.m_u32FileSize))
    {
        // An ordinary small file: the block maps the file itself, with its own access.
        a_call.m_u8Flags = static_cast<uint8_t>(a_call.m_u8Flags & ~OS_SHAREDFLAG_PAGEFILE);
        return true;
    }

    OsMemLink osmemlink;
    EOSMEMLINKFAULT eosmemlinkfault = OsMemLinkRead(szDoc, &osmemlink);
    if (eosmemlinkfault != OS_MEMLINK_OK)
    {
        LogFault(eosmemlinkfault, a_call.Name(), szDoc);
        return false;
    }
    if (!DuplicateLinked(a_call, osmemlink, szDoc)) return false;
    a_call.m_u32Size = osmemlink.m_u32MaxSize;
    a_call.m_bLinked = true;
    return true;
}
