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
/// COsSync::LastRefusal after a join of a group that has eight members, none of them ended.
const char OS_SYNC_GROUPFULL[] = "the group is full: it has eight members, none of them ended";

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
    /// The reason of the last refused Create or Open; empty when it succeeded.
    const char* LastRefusal() const { return m_szRefusal; }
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
    bool NameSignalled(int32_t a_lEntry, char* a_szName, size_t a_sizetName, bool* a_pbWhole);
    // Records why a create or open stops, and answers its status.
    EOSSTS Refuse(const char* a_szReason, EOSSTS a_eossts = OS_STS_FAILURE);

    const char* m_szRefusal;   // a constant text
    bool GroupHasMember(const char* a_szName);
};

/// The facade. Without an implementation every operation logs
/// "sync>>> m_possyncimpl is null..." and fails; the closes and the destructor do nothing.
/// One thread uses an object at a time (a group wait writes the object's snapshot of the block); a mutex only
/// from the thread that created or opened it. Other threads and processes use objects of their own.
class COsSync
{
public:
    COsSync();
    ~COsSync();
    COsSync(const COsSync&) = delete;
    COsSync& operator=(const COsSync&) = delete;

    /// An auto-reset event, not signalled. No name: private to the process;
    /// a group needs a name.
    /// A named event lives in the global name space ("Global\\" is put before a name without it); an event of
    /// that name that exists already is shared as it stands. A group is joined through the file of its name in
    /// the configuration's RootCommonDirectory, which the memory manager maps: before the start a group answers 1.
    /// @param a_szName the event's name; null or empty for an unnamed event.
    /// @param a_szGroup the group's name, a plain file name; null or empty for none.
    /// @return 0 created (and joined); 1 a group without a name, an object already in use, a name too long for
    /// OS_PATH_SIZE with its prefix, a group that is no plain file name, the system refused the event, no
    /// configuration or memory manager, the group's file cannot be mapped or is too small, the group is full
    /// (8 members, none of them ended), or no implementation; 4 the group's lock stayed busy
    /// (OS_SYNC_LOCKWAITMS). On failure the object is free again.
    EOSSTS EventCreate(const char* a_szName, const char* a_szGroup);
    /// Why the last EventCreate, EventOpen, MutexCreate or MutexOpen of this object failed, in words (the
    /// warning line names internal fields; this does not): OS_SYNC_GROUPFULL for a full group, "the name is too
    /// long", "no such event (or one this process may not open)" and so on. Empty when the last of them
    /// succeeded. One thread at a time, as every call of the object.
    /// @return a constant text of the library, never null; "no implementation" without an implementation.
    const char* LastRefusal() const;
    /// Opens an existing named event (the name gets the "Global\\" prefix); 257 when there is none.
    /// @param a_szName the event's name; null or empty is refused.
    /// @return 0 opened; 257 no such event (or one this process may not open, or a mutex of that name); 1 a null
    /// or empty name, a name too long, an object already in use, or no implementation.
    EOSSTS EventOpen(const char* a_szName);
    /// Closes the event and, for a group member, frees its slot in the group. Nothing for a free object; only a
    /// warning line for a mutex.
    void EventClose();
    /// Signals the event (auto-reset: one wait is released).
    /// @return 0 set; 1 the object is not an event (or not created), the system refused, or no implementation.
    EOSSTS EventSet();
    /// Resets the event. Only a warning line when the object is not an event.
    void EventReset();
    /// Waits until the event is signalled: 0, 5 on timeout, 13 when a watched process ended. A group member
    /// waits on every member that had joined when the wait began (members joining later are not seen) and gets
    /// the name of the signalled one in a_szName (null: not wanted).
    /// The other members are opened by their names for the wait; a member whose object is gone is left out.
    /// @param a_dwMilliseconds the longest wait; INFINITE waits for good.
    /// @param a_szName receives the signalled member's name (this event's own for a plain event); null when not
    /// wanted.
    /// @param a_sizetName a_szName's size in bytes, terminator included; 0 with a buffer is refused.
    /// @return 0 signalled, its name in a_szName; 2 signalled, but the name did not fit: a_szName holds it cut
    /// and terminated; 5 timed out; 13 the watched process ended, or a mutex member of the group was abandoned
    /// by an owner that ended; 4 the group's lock stayed busy; 1 not an event, a size of 0 with a buffer, the
    /// wait failed, or no implementation.
    EOSSTS EventWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName);
    /// Adds a process to what the waits watch: a wait then returns 13 when that process ends. A new watch
    /// replaces the previous one.
    /// @param a_lProcessId the process's identifier; 0 stops watching.
    /// @param a_hProcess a handle of the process with SYNCHRONIZE access, borrowed (it stays the caller's and
    /// must stay open while watched); null: the process is opened by its identifier and the handle is the
    /// object's. INVALID_HANDLE_VALUE is refused.
    /// @return 0 watching (or stopped); 1 not an event (or not created), the process cannot be opened, or no
    /// implementation.
    EOSSTS EventWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess);

    /// A named mutex, not owned. The calling thread is the only one that may wait on, release or watch with it.
    /// Names and groups as for EventCreate.
    /// @param a_szName the mutex's name; null or empty is refused.
    /// @param a_szGroup the group's name, a plain file name; null or empty for none.
    /// @return 0 created (and joined); 1 no name, or any failure EventCreate answers 1 for; 4 the group's lock
    /// stayed busy. On failure the object is free again.
    EOSSTS MutexCreate(const char* a_szName, const char* a_szGroup);
    /// Opens an existing named mutex; 257 when there is none.
    /// @param a_szName the mutex's name; null or empty is refused.
    /// @return 0 opened; 257 no such mutex (or one this process may not open); 1 a null or empty name, a name too
    /// long, an object already in use, or no implementation.
    EOSSTS MutexOpen(const char* a_szName);
    /// Closes the mutex and, for a group member, frees its slot in the group. Nothing for a free object; only a
    /// warning line for an event.
    void MutexClose();
    /// Waits for ownership of the mutex: 0 owned, 5 timed out, 13 owned but abandoned by an owner that ended,
    /// or a watched process ended. A group member waits on every member and owns the one it gets.
    /// Only on the thread that created or opened the mutex.
    /// @param a_dwMilliseconds the longest wait; INFINITE waits for good.
    /// @param a_szName receives the name of the mutex now owned; null when not wanted.
    /// @param a_sizetName a_szName's size in bytes, terminator included; 0 with a buffer is refused.
    /// @return 0 owned, its name in a_szName; 2 owned, but the name did not fit: a_szName holds it cut and
    /// terminated; 13 owned but abandoned by an owner that ended, or the watched process ended (nothing owned);
    /// 5 timed out; 4 the group's lock stayed busy; 1 not a mutex, another thread than the creator's, a size of 0
    /// with a buffer, the wait failed, or no implementation.
    EOSSTS MutexWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName);
    /// Releases ownership of the mutex (a_szName: the member named by the wait, for a group). Only on the
    /// thread that owns it; failures are log lines only.
    /// @param a_szName this mutex's own name, or the name of the group member the wait gave; null or empty does
    /// nothing (a warning line).
    void MutexRelease(const char* a_szName);
    /// Adds a process to what the waits watch: a wait then returns 13 when that process ends. A new watch
    /// replaces the previous one. Only on the thread that created or opened the mutex.
    /// @param a_lProcessId the process's identifier; 0 stops watching.
    /// @param a_hProcess a handle of the process, borrowed (it must stay open while watched); null opens the
    /// process by its identifier. INVALID_HANDLE_VALUE is refused.
    /// @return 0 watching (or stopped); 1 not a mutex (or not created), another thread, the process cannot be
    /// opened, or no implementation.
    EOSSTS MutexWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess);

    /// What the object is (OS_SYNCTYPE_UNDEFINED until a create or open succeeded).
    /// @return OS_SYNCTYPE_EVENT, OS_SYNCTYPE_MUTEX or OS_SYNCTYPE_UNDEFINED (also without an implementation).
    EOSSYNCTYPE GetType();
    /// Bounded copies of the name and the group as they were given; 0, 2 when
    /// cut, or 1 without a buffer. This one: the name, without a "Global\\" the library added; empty when unnamed.
    /// @param a_szName receives the name, cut to fit (a warning line).
    /// @param a_lSize its size in bytes, terminator included.
    /// @return 0 copied whole; 2 the name did not fit: a_szName holds its first a_lSize - 1 bytes, terminated;
    /// 1 a null buffer, a size of 0 or less, or no implementation.
    EOSSTS GetName(char* a_szName, int32_t a_lSize);
    /// A bounded copy of the group name as given (empty when in none); 0, 2 when cut, or 1 without a buffer.
    /// @param a_szGroup receives the group's name, cut to fit.
    /// @param a_lSize its size in bytes, terminator included.
    /// @return 0 copied whole; 2 the group's name did not fit: a_szGroup holds its first a_lSize - 1 bytes,
    /// terminated; 1 a null buffer, a size of 0 or less, or no implementation.
    EOSSTS GetGroup(char* a_szGroup, int32_t a_lSize);

    /// The implementation; null when its creation failed.
    COsSyncImpl* m_possyncimpl;

private:
    bool IsType(EOSSYNCTYPE a_eossynctype);
};
