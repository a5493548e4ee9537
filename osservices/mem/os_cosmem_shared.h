// The steps of OsMemSharedAlloc and the link document, shared by the source
// files of the memory module only.
#pragma once

#include "os_cosmem_internal.h"

// A link document, and a file taken for one, is shorter than this.
const int32_t OS_MEM_LINKSIZE = 256;

// One OsMemSharedAlloc in progress: what was asked, and what has been opened
// so far. Abandon closes what is open, so that a failure at any step leaves
// nothing behind.
struct OsMemSharedCall
{
    EOSSHAREDALLOC m_eossharedalloc;
    const char* m_szName;          // null: an unnamed page-file block of this process
    uint32_t m_u32Requested;       // the size the caller asked for
    uint32_t m_u32Size;            // the block size
    uint32_t m_u32Offset;
    int32_t m_lView;
    EOSSHAREDLOCK m_eossharedlock;
    uint8_t m_u8Flags;
    const char* m_szModule;
    int m_iLine;
    uint32_t m_u32Granularity;

    bool m_bReadOnly;
    bool m_bCreated;               // the open made a new file
    bool m_bLocked;                // this call holds the lock of the file's first byte
    bool m_bSized;                 // this call set the file's length to the rounded block size
    bool m_bLinked;                // the mapping was duplicated from the process named by a link document
    bool m_bBeside;                // m_hFile is a new file beside the name, put in its place by OsMemSharedPublish
    HANDLE m_hFile;                // INVALID_HANDLE_VALUE without a file
    HANDLE m_hMap;
    uint32_t m_u32FileSize;
    void* m_pvView;                // base of the mapped view
    void* m_pvMem;                 // the caller's pointer inside it
    uint32_t m_u32Usable;          // the length the caller may use from m_pvMem

    const char* Name() const { return m_szName ? m_szName : ""; }
    bool IsOpen() const { return m_eossharedalloc == OS_SHAREDALLOC_OPEN; }
    bool CreatesLink() const
    {
        return m_eossharedalloc == OS_SHAREDALLOC_CREATESHARED && (m_u8Flags & OS_SHAREDFLAG_PAGEFILE);
    }
    void Abandon();
};

// The steps in their order; each logs its own failure and returns false.
bool OsMemSharedOpenFile(OsMemSharedCall& a_call);
bool OsMemSharedLockFile(OsMemSharedCall& a_call);
void OsMemSharedReadSize(OsMemSharedCall& a_call);
void OsMemSharedSizeFile(OsMemSharedCall& a_call);
bool OsMemSharedMapDirect(OsMemSharedCall& a_call);
bool OsMemLinkCreate(OsMemSharedCall& a_call);
// Reads the link document; a file that holds none is left to the direct way
// (OS_SHAREDFLAG_PAGEFILE dropped, no mapping made, result true).
bool OsMemLinkOpen(OsMemSharedCall& a_call);
bool OsMemSharedMapView(OsMemSharedCall& a_call);
// A link document is written into a new file beside the name
// (OsMemSharedOpenBeside opens it in place of the name) and put in the
// name's place once the block is mapped (OsMemSharedPublish; nothing to do
// for any other block).
bool OsMemSharedOpenBeside(OsMemSharedCall& a_call);
bool OsMemSharedPublish(OsMemSharedCall& a_call);

// Page protection of a block's mapping and access of its views.
DWORD OsMemMapProtection(bool a_bReadOnly, bool a_bCopyOnWrite);
DWORD OsMemViewAccess(bool a_bReadOnly, bool a_bCopyOnWrite);

// ForceMemoryMap of the configuration as a number ("0x" hexadecimal, a
// leading 0 octal, else decimal); 0 without a configuration.
int32_t OsMemForceMemoryMap();

uint64_t OsMemRoundUp(uint64_t a_u64Size, uint32_t a_u32Granularity);

// ---------------------------------------------------------------------------
// The link document: which process holds a page-file block and its handle there.
// ---------------------------------------------------------------------------
struct OsMemLink
{
    uint32_t m_u32Pid;
    uint64_t m_u64Handle;
    uint32_t m_u32MaxSize;
};

// What OsMemLinkRead found wrong.
enum EOSMEMLINKFAULT : int32_t
{
    OS_MEMLINK_OK = 0,
    OS_MEMLINK_NOPID,
    OS_MEMLINK_BADPID,
    OS_MEMLINK_NOHANDLE,
    OS_MEMLINK_BADHANDLE,
    OS_MEMLINK_NOMAXSIZE,
    OS_MEMLINK_BADMAXSIZE
};

// Writes the document into a_szDoc (a_lCapacity characters); its length, or
// -1 when it does not fit.
int32_t OsMemLinkWrite(char* a_szDoc, int32_t a_lCapacity, uint32_t a_u32Pid, HANDLE a_hMap, uint32_t a_u32MaxSize);

// Reads the three fields of a terminated document.
EOSMEMLINKFAULT OsMemLinkRead(const char* a_szDoc, OsMemLink* a_posmemlink);

// True when the bytes (the whole file) look like a link document.
bool OsMemLinkIsDocument(const char* a_pchData, uint32_t a_u32Bytes);
