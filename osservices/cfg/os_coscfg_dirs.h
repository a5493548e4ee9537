// Directory resolution helpers that the folder tree's creation relies on.
#pragma once

#include "os_cosbase.h"

// Whether the product home folder a_szHome may be given open access (the
// ORB_FORCESETACCESS grant to everyone and the users group, inherited by all
// below it). Never for the common application-data folder a_szCommonData
// itself or a folder above it, nor for a drive or share root or an empty
// path: the grant would reach every other vendor's data there. Paths are
// compared without regard to case, separators or a trailing backslash.
bool OsCfgMayForceAccess(const char* a_szHome, const char* a_szCommonData);

// One of the two common shell folders the resolution asks for: CSIDL 35
// (common application data) or 25 (common desktop), UTF-8, empty when the
// shell has no answer. Taken from the shell's own record of the folder when
// that is plain, else from the shell folder library (loaded once and kept
// for the process). 1 when the library is needed and cannot be loaded.
EOSSTS OsCfgShellFolder(int a_iCsidl, char (&a_szFolder)[OS_PATH_SIZE]);
