// Helpers shared by the source files of the log module only.
#pragma once

#include "os_coslog.h"

// Lowercases the ASCII letters of a text in place; the bytes of UTF-8
// sequences stay as they are.
void OsLogLowerAscii(char* a_szText);
