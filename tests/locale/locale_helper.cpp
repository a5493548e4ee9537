// Started by the locale tests with the Unix locale (and so the Windows user
// language) already set for it:
//   locale_helper language <user LANGID> <language>
//       checks that the user language is <user LANGID> and that SetLanguage
//       with "automatic" settles on <language>;
//   locale_helper measurement <ForceMeasurement or -> <1 or 2>
//       checks GetMeasurement with that configuration value.
// Exit status 0 when the check holds, 1 when it does not, 2 on bad use.
#include "os_coscfg.h"
#include "os_coslocale.h"
#include "os_testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int CheckLanguage(int a_iUserLanguageId, int a_iExpected)
{
    int iUserLanguageId = GetUserDefaultLangID();
    if (iUserLanguageId != a_iUserLanguageId)
    {
        printf("user language is %d, not %d: the locale did not reach this process\n", iUserLanguageId,
               a_iUserLanguageId);
        return 1;
    }
    COsLocale* poslocale = new COsLocale();
    EOSSTS eossts = poslocale->SetLanguage(OS_LANGUAGE_AUTO);
    int iLanguage = poslocale->GetLanguage();
    delete poslocale;
    printf("user language %d: status %d, language %d (expected %d)\n", iUserLanguageId, static_cast<int>(eossts),
           iLanguage, a_iExpected);
    return (eossts == OS_STS_SUCCESS && iLanguage == a_iExpected) ? 0 : 1;
}

int CheckMeasurement(const char* a_szForce, int a_iExpected)
{
    // The configuration's defaults may lay out folders: keep them out of the prefix.
    ostest::TempFolder tempfolder;
    ostest::EnvScope envscope("ORB_SHGETFOLDERPATH", tempfolder.Path().c_str());
    COsCfg* poscfg = new COsCfg("locale_helper", OS_CFGENTITY_APPLICATION, nullptr, nullptr);
    if (strcmp(a_szForce, "-") != 0) poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEASUREMENT, a_szForce);
    COsLocale* poslocale = new COsLocale();
    int iMeasurement = poslocale->GetMeasurement();
    delete poslocale;
    delete poscfg;
    printf("user language %d, ForceMeasurement <%s>: measurement %d (expected %d)\n",
           static_cast<int>(GetUserDefaultLangID()), a_szForce, iMeasurement, a_iExpected);
    return iMeasurement == a_iExpected ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "language") == 0) return CheckLanguage(atoi(argv[2]), atoi(argv[3]));
    if (argc == 4 && strcmp(argv[1], "measurement") == 0) return CheckMeasurement(argv[2], atoi(argv[3]));
    printf("usage: locale_helper language <LANGID> <language> | measurement <force or -> <1 or 2>\n");
    return 2;
}
