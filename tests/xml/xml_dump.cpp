// Helper program of the XML tests: loads the document given as its argument
// and dumps its atoms to standard output.
//   xml_dump <document>             the atoms as parsed
//   xml_dump callbacks <document>   the first atom with a callback record attached
#include "os_cosmem.h"
#include "os_cosxml.h"

#include <cstring>

namespace
{
EOSSTS Callback(OsXmlCallback*)
{
    return OS_STS_SUCCESS;
}
}  // namespace

int main(int argc, char* argv[])
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    COsXml osxml;
    bool bCallbacks = argc > 2 && strcmp(argv[1], "callbacks") == 0;
    if (argc < 2 || osxml.Load(argv[bCallbacks ? 2 : 1]) != OS_STS_SUCCESS) return 1;
    if (!bCallbacks)
    {
        osxml.Dump();
        return 0;
    }
    OsXmlAtomCallbacks callbacks = {};
    callbacks.pvObjectEnter = &osmem;
    callbacks.osxmlcallbackfunctionExit = Callback;
    callbacks.pvNameArg = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));
    OsXmlAtom& osxmlatom = osxml.m_posxmlimpl->pod.m_posxmlatom[0];
    osxmlatom.pCallbacks = &callbacks;
    osxml.Dump();
    osxmlatom.pCallbacks = nullptr;   // the record is not the unload's to release
    return 0;
}
