// Dispatch templates: the object map, the resolution of callback names into
// objects and functions, the records of the template tags and their release.
#include "test_xml_dispatch.h"

#include <cstdint>
#include <string>

using xmltest::Dispatch;

namespace
{
// Casts a callback to void* so EXPECT_EQ can compare and print function pointers.
void* Function(OsXmlCallbackFunction a_pfn)
{
    return reinterpret_cast<void*>(a_pfn);
}
}  // namespace

TEST_F(Dispatch, ObjectAndClassNamesResolveToTheExportedStaticMembers)
{
    // Each callback is written as "object.function". The object's class name prefixes the
    // function, so app.OnDoc resolves to CApp::CApp_OnDoc.
    ASSERT_EQ(OS_STS_SUCCESS,
              LoadTemplate("<doc enter='app.OnDoc'><item enter='app.OnItem' exit='app.OnItemEnd'/></doc>"));
    // Atoms: doc, its property, item, its two properties.
    const OsXmlAtomCallbacks* pDoc = Record(0);
    const OsXmlAtomCallbacks* pItem = Record(2);
    ASSERT_NE(nullptr, pDoc);
    ASSERT_NE(nullptr, pItem);
    // The enter object is the one the fixture registered as app.
    EXPECT_EQ(&m_recorder, pDoc->pvObjectEnter);
    EXPECT_EQ(Function(&CApp::CApp_OnDoc), Function(pDoc->osxmlcallbackfunctionEnter));
    // A callback the template leaves out stays null.
    EXPECT_EQ(nullptr, pDoc->pvObjectExit);
    EXPECT_EQ(Function(&CApp::CApp_OnItem), Function(pItem->osxmlcallbackfunctionEnter));
    EXPECT_EQ(Function(&CApp::CApp_OnItemEnd), Function(pItem->osxmlcallbackfunctionExit));
    EXPECT_EQ(&m_recorder, pItem->pvObjectExit);

    // Without a module the application's module is searched: this program.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DispatchLoad("<doc enter='app.OnDoc'/>"));
    EXPECT_EQ(Function(&CApp::CApp_OnDoc), Function(Record(0)->osxmlcallbackfunctionEnter));
    // In a module that does not export them nothing resolves.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchLoad("<doc enter='app.OnDoc'/>", GetModuleHandleA("kernel32.dll")));
}

TEST_F(Dispatch, UnknownAndUnorderedAreInheritedAndUserGivesTheNameArgument)
{
    // unknown and unordered pass down to descendants unless a descendant sets its own.
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc unknown='app.OnUnknown' unordered='app.OnUnordered'>"
                                           "<a user='0x2a'><b unknown='app.OnOther' user='CApp_OnDoc'/></a>"
                                           "</doc>"));
    // Atoms: doc (0), 2 properties, a (3), 1 property, b (5).
    const OsXmlAtomCallbacks* pA = Record(3);
    const OsXmlAtomCallbacks* pB = Record(5);
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);
    EXPECT_EQ(Function(&CApp::CApp_OnUnknown), Function(pA->osxmlcallbackfunctionUnknown));
    EXPECT_EQ(Function(&CApp::CApp_OnUnordered), Function(pA->osxmlcallbackfunctionUnordered));
    // user as a hex number becomes the name argument itself.
    EXPECT_EQ(reinterpret_cast<void*>(0x2a), pA->pvNameArg);
    EXPECT_EQ(Function(&CApp::CApp_OnOther), Function(pB->osxmlcallbackfunctionUnknown));
    EXPECT_EQ(Function(&CApp::CApp_OnUnordered), Function(pB->osxmlcallbackfunctionUnordered));
    // user as a name becomes the address of the exported function.
    EXPECT_EQ(Function(&CApp::CApp_OnDoc), pB->pvNameArg);
    // b sets no enter callback, so its enter object is null.
    EXPECT_EQ(nullptr, pB->pvObjectEnter);
}

