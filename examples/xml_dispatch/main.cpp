// An XML document dispatched to handlers. A template names, for each tag, the
// callbacks to call on entering and leaving it, as "<object>.<callback>"; the
// program registers the objects by name and exports the callbacks, which the
// dispatcher finds by name in the program (or in a library you name).
#include "example.h"
#include "os_cosxml.h"

#include <cstring>
#include <string>

// What the handlers collect while the document is walked.
struct Settings
{
    std::string m_strSource;
    int m_iPages = 0;
};

// The handlers: static members of a class, exported from the program. The
// template calls them "settings.OnSource"; the class registered for "settings"
// is "CSettings", so the dispatcher looks for CSettings_OnSource.
class CSettings
{
public:
    static __declspec(dllexport) EOSSTS CSettings_OnSource(OsXmlCallback* a_posxmlcallback)
    {
        static_cast<Settings*>(a_posxmlcallback->pvObject)->m_strSource = a_posxmlcallback->szData;
        return OS_STS_SUCCESS;
    }
    static __declspec(dllexport) EOSSTS CSettings_OnPage(OsXmlCallback* a_posxmlcallback)
    {
        ++static_cast<Settings*>(a_posxmlcallback->pvObject)->m_iPages;
        return OS_STS_SUCCESS;   // any other status stops the walk and is returned
    }
};

int main()
{
    if (!ExampleStart("example_xml_dispatch")) return ExampleFailed("the services did not start");
    Settings settings;
    EOSSTS eossts;
    {
        COsXml osxml;
        osxml.DispatchAddObject("settings", "CSettings", &settings);
        eossts = osxml.DispatchLoad("<job>"
                                    "<source enter='settings.OnSource'/>"
                                    "<page enter='settings.OnPage'/>"
                                    "</job>");
        if (eossts == OS_STS_SUCCESS)
            eossts = osxml.DocumentDispatch("<job><source>feeder</source><page/><page/><page/></job>", nullptr);
    }
    if (eossts != OS_STS_SUCCESS) return ExampleFailed(OsStatusText("xml", eossts));
    printf("source %s, %d pages\n", settings.m_strSource.c_str(), settings.m_iPages);
    OsServicesStop();
    return settings.m_strSource == "feeder" && settings.m_iPages == 3 ? 0 : 1;
}
