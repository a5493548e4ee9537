/// @file
/// Synchronization: events and mutexes, unnamed (private to the process),
/// named (in the kernel's global name space) or named and members of a group.
/// COsSync is the facade, COsSyncImpl one object, OsSyncGroup the block that
/// the members of a group share through a file in the common folder.
///
/// A wait on a group member returns when any member of its group is signalled
/// and names it; a wait can also watch a process and return 13 when it ends.
///     COsSync ossync;
///     ossync.EventCreate("scanner.ready", "scanner");
///     char szName[OS_PATH_SIZE];
///     if (ossync.EventWait(1000, szName, sizeof(szName)) == OS_STS_SUCCESS) { ... szName was set ... }
#pragma once

#include "os_cosbase.h"

#include <cstddef>

/// What a COsSync object is: nothing yet, an event or a mutex.
enum EOSSYNCTYPE : int32_t
{
    OS_SYNCTYPE_UNDEFINED = 0,
    OS_SYNCTYPE_EVENT = 1,
    OS_SYNCTYPE_MUTEX = 2,
    OS_SYNCTYPE_LAST = 3
};

/// Whether the object created its kernel object or opened an existing one.
enum EOSSYNCSTATE : int32_t
{
    OS_SYNCSTATE_UNDEFINED = 0,   ///< free
    OS_SYNCSTATE_CREATE = 1,      ///< created by this object
    OS_SYNCSTATE_OPEN = 2,        ///< opened by this object
    OS_SYNCSTATE_LAST = 3
};

/// How an object is named: unnamed (private to the process), named in the global name space, or named and a
/// member of a group.
enum EOSSYNCNAMING : int32_t
{
    OS_SYNCNAMING_UNDEFINED = 0,
    OS_SYNCNAMING_UNNAMED = 1,
    OS_SYNCNAMING_NAMED = 2,
    OS_SYNCNAMING_GROUP = 3,
    OS_SYNCNAMING_LAST = 4
};

const int32_t OS_SYNC_GROUPSLOTS = 8;        ///< members of one group
const uint32_t OS_SYNC_GROUPSIZE = 2128;     ///< bytes of OsSyncGroup
const int32_t OS_SYNC_WAITHANDLES = 10;      ///< room of one wait's handle list

/// How long an operation waits for a group's lock before it gives up with 4.
/// A live holder keeps it for a copy of the block; a holder that ended is
/// taken over (os_cossync_group.cpp), so only a word written by a peer that
/// records no holder, or a holder stopped in a debugger, lasts this long.
const DWORD OS_SYNC_LOCKWAITMS = 5000;

/// The block a group's members share, mapped from a file of the group's name
/// in the common folder. Every process of every bitness maps the same layout
/// (little-endian): size, lock word, eight handle values, eight names.
///
/// A slot's handle value is the member's handle as its own process sees it,
/// kept to 32 bits (kernel handles fit in 32 bits on 64-bit Windows too, so
/// the value is the same for a 32-bit and a 64-bit peer). Another process
/// cannot use it: a non-zero value marks the slot as taken, and members are
/// found in waits and releases by their name, which is global.
struct OsSyncGroup
{
    uint64_t m_u64Size;                                 ///< 2128, written by the first process to map it
    OsSpinWord m_lLock;                                 ///< guards the slots: 0 free, else the holder's thread id
    uint32_t m_au32Handle[OS_SYNC_GROUPSLOTS];          ///< 0 marks a free slot
    char m_aszName[OS_SYNC_GROUPSLOTS][OS_PATH_SIZE];   ///< terminated, in slot order
    uint32_t m_u32Reserved;                             ///< zero
};

static_assert(sizeof(OsSpinWord) == 4, "the lock word is 32 bits");
static_assert(offsetof(OsSyncGroup, m_lLock) == 8, "group layout");
static_assert(offsetof(OsSyncGroup, m_au32Handle) == 12, "group layout");
static_assert(offsetof(OsSyncGroup, m_aszName) == 44, "group layout");
static_assert(offsetof(OsSyncGroup, m_u32Reserved) == 2124, "group layout");
static_assert(sizeof(OsSyncGroup) == OS_SYNC_GROUPSIZE, "group layout");

struct OsSyncWaitList;   ///< the handles of one wait (os_cossync_internal.h)

/// One event or mutex. Mutexes may only be waited on, released and made to
/// watch a process from the thread that created or opened them.
class COsSyncImpl
{
public:
    COsSyncImpl();
    ~COsSyncImpl();
    COsSyncImpl(const COsSyncImpl&) = delete;
    COsSyncImpl& operator=(const COsSyncImpl&) = delete;

