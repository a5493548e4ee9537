// The logger's setup at creation and its reconfiguration once the
// configuration is loaded: the log path forms, the level value's latched bits
// and the filter text.
#include "os_coslog_internal.h"
#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// A path of the form "@VARIABLE@file": the first character is dropped and the
// text before the last at sign of the rest names an environment variable.
// Gives the variable's value (default ".") followed by the file part, or false
// when the path has not that form. The room is twice a path, so that a result
// too long for a path shows as such instead of being cut.
bool ExpandVariablePath(const char* a_szPath, char (&a_szExpanded)[2 * OS_PATH_SIZE])
{
    if (!a_szPath || !strchr(a_szPath, '@')) return false;
    const char* szRest = a_szPath + 1;
    const char* pszAt = strrchr(szRest, '@');
    if (!pszAt) return false;
    char szVariable[OS_PATH_SIZE];
    SStrNcpy(szVariable, sizeof(szVariable), szRest, static_cast<size_t>(pszAt - szRest));
    GetEnv(szVariable, ".", sizeof(a_szExpanded), a_szExpanded);
    SStrCat(a_szExpanded, sizeof(a_szExpanded), pszAt + 1);
    return true;
}

// The name of the folder that holds the application module's folder
// (c:\apps\suite\bin\tool.exe gives "suite"), lowercase.
void ModuleSuiteName(char (&a_szName)[OS_PATH_SIZE])
{
    a_szName[0] = 0;
    wchar_t wszModule[OS_PATH_SIZE];
    DWORD dwLength = GetModuleFileNameW(GetApplicationModule(), wszModule, OS_PATH_SIZE);
    if (dwLength == 0 || dwLength >= static_cast<DWORD>(OS_PATH_SIZE)) return;
    char szModule[OS_PATH_SIZE];
    if (!COsLocale::CopyUtf8FromUnicode(szModule, sizeof(szModule), wszModule)) return;
    char szAbsolute[OS_PATH_SIZE];
    if (OsFilePathAbsolute(szAbsolute, sizeof(szAbsolute), szModule) != OS_STS_SUCCESS) return;
    OsLogLowerAscii(szAbsolute);
    // Drop the file name and the module's own folder; the last component left is the one.
    for (int i = 0; i < 2; ++i)
    {
        char* pszSlash = strrchr(szAbsolute, '\\');
        if (!pszSlash) return;
        *pszSlash = 0;
    }
    const char* pszSlash = strrchr(szAbsolute, '\\');
    SStrCpy(a_szName, sizeof(a_szName), pszSlash ? pszSlash + 1 : szAbsolute);
}

// Removes the extension of the path's file name. A dot in a folder name is
// not an extension: cutting there would lose the file name and folders.
void RemoveExtension(char* a_szPath)
{
    char* pszDot = strrchr(a_szPath, '.');
    const char* pszSlash = strrchr(a_szPath, '\\');
    if (pszDot && (!pszSlash || pszDot > pszSlash)) *pszDot = 0;
}

// The configuration report that mask 256 asks for. The configuration facade
// does not offer the report yet: until it does, the request stays readable
// through IsReportRequested only.
// The report of the configuration goes into the run's log folder.
void RunConfigurationReport()
{
    if (g_poscfg) g_poscfg->WriteReport(nullptr);
}
}  // namespace

