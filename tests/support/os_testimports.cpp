/*
 * Rewrites entries of the main program's import address table. It walks the import descriptors,
 * matches names against the name table, and overwrites the matching slots under a temporary
 * protection change. It returns the first function that was replaced and aborts when there was
 * none.
 */
#include "os_testimports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostest
{
void* RedirectImport(const char* a_szName, void* a_pvReplacement)
{
    // A null module name gives the program's own base address, and every relative address in the
    // headers is added to it.
    BYTE* pbBase = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const IMAGE_DOS_HEADER* pdos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pbBase);
    const IMAGE_NT_HEADERS* pnt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pbBase + pdos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pnt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const IMAGE_IMPORT_DESCRIPTOR* pimport = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pbBase + dir.VirtualAddress);
    void* pvOriginal = nullptr;
    // A zero directory address means there are no imports; the descriptor list ends with an entry
    // whose Name is zero.
    for (; dir.VirtualAddress && pimport->Name; ++pimport)
    {
        // The name table is left untouched by the loader. When OriginalFirstThunk is zero, the
        // slot array itself is read for the names.
        DWORD dwNames = pimport->OriginalFirstThunk ? pimport->OriginalFirstThunk : pimport->FirstThunk;
        const IMAGE_THUNK_DATA* pnames = reinterpret_cast<const IMAGE_THUNK_DATA*>(pbBase + dwNames);
        IMAGE_THUNK_DATA* pslot = reinterpret_cast<IMAGE_THUNK_DATA*>(pbBase + pimport->FirstThunk);
        for (; pnames->u1.AddressOfData; ++pnames, ++pslot)
        {
            // Imports by ordinal carry no name to compare, so they are passed over.
            if (IMAGE_SNAP_BY_ORDINAL(pnames->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* pname =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pbBase + pnames->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(pname->Name), a_szName) != 0) continue;
            DWORD dwProtect = 0;
            // The slot is made writable only for the single write, and its former protection is
            // then put back.
            VirtualProtect(&pslot->u1.Function, sizeof(pslot->u1.Function), PAGE_READWRITE, &dwProtect);
            // The same name may be imported more than once. Every match is rewritten, but only the
            // first function found is returned.
            if (!pvOriginal) pvOriginal = reinterpret_cast<void*>(pslot->u1.Function);
            pslot->u1.Function = reinterpret_cast<ULONG_PTR>(a_pvReplacement);
            VirtualProtect(&pslot->u1.Function, sizeof(pslot->u1.Function), dwProtect, &dwProtect);
        }
    }
    if (!pvOriginal)
    {
        fprintf(stderr, "ostest: this program imports no %s\n", a_szName);
        abort();
    }
    return pvOriginal;
}
}  // namespace ostest