    /// 0 created; 1 failure (the object is then free again); 4 the group's lock stayed busy.
    EOSSTS Create(EOSSYNCTYPE a_eossynctype, const char* a_szName, const char* a_szGroup);
    /// 0 opened; 257 no such object; 1 bad argument or object in use.
    EOSSTS Open(EOSSYNCTYPE a_eossynctype, const char* a_szName);
    /// Leaves the group, closes the handles, frees the group blocks and zeroes the object.
    void Close();
    /// 0 a member was signalled (its name in a_szName when given); 5 time-out;
    /// 13 an abandoned mutex was acquired or the watched process ended;
    /// 4 the group's lock stayed busy; 1 failure.
    EOSSTS Wait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName);
    EOSSTS Set();
    void Reset();
    /// Releases this mutex (its own name) or the group member of that name.
    void Release(const char* a_szName);
    /// Process id 0 stops watching. A given handle stays the caller's.
    EOSSTS WatchProcess(int32_t a_lProcessId, HANDLE a_hProcess);

    /// Plain data; a free object has all of it zero.
    struct Pod
    {
        EOSSYNCSTATE m_eossyncstate;
        EOSSYNCNAMING m_eossyncnaming;
        char m_szName[OS_PATH_SIZE];    ///< as the caller gave it, without an added "Global\"
        char m_szGroup[OS_PATH_SIZE];   ///< as the caller gave it
        int32_t m_lProcessId;           ///< watched process, 0 for none
        int32_t m_lThreadId;            ///< the thread that created or opened the object
        EOSSYNCTYPE m_eossynctype;
        HANDLE m_hSync;
        HANDLE m_hProcess;              ///< watched process, null for none
        int32_t m_lSlot;                ///< this object's slot; -1 while it holds none
        OsSyncGroup* m_possyncgroupShared;   ///< the mapped group block
        OsSyncGroup* m_possyncgroupCopy;     ///< private snapshot, taken at each wait
        uint8_t m_bProcessBorrowed;     ///< m_hProcess is the caller's: never closed here
    } pod;

private:
    bool OnOwnThread();
    EOSSTS MakeHandle();
    EOSSTS OpenHandle();
    void ReleaseProcess();
    EOSSTS JoinGroup();
    void LeaveGroup();
    void FreeGroupBlocks();
    bool AddGroupMembers(OsSyncWaitList& a_list);
    EOSSTS WaitResult(const OsSyncWaitList& a_list, DWORD a_dwResult, char* a_szName, size_t a_sizetName);
    bool NameSignalled(int32_t a_lEntry, char* a_szName, size_t a_sizetName);
    bool GroupHasMember(const char* a_szName);
};

/// The facade. Without an implementation every operation logs
/// "sync>>> m_possyncimpl is null..." and fails; the closes and the destructor do nothing.
class COsSync
{
public:
    COsSync();
    ~COsSync();
    COsSync(const COsSync&) = delete;
    COsSync& operator=(const COsSync&) = delete;

    /// An auto-reset event, not signalled. No name: private to the process;
    /// a group needs a name.
    EOSSTS EventCreate(const char* a_szName, const char* a_szGroup);
    /// Opens an existing named event (the name gets the "Global\\" prefix); 257 when there is none.
    EOSSTS EventOpen(const char* a_szName);
    /// Closes the event and, for a group member, frees its slot in the group.
    void EventClose();
    /// Signals the event (auto-reset: one wait is released).
    EOSSTS EventSet();
    /// Resets the event.
    void EventReset();
    /// Waits until the event is signalled: 0, 5 on timeout, 13 when a watched process ended. A group member
    /// waits on every member that had joined when the wait began (members joining later are not seen) and gets
    /// the name of the signalled one in a_szName (null: not wanted).
    EOSSTS EventWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName);
    /// Adds a process to what the waits watch: a wait then returns 13 when that process ends.
    EOSSTS EventWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess);

    /// A named mutex, not owned.
    EOSSTS MutexCreate(const char* a_szName, const char* a_szGroup);
    /// Opens an existing named mutex; 257 when there is none.
    EOSSTS MutexOpen(const char* a_szName);
    /// Closes the mutex and, for a group member, frees its slot in the group.
    void MutexClose();
    /// Waits for ownership of the mutex: 0 owned, 5 timed out, 13 owned but abandoned by an owner that ended,
    /// or a watched process ended.
    EOSSTS MutexWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName);
    /// Releases ownership of the mutex (a_szName: the member named by the wait, for a group).
    void MutexRelease(const char* a_szName);
    /// Adds a process to what the waits watch: a wait then returns 13 when that process ends.
    EOSSTS MutexWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess);

    /// What the object is (OS_SYNCTYPE_UNDEFINED until a create or open succeeded).
    EOSSYNCTYPE GetType();
    /// Bounded copies of the name and the group as they were given; 0, or 1
    /// without a buffer.
    EOSSTS GetName(char* a_szName, int32_t a_lSize);
    /// A bounded copy of the group name as given (empty when in none); 0, or 1 without a buffer.
    EOSSTS GetGroup(char* a_szGroup, int32_t a_lSize);

    /// The implementation; null when its creation failed.
    COsSyncImpl* m_possyncimpl;

private:
    bool IsType(EOSSYNCTYPE a_eossynctype);
};
