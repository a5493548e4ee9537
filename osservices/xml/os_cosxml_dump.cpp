// The dump of a document object's atoms to standard output, for diagnosis.
#include "os_cosxml_internal.h"

#include <cstdio>

namespace
{
// The separator printed before and after each atom's block.
const char* const s_szDumpLine = "-------------------------------------------------------\n";

const char* TypeName(EOSXMLTYPE a_eosxmltype)
{
    // Values outside the named cases print as "<<invalid>>" instead of reading past a table.
    switch (a_eosxmltype)
    {
    case OS_XML_TYPE_UNDEFINED:
        return "OS_XML_TYPE_UNDEFINED";
    case OS_XML_TYPE_TAG:
        return "OS_XML_TYPE_TAG";
    case OS_XML_TYPE_PROPERTY:
        return "OS_XML_TYPE_PROPERTY";
    case OS_XML_TYPE_TEXT:
        return "OS_XML_TYPE_TEXT";
    case OS_XML_TYPE_LAST:
        return "OS_XML_TYPE_LAST";
    }
    return "<<invalid>>";
}

// Function pointers are shown as addresses.
const void* Address(OsXmlCallbackFunction a_pfn)
{
    // The cast turns a function pointer into an object pointer, because %p takes a data pointer.
    return reinterpret_cast<const void*>(a_pfn);
}

void DumpCallbacks(const OsXmlAtomCallbacks* a_pcallbacks)
{
    if (!a_pcallbacks)
    {
        printf("pCallbacks=null\n");
        return;
    }
    // The prefix is printed ahead of each %p.
    const char* sz0x = "0x";
    printf("pCallbacks=%s%p:\n", sz0x, static_cast<const void*>(a_pcallbacks));
    printf("\tpvObjectEnter=%s%p\tosxmlcallbackfunctionEnter=%s%p\n", sz0x, a_pcallbacks->pvObjectEnter, sz0x,
           Address(a_pcallbacks->osxmlcallbackfunctionEnter));
    printf("\tpvObjectExit =%s%p\tosxmlcallbackfunctionExit =%s%p\n", sz0x, a_pcallbacks->pvObjectExit, sz0x,
           Address(a_pcallbacks->osxmlcallbackfunctionExit));
    printf("\tpvObjectUnknown =%s%p\tosxmlcallbackfunctionUnknown =%s%p\n", sz0x, a_pcallbacks->pvObjectUnknown,
           sz0x, Address(a_pcallbacks->osxmlcallbackfunctionUnknown));
    printf("\tpvObjectUnordered =%s%p\tosxmlcallbackfunctionUnordered =%s%p\n", sz0x,
           a_pcallbacks->pvObjectUnordered, sz0x, Address(a_pcallbacks->osxmlcallbackfunctionUnordered));
    printf("\n\tpvNameArg=%s%p\n", sz0x, a_pcallbacks->pvNameArg);
}
}  // namespace

void COsXmlImpl::Dump()
{
    // The counts are printed before the null check, so an object with no atom list still shows its
    // sizes.
    printf("pod.m_lAllocatedAtoms=%ld\n", static_cast<long>(pod.m_lAllocatedAtoms));
    printf("pod.m_lAtomsInUse=%ld\n", static_cast<long>(pod.m_lAtomsInUse));
    if (!pod.m_posxmlatom) return;

    for (int32_t l = 0; l < pod.m_lAtomsInUse; ++l)
    {
        const OsXmlAtom& osxmlatom = pod.m_posxmlatom[l];
        printf("\nAtom %d:\n", static_cast<int>(l));
        printf("%s", s_szDumpLine);
        printf("OsXmlAtom : this=0x%p\n", static_cast<const void*>(&osxmlatom));
        printf("eosxmltype=%s\n", TypeName(osxmlatom.eosxmltype));
        printf("lDepth=%ld lIndex=%ld\n", static_cast<long>(osxmlatom.lDepth), static_cast<long>(osxmlatom.lIndex));
        // Without the copy, the name and data offsets cannot be resolved, so only the offsets are
        // printed.
        if (pod.m_szText)
        {
            // Atoms in use lie inside the copy; a negative length would print to the next terminator.
            printf("szName,lName=%ld,%ld \"%.*s\"\n", static_cast<long>(osxmlatom.szName),
                   static_cast<long>(osxmlatom.lName), osxmlatom.lName > 0 ? static_cast<int>(osxmlatom.lName) : 0,
                   pod.m_szText + osxmlatom.szName);
            printf("szData,lData=%ld,%ld \"%.*s\"\n", static_cast<long>(osxmlatom.szData),
                   static_cast<long>(osxmlatom.lData), osxmlatom.lData > 0 ? static_cast<int>(osxmlatom.lData) : 0,
                   pod.m_szText + osxmlatom.szData);
        }
        else
        {
            printf("szName,lName=%ld (szData=null)\n", static_cast<long>(osxmlatom.szName));
            printf("szData,lData=%ld (szData=null)\n", static_cast<long>(osxmlatom.szData));
        }
        // A null record prints as "pCallbacks=null". Otherwise each of the four object and
        // function pairs and the name argument are printed.
        DumpCallbacks(osxmlatom.pCallbacks);
        printf("%s", s_szDumpLine);
        printf("\n\n");
    }
    // Flushes standard output so the whole dump is written out before the call returns.
    fflush(stdout);
}
