// What a locale run of a language test expects, handed down by CTest.
#pragma once

#include <windows.h>

#include <cstdlib>

namespace ostest
{
// Value of a numeric variable set by the test's registration; -1 when unset.
inline int ExpectedNumber(const char* a_szName)
{
    char szValue[32] = "";
    DWORD dwLength = GetEnvironmentVariableA(a_szName, szValue, sizeof(szValue));
    if (dwLength == 0 || dwLength >= sizeof(szValue)) return -1;
    return std::atoi(szValue);
}
}  // namespace ostest
