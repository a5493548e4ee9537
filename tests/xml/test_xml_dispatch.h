// What the dispatch tests share: callbacks this test program exports (the
// dispatcher finds them by name in the program's own module), the object they
// report to, and a document object with a memory manager behind it.
#pragma once

#include "test_xml.h"

#include <string>
#include <vector>

namespace xmltest
{
// The object the callbacks receive: each call adds
// "<callback> <tag> <level> <data>", e.g. "OnItem item 1 a".
struct Recorder
{
    std::vector<std::string> astrCalls;
    std::vector<void*> apvArgs;        // pvArg of each call
    std::vector<void*> apvNameArgs;    // pvNameArg of each call
    COsXml* posxmlSeen = nullptr;      // posxml of the last call
    EOSSTS eosstsUnload = OS_STS_SUCCESS;   // what DispatchUnload answered inside OnUnload
};
}  // namespace xmltest

// The callbacks, exported under the names the compiler gives static members,
// as a callback library would export them.
class CApp
{
public:
    static __declspec(dllexport) EOSSTS CApp_OnDoc(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CApp_OnItem(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CApp_OnItemEnd(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CApp_OnUnknown(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CApp_OnUnordered(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CApp_OnOther(OsXmlCallback* a_posxmlcallback);
    // Records, then answers 5 (timed out) to stop the walk.
    static __declspec(dllexport) EOSSTS CApp_Stop(OsXmlCallback* a_posxmlcallback);
    // Records, then tries to release the template the walk is using.
    static __declspec(dllexport) EOSSTS CApp_OnUnload(OsXmlCallback* a_posxmlcallback);
};

namespace xmltest
{
class Dispatch : public Xml
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DispatchAddObject("app", "CApp", &m_recorder));
    }

    // Loads a template whose callbacks are looked up in this program.
    EOSSTS LoadTemplate(const char* a_szTemplate)
    {
        return m_osxml.DispatchLoad(a_szTemplate, GetModuleHandleA(nullptr));
    }

    // The callback record of the i-th atom of the loaded template.
    const OsXmlAtomCallbacks* Record(int32_t a_lAtom)
    {
        COsXml* posxmlTemplate = Pod().m_posxmlTemplate;
        if (!posxmlTemplate) return nullptr;
        const COsXmlImpl::Pod& pod = posxmlTemplate->m_posxmlimpl->pod;
        return a_lAtom < pod.m_lAtomsInUse ? pod.m_posxmlatom[a_lAtom].pCallbacks : nullptr;
    }

    Recorder m_recorder;
};
}  // namespace xmltest
