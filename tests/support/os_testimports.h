// Points this test program's own import entries at replacement functions.
// The library is linked into the program, so its calls to a system function
// go through the program's import table: a test can count, fail or pause them
// there while the library's code runs unchanged.
#pragma once

#include <windows.h>

namespace ostest
{
// Points every import entry of this program named a_szName at a_pvReplacement
// and returns the function the first of them held before (the one to call
// through). Aborts when the program imports no function of that name.
void* RedirectImport(const char* a_szName, void* a_pvReplacement);

// The typed form: *a_ppfnOriginal receives the function the entries held,
// unless it is already set (a second redirection keeps the first original).
template <typename TFunction>
void RedirectImport(const char* a_szName, TFunction a_pfnReplacement, TFunction* a_ppfnOriginal)
{
    void* pvOriginal = RedirectImport(a_szName, reinterpret_cast<void*>(a_pfnReplacement));
    if (!*a_ppfnOriginal) *a_ppfnOriginal = reinterpret_cast<TFunction>(pvOriginal);
}
}  // namespace ostest
