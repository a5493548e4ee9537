// Security attributes that open shared objects (directories, named events,
// named mutexes) to everyone and to the local users group.
#pragma once

#include "os_cosbase.h"

#include <aclapi.h>

// Builds the three sets; releases lpk.dll once for the process named "vorexe".
void CreateSecurityAttributes(const char* a_szUniqueName);
void ReleaseSecurityAttributes();

// Never null; a set that is not built reads as all zeros (no descriptor).
SECURITY_ATTRIBUTES* GetDirectorySecurity();
SECURITY_ATTRIBUTES* GetEventSecurity();
SECURITY_ATTRIBUTES* GetMutexSecurity();

// The two grants every shared object gets: a_dwRights for everyone (a
// well-known group) and for the local users group, inherited by
// sub-containers and objects.
void OsSecurityFillGrants(EXPLICIT_ACCESSA (&a_aexplicit)[2], DWORD a_dwRights, PSID a_psidEveryone, PSID a_psidUsers);
