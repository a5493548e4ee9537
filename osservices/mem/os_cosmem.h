/// @file
/// Memory manager: the tracked allocator COsMem, its implementation COsMemImpl
/// and the table in which every block it hands out is entered.
///
/// Callers outside the memory module reach the manager through g_posmem, test
/// it for null before each use, and pass their own position (OS_HERE) and
/// lock = true:
///     void* pv = g_posmem->OsMemAlloc(u32Bytes, OS_HERE, OS_LOG_MEMORY, true, nullptr);
///     g_posmem->OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
#pragma once

#include "os_cosbase.h"
#include "os_cosmem_slotindex.h"

/// How ordinary blocks are obtained; chosen once when the manager is created.
enum EOSMEMMETHOD : int32_t
{
    OS_MEM_METHOD_MALLOC = 1,        ///< run-time library heap (calloc)
    OS_MEM_METHOD_GLOBALALLOC = 2    ///< system global heap (GlobalAlloc); the default
};

/// Kind of block held by a tracking entry; 0 marks a free entry.
enum EOSMEMTYPE : int32_t
{
    OS_MEMTYPE_UNDEFINED = 0,
    OS_MEMTYPE_MALLOC = 1,
    OS_MEMTYPE_GLOBALALLOC = 2,
    OS_MEMTYPE_VIRTUAL = 3,
    OS_MEMTYPE_MEMORYMAP = 4,        ///< a mapped view of a file or of the page file
    OS_MEMTYPE_EXTERNAL = 5,         ///< adopted; someone else owns and releases it
    OS_MEMTYPE_DSM = 6,              ///< from the installed allocate callback
    OS_MEMTYPE_LAST = 7
};

/// Operations of COsMemImpl::Manage on the tracking table.
enum EOSMEMTRACKER : int32_t
{
    OS_MEMTRACKER_ADD = 1,
    OS_MEMTRACKER_REMOVE = 2,
    OS_MEMTRACKER_FINDADDRESS = 3,
    OS_MEMTRACKER_FINDNAME = 4,
    OS_MEMTRACKER_FINDNAMEPART = 5,
    OS_MEMTRACKER_REPLACE = 6
};

/// Page protection that SetAccess gives a virtual block.
enum EOSMEMACCESS : int32_t
{
    OS_MEMACCESS_READONLY = 1,
    OS_MEMACCESS_READWRITE = 2
};

/// How this process shares memory with others; decided by the first shared allocation.
enum EOSSHAREDMODE : int32_t
{
    OS_SHAREDMODE_UNDEFINED = 0,
    OS_SHAREDMODE_MAPFILEASNEEDED = 1,
    OS_SHAREDMODE_MAPFILEALL = 2,
    OS_SHAREDMODE_MAPPAGEFILEASNEEDED = 3,
    OS_SHAREDMODE_MAPPAGEFILEALL = 4,
    OS_SHAREDMODE_LAST = 5
};

/// How OsMemSharedAlloc opens the backing file.
enum EOSSHAREDALLOC : int32_t
{
    OS_SHAREDALLOC_CREATE = 1,          ///< create, replacing an existing file
    OS_SHAREDALLOC_CREATESHARED = 2,    ///< the same, deleted when its last handle closes
    OS_SHAREDALLOC_OPEN = 3,            ///< open an existing file
    OS_SHAREDALLOC_OPENALWAYS = 4       ///< open, creating the file when it is absent
};

/// Whether OsMemSharedAlloc locks the first byte of the backing file.
enum EOSSHAREDLOCK : int32_t
{
    OS_SHAREDLOCK_NONE = 1,
    OS_SHAREDLOCK_ALWAYS = 2,
    OS_SHAREDLOCK_IFNEW = 3             ///< only when this call created the file
};