TEST_F(Dispatch, PropertiesThatDoNotResolveFailTheLoad)
{
    int iOther = 0;
    // Registers a second object whose name begins with app, so the cases show lookup matching
    // whole names.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DispatchAddObject("application", "CApp", &iOther));
    const std::string strLong(130, 'x');
    const struct
    {
        std::string m_strProperty;
        EOSSTS m_eossts;
    } acases[] = {
        {"enter='app'", OS_STS_FAILURE},                  // no "object.function"
        {"enter='0x0.OnX'", OS_STS_FAILURE},              // the object evaluates to null
        {"enter='nobody.OnDoc'", OS_STS_FAILURE},         // not registered
        {"enter='ap.OnDoc'", OS_STS_FAILURE},             // only the beginning of a registered name
        {"exit='app.Missing'", OS_STS_FAILURE},           // no such function
        {"unknown='app.0x401000'", OS_STS_FAILURE},       // a function is never taken from an address
        {"enter='" + strLong + "'", OS_STS_FAILURE},      // too long to be read whole
        {"user='" + strLong + "'", OS_STS_FAILURE},
        {"enter='application.OnDoc'", OS_STS_SUCCESS},    // the longer name is an object of its own
        {"enter='0x2a.CApp_OnDoc'", OS_STS_SUCCESS},      // a number as object, no class
        {"user='CApp_Missing'", OS_STS_SUCCESS},          // user names nothing that must exist
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_strProperty);
        EXPECT_EQ(c.m_eossts, LoadTemplate(("<doc " + c.m_strProperty + "/>").c_str()));
    }
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='application.OnDoc'/>"));
    // application resolves to its own object, not to app's.
    EXPECT_EQ(&iOther, Record(0)->pvObjectEnter);
}

TEST_F(Dispatch, NumbersAsObjectsKeepThePointerWidth)
{
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='0x123456789a.CApp_OnDoc'/>"));
    // On 64-bit code the whole address survives; 32-bit code keeps the last eight digits.
    EXPECT_EQ(reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789aULL)), Record(0)->pvObjectEnter);
    EXPECT_EQ(Function(&CApp::CApp_OnDoc), Function(Record(0)->osxmlcallbackfunctionEnter));
}

TEST_F(Dispatch, ObjectMapGrowsByTwoHundredFiftySixAndKeepsItsEntries)
{
    // The fixture registered "app"; 254 more fill the first 255 entries.
    std::vector<std::string> astrNames;
    for (int i = 0; i < 255; ++i) astrNames.push_back("obj" + std::to_string(i));
    for (int i = 0; i < 254; ++i)
    {
        ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DispatchAddObject(astrNames[i].c_str(), "CApp", &m_recorder));
    }
    // The fixture's app plus 254 more fills 255 of the first 256 entries, leaving one empty entry
    // to end the map.
    EXPECT_EQ(256, Pod().m_lDispatchObjects);
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DispatchAddObject(astrNames[254].c_str(), "CApp", &m_recorder));
    // Adding the 256th object grows the map by 256.
    EXPECT_EQ(512, Pod().m_lDispatchObjects);
    EXPECT_EQ(nullptr, Pod().m_pDispatchObjects[256].pvDispatchObj) << "an empty entry ends the map";

    EXPECT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='app.OnDoc' exit='obj254.OnItem'/>"));
    // An object added after the growth still resolves.
    EXPECT_EQ(Function(&CApp::CApp_OnItem), Function(Record(0)->osxmlcallbackfunctionExit));
}

