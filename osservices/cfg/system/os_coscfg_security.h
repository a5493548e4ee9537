/// @file
/// Security attributes that open shared objects (directories, named events,
/// named mutexes) to everyone and to the local users group.
#pragma once

#include "os_cosbase.h"

#include <aclapi.h>

/// Builds the three sets; releases lpk.dll once for the process named "vorexe".
void CreateSecurityAttributes(const char* a_szUniqueName);
/// Frees the three attribute sets (the service stop does this).
void ReleaseSecurityAttributes();

/// Never null; a set that is not built reads as all zeros (no descriptor).
SECURITY_ATTRIBUTES* GetDirectorySecurity();
/// Attributes for named events (null before the start).
SECURITY_ATTRIBUTES* GetEventSecurity();
/// Attributes for named mutexes (null before the start).
SECURITY_ATTRIBUTES* GetMutexSecurity();

/// The two grants every shared object gets: a_dwRights for everyone (a
/// well-known group) and for the local users group, inherited by
/// sub-containers and objects.
void OsSecurityFillGrants(EXPLICIT_ACCESSA (&a_aexplicit)[2], DWORD a_dwRights, PSID a_psidEveryone, PSID a_psidUsers);
