// Bounded string functions: every member takes the destination's capacity in
// characters (terminator included), never writes past it and leaves the
// destination terminated whenever the capacity is valid (1 to 2,147,483,647).
#pragma once

#include "os_cosbase.h"

#include <cstdarg>

void SStrCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
void SStrCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
int32_t SStrPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
int32_t SStrVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, va_list a_args);
