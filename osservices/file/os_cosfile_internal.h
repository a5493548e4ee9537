// Conversions at the file module's boundary to the wide system interface.
#pragma once

#include "os_cosfile.h"

// A path in UTF-16 for a system call; false (and an empty text) when it does
// not fit the 259 units a system path may have.
bool OsFileToWide(const char* a_szPath, wchar_t (&a_wszPath)[OS_PATH_SIZE]);

// A name from the system in UTF-8, cut to the caller's size.
void OsFileFromWide(const wchar_t* a_wszName, char* a_szName, int32_t a_lSize);
