/// @file
/// Security attributes that open shared objects (directories, named events,
/// named mutexes) to everyone and to the local users group.
#pragma once

#include "os_cosbase.h"

#include <aclapi.h>

/// What everyone and the users group may do in a shared folder and below it:
/// read, write, run and delete (the "modify" right). Never the rights to change
/// an access list or an owner (WRITE_DAC, WRITE_OWNER, GENERIC_ALL): with those,
/// any user could take over what an elevated installer or a service later
/// writes there.
const DWORD OS_SECURITY_FOLDERRIGHTS = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
/// What every process of a run may do with a named event: wait, set and reset, query, read its descriptor.
const DWORD OS_SECURITY_EVENTRIGHTS = SYNCHRONIZE | READ_CONTROL | EVENT_MODIFY_STATE | 0x0001 /* query state */;
/// What every process of a run may do with a named mutex: wait, release, query, read its descriptor.
const DWORD OS_SECURITY_MUTEXRIGHTS = SYNCHRONIZE | READ_CONTROL | MUTEX_MODIFY_STATE;
/// The integrity label of every named object the library shares: medium, no
/// writing up. An elevated installer's objects would otherwise carry its high
/// level, and the user's programs of the same run could not signal them.
const wchar_t OS_SECURITY_MEDIUMLABEL[] = L"S:(ML;;NW;;;ME)";

/// Adds the medium integrity label (OS_SECURITY_MEDIUMLABEL) to a descriptor
/// in absolute form; the label's list is allocated with LocalAlloc and handed
/// back in *a_ppaclLabel for the caller to free once the descriptor is gone.
/// False (the descriptor unchanged) where the system cannot build the label. Any thread.
/// @param a_psd a descriptor in absolute form; it keeps pointing at the label's list.
/// @param a_ppaclLabel receives the list (LocalFree it after the descriptor's last use), null on failure; must
/// not be null.
/// @return true when the label was added.
bool OsSecurityAddMediumLabel(PSECURITY_DESCRIPTOR a_psd, PACL* a_ppaclLabel);

/// Builds the three sets (the start does this), releasing any built before; releases lpk.dll once for the
/// process named "vorexe". A set that fails stops the building: it and the sets after it stay empty. Main
/// thread, while no other thread uses the sets.
/// @param a_szUniqueName the process's unique name; null is not "vorexe".
void CreateSecurityAttributes(const char* a_szUniqueName);
/// Frees the three attribute sets (the service stop does this). While no other thread uses them.
void ReleaseSecurityAttributes();

/// Attributes for shared folders. Never null; a set that is not built reads as all zeros (no descriptor).
/// @return the process-wide set, owned by the library; valid (and emptied) after the stop.
SECURITY_ATTRIBUTES* GetDirectorySecurity();
/// Attributes for named events, with the medium integrity label. Never null; all zeros before the start.
/// @return the process-wide set, owned by the library.
SECURITY_ATTRIBUTES* GetEventSecurity();
/// Attributes for named mutexes, with the medium integrity label. Never null; all zeros before the start.
/// @return the process-wide set, owned by the library.
SECURITY_ATTRIBUTES* GetMutexSecurity();

/// The two grants every shared object gets: a_dwRights for everyone (a
/// well-known group) and for the local users group, inherited by
/// sub-containers and objects. Any thread.
/// @param a_aexplicit the two entries to fill: everyone first, then the users group.
/// @param a_dwRights the rights granted to both.
/// @param a_psidEveryone the everyone group's identifier, borrowed by the entry.
/// @param a_psidUsers the local users group's identifier, borrowed by the entry.
void OsSecurityFillGrants(EXPLICIT_ACCESSA (&a_aexplicit)[2], DWORD a_dwRights, PSID a_psidEveryone, PSID a_psidUsers);
