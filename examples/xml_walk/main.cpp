// An XML document loaded and walked: the declaration, the root, its children,
// their data and properties.
#include "example.h"
#include "os_coslog.h"
#include "os_cosxml.h"

#include <cstring>

int main()
{
    // The reader takes its memory from the memory manager: start the services first.
    if (!ExampleStart("example_xml_walk")) return ExampleFailed("the services did not start");

    const char szDocument[] = "<?xml version='1.0'?>\n"
                              "<scanner model='s-900'>\n"
                              "  <source>flatbed</source>\n"
                              "  <resolution unit='dpi'>600</resolution>\n"
                              "</scanner>\n";
    int iFound = 0;
    {
        COsXml osxml;
        EOSSTS eossts = osxml.Load(szDocument);
        if (eossts != OS_STS_SUCCESS) return ExampleFailed(OsStatusText("xml", eossts));

        // The declaration's property is named as the declaration spells it.
        char szVersion[16] = "";
        if (osxml.GetDeclarationProperty("xml version", szVersion, sizeof(szVersion)) == OS_STS_SUCCESS &&
            strcmp(szVersion, "1.0") == 0)
            ++iFound;

        char szName[64] = "";
        char szValue[64] = "";
        osxml.NodeRoot();
        osxml.NodeGetName(szName, sizeof(szName));
        osxml.NodeGetProperty("model", szValue, sizeof(szValue));
        printf("<%s> model %s\n", szName, szValue);
        if (strcmp(szName, "scanner") == 0 && strcmp(szValue, "s-900") == 0) ++iFound;

        // Each child in turn: NodeChild moves down, NodeNext along; 6 means no more.
        for (eossts = osxml.NodeChild(); eossts == OS_STS_SUCCESS; eossts = osxml.NodeNext())
        {
            char szData[64] = "";
            osxml.NodeGetName(szName, sizeof(szName));
            osxml.NodeGetData(szData, sizeof(szData));
            printf("  <%s> %s\n", szName, szData);
            if (strcmp(szName, "resolution") == 0 && strcmp(szData, "600") == 0 &&
                osxml.NodeGetProperty("unit", szValue, sizeof(szValue)) == OS_STS_SUCCESS &&
                strcmp(szValue, "dpi") == 0)
                ++iFound;
        }
        if (eossts != OS_STS_NOMORE) return ExampleFailed(OsStatusText("xml", eossts));

        // A document outside the accepted subset is refused with 1 and a warning
        // in the log, which is also echoed to standard error unless echo is off.
        g_poslog->SetEcho(0);
        if (osxml.Load("<scanner><source></scanner>") != OS_STS_FAILURE) return ExampleFailed("a bad document loaded");
    }
    OsServicesStop();
    return iFound == 3 ? 0 : 1;
}
