// A program of another project, built against the installed package.
#include "os_coscfg_services.h"

#include <cstdio>
#include <cstring>

int main()
{
    OsServicesSetRegistration("<uniquename>consumer</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    bool bOk = g_poscfg && strcmp(OsServicesGetStartInfo().m_szUniqueName, "consumer") == 0;
    OsServicesStop();
    printf("%s\n", bOk ? "consumer ok" : "consumer failed");
    return bOk ? 0 : 1;
}