/// Flags of OsMemSharedAlloc (one byte; bits may be combined).
const uint8_t OS_SHAREDFLAG_MAPALL = 1;        ///< map the whole mapping and point into it
const uint8_t OS_SHAREDFLAG_PAGEFILE = 2;      ///< page-file block; the file holds a link document
const uint8_t OS_SHAREDFLAG_NOPAGEFILE = 4;    ///< never a link document: the file itself is mapped
const uint8_t OS_SHAREDFLAG_NOLINKPROBE = 8;   ///< an open never takes a small file for a link document
const uint8_t OS_SHAREDFLAG_READONLY = 16;     ///< with OS_SHAREDALLOC_OPEN only: read-only file and views
const uint8_t OS_SHAREDFLAG_SETSIZE = 32;      ///< with OS_SHAREDALLOC_OPEN: size the file as the creating kinds do
const uint8_t OS_SHAREDFLAG_COPYONWRITE = 64;  ///< views are private copies: writes reach neither file nor peers

/// Results of the file-lock operations on a mapped block.
const EOSSTS OS_STS_FILELOCKED = static_cast<EOSSTS>(9);     ///< the block holds its file's lock
const EOSSTS OS_STS_FILEUNLOCKED = static_cast<EOSSTS>(10);  ///< it does not

/// What OsMemGetSettings and OsMemGetFileSettings report about a tracked block.
struct OsMemSettings
{
    int32_t m_lIndex;             ///< entry index in the table
    void* m_pvMem;                ///< the block's address (the caller's pointer of a mapped block)
    /// Kind of the shared block.
    EOSMEMTYPE m_eosmemtype;
    /// Size in bytes.
    uint32_t m_sizetSize;
    /// Offset of the view in the file.
    uint32_t m_sizetOffset;
    /// Size of the view.
    uint32_t m_sizetView;
    /// Name of the block or file.
    char m_szName[OS_PATH_SIZE];
};

/// The flag word of allocation and release: the log flag (OS_LOG_MEMORY or
/// OS_LOG_MEMORYVIRTUAL, which also selects virtual memory) in the low 15 bits,
/// plus these bits.
const uint32_t OS_MEMFLAG_LOGMASK = 32767;
/// A foreign block is handed to another party, which releases it (OsMemFree
/// with this flag does the same): through the installed free callback when a
/// data source manager's callbacks are set, else with GlobalFree, so that without
/// callbacks it always comes from the global heap, whatever the method.
const uint32_t OS_MEMFLAG_FOREIGN = 32768;
const uint32_t OS_MEMFLAG_MOVEABLE = 65536;   ///< movable global block: the result is a handle

/// m_u32Flags of a mapped entry.
const uint32_t OS_MEMITEMFLAG_FILELOCKED = 1;    ///< the file's first byte is locked by this entry
const uint32_t OS_MEMITEMFLAG_MAPPEDALL = 2;     ///< whole mapping mapped; pointer is m_sizetOffset past the view base
/// Item flag: the block is mapped read-only.
const uint32_t OS_MEMITEMFLAG_READONLY = 4;
/// Item flag: the block is mapped copy-on-write.
const uint32_t OS_MEMITEMFLAG_COPYONWRITE = 8;

const int32_t OS_MEM_ITEMS = 1024;     ///< entries of the tracking table
const uint32_t OS_MEM_SLACK = 64;      ///< bytes added behind every block of the system sources
const int32_t OS_MEM_MAXHEAPS = 64;    ///< process heaps that one validation looks at

/// The memory entry points of a TWAIN data source manager (allocate, free,
/// lock, unlock), in their calling convention.
typedef HANDLE(WINAPI* OsMemAllocProc)(DWORD a_dwSize);
/// Frees a handle of an outside allocator.
typedef void(WINAPI* OsMemFreeProc)(HANDLE a_handle);
/// Locks a handle of an outside allocator into an address.
typedef void*(WINAPI* OsMemLockProc)(HANDLE a_handle);
/// Unlocks a handle of an outside allocator.
typedef void(WINAPI* OsMemUnlockProc)(HANDLE a_handle);

