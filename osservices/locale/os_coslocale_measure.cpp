// The user's measurement system: forced by the configuration, else the locale's.
#include "os_coscfg.h"
#include "os_coslocale.h"

#include <cstdlib>

namespace
{
// ForceMeasurement, read as C reads integers: decimal, 0x hexadecimal or 0 octal.
// 0 when there is no configuration or no value.
long ForcedMeasurement()
{
    const char* szForce = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEASUREMENT) : nullptr;
    if (!szForce || !szForce[0]) return 0;
    return strtol(szForce, nullptr, 0);
}
}  // namespace

int32_t COsLocale::GetMeasurement() const
{
    long lForce = ForcedMeasurement();
    if (lForce == OS_MEASUREMENT_METRIC || lForce == OS_MEASUREMENT_US) return static_cast<int32_t>(lForce);

    // LOCALE_IMEASURE is "0" for metric and "1" for U.S. units.
    char szMeasure[4];
    szMeasure[0] = 0;
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, szMeasure, sizeof(szMeasure));
    if (szMeasure[0] == '0') return OS_MEASUREMENT_METRIC;
    if (szMeasure[0] == '1') return OS_MEASUREMENT_US;
    OSLOG(OS_LOG_ERROR, "GetLocaleInfo failed...%d", static_cast<int>(static_cast<unsigned char>(szMeasure[0])));
    return OS_MEASUREMENT_US;
}