TEST_F(Dispatch, RecordsAndMapAreReleasedOnReloadUnloadAndDestruction)
{
    const int32_t lBaseline = xmltest::BlocksHeld();
    {
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, osxml.DispatchAddObject("app", "CApp", &m_recorder));
        ASSERT_EQ(OS_STS_SUCCESS, osxml.DispatchLoad("<doc enter='app.OnDoc'><a/></doc>", GetModuleHandleA(nullptr)));
        // The block count with one template loaded, to compare reloads against.
        const int32_t lLoaded = xmltest::BlocksHeld();
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(OS_STS_SUCCESS, osxml.DispatchLoad("<doc enter='app.OnDoc'><b/></doc>", GetModuleHandleA(nullptr)));
        }
        // Reloading three times leaves the same count, so each load released the previous records.
        EXPECT_EQ(lLoaded, xmltest::BlocksHeld()) << "each load releases the previous records";
        // A template without a tag, and one that stops at a bad property, keep no records either.
        EXPECT_EQ(OS_STS_FAILURE, osxml.DispatchLoad("<?xml version='1.0'?>", GetModuleHandleA(nullptr)));
        EXPECT_EQ(OS_STS_FAILURE, osxml.DispatchLoad("<doc><a enter='app'/></doc>", GetModuleHandleA(nullptr)));
        EXPECT_EQ(OS_STS_SUCCESS, osxml.DispatchUnload());
        // DispatchUnload releases the records and the object map, and a second unload still
        // succeeds.
        EXPECT_EQ(lBaseline, xmltest::BlocksHeld());
        EXPECT_EQ(nullptr, osxml.m_posxmlimpl->pod.m_posxmlTemplate);
        EXPECT_EQ(OS_STS_SUCCESS, osxml.DispatchUnload()) << "nothing left to release";

        ASSERT_EQ(OS_STS_SUCCESS, osxml.DispatchAddObject("app", "CApp", &m_recorder));
        ASSERT_EQ(OS_STS_SUCCESS, osxml.DispatchLoad("<doc enter='app.OnDoc'/>", GetModuleHandleA(nullptr)));
        // Destruction must release the template and the document loaded here.
        ASSERT_EQ(OS_STS_SUCCESS, osxml.Load("<doc>a</doc>"));
    }
    EXPECT_EQ(lBaseline, xmltest::BlocksHeld()) << "the destruction releases everything";
}

TEST_F(Dispatch, BadArgumentsAndAFacadeWithoutImplementation)
{
    int iObject = 0;
    // Null or empty names, a null class or a null object are refused.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchAddObject(nullptr, "CApp", &iObject));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchAddObject("", "CApp", &iObject));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchAddObject("x", nullptr, &iObject));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchAddObject("x", "", &iObject));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchAddObject("x", "CApp", nullptr));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchLoad(nullptr));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DispatchLoad(nullptr, 10, GetModuleHandleA(nullptr)));
    EXPECT_EQ(OS_STS_FAILURE, LoadTemplate("not xml"));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentDispatch(nullptr, nullptr));

    void* pvValue = nullptr;
    OsXmlCallbackFunction pfn = nullptr;
    // ResolveCallback refuses a null name or a null output.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.m_posxmlimpl->ResolveCallback(nullptr, &pvValue, &pfn));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.m_posxmlimpl->ResolveCallback("app.OnDoc", nullptr, &pfn));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.m_posxmlimpl->ResolveCallback("app.OnDoc", &pvValue, nullptr));

    // Objects must be registered before a template names them.
    COsXml osxmlEmpty;
    // Naming an unregistered object fails, while a template with no callbacks loads.
    EXPECT_EQ(OS_STS_FAILURE, osxmlEmpty.DispatchLoad("<doc enter='app.OnDoc'/>", GetModuleHandleA(nullptr)));
    EXPECT_EQ(OS_STS_SUCCESS, osxmlEmpty.DispatchLoad("<doc></doc>", GetModuleHandleA(nullptr)));

    COsXml osxmlBroken;
    // With the implementation released, every dispatch call fails.
    OsMemDelete(OS_HERE, osxmlBroken.m_posxmlimpl);
    EXPECT_EQ(OS_STS_FAILURE, osxmlBroken.DispatchAddObject("app", "CApp", &iObject));
    EXPECT_EQ(OS_STS_FAILURE, osxmlBroken.DispatchLoad("<doc></doc>"));
    EXPECT_EQ(OS_STS_FAILURE, osxmlBroken.DispatchUnload());
    EXPECT_EQ(OS_STS_FAILURE, osxmlBroken.Dispatch(nullptr));
    EXPECT_EQ(OS_STS_FAILURE, osxmlBroken.DocumentDispatch("<doc></doc>", nullptr));
}
