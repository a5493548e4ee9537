// The shared mode: how this process shares memory, decided once from the
// configuration, the environment and the operating system, or set by a caller.
#include "os_cosmem_shared.h"
#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_cosstring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// The mode's name, or null for a value outside the enumeration.
const char* SharedModeName(EOSSHAREDMODE a_eossharedmode)
{
    switch (a_eossharedmode)
    {
    case OS_SHAREDMODE_UNDEFINED:
        return "OS_SHAREDMODE_UNDEFINED";
    case OS_SHAREDMODE_MAPFILEASNEEDED:
        return "OS_SHAREDMODE_MAPFILEASNEEDED";
    case OS_SHAREDMODE_MAPFILEALL:
        return "OS_SHAREDMODE_MAPFILEALL";
    case OS_SHAREDMODE_MAPPAGEFILEASNEEDED:
        return "OS_SHAREDMODE_MAPPAGEFILEASNEEDED";
    case OS_SHAREDMODE_MAPPAGEFILEALL:
        return "OS_SHAREDMODE_MAPPAGEFILEALL";
    case OS_SHAREDMODE_LAST:
        return "OS_SHAREDMODE_LAST";
    default:
        return nullptr;
    }
}

// A driver of the "pelko" family started as a utility needs whole-file
// mappings: it is told so through ForceMemoryMap.
void ForceMemoryMapForPelko()
{
    if (!g_poscfg) return;
    char szDriver[OS_PATH_SIZE];
    SStrCpy(szDriver, sizeof(szDriver), g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERNAME));
    for (char* pch = szDriver; *pch; ++pch) *pch = static_cast<char>(tolower(static_cast<unsigned char>(*pch)));
    OSLOG_DEBUG("mem>>> driver name is <%s>", szDriver);
    // The store keeps the pointer: the value must live as long as the process.
    if (strstr(szDriver, "pelko")) g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEMORYMAP, "1");
}
}  // namespace

int32_t OsMemForceMemoryMap()
{
    const char* szValue = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEMORYMAP) : nullptr;
    return szValue ? static_cast<int32_t>(strtol(szValue, nullptr, 0)) : 0;
}

EOSSHAREDMODE COsMemImpl::ChooseSharedMode()
{
    int32_t lIsisis = GetEnvInt("ORB_ISISIS", 0);
    int32_t lPlatform = GetPlatformInt(OS_PLATFORM_ID, 0);
    int32_t lClass = GetPlatformInt(OS_PLATFORM_CLASS, 0);
    OSLOG_DEBUG("mem>>> ORB_ISISIS=%d ForceMemoryMap=%d Platform=%d Windows=%d", static_cast<int>(lIsisis),
                static_cast<int>(OsMemForceMemoryMap()), static_cast<int>(lPlatform), static_cast<int>(lClass));

    // Windows 10 and later report class 1: ask whether the system is XP or later instead of comparing classes.
    if (lIsisis == 1 && OsMemForceMemoryMap() == 0 && lPlatform == 1 && IsWindowsXpOrLater()) ForceMemoryMapForPelko();

    int32_t lForceMemoryMap = OsMemForceMemoryMap();
    EOSSHAREDMODE eossharedmode = OS_SHAREDMODE_MAPPAGEFILEASNEEDED;
    if (lForceMemoryMap != 0)
        eossharedmode = static_cast<EOSSHAREDMODE>(lForceMemoryMap);
    else if (lClass == OS_PLATFORMCLASS_WIN2K)
        eossharedmode = OS_SHAREDMODE_MAPFILEASNEEDED;

    if (OsLogDebugOn())
    {
        const char* szMode = SharedModeName(eossharedmode);
        if (szMode)
            OSLOG_DEBUG("mem>>> shared mode is %s", szMode);
        else
            OSLOG_DEBUG("mem>>> shared mode is unknown...%d", static_cast<int>(eossharedmode));
    }
    return eossharedmode;
}

EOSSHAREDMODE COsMemImpl::OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode, bool a_bLog)
{
    static_assert(sizeof(EOSSHAREDMODE) == sizeof(LONG), "the mode is exchanged as one 32-bit word");
    // No lock: the mode is one word, exchanged atomically.
    EOSSHAREDMODE eossharedmodeOld = static_cast<EOSSHAREDMODE>(
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&pod.m_eossharedmode), static_cast<LONG>(a_eossharedmode)));
    if (a_bLog && OsLogDebugOn())
    {
        const char* szMode = SharedModeName(a_eossharedmode);
        if (szMode)
            OSLOG_DEBUG("mem>>> new shared mode is %s", szMode);
        else
            OSLOG_DEBUG("mem>>> new shared mode is unknown...%d", static_cast<int>(a_eossharedmode));
    }
    return eossharedmodeOld;
}
