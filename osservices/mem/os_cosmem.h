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

/// What the memory manager holds, for a caller that checks for leaks: the
/// same counts the manager's trace lines show (CC, CB, PB, AC, FC). The
/// caller owns it.
struct OsMemHeld
{
    int32_t m_lBlocks;         ///< blocks held: allocations less tracked releases (CC)
    uint32_t m_u32Bytes;       ///< bytes those blocks hold (CB)
    uint32_t m_u32PeakBytes;   ///< the most bytes held at once so far (PB)
    int32_t m_lAllocations;    ///< allocation attempts so far, failed ones included (AC)
    int32_t m_lReleases;       ///< tracked releases so far (FC)
};

/// The facade: one process-wide instance. Creating it makes it the process-wide
/// manager (g_posmem); destroying it clears g_posmem and, when owned, destroys
/// the implementation (blocks still in the table are not released).
/// The table and counters are guarded by the manager's spin lock (not re-entrant): the operations that take it
/// may be called from any thread. Without an implementation every operation logs "mem>>> m_posmemimpl is
/// null..." and fails or does nothing.
class COsMem
{
public:
    /// Creates the memory manager with a method and registers it as g_posmem; the service start does this.
    /// @param a_eosmemmethod where ordinary blocks come from: OS_MEM_METHOD_MALLOC or OS_MEM_METHOD_GLOBALALLOC.
    /// @param a_bOwned true: the facade destroys its implementation at its end; false leaves it to whoever took
    /// m_posmemimpl.
    COsMem(EOSMEMMETHOD a_eosmemmethod, bool a_bOwned);
    ~COsMem();
    COsMem(const COsMem&) = delete;
    COsMem& operator=(const COsMem&) = delete;

