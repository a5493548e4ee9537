// The callbacks of the dispatch tests: each records its call in the Recorder
// it was registered with.
#include "test_xml_dispatch.h"

namespace
{
EOSSTS Record(const char* a_szCallback, OsXmlCallback* a_posxmlcallback)
{
    xmltest::Recorder& recorder = *static_cast<xmltest::Recorder*>(a_posxmlcallback->pvObject);
    recorder.astrCalls.push_back(std::string(a_szCallback) + " " + a_posxmlcallback->szName + " " +
                                 std::to_string(a_posxmlcallback->lLevel) + " " + a_posxmlcallback->szData);
    recorder.apvArgs.push_back(a_posxmlcallback->pvArg);
    recorder.apvNameArgs.push_back(a_posxmlcallback->pvNameArg);
    recorder.posxmlSeen = a_posxmlcallback->posxml;
    return OS_STS_SUCCESS;
}
}  // namespace

EOSSTS CApp::CApp_OnDoc(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnDoc", a_posxmlcallback);
}

EOSSTS CApp::CApp_OnItem(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnItem", a_posxmlcallback);
}

EOSSTS CApp::CApp_OnItemEnd(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnItemEnd", a_posxmlcallback);
}

EOSSTS CApp::CApp_OnUnknown(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnUnknown", a_posxmlcallback);
}

EOSSTS CApp::CApp_OnUnordered(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnUnordered", a_posxmlcallback);
}

EOSSTS CApp::CApp_OnOther(OsXmlCallback* a_posxmlcallback)
{
    return Record("OnOther", a_posxmlcallback);
}

EOSSTS CApp::CApp_Stop(OsXmlCallback* a_posxmlcallback)
{
    Record("Stop", a_posxmlcallback);
    return OS_STS_TIMEOUT;
}

EOSSTS CApp::CApp_OnUnload(OsXmlCallback* a_posxmlcallback)
{
    Record("OnUnload", a_posxmlcallback);
    xmltest::Recorder& recorder = *static_cast<xmltest::Recorder*>(a_posxmlcallback->pvObject);
    recorder.eosstsUnload = a_posxmlcallback->posxml->DispatchUnload();
    return OS_STS_SUCCESS;
}