void COsLogImpl::Setup(const char* a_szName, const char* a_szPath, int32_t a_lLevel, const char* a_szFilter)
{
    m_byState = 9;
    m_pbyState = &m_byState;
    SStrCpy(m_szName, sizeof(m_szName), a_szName ? a_szName : "");
    m_byEcho = 1;

    m_lLevel = a_lLevel;
    m_lConfiguredLevel = a_lLevel;
    if (m_lLevel & OS_LOGMODE_REPORT)
    {
        m_lReportRequested = 1;
        m_lLevel &= ~OS_LOGMODE_REPORT;
    }

    SetPathAtCreation(a_szPath);

    // The filter is taken as given: words are lowercased and groups expanded
    // only by Configure, once the configuration is loaded.
    m_szFilter[0] = 0;
    m_szConfiguredFilter[0] = 0;
    if (a_szFilter)
    {
        SStrNcpy(m_szFilter, sizeof(m_szFilter), a_szFilter, OS_LOG_FILTERSIZE - 1);
        SStrNcpy(m_szConfiguredFilter, sizeof(m_szConfiguredFilter), a_szFilter, OS_LOG_FILTERSIZE - 1);
    }
    SplitFilterWords();

    m_lSystemWritten = 0;
    m_lApplicationWritten = 0;
    m_lModuleWritten = 0;
    m_lDsIdentityWritten = 1;
    m_lAppIdentityWritten = 1;
    m_lOpeningPending = 1;
    m_lCounter = -1;
    m_lFlushEveryLine = 0;
    m_lAppend = 0;
    memset(m_aoslogslot, 0, sizeof(m_aoslogslot));

    m_lDisabled = m_szPath[0] ? 0 : 1;
    if (m_lLevel & OS_LOGMODE_LEVEL32)
    {
        m_lLevel32 = 1;
        m_lLevel &= ~OS_LOGMODE_LEVEL32;
    }
    m_lDebugDirDue = 1;
}

// At creation the "@VARIABLE@file" form names the file after the product
// suite: @LOGROOT@\scan.txt with LOGROOT=d:\logs and the module
// c:\apps\suite\bin\tool.exe gives d:\logs\scan_suite.log.
// A path that does not fit or convert is refused, not cut (TakePath).
void COsLogImpl::SetPathAtCreation(const char* a_szPath)
{
    m_szPath[0] = 0;
    if (!a_szPath || !a_szPath[0]) return;
    char szExpanded[2 * OS_PATH_SIZE];
    if (!ExpandVariablePath(a_szPath, szExpanded))
    {
        TakePath(a_szPath, true);
        return;
    }
    OsFilePathNormalize(szExpanded, '\\');
    RemoveExtension(szExpanded);
    char szSuite[OS_PATH_SIZE];
    ModuleSuiteName(szSuite);
    SStrCat(szExpanded, sizeof(szExpanded), "_");
    SStrCat(szExpanded, sizeof(szExpanded), szSuite);
    SStrCat(szExpanded, sizeof(szExpanded), ".log");
    TakePath(szExpanded, false);
}

void COsLogImpl::Configure(const char* a_szPath, int32_t a_lLevel, const char* a_szFilter, uint8_t* a_pbyState)
{
    // An empty path counts as none: it could never be written.
    bool bPath = a_szPath && a_szPath[0];
    if (!bPath && !m_szPath[0])
    {
        m_lDisabled = 1;
        return;
    }
    m_lDisabled = 0;

    // Here the "@VARIABLE@file" form is the variable's value and the file part, unchanged.
    char szPath[2 * OS_PATH_SIZE] = "";
    if (bPath && !ExpandVariablePath(a_szPath, szPath)) SStrCpy(szPath, sizeof(szPath), a_szPath);

    // A new file starts with the opening line of the header.
    if (!bPath) m_lOpeningPending = 0;
    else if (!m_lOpeningPending && strcmp(szPath, m_szPath) != 0) m_lOpeningPending = 1;

    m_szConfiguredFilter[0] = 0;
    if (a_szFilter) BuildConfiguredFilter(a_szFilter);
    else LowerFilterWords();   // the current words stay active

    m_lConfiguredLevel = a_lLevel;
    int32_t lLevel = a_lLevel;
    if (lLevel & OS_LOGMODE_REPORT)
    {
        m_lReportRequested = 1;
        lLevel &= ~OS_LOGMODE_REPORT;
        RunConfigurationReport();
    }
    if (lLevel & OS_LOGMODE_APPEND)
    {
        m_lAppend = 1;
        lLevel &= ~OS_LOGMODE_APPEND;
    }
    if (lLevel & OS_LOGMODE_LEVEL32)
    {
        m_lLevel32 = 1;
        lLevel &= ~OS_LOGMODE_LEVEL32;
    }
    m_lLevel = lLevel;

    // A path that cannot be used switches the log off (TakePath).
    if (bPath)
    {
        m_lDebugDirDue = 1;
        TakePath(szPath, false);
    }
    if (a_pbyState) m_pbyState = a_pbyState;
}
