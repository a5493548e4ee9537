// A program of another project, built against the installed package.
#include "os_coscfg_services.h"

#include <cstdio>
#include <cstring>

int main()
{
    // No entity: the services start without laying out a folder tree.
    OsServicesSetRegistration("<uniquename>consumer</uniquename>");
    OsServicesStart(nullptr);
    bool bOk = g_poscfg && strcmp(OsServicesGetStartInfo().m_szUniqueName, "consumer") == 0;
    OsServicesStop();
    printf("%s\n", bOk ? "consumer ok" : "consumer failed");
    return bOk ? 0 : 1;
}
