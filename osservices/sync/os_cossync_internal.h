// Helpers shared by the source files of the synchronization module.
#pragma once

#include "os_cossync.h"

// The type's name in log lines: "Undefined", "Event", "Mutex", "Last".
const char* OsSyncTypeName(int32_t a_eossynctype);

// The kernel name of a named object: "Global\" + name, where a name that
// already begins with "Global\" (case ignored) is not prefixed twice. False,
// with the buffer empty, when the result would not fit: a cut name would be
// another object's.
bool OsSyncKernelName(char (&a_szKernel)[OS_PATH_SIZE], const char* a_szName);

// The security attributes a named object of that type is created with; null
// while the process's sets are not built.
SECURITY_ATTRIBUTES* OsSyncSecurity(EOSSYNCTYPE a_eossynctype);

// A new handle, valid in this process, to the group member of that name.
// OS_SYNCTYPE_UNDEFINED: an event or a mutex, whichever the name holds, to
// wait on; OS_SYNCTYPE_MUTEX: a mutex only, to wait on and release. Null when
// no such object exists (any more). The thread's last error is kept.
HANDLE OsSyncOpenMember(const char* a_szName, EOSSYNCTYPE a_eossynctype);

// The 32-bit value a slot records for a handle of this process.
inline uint32_t OsSyncHandleValue(HANDLE a_handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a_handle));
}

// Takes the group's lock. The word records the holding thread, and a waiter
// takes over the lock of a thread that ended (its process was killed while
// it held the lock). A holder it cannot identify is waited out for
// OS_SYNC_LOCKWAITMS, then it gives up. Logs a take-over and a give-up with
// the group's name.
bool OsSyncGroupLock(OsSyncGroup* a_possyncgroup, const char* a_szGroup);
void OsSyncGroupUnlock(OsSyncGroup* a_possyncgroup);

// The file behind a group: RootCommonDirectory + the group name. False (and
// logged) without a configuration or common folder, or when the path would
// not fit.
bool OsSyncGroupPath(char (&a_szPath)[OS_PATH_SIZE], const char* a_szGroup);

// Where a handle of a wait list comes from.
const int32_t OS_SYNC_ENTRY_PROCESS = -2;   // the watched process
const int32_t OS_SYNC_ENTRY_OWN = -1;       // the object's own handle
                                            // 0..7: the member in that slot of the snapshot

// The handles of one wait. Members of other names are opened for the wait
// and closed after it; nothing is allocated.
struct OsSyncWaitList
{
    HANDLE m_ahandle[OS_SYNC_WAITHANDLES];
    int32_t m_alEntry[OS_SYNC_WAITHANDLES];
    bool m_abOpened[OS_SYNC_WAITHANDLES];
    DWORD m_dwCount;

    void Add(HANDLE a_handle, int32_t a_lEntry, bool a_bOpened);
    bool HasOwn() const;
    void CloseOpened();
};
