// Directory resolution helpers that the folder tree's creation relies on.
#pragma once

// Whether the product home folder a_szHome may be given open access (the
// ORB_FORCESETACCESS grant to everyone and the users group, inherited by all
// below it). Never for the common application-data folder a_szCommonData
// itself or a folder above it, nor for a drive or share root or an empty
// path: the grant would reach every other vendor's data there. Paths are
// compared without regard to case, separators or a trailing backslash.
bool OsCfgMayForceAccess(const char* a_szHome, const char* a_szCommonData);
