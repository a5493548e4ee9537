// SetDefaults: the store of a new configuration, from the built-in values,
// the process's INI file and the resolved folders.
#include "os_coscfg.h"
#include "os_coscfg_defaults_table.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Holds the RIZOZERUD_VERSION text that the defaults write into the store when the stored version
// reads as zero; OsCfgResetRizoZerud empties it again.
char s_szRizoZerudVersion[32];

// strtol with base 0 reads decimal, "0x" hex and leading-zero octal, and an empty or digitless
// text gives 0, so "", "abc" and "00000000" all count as zero, while "0x1A" reads as 26.
bool ReadsAsZero(const char* a_szValue)
{
    return strtol(a_szValue, nullptr, 0) == 0;
}

// Reads at most the buffer in text mode; the count of characters read.
size_t ReadText(const char* a_szPath, char* a_szBuffer, size_t a_sizetBytes, bool* a_pbOpened)
{
    wchar_t wszPath[OS_PATH_SIZE];
    // The UTF-8 path is widened so non-ASCII names open; a failed conversion counts as not opened.
    // Text mode turns CRLF into LF, so the count can be below the file size.
    FILE* pfile = COsLocale::CopyStringFromUtf8(wszPath, OS_PATH_SIZE, a_szPath) ? _wfopen(wszPath, L"rt") : nullptr;
    *a_pbOpened = pfile != nullptr;
    if (!pfile) return 0;
    // The caller passes its whole buffer size, so a read that fills the buffer means the file may
    // be longer and leaves no room for a terminator.
    size_t sizetRead = fread(a_szBuffer, 1, a_sizetBytes, pfile);
    fclose(pfile);
    return sizetRead;
}
}  // namespace

void OsCfgResetRizoZerud()
{
    s_szRizoZerudVersion[0] = 0;
}

void COsCfg::SetDefaults()
{
    // Without an implementation there is no store to fill, so nothing happens.
    if (!HasImpl()) return;
    m_poscfgimpl->SetDefaults();
}

void COsCfgImpl::SetDefaults()
{
    QueryPlatform();
    // Branding runs before ResolveDirectories because the company folder and short name it sets
    // are used there for the home folder and the system folder.
    Branding();
    // A folder failure returns before the store is cleared or filled.
    if (ResolveDirectories() != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "SetDirectories failed...");
        return;
    }
    OSLOG_DEBUG("Setting configuration defaults...");
    memset(m_apszItem, 0, sizeof(m_apszItem));
    memset(m_szFileData, 0, sizeof(m_szFileData));
    // Built-in values go in first, so any key the INI file names replaces them through Set; a
    // missing file (NOTFOUND) is normal and is not logged.
    WriteBuiltInDefaults();
    EOSSTS sts = LoadFile(m_szConfigFilename, m_szFileData);
    if (sts != OS_STS_SUCCESS && sts != OS_STS_NOTFOUND) OSLOG(OS_LOG_WARNING, "LoadFile failed...");
    OSLOG_DEBUG("Done setting configuration defaults...");
    // After the file, so the resolved folders overwrite any folder tag the file set; the desktop
    // and the two settings-file tags are the ones that keep a file value.
    ExposeResolvedValues();
    // Runs after the file, since the forced program name it reads can come from it.
    IdentifyCallingProgram();
    if (OsServicesGetStartInfo().m_bLogOwner) RunLogHousekeeping();
}

void COsCfgImpl::WriteBuiltInDefaults()
{
    for (size_t i = 0; i < s_sizetOsCfgDefaults; ++i)
        Set(s_aoscfgdefault[i].m_lSection, s_aoscfgdefault[i].m_lTag, s_aoscfgdefault[i].m_szValue);
    const struct
    {
        int32_t m_lTag;
        const char* m_szField;
    } afields[] = {
        {OS_CFGTAG_DEBUG, m_szDebug},
        {OS_CFGTAG_DEBUGFILTER, m_szDebugFilter},
        {OS_CFGTAG_DEBUGDISPLAYLENGTH, m_szDebugDisplayLength},
        {OS_CFGTAG_UI_TIMEOUT, m_szUiTimeout},
        {OS_CFGTAG_FORCESOCKETMONITORTIMEOUT, m_szSocketMonitorTimeout},
        {OS_CFGTAG_FORCEUSBMONITORTIMEOUT, m_szUsbMonitorTimeout},
    };
    for (const auto& field : afields) Set(OS_CFGSECTION_MAIN, field.m_lTag, field.m_szField);
    // The i-th version text goes to tag VERSION_MAJORNUM+i, so these tags must be consecutive.
    for (int i = 0; i < OS_CFG_VERSIONTEXTS; ++i) Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MAJORNUM + i, m_aszVersion[i]);
}

