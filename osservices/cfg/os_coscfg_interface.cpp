// OsServicesOpenInterface: inherited logging for an interface a host program opens.
#include "os_coscfg_env.h"
#include "os_coscfg_registration.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// Level 0 when "logging" is "off" and 1 when it is "on"; otherwise the number in "logginglevel",
// read with atoi, so non-numeric text gives 0, and 0 when that element is missing.
int32_t RequestedLevel(const char* a_szDocument)
{
    char szLogging[32];
    OsCfgReadElement(a_szDocument, "logging", szLogging, sizeof(szLogging));
    if (strcmp(szLogging, "off") == 0) return 0;
    if (strcmp(szLogging, "on") == 0) return 1;
    char szLevel[32];
    return OsCfgReadElement(a_szDocument, "logginglevel", szLevel, sizeof(szLevel)) ? atoi(szLevel) : 0;
}

// A "debug=" line in the first bytes of the interface's "const.ini" raises the level.
int32_t LevelFromSettings(const char* a_szSettings, int32_t a_lLevel)
{
    COsFile file;
    if (file.Open(a_szSettings, OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE) != OS_STS_SUCCESS)
        return a_lLevel;
    char szHead[128] = "";
    uint32_t u32Read = 0;
    // At most 127 bytes are read, so the terminator written at szHead[u32Read] always fits in the
    // buffer.
    file.Read(szHead, sizeof(szHead) - 1, &u32Read);
    szHead[u32Read] = 0;
    // Lowercasing lets "Debug=" or "DEBUG=" match too.
    for (char* psz = szHead; *psz; ++psz) *psz = static_cast<char>(tolower(static_cast<unsigned char>(*psz)));
    const char* pszDebug = strstr(szHead, "debug=");
    int32_t lDebug = pszDebug ? atoi(pszDebug + 6) : 0;
    // A zero or unreadable value keeps a_lLevel: "debug=3" gives 3, but "debug=0" or "debug=x"
    // leaves the requested level in force.
    return lDebug ? lDebug : a_lLevel;
}

// The caller's name becomes a folder of the log path: only a plain name is used.
void CallerName(const char* a_szDocument, char (&a_szCaller)[OS_PATH_SIZE])
{
    OsCfgReadElement(a_szDocument, "callername", a_szCaller, OS_PATH_SIZE);
    if (a_szCaller[0] && !OsFilePathIsPlainName(a_szCaller))
    {
        OSLOG(OS_LOG_WARNING, "callername is not a folder name...<%s>", a_szCaller);
        // A rejected name is cleared, not used, so the log path is built without a caller folder.
        a_szCaller[0] = 0;
    }
}
}  // namespace

void OsServicesOpenInterface(const char* a_szDocument)
{
    // A null document, or one without the "<interfaceopen>" marker, changes nothing.
    if (!a_szDocument || !strstr(a_szDocument, "<interfaceopen>")) return;
    char szInherited[OS_SERVICES_ARGUMENTSSIZE];
    GetEnv("ORB_OSSERVICESARGUMENTS", nullptr, sizeof(szInherited), szInherited);
    // Inherited arguments win unless the document says inherit=false, compared without regard to
    // case; only then are they cleared, so this interface sets up its own.
    if (szInherited[0])
    {
        char szInherit[16];
        bool bRefused = OsCfgReadElement(a_szDocument, "inherit", szInherit, sizeof(szInherit)) &&
                        _stricmp(szInherit, "false") == 0;
        if (!bRefused) return;   // the inherited run stays in force
        SetEnv("ORB_OSSERVICESARGUMENTS", nullptr);
    }

    char szCaller[OS_PATH_SIZE];
    CallerName(a_szDocument, szCaller);
    int32_t lLevel = RequestedLevel(a_szDocument);

    char szBase[OS_PATH_SIZE];
    char szFamily[OS_PATH_SIZE];
    char szUpper[64];
    // Without a product folder no logging is set up.
    if (!OsServicesQueryProductFolder(szCaller, szBase, szFamily, sizeof(szFamily), szUpper, sizeof(szUpper))) return;
    if (_stricmp(szUpper, "tarvo") == 0) SStrCpy(szUpper, sizeof(szUpper), "orb_tarvo");

    char szLogFolder[OS_PATH_SIZE];
    // The folder is base, product, family and caller in that order, for example
    // base\orb_tarvo\family\caller.
    SStrPrintf(szLogFolder, sizeof(szLogFolder), "%s\\%s\\%s\\%s", szBase, szUpper, szFamily, szCaller);
    OsFilePathNormalize(szLogFolder, '\\');
    char szSettings[OS_PATH_SIZE];
    SStrCpy(szSettings, sizeof(szSettings), szLogFolder);
    OsFilePathAppend(szSettings, sizeof(szSettings), "const.ini");
    OsTimeRecord now;
    OsTimeGetUtc(&now);
    char szStamp[OS_TIME_STAMPSIZE];
    OsTimeStamp(&now, szStamp, sizeof(szStamp));
    char szLogPath[OS_PATH_SIZE];
    SStrPrintf(szLogPath, sizeof(szLogPath), "%s\\log.%s", szLogFolder, szStamp);

    // The const.ini in the log folder is read after the document, so its nonzero debug value
    // overrides the document's level.
    lLevel = LevelFromSettings(szSettings, lLevel);
    char szLevel[16];
    SStrPrintf(szLevel, sizeof(szLevel), "%d", static_cast<int>(lLevel));
    // The arguments are built and exported before this process becomes the log owner.
    BuildChildArguments(szLogPath, szFamily, szLevel);
    ExportServiceArguments();
    OsServicesBecomeLogOwner();
}
