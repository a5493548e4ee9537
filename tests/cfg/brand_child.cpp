// Helper program of the branding tests: starts the services and shows, one
// "name|value" line each, the company folder and the branding values. The
// test gives a copy of this program the BRAND resource it wants to try.
#include "os_coscfg.h"
#include "os_coscfg_services.h"

#include <cstdio>

int main()
{
    OsServicesSetRegistration("<uniquename>brandchild</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    if (!g_poscfg) return 2;
    printf("folder|%s\n", g_poscfg->m_poscfgimpl->m_szCompanyDirectory);
    const struct
    {
        const char* m_szName;
        int32_t m_lSection;
        int32_t m_lTag;
    } avalues[] = {
        {"CompanyName", OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME},
        {"CompanyNameShort", OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT},
        {"Copyright", OS_CFGSECTION_BRAND, OS_CFGTAG_COPYRIGHT},
        {"ProductFamily", OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTFAMILY},
        {"ProductName", OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTNAME},
        {"Manufacturer", OS_CFGSECTION_MAIN, OS_CFGTAG_MANUFACTURER},
    };
    for (const auto& value : avalues)
        printf("%s|%s\n", value.m_szName, g_poscfg->Get(value.m_lSection, value.m_lTag));
    OsServicesStop();
    return 0;
}