void COsCfgImpl::NameSettingsFile(int32_t a_lTag, char* a_szField, const char* a_szFile)
{
    // A value already in the store wins over the derived path.
    const char* szConfigured = Get(OS_CFGSECTION_MAIN, a_lTag);
    if (szConfigured[0])
    {
        OsFilePathCopy(a_szField, OS_PATH_SIZE, szConfigured);
    }
    else
    {
        // Utilities keep the file in the common folder, all other entities in the user folder,
        // e.g. the user folder plus "setup001.ini".
        bool bUtility = m_eoscfgentity == OS_CFGENTITY_UTILITY || m_eoscfgentity == OS_CFGENTITY_APPUTILITY;
        // An unknown entity is only logged and then takes the user folder.
        if (m_eoscfgentity < OS_CFGENTITY_APPLICATION || m_eoscfgentity > OS_CFGENTITY_DLL)
            OSLOG(OS_LOG_WARNING, "Unrecognized entity...%d", static_cast<int>(m_eoscfgentity));
        OsFilePathCopy(a_szField, OS_PATH_SIZE,
                       Get(OS_CFGSECTION_MAIN, bUtility ? OS_CFGTAG_COMMONDIRECTORY : OS_CFGTAG_USERDIRECTORY));
        OsFilePathAppend(a_szField, OS_PATH_SIZE, a_szFile);
    }
    Set(OS_CFGSECTION_MAIN, a_lTag, a_szField);
}

void COsCfgImpl::ExposeResolvedValues()
{
    const char* szDesktop = Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DESKTOPDIRECTORY);
    // The desktop may have come from the file; it is copied into the field so the table below
    // writes it back, and the pointer check skips copying the field onto itself.
    if (szDesktop[0] && szDesktop != m_szDesktopDirectory) SStrCpy(m_szDesktopDirectory, OS_PATH_SIZE, szDesktop);
    const struct
    {
        int32_t m_lTag;
        const char* m_szField;
    } afolders[] = {
        {OS_CFGTAG_HOMEDIRECTORY, m_szHomeDirectory},         {OS_CFGTAG_ROOTCOMMONDIRECTORY, m_szRootCommonDirectory},
        {OS_CFGTAG_COMMONDIRECTORY, m_szCommonDirectory},     {OS_CFGTAG_USERDIRECTORY, m_szUserDirectory},
        {OS_CFGTAG_LOGDIRECTORY, m_szLogDirectory},           {OS_CFGTAG_USERROOTDIRECTORY, m_szUserRootDirectory},
        {OS_CFGTAG_MODELDIRECTORY, m_szModelDirectory},       {OS_CFGTAG_MODELDIRECTORYREAL, m_szModelDirectoryReal},
        {OS_CFGTAG_MULTIMEDIADIRECTORY, m_szMultimediaDirectory}, {OS_CFGTAG_DRIVERNAME, m_szLibraryName},
        {OS_CFGTAG_DRIVERPATH, m_szLibraryPath},              {OS_CFGTAG_SYSTEMDIRECTORY, m_szSystemDirectory},
        {OS_CFGTAG_TMPDIRECTORY, m_szTmpDirectory},           {OS_CFGTAG_DESKTOPDIRECTORY, m_szDesktopDirectory},
        {OS_CFGTAG_ORB_LOG, m_szLogFilename},                 {OS_CFGTAG_CONST_INI, m_szConfigFilename},
    };
    for (const auto& folder : afolders) Set(OS_CFGSECTION_MAIN, folder.m_lTag, folder.m_szField);

    // Only a non-empty name is written, so the built-in company values stay otherwise; it also
    // fills the manufacturer tag.
    if (m_szCompanyName[0])
    {
        Set(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME, m_szCompanyName);
        Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MANUFACTURER, m_szCompanyName);
    }
    const struct
    {
        int32_t m_lTag;
        const char* m_szField;
    } abrand[] = {
        {OS_CFGTAG_COMPANYNAMESHORT, m_szCompanyNameShort}, {OS_CFGTAG_COPYRIGHT, m_szCopyright},
        {OS_CFGTAG_PRODUCTFAMILY, m_szProductFamily},       {OS_CFGTAG_PRODUCTNAME, m_szProductName},
    };
    for (const auto& brand : abrand)
        if (brand.m_szField[0]) Set(OS_CFGSECTION_BRAND, brand.m_lTag, brand.m_szField);

    // The tool folders end with a separator.
    OsFilePathAppend(m_szFwDirectory, OS_PATH_SIZE, "");
    OsFilePathAppend(m_szPelkoDirectory, OS_PATH_SIZE, "");
    OsFilePathAppend(m_szUiDirectory, OS_PATH_SIZE, "");
    // Only the driver entity fills the tool log paths, and only those the store still leaves
    // empty.
    if (m_eoscfgentity == OS_CFGENTITY_DRIVER)
    {
        if (!Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FW_LOGPATH)[0]) Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FW_LOGPATH, m_szFwDirectory);
        if (!Get(OS_CFGSECTION_MAIN, OS_CFGTAG_PELKO_LOGPATH)[0])
            Set(OS_CFGSECTION_MAIN, OS_CFGTAG_PELKO_LOGPATH, m_szPelkoDirectory);
        if (!Get(OS_CFGSECTION_MAIN, OS_CFGTAG_UI_LOGPATH)[0]) Set(OS_CFGSECTION_MAIN, OS_CFGTAG_UI_LOGPATH, m_szUiDirectory);
    }

    NameSettingsFile(OS_CFGTAG_SETUP001_INI, m_szGuiFilename, "setup001.ini");
    NameSettingsFile(OS_CFGTAG_RAMSCAN_TXT, m_szSimulatorFilename, "ramscan.txt");
    // A missing simulator file falls back to the same name in the home folder, which is written to
    // the store as well.
    if (!OsFileExists(m_szSimulatorFilename))
    {
        OsFilePathCopy(m_szSimulatorFilename, OS_PATH_SIZE, Get(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY));
        OsFilePathAppend(m_szSimulatorFilename, OS_PATH_SIZE, "ramscan.txt");
        Set(OS_CFGSECTION_MAIN, OS_CFGTAG_RAMSCAN_TXT, m_szSimulatorFilename);
    }
    Set(OS_CFGSECTION_MAIN, OS_CFGTAG_OSNAME, GetPlatformText(OS_PLATFORM_NAME, 0));
    // A missing, "0" or non-numeric stored version is taken from the environment, with "00000000"
    // when that is unset.
    if (ReadsAsZero(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_RIZOZERUDVERSION)))
    {
        GetEnv("RIZOZERUD_VERSION", "00000000", sizeof(s_szRizoZerudVersion), s_szRizoZerudVersion);
        Set(OS_CFGSECTION_MAIN, OS_CFGTAG_RIZOZERUDVERSION, s_szRizoZerudVersion);
    }
}

