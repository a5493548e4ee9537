// Points this test program's own import entries at replacements, so that the
// library linked into it (whose system and run-time calls go through those
// entries) runs its real paths against functions a test controls.
#pragma once

namespace ostest
{
// Points every import entry of this program named a_szName at a_pvReplacement
// and returns the function the first such entry held; null (nothing changed)
// when the program imports no function of that name.
void* RedirectImport(const char* a_szName, void* a_pvReplacement);

// The same for a typed function; false when nothing is imported by that name.
// *a_ppfnOriginal is set only when it is still null.
template <typename TFunction>
bool RedirectImport(const char* a_szName, TFunction a_pfnReplacement, TFunction* a_ppfnOriginal)
{
    void* pvOriginal = RedirectImport(a_szName, reinterpret_cast<void*>(a_pfnReplacement));
    if (!pvOriginal) return false;
    if (!*a_ppfnOriginal) *a_ppfnOriginal = reinterpret_cast<TFunction>(pvOriginal);
    return true;
}
}  // namespace ostest