    /// The block's address (a handle for a movable global block), or null.
    /// The block is zeroed and has OS_MEM_SLACK bytes more than asked (a virtual block: whole pages). A failure
    /// writes the table to the log and the report "OrbMemCrash.txt" into the log folder.
    /// @param a_u32Size the bytes wanted; more than 4 GB less OS_MEM_SLACK is refused.
    /// @param a_szModule the caller's source file (OS_HERE), for the trace and failure lines.
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag OS_LOG_MEMORY (a block of the method's heap) or OS_LOG_MEMORYVIRTUAL (virtual
    /// memory), plus OS_MEMFLAG_FOREIGN (handed to another party: from the allocate callback, else GlobalAlloc;
    /// the manager forgets it at once) or OS_MEMFLAG_MOVEABLE (a global block: the result is its handle).
    /// @param a_bLock true: take the manager's lock (every caller outside the memory module).
    /// @param a_szName a name the trace line shows; null for none.
    /// @return the block, owned by the caller until OsMemFree (a foreign block: by the party it goes to); null on
    /// failure.
    void* OsMemAlloc(uint32_t a_u32Size, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock,
                     const char* a_szName);
    /// Releases a tracked block: its table entry says how (heap, global, virtual, a mapped view with its file
    /// and mapping handles, an adopted block only forgotten), so the flag word chooses only the trace's level.
    /// An address the table does not hold, or null, is not released (a warning line).
    /// @param a_pvMem the address OsMemAlloc, OsMemSharedAlloc, OsMemRemap, OsMemThreadSafeAlloc or
    /// OsMemAddExternal gave.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL, whichever the block was allocated with (a shared
    /// block takes either). With OS_MEMFLAG_FOREIGN the block is another party's: without callbacks it is given
    /// to GlobalFree untracked; with callbacks a tracked block is only forgotten and an untracked one refused.
    /// Never pass that flag for a block of the manager's own.
    /// @param a_bLock true outside the memory module.
    void OsMemFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    /// Releases a handle the manager did not allocate (free callback, else GlobalFree); the table is not looked
    /// at.
    /// @param a_handle the handle; null is refused (a warning line).
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag the level of the trace line (written while debug is on).
    /// @param a_bLock true outside the memory module.
    void OsMemFreeHandle(HANDLE a_handle, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock);
    /// Locks a movable block's handle into an address: a global block with GlobalLock, a callback block (or an
    /// untracked handle while callbacks are installed) with the lock callback.
    /// @param a_handle the handle; null is refused.
    /// @return the block's address, valid until OsMemUnlock; null for a null handle, a tracked block of another
    /// kind, or a failed lock.
    void* OsMemLock(HANDLE a_handle);
    /// Unlocks a movable block's handle, as OsMemLock locked it.
    /// @param a_handle the handle; null is refused (a warning line).
    void OsMemUnlock(HANDLE a_handle);
    /// Read-only or read/write protection for the whole region of a virtual block; 0 or 1.
    /// @param a_pvMem a block allocated with OS_LOG_MEMORYVIRTUAL.
    /// @param a_eosmemaccess OS_MEMACCESS_READONLY or OS_MEMACCESS_READWRITE.
    /// @return 0 set; 1 an address the table does not hold, a block that is not virtual, another access value,
    /// a refusal of the system, or no implementation.
    EOSSTS SetAccess(void* a_pvMem, EOSMEMACCESS a_eosmemaccess);
    /// Installs all four callbacks, or (any of them null) none; 0 or 1. Takes no lock: install them before other
    /// threads allocate foreign blocks.
    /// @param a_pfnalloc the allocate callback.
    /// @param a_pfnfree the free callback.
    /// @param a_pfnlock the lock callback.
    /// @param a_pfnunlock the unlock callback.
    /// @return 0 installed; 1 one of them is null (the callbacks stay as they were) or no implementation.
    EOSSTS OsMemSetCallbacks(OsMemAllocProc a_pfnalloc, OsMemFreeProc a_pfnfree, OsMemLockProc a_pfnlock,
                             OsMemUnlockProc a_pfnunlock);
    /// Enters a block someone else owns; releasing it only takes it out of the table. 0 or 1.
    /// @param a_pvMem the block, still owned by its owner.
    /// @param a_u32Size its size in bytes, counted as held.
    /// @return 0 entered; 1 a null address, a full table (1024 entries), or no implementation.
    EOSSTS OsMemAddExternal(void* a_pvMem, uint32_t a_u32Size);
    /// The allocation granularity of the system. Any thread.
    /// @return bytes (65536 on Windows); 1 without an implementation.
    uint32_t OsMemGetGranularity();
    /// 0 when every heap validated (or heap checking is off), 1 when one failed. Heap checking is bit 512 of the
    /// log's level value. Any thread.
    /// @param a_szModule the caller's source file (OS_HERE), named in the failure line.
    /// @param a_iLine the caller's source line.
    /// @return 0 valid or not checked; 1 a heap failed validation (a warning line), or no implementation.
    EOSSTS OsMemHeapCheck(const char* a_szModule, int a_iLine);
    /// Untracked, uncommitted address space; null on failure. Any thread.
    /// @param a_u64Size the bytes to reserve (the system rounds up to pages); 0 or more than the process can
    /// address is refused.
    /// @return the reservation, owned by the caller (release it with OsMemRelease); null on failure.
    void* OsMemReserve(uint64_t a_u64Size);
    /// Releases a block without tracking. Any thread.
    /// @param a_pvMem a reservation from OsMemReserve; null does nothing.
    void OsMemRelease(void* a_pvMem);

    /// A mapped view of a file or of the page file, shared with other processes
    /// by name: the pointer lies at a_sizetOffset in the block; null on failure.
    /// a_sizetView is the length the caller will use; only an open may pass 0 or
    /// less, meaning up to the end of the block. The process's shared mode and
    /// ForceMemoryMap may add OS_SHAREDFLAG_MAPALL and, to a CREATESHARED
    /// without OS_SHAREDFLAG_NOPAGEFILE, OS_SHAREDFLAG_PAGEFILE. Release it with OsMemFree.
    /// The manager's lock is held for the whole call. A file the call created is removed again when it fails.
    /// @param a_eossharedalloc how the backing file is opened: OS_SHAREDALLOC_CREATE, _CREATESHARED, _OPEN or
    /// _OPENALWAYS.
    /// @param a_szName the backing file's path (UTF-8, OS_PATH_SIZE - 1 units at most; a longer one is refused);
    /// null makes a page-file block of this process only, which no other process can open.
    /// @param a_sizetSize the block's size in bytes; the creating kinds size the file to it, rounded up to the
    /// allocation granularity. An open with 0 takes the file's size.
    /// @param a_sizetOffset where in the block the returned pointer lies; below the block's size.
    /// @param a_sizetView the length the caller will use from the pointer, cut to the block's end.
    /// @param a_eossharedlock whether to lock the file's first byte: OS_SHAREDLOCK_NONE, _ALWAYS or _IFNEW. A byte
    /// another process holds locked is no failure: the block is just not locked (see OsMemLockFile).
    /// @param a_u8Flags OS_SHAREDFLAG_ bits, 0 for none.
    /// @param a_szModule the caller's source file (OS_HERE), for the failure lines.
    /// @param a_iLine the caller's source line.
    /// @return the pointer into the mapped view, owned by the caller until
    /// OsMemFree(pointer, OS_HERE, OS_LOG_MEMORY, true) (OS_LOG_MEMORYVIRTUAL does the same; never
    /// OS_MEMFLAG_FOREIGN), which unmaps the view, releases the lock and closes the file and the mapping. Null
    /// on failure: a bad size, offset or view, the file cannot be opened, sized or mapped, a full table, or no
    /// implementation.
    void* OsMemSharedAlloc(EOSSHAREDALLOC a_eossharedalloc, const char* a_szName, uint32_t a_sizetSize,
                           uint32_t a_sizetOffset, int32_t a_sizetView, EOSSHAREDLOCK a_eossharedlock, uint8_t a_u8Flags,
                           const char* a_szModule, int a_iLine);
    /// Moves the view of a mapped block to another offset and length (0: the
    /// block's first piece); the new pointer, or null (the old one stays in the table).
    /// A block mapped whole only moves its pointer; any other gets a new view, and the old pointer is invalid.
    /// @param a_pvMem the block's current pointer.
    /// @param a_sizetOffset the new offset in the block; below its size.
    /// @param a_sizetLength the length to map from there, cut to the block's end; 0 maps the block's first
    /// granule (the whole block when smaller) and points at its start.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @param a_bLock true outside the memory module.
    /// @return the new pointer, now the one the table holds (release the block with it); null for an address
    /// that is not a mapped block or an offset past its end (nothing changed), or when the new view could not be
    /// mapped: then the old view is gone too and only OsMemFree with the old pointer is left.
    void* OsMemRemap(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule, int a_iLine,
                     bool a_bLock);
    /// The entry of a tracked address (of any kind): 0 found, 1 not.
    /// @param a_pvMem the address the table holds; null gives 1.
    /// @param a_posmemsettings receives the entry, zeroed first; null gives 1.
    /// @param a_bQuiet true: an address not found is only a debug line, not a warning.
    /// @return 0 found; 1 not found, a null argument, or no implementation.
    EOSSTS OsMemGetSettings(const void* a_pvMem, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    /// The entry of this process's mapped block whose file name is exactly a_szFile (as it was given to
    /// OsMemSharedAlloc, case-sensitive). Nothing is read from the file.
    /// @param a_szFile the name; null gives 1, empty finds nothing.
    /// @param a_posmemsettings receives the entry, zeroed first; null gives 1.
    /// @param a_bQuiet true: a name not found is only a debug line, not a warning.
    /// @return 0 found; 1 not found, a null argument, or no implementation.
    EOSSTS OsMemGetFileSettings(const char* a_szFile, OsMemSettings* a_posmemsettings, bool a_bQuiet);
    /// The lock of the first byte of a mapped block's file: OS_STS_FILELOCKED or
    /// OS_STS_FILEUNLOCKED as the block now stands; 1 for a null pointer. Never waits: a byte another process
    /// holds stays unlocked here.
    /// @param a_pvMem the block's pointer.
    /// @param a_szModule the caller's source file (OS_HERE), named when the pointer is not a mapped block.
    /// @param a_iLine the caller's source line.
    /// @return 9 the block holds the lock; 10 it does not (also for an address that is not a mapped block, and a
    /// page-file block, which has no file); 1 a null pointer or no implementation.
    EOSSTS OsMemLockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Whether a mapped block holds its file's lock: OS_STS_FILELOCKED or OS_STS_FILEUNLOCKED.
    /// @param a_pvMem the block's pointer.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @return 9 held; 10 not held, or not a mapped block; 1 a null pointer or no implementation.
    EOSSTS OsMemIsFileLocked(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Releases a mapped block's lock on its file.
    /// @param a_pvMem the block's pointer.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @return 10 (also when the block held no lock or is not a mapped block); 1 a null pointer or no
    /// implementation.
    EOSSTS OsMemUnlockFile(void* a_pvMem, const char* a_szModule, int a_iLine);
    /// Writes the view from the pointer to its end back to the file; 0, or 1
    /// when the pointer is not a mapped block or the flush failed. Does not wait for the disk.
    /// @param a_pvMem the block's pointer; null gives 1 (a warning line).
    /// @return 0 flushed; 1 a null pointer, not a mapped block, a failed flush, or no implementation.
    EOSSTS OsMemFlush(void* a_pvMem);
    /// Sets how this process shares memory; returns the previous mode.
    /// OS_SHAREDMODE_UNDEFINED lets the next shared allocation choose again. Any thread (one atomic exchange).
    /// @param a_eossharedmode the new mode.
    /// @return the previous mode; OS_SHAREDMODE_UNDEFINED without an implementation.
    EOSSHAREDMODE OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode);
    /// The same without the log line: 0, or 1 without an implementation.
    /// @param a_eossharedmode the new mode.
    /// @param a_szModule the caller's source file (OS_HERE), named when there is no implementation.
    /// @param a_iLine the caller's source line.
    /// @return 0 set; 1 no implementation.
    EOSSTS OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode, const char* a_szModule, int a_iLine);

    /// The calling thread's block of that name (no colon in it), at least
    /// a_u64Bytes long; asking for more grows it with its contents kept. The
    /// flag word is OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL. Null on failure.
    /// @param a_szName the block's name: not empty, no colon, short enough that ":name:thread id:" fits 63
    /// characters.
    /// @param a_u64Bytes the least size wanted; 1 to 4,294,967,295.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag exactly OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL.
    /// @return the calling thread's block, owned by the manager: valid until this thread asks for more (the block
    /// moves), OsMemThreadSafeFree of the name, or a sweep after the thread's end. Null for a refused argument
    /// (a warning line) or a failed allocation.
    void* OsMemThreadSafeAlloc(const char* a_szName, uint64_t a_u64Bytes, const char* a_szModule, int a_iLine,
                               uint32_t a_eoslogflag);
    /// Releases every thread's block of that name (none when null or empty),
    /// then the blocks of threads that have ended.
    /// @param a_szName the name; one with a colon is refused and nothing is released.
    /// @param a_szModule the caller's source file (OS_HERE).
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag the trace's level (its OS_MEMFLAG bits are ignored).
    void OsMemThreadSafeFree(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

    /// What the manager holds now, read under its lock, for a leak check: take it
    /// at a quiet moment (no other thread allocating) and compare with an
    /// earlier reading. OsMemList(nullptr) lists the tracked blocks themselves,
    /// with the file and line of each allocation, in the log. Any thread.
    /// @param a_posmemheld receives the counts; null gives 3.
    /// @return 0 filled; 3 a null a_posmemheld; 1 no implementation (a_posmemheld all zeros).
    EOSSTS GetHeld(OsMemHeld* a_posmemheld);
    /// Writes the tracking table to the log at level 1: the entries holding
    /// a_pvMem, or all 1024 entries (free ones included) when it is null. Reads the table without the lock (a
    /// failed allocation lists it while holding it): a listing taken while other threads allocate may mix
    /// states. Nothing without a logger.
    /// @param a_pvMem the address to list, or null for the whole table.
    void OsMemList(const void* a_pvMem);
    /// Writes the memory report (system figures, largest free and used address
    /// ranges, modules, page map) into the log folder under a_szFile, a plain
    /// file name ("OrbMem.txt" when null), replacing an older report. Without a configuration or log folder, or
    /// for a name that is not a plain file name, nothing is written (an error line). The report is empty where
    /// the working set cannot be read (Wine). Takes no lock.
    /// @param a_szFile the report's file name, or null.
    void DumpSystem(const char* a_szFile);
    /// The sizes of the 16 largest free address ranges: 0 filled, 1 failure. Takes no lock.
    /// @param a_posmemlist receives the sizes, zeroed first; null gives 1.
    /// @return 0 filled; 1 a null list, psapi or the working set could not be had (always under Wine 8), or no
    /// implementation.
    EOSSTS OsMemGetFreeChunks(OsMemFreeList* a_posmemlist);
    /// Flushes the buffers of every volume that opens and trims the working set; writes the free memory before
    /// and after to the log at level 1. A volume the process may not open (it takes an administrator) is skipped.
    void CleanRam();

    /// The implementation; null when its creation failed.
    COsMemImpl* m_posmemimpl;
};

extern COsMem* g_posmem;   ///< null before creation, after destruction

#include "os_cosmem_bits.h"