/// One tracking entry. The slot table of COsMemImpl, not m_pvMem, says which
/// address an entry describes.
struct OsMemItem
{
    /// Kind of the block.
    EOSMEMTYPE m_eosmemtype;
    void* m_pvMem;               ///< the address the entry was last looked up with
    uint32_t m_sizetSize;        ///< block size (of the shared block or file for a mapped block)
    uint32_t m_sizetOffset;      ///< mapped block: file offset of the caller's pointer
    uint32_t m_sizetView;        ///< mapped block: usable view length; otherwise the size
    char m_szName[OS_PATH_SIZE]; ///< file of a mapped block or tag of a named block; else empty
    uint32_t m_u32Flags;         ///< OS_MEMITEMFLAG_... of a mapped block
    HANDLE m_hFile;              ///< mapped block: file (invalid-handle value for the page file)
    HANDLE m_hMap;               ///< mapped block: mapping
};

struct OsMemSharedCall;   ///< one OsMemSharedAlloc in progress (os_cosmem_shared.h)

/// The largest free address ranges of the process, as OsMemGetFreeChunks hands them out.
const int32_t OS_MEM_CHUNKS = 16;
/// Free address ranges found by the memory report.
struct OsMemFreeList
{
    int32_t m_lCount;                       ///< always OS_MEM_CHUNKS once filled
    uint64_t m_au64Size[OS_MEM_CHUNKS];     ///< bytes, largest first; 0 for ranges not found
};

/// One line of the table listing, handed to whoever formats it; the text lives
/// only for the call.
const int32_t OS_MEM_LISTLINESIZE = 1024;
/// Receives each line of a table listing.
typedef void (*OsMemListSink)(const char* a_szLine, void* a_pvContext);

/// The manager's state and the operations on it. Operations with a lock
/// argument take the manager's spin lock when it is true; the memory module's
/// own operations that already hold it pass false (the lock is not re-entrant).
class COsMemImpl
{
public:
    COsMemImpl(EOSMEMMETHOD a_eosmemmethod, bool a_bOwned);
    COsMemImpl(const COsMemImpl&) = delete;
    COsMemImpl& operator=(const COsMemImpl&) = delete;