EOSSTS COsCfgImpl::LoadFile(const char* a_szPath, char* a_szBuffer)
{
    // No path means nothing to read, which counts as success.
    if (!a_szPath || !a_szPath[0]) return OS_STS_SUCCESS;
    // The path is kept in m_szConfigFilename; the pointer check avoids copying that buffer onto
    // itself.
    if (a_szPath != m_szConfigFilename) OsFilePathCopy(m_szConfigFilename, OS_PATH_SIZE, a_szPath);
    bool bOpened = false;
    size_t sizetRead = ReadText(m_szConfigFilename, a_szBuffer, sizeof(m_szFileData), &bOpened);
    if (!bOpened) return OS_STS_NOTFOUND;
    // An empty file fails, and so does one that fills the whole buffer, since no terminator would
    // fit; the buffer is then left empty.
    if (sizetRead == 0 || sizetRead >= sizeof(m_szFileData))
    {
        OSLOG(OS_LOG_ERROR, "Read failed...");
        a_szBuffer[0] = 0;
        return OS_STS_FAILURE;
    }
    a_szBuffer[sizetRead] = 0;
    // The lines are stored in place: StoreFileLines writes terminators into this buffer.
    StoreFileLines(a_szBuffer);
    return OS_STS_SUCCESS;
}

void COsCfgImpl::StoreFileLines(char* a_szText)
{
    // Section 0 means no known section, so key lines before the first known header are skipped.
    int32_t lSection = 0;
    int32_t lLocalSection = 0;
    char* psz = a_szText;
    while (*psz)
    {
        // Runs of line ends are one break: empty lines vanish.
        char* pszLine = psz;
        size_t sizetLine = strcspn(pszLine, "\r\n");
        psz = pszLine + sizetLine;
        while (*psz == '\r' || *psz == '\n') *psz++ = 0;
        // Lines starting with ';' are comments.
        if (sizetLine == 0 || pszLine[0] == ';') continue;
        if (pszLine[0] == '[')
        {
            char szName[OS_PATH_SIZE];
            // The name runs to ']' or the line end, so "[main" without a bracket still names the
            // section.
            SStrNcpy(szName, sizeof(szName), pszLine + 1, strcspn(pszLine + 1, "]"));
            lSection = OsCfgFindName(s_aoscfgsection, szName);
            // Local sections are only looked up when local data exist; otherwise 0.
            lLocalSection = m_ppszLocalData ? OsCfgFindName(m_posLocalSections, szName) : 0;
            continue;
        }
        StoreKeyLine(pszLine, lSection, lLocalSection);
    }
}

void COsCfgImpl::StoreKeyLine(char* a_szLine, int32_t a_lSection, int32_t a_lLocalSection)
{
    char* pszEquals = strchr(a_szLine, '=');
    // A line without '=' or with neither section known is ignored.
    if (!pszEquals || (!a_lSection && !a_lLocalSection)) return;
    *pszEquals = 0;
    // Blanks after '=' are dropped, trailing ones kept; the key keeps any blank written before
    // '='.
    const char* szValue = pszEquals + 1;
    while (*szValue == ' ' || *szValue == '\t') ++szValue;
    int32_t lTag = a_lSection ? OsCfgFindName(s_aoscfgtag, a_szLine) : 0;
    if (lTag) Set(a_lSection, lTag, szValue);
    // The same key can set both a known tag and a local tag from one line.
    int32_t lLocalTag = a_lLocalSection ? OsCfgFindName(m_posLocalTags, a_szLine) : 0;
    if (lLocalTag) Set(a_lLocalSection, lLocalTag, szValue);
}