    void* OsMemAlloc(uint32_t a_u32Size, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock,
                     const char* a_szName);
    void OsMemFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    void OsMemFreeHandle(HANDLE a_handle, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    void* OsMemLock(HANDLE a_handle);
    void OsMemUnlock(HANDLE a_handle);
    EOSSTS SetAccess(void* a_pvMem, EOSMEMACCESS a_eosmemaccess);
    EOSSTS OsMemSetCallbacks(OsMemAllocProc a_pfnalloc, OsMemFreeProc a_pfnfree, OsMemLockProc a_pfnlock,
                             OsMemUnlockProc a_pfnunlock);
    EOSSTS OsMemAddExternal(void* a_pvMem, uint32_t a_u32Size);
    uint32_t OsMemGetGranularity() const;
    EOSSTS OsMemHeapCheck(const char* a_szModule, int a_iLine);
    void* OsMemReserve(uint64_t a_u64Size);
    void OsMemRelease(void* a_pvMem);

    /// Mapped blocks: files and page-file memory shared between processes.
    void* OsMemSharedAlloc(EOSSHAREDALLOC a_eossharedalloc, const char* a_szName, uint32_t a_sizetSize,
                           uint32_t a_sizetOffset, int32_t a_sizetView, EOSSHAREDLOCK a_eossharedlock, uint8_t a_u8Flags,
                           const char* a_szModule, int a_iLine);
    void* OsMemRemap(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule, int a_iLine,
                     bool a_bLock);
    EOSSTS OsMemGetSettings(const void* a_pvMem, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    EOSSTS OsMemGetFileSettings(const char* a_szFile, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    EOSSTS OsMemLockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    EOSSTS OsMemIsFileLocked(void* a_pvMem, const char* a_szModule, int a_iLine);
    EOSSTS OsMemUnlockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    EOSSTS OsMemFlush(void* a_pvMem);
    /// Stores the mode without the lock and returns the previous one; logs the new one when a_bLog.
    EOSSHAREDMODE OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode, bool a_bLog);

    /// Named per-thread scratch blocks.
    void* OsMemThreadSafeAlloc(const char* a_szName, uint64_t a_u64Bytes, const char* a_szModule, int a_iLine,
                               uint32_t a_eoslogflag);
    void OsMemThreadSafeFree(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

    /// Diagnostics. None of them takes the lock: a failed allocation calls the
    /// listing and the report while it holds it.
    void OsMemList(const void* a_pvMem);
    /// The lines of OsMemList: those of the slots holding a_pvMem, or all 1024
    /// when it is null, in table order; returns how many were handed to the sink.
    int32_t FormatList(const void* a_pvMem, OsMemListSink a_pfnsink, void* a_pvContext) const;
    void DumpSystem(const char* a_szFile);
    EOSSTS OsMemGetFreeChunks(OsMemFreeList* a_posmemlist);
    void CleanRam();

    /// The tracking table (call with the lock held). a_pvMem is an address, or
    /// the text for the name lookups; a_puptrCursor is the entry index of the
    /// name-part lookup and carries the new address of a replacement.
    OsMemItem* Manage(const void* a_pvMem, uintptr_t* a_puptrCursor, OsMemItem* a_posmemitem,
                      EOSMEMTRACKER a_eosmemtracker);

    /// Validates the process heaps (at most OS_MEM_MAXHEAPS) one after the
    /// other, logging a_szFailure and the caller's position for each that
    /// fails; returns how many failed.
    static int32_t ValidateHeaps(const char* a_szFailure, const char* a_szModule, int a_iLine, bool a_bStopAtFirst);

    /// Plain data; a new manager starts with all of it zero.
    struct Pod
    {
        EOSMEMMETHOD m_eosmemmethod;
        int32_t m_lAllocCount;           ///< AC: allocation attempts
        int32_t m_lCurrentCount;         ///< CC: attempts less tracked releases
        uint32_t m_u32CurrentBytes;      ///< CB: bytes held
        uint32_t m_u32PeakBytes;         ///< PB: most bytes held through ordinary allocations
        int32_t m_lFreeCount;            ///< FC: tracked releases
        BOOL m_bOwned;                   ///< the facade destroys this object
        void* m_apvSlot[OS_MEM_ITEMS];   ///< address of each entry's block; null when free
        OsMemItem m_aosmemitem[OS_MEM_ITEMS];
        uint32_t m_u32Granularity;
        OsSpinWord m_lLock;
        EOSSHAREDMODE m_eossharedmode;
        OsMemAllocProc m_pfnalloc;
        OsMemFreeProc m_pfnfree;
        OsMemLockProc m_pfnlock;
        OsMemUnlockProc m_pfnunlock;
    } pod;

private:
    /// Which slots are free and which slot holds an address, mirroring
    /// pod.m_apvSlot; only the table operations change either.
    COsMemSlotIndex m_slotindex;

    /// A block as one of the sources gave it: address, size and entry (each may be null/0).
    struct Block
    {
        void* m_pvMem;
        uint32_t m_u32Size;
        OsMemItem* m_posmemitem;
    };

    Block ObtainBlock(uint32_t a_u32Size, uint32_t a_eoslogflag);
    Block ObtainFromCallback(uint32_t a_u32Size);
    Block ObtainVirtual(uint32_t a_u32Size);
    Block ObtainMalloc(uint32_t a_u32Size);
    Block ObtainGlobal(uint32_t a_u32Size, uint32_t a_eoslogflag);
    static SIZE_T GlobalBlockSize(void* a_pvMem, UINT a_uFlags, SIZE_T a_sizetRequest);
    void HandOver(const Block& a_block, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag,
                  const char* a_szName, bool a_bTrace);
    static void CopyReleaseFields(const OsMemItem& a_osmemitem, OsMemItem* a_posmemitemCopy);
    bool ReleaseGuarded(const OsMemItem& a_osmemitem, void* a_pvMem, const char* a_szModule, int a_iLine,
                        bool* a_pbValidateAfter);
    bool ReleaseBlock(const OsMemItem& a_osmemitem, void* a_pvMem, const char* a_szModule, int a_iLine);
    void ReleaseMapped(const OsMemItem& a_osmemitem, void* a_pvMem);
    bool FreeHandleGuarded(HANDLE a_handle);
    void ReportAllocationFailure();

    EOSSHAREDMODE ChooseSharedMode();
    bool EnterMapped(const OsMemSharedCall& a_call);
    OsMemItem* FindMapped(const void* a_pvMem, const char* a_szModule, int a_iLine);
    void* MoveView(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule, int a_iLine,
                   OsMemItem** a_pposmemitem);
    void FreeThreadSafeNamed(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);
    void SweepEndedThreads(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

    int32_t SlotOf(const OsMemItem* a_posmemitem) const;
    int32_t FindSlot(const void* a_pvMem) const;
    OsMemItem* AddItem(const void* a_pvMem);
    OsMemItem* RemoveItem(const void* a_pvMem, OsMemItem* a_posmemitem);
    /// Clears the entry of a slot, in use or not, and takes it out of the index.
    OsMemItem* RemoveSlot(int32_t a_lSlot);
    OsMemItem* FindName(const char* a_szName, bool a_bPart, uintptr_t* a_puptrCursor);
    OsMemItem* ReplaceAddress(const void* a_pvMem, OsMemItem* a_posmemitem, uintptr_t* a_puptrCursor);
};

/// The facade: one process-wide instance. Creating it makes it the process-wide
/// manager (g_posmem); destroying it clears g_posmem and, when owned, destroys
/// the implementation (blocks still in the table are not released).
class COsMem
{
public:
    /// Creates the memory manager with a method and registers it as g_posmem; the service start does this.
    COsMem(EOSMEMMETHOD a_eosmemmethod, bool a_bOwned);
    ~COsMem();
    COsMem(const COsMem&) = delete;
    COsMem& operator=(const COsMem&) = delete;

    /// The block's address (a handle for a movable global block), or null.
    void* OsMemAlloc(uint32_t a_u32Size, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock,
                     const char* a_szName);
    /// Releases a block from OsMemAlloc (flag word 256 or 4352 as it was allocated; a_bLock true outside the
    /// memory module).
    void OsMemFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    /// Releases a handle the manager did not allocate (free callback, else GlobalFree).
    void OsMemFreeHandle(HANDLE a_handle, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    /// Locks a movable block's handle into an address.
    void* OsMemLock(HANDLE a_handle);
    /// Unlocks a movable block's handle.
    void OsMemUnlock(HANDLE a_handle);
    /// Read-only or read/write protection for the whole region of a virtual block; 0 or 1.
    EOSSTS SetAccess(void* a_pvMem, EOSMEMACCESS a_eosmemaccess);
    /// Installs all four callbacks, or (any of them null) none; 0 or 1.
    EOSSTS OsMemSetCallbacks(OsMemAllocProc a_pfnalloc, OsMemFreeProc a_pfnfree, OsMemLockProc a_pfnlock,
                             OsMemUnlockProc a_pfnunlock);
    /// Enters a block someone else owns; releasing it only takes it out of the table. 0 or 1.
    EOSSTS OsMemAddExternal(void* a_pvMem, uint32_t a_u32Size);
    /// The allocation granularity of the system.
    uint32_t OsMemGetGranularity();
    /// 0 when every heap validated (or heap checking is off), 1 when one failed.
    EOSSTS OsMemHeapCheck(const char* a_szModule, int a_iLine);
    /// Untracked, uncommitted address space; null on failure.
    void* OsMemReserve(uint64_t a_u64Size);
    /// Releases a block without tracking.
    void OsMemRelease(void* a_pvMem);

    /// A mapped view of a file or of the page file, shared with other processes
    /// by name: the pointer lies at a_sizetOffset in the block; null on failure.
    /// a_sizetView is the length the caller will use; only an open may pass 0 or
    /// less, meaning up to the end of the block. The process's shared mode and
    /// ForceMemoryMap may add OS_SHAREDFLAG_MAPALL and, to a CREATESHARED
    /// without OS_SHAREDFLAG_NOPAGEFILE, OS_SHAREDFLAG_PAGEFILE. Release it with OsMemFree.
    void* OsMemSharedAlloc(EOSSHAREDALLOC a_eossharedalloc, const char* a_szName, uint32_t a_sizetSize,
                           uint32_t a_sizetOffset, int32_t a_sizetView, EOSSHAREDLOCK a_eossharedlock, uint8_t a_u8Flags,
                           const char* a_szModule, int a_iLine);
    /// Moves the view of a mapped block to another offset and length (0: the
    /// block's first piece); the new pointer, or null (the old one stays in the table).
    void* OsMemRemap(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule, int a_iLine,
                     bool a_bLock);
    /// The entry of a tracked address, or of a mapped file by its exact name: 0 found, 1 not.
    EOSSTS OsMemGetSettings(const void* a_pvMem, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    /// Reads the settings of a shared block from its link document a_szFile (a_bQuiet: no log lines for a
    /// missing file).
    EOSSTS OsMemGetFileSettings(const char* a_szFile, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    /// The lock of the first byte of a mapped block's file: OS_STS_FILELOCKED or
    /// OS_STS_FILEUNLOCKED as the block now stands; 1 for a null pointer.
    EOSSTS OsMemLockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Whether a mapped block holds its file's lock: OS_STS_FILELOCKED or OS_STS_FILEUNLOCKED.
    EOSSTS OsMemIsFileLocked(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Releases a mapped block's lock on its file.
    EOSSTS OsMemUnlockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Writes the view from the pointer to its end back to the file; 0, or 1
    /// when the pointer is not a mapped block or the flush failed.
    EOSSTS OsMemFlush(void* a_pvMem);
    /// Sets how this process shares memory; returns the previous mode.
    /// OS_SHAREDMODE_UNDEFINED lets the next shared allocation choose again.
    EOSSHAREDMODE OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode);
    /// The same without the log line: 0, or 1 without an implementation.
    EOSSTS OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode, const char* a_szModule, int a_iLine);

    /// The calling thread's block of that name (no colon in it), at least
    /// a_u64Bytes long; asking for more grows it with its contents kept. The
    /// flag word is OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL. Null on failure.
    void* OsMemThreadSafeAlloc(const char* a_szName, uint64_t a_u64Bytes, const char* a_szModule, int a_iLine,
                               uint32_t a_eoslogflag);
    /// Releases every thread's block of that name (none when null or empty),
    /// then the blocks of threads that have ended.
    void OsMemThreadSafeFree(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

    /// Writes the tracking table to the log at level 1: the entries holding
    /// a_pvMem, or all 1024 entries (free ones included) when it is null.
    void OsMemList(const void* a_pvMem);
    /// Writes the memory report (system figures, largest free and used address
    /// ranges, modules, page map) into the log folder under a_szFile, a plain
    /// file name ("OrbMem.txt" when null), replacing an older report.
    void DumpSystem(const char* a_szFile);
    /// The sizes of the 16 largest free address ranges: 0 filled, 1 failure.
    EOSSTS OsMemGetFreeChunks(OsMemFreeList* a_posmemlist);
    /// Flushes the buffers of every volume that opens and trims the working set.
    void CleanRam();

    /// The implementation; null when its creation failed.
    COsMemImpl* m_posmemimpl;
};

extern COsMem* g_posmem;   ///< null before creation, after destruction

#include "os_cosmem_bits.h"
