// ResolveDirectories: the product folder tree of the running process.
#include "os_coscfg.h"
#include "os_coscfg_dirs.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_coscfg_security.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <atomic>
#include <cstring>
#include <cwchar>

namespace
{
const int CSIDL_COMMONAPPDATA_ID = 35;
const int CSIDL_COMMONDESKTOP_ID = 25;

bool IsUtility(EOSCFGENTITY a_eoscfgentity)
{
    return a_eoscfgentity == OS_CFGENTITY_UTILITY || a_eoscfgentity == OS_CFGENTITY_APPUTILITY;
}

// Cuts the last component off a path; false when it holds no backslash.
bool CutLast(char* a_szPath)
{
    char* pszSlash = strrchr(a_szPath, '\\');
    if (!pszSlash) return false;
    *pszSlash = 0;
    return true;
}

const char* LastComponent(const char* a_szPath)
{
    const char* pszSlash = strrchr(a_szPath, '\\');
    return pszSlash ? pszSlash + 1 : a_szPath;
}

// M: the application module's full path, absolute and lower-cased; F: its folder.
void ModulePaths(char (&a_szModule)[OS_PATH_SIZE], char (&a_szFolder)[OS_PATH_SIZE])
{
    wchar_t wszModule[OS_PATH_SIZE] = L"";
    GetModuleFileNameW(GetApplicationModule(), wszModule, OS_PATH_SIZE);
    wszModule[OS_PATH_SIZE - 1] = 0;
    OsLowerCaseWide(wszModule, static_cast<DWORD>(wcslen(wszModule)));
    char szModule[OS_PATH_SIZE] = "";
    COsLocale::CopyUtf8FromUnicode(szModule, sizeof(szModule), wszModule);
    if (OsFilePathAbsolute(a_szModule, OS_PATH_SIZE, szModule) != OS_STS_SUCCESS)
        OsFilePathCopy(a_szModule, OS_PATH_SIZE, szModule);
    SStrCpy(a_szFolder, OS_PATH_SIZE, a_szModule);
    CutLast(a_szFolder);
}

// The shell folder library, loaded from the system folder by the first query
// that succeeds in loading it and kept for the life of the process: loading and freeing it
// around every query cost several times the query itself. Null while it could
// not be loaded; the next query tries again.
HMODULE ShellFolderLibrary()
{
    static std::atomic<HMODULE> s_hshfolder{nullptr};
    HMODULE hshfolder = s_hshfolder.load(std::memory_order_acquire);
    if (hshfolder) return hshfolder;
    hshfolder = OsFileLoadSystemLibrary(L"shfolder.dll");
    if (!hshfolder) return nullptr;
    HMODULE hexpected = nullptr;
    // Two first queries at once: the one that comes second gives its reference back.
    if (!s_hshfolder.compare_exchange_strong(hexpected, hshfolder, std::memory_order_acq_rel))
    {
        FreeLibrary(hshfolder);
        hshfolder = hexpected;
    }
    return hshfolder;
}

// One shell folder through the shell folder library.
EOSSTS ShellFolderFromLibrary(int a_iCsidl, char (&a_szFolder)[OS_PATH_SIZE])
{
    typedef HRESULT(WINAPI * PFNGETFOLDERPATHW)(HWND, int, HANDLE, DWORD, LPWSTR);
    a_szFolder[0] = 0;
    HMODULE hshfolder = ShellFolderLibrary();
    if (!hshfolder)
    {
        OSLOG(OS_LOG_WARNING, "LoadLibrary failed...");
        return OS_STS_FAILURE;
    }
    // The wide query keeps non-ASCII folder names intact in UTF-8.
    PFNGETFOLDERPATHW pfn =
        reinterpret_cast<PFNGETFOLDERPATHW>(reinterpret_cast<void*>(GetProcAddress(hshfolder, "SHGetFolderPathW")));
    wchar_t wszFolder[OS_PATH_SIZE] = L"";
    if (pfn && SUCCEEDED(pfn(nullptr, a_iCsidl, nullptr, 0, wszFolder)))
        COsLocale::CopyUtf8FromUnicode(a_szFolder, OS_PATH_SIZE, wszFolder);
    return OS_STS_SUCCESS;
}

// A full path in a plain form: "X:\..." or "\\server\...", no variable
// left unexpanded, no trailing backslash.
bool IsPlainFullPath(const wchar_t* a_wszPath)
{
    size_t sizetLength = wcslen(a_wszPath);
    if (sizetLength < 3 || wcschr(a_wszPath, L'%') || a_wszPath[sizetLength - 1] == L'\\') return false;
    bool bDrive = ((a_wszPath[0] | 0x20) >= L'a' && (a_wszPath[0] | 0x20) <= L'z') && a_wszPath[1] == L':' &&
                  a_wszPath[2] == L'\\';
    bool bShare = a_wszPath[0] == L'\\' && a_wszPath[1] == L'\\';
    return bDrive || bShare;
}

// The system folder the 64-bit parts of the product use. A 32-bit process on
// 64-bit Windows that names System32 is sent to SysWOW64 by the system; it
// reaches the real folder through the alias "Sysnative", so the 32-bit and
// the 64-bit parts find the same files.
void NativeSystemFolder(const char* a_szSystem, char (&a_szFolder)[OS_PATH_SIZE])
{
    OsFilePathCopy(a_szFolder, OS_PATH_SIZE, a_szSystem);
    if (!IsWow64()) return;
    wchar_t wszWindows[OS_PATH_SIZE] = L"";
    UINT uiLength = GetWindowsDirectoryW(wszWindows, OS_PATH_SIZE);
    if (uiLength == 0 || uiLength >= static_cast<UINT>(OS_PATH_SIZE)) return;
    COsLocale::CopyUtf8FromUnicode(a_szFolder, OS_PATH_SIZE, wszWindows);
    OsFilePathAppend(a_szFolder, OS_PATH_SIZE, "Sysnative");
}

// One text value below HKEY_LOCAL_MACHINE, with its terminator; false when
// it is missing, not text, or does not fit.
bool MachineText(const wchar_t* a_wszKey, const wchar_t* a_wszValue, wchar_t (&a_wszText)[OS_PATH_SIZE])
{
    HKEY hkey = nullptr;
    // The 64-bit view, as in every registry read of the library.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, a_wszKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hkey) != ERROR_SUCCESS)
        return false;
    DWORD dwType = 0;
    DWORD dwBytes = sizeof(a_wszText) - sizeof(wchar_t);   // room for the terminator the value may lack
    LONG lResult = RegQueryValueExW(hkey, a_wszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(a_wszText), &dwBytes);
    RegCloseKey(hkey);
    if (lResult != ERROR_SUCCESS || (dwType != REG_EXPAND_SZ && dwType != REG_SZ)) return false;
    a_wszText[dwBytes / sizeof(wchar_t)] = 0;
    return true;
}

// The folders behind the two variables the shell writes its common folders
// with. The shell takes them from the machine's profile list, not from the
// process environment (which a parent may have changed), so they are read
// from there too; the list's own values are written with %SystemDrive%.
bool ProfileFolder(const wchar_t* a_wszVariable, wchar_t (&a_wszFolder)[OS_PATH_SIZE])
{
    const wchar_t* wszValue = _wcsicmp(a_wszVariable, L"%ProgramData%") == 0 ? L"ProgramData"
                              : _wcsicmp(a_wszVariable, L"%PUBLIC%") == 0    ? L"Public"
                                                                              : nullptr;
    wchar_t wszText[OS_PATH_SIZE];
    if (!wszValue || !MachineText(L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", wszValue, wszText))
        return false;
    DWORD dwLength = ExpandEnvironmentStringsW(wszText, a_wszFolder, OS_PATH_SIZE);
    return dwLength > 0 && dwLength <= static_cast<DWORD>(OS_PATH_SIZE) && IsPlainFullPath(a_wszFolder);
}

// One common shell folder from the shell's own record of it: the machine's
// "User Shell Folders" key holds each common folder, redirections included,
// as "%ProgramData%", "%PUBLIC%\Desktop" or a plain path, and the shell
// answers a query from it. Reading it here keeps the shell library (shell32,
// and with it user32 and gdi32, whose start-up costs a console program more
// than its whole run) out of the process. False, with nothing written, for
// anything else (a missing value, another variable, a path that does not come
// out plain and full): the caller then asks the shell library.
bool ShellFolderFromRecord(int a_iCsidl, char (&a_szFolder)[OS_PATH_SIZE])
{
    const wchar_t* wszValue = a_iCsidl == CSIDL_COMMONAPPDATA_ID    ? L"Common AppData"
                              : a_iCsidl == CSIDL_COMMONDESKTOP_ID ? L"Common Desktop"
                                                                    : nullptr;
    wchar_t wszRecord[OS_PATH_SIZE];
    if (!wszValue ||
        !MachineText(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", wszValue, wszRecord))
        return false;
    wchar_t wszFolder[OS_PATH_SIZE] = L"";
    if (wszRecord[0] == L'%')
    {
        // "%NAME%" and an optional rest that starts with a backslash.
        wchar_t* pwszEnd = wcschr(wszRecord + 1, L'%');
        if (!pwszEnd) return false;
        wchar_t wszRest[OS_PATH_SIZE];
        wcscpy(wszRest, pwszEnd + 1);
        pwszEnd[1] = 0;
        if ((wszRest[0] && wszRest[0] != L'\\') || !ProfileFolder(wszRecord, wszFolder)) return false;
        if (wcslen(wszFolder) + wcslen(wszRest) >= static_cast<size_t>(OS_PATH_SIZE)) return false;
        wcscat(wszFolder, wszRest);
    }
    else
    {
        wcscpy(wszFolder, wszRecord);
    }
    if (!IsPlainFullPath(wszFolder)) return false;
    char szFolder[OS_PATH_SIZE] = "";
    COsLocale::CopyUtf8FromUnicode(szFolder, sizeof(szFolder), wszFolder);
    if (!szFolder[0]) return false;
    SStrCpy(a_szFolder, OS_PATH_SIZE, szFolder);
    return true;
}

// A: ORB_SHGETFOLDERPATH when set, else the common application-data folder.
EOSSTS CommonDataFolder(char (&a_szFolder)[OS_PATH_SIZE], bool* a_pbFromShell)
{
    GetEnv("ORB_SHGETFOLDERPATH", "", OS_PATH_SIZE, a_szFolder);
    *a_pbFromShell = a_szFolder[0] == 0;
    return *a_pbFromShell ? OsCfgShellFolder(CSIDL_COMMONAPPDATA_ID, a_szFolder) : OS_STS_SUCCESS;
}

// H: the common data folder, moved under the override root when there is one,
// with the company folder below it when the folder came from the shell.
void HomeBase(const char* a_szCommonData, bool a_bFromShell, const char* a_szRoot, const char* a_szCompany,
              char (&a_szHome)[OS_PATH_SIZE])
{
    if (a_szRoot[0])
    {
        OsFilePathCopy(a_szHome, OS_PATH_SIZE, a_szRoot);
        OsFilePathAppend(a_szHome, OS_PATH_SIZE, strlen(a_szCommonData) > 2 ? a_szCommonData + 2 : "");
    }
    else
    {
        OsFilePathCopy(a_szHome, OS_PATH_SIZE, a_szCommonData);
    }
    if (a_bFromShell) OsFilePathAppend(a_szHome, OS_PATH_SIZE, a_szCompany);
}

// R: the root of the override file next to the program, or of ORB_OVERRIDEINI.
// A root longer than a path buffer is taken cut, as it always was (status 2).
bool RootRead(EOSSTS a_sts)
{
    return a_sts == OS_STS_SUCCESS || a_sts == OS_STS_NOMEMORY;
}

void OverrideRoot(COsCfgImpl* a_pimpl, const char* a_szModule, char (&a_szRoot)[OS_PATH_SIZE])
{
    char szOverride[OS_PATH_SIZE];
    SStrCpy(szOverride, sizeof(szOverride), a_szModule);
    char* pszDot = strrchr(szOverride, '.');
    if (pszDot && pszDot > strrchr(szOverride, '\\')) *pszDot = 0;
    SStrCat(szOverride, sizeof(szOverride), "_override.ini");
    if (RootRead(a_pimpl->ProfileGet(szOverride, "main", "root", a_szRoot, OS_PATH_SIZE)))
    {
        OsFilePathNormalize(a_szRoot, '\\');
        SetEnv("ORB_OVERRIDEINI", szOverride);
        return;
    }
    char szVariable[OS_PATH_SIZE];
    GetEnv("ORB_OVERRIDEINI", "", sizeof(szVariable), szVariable);
    a_szRoot[0] = 0;
    if (szVariable[0] && RootRead(a_pimpl->ProfileGet(szVariable, "main", "root", a_szRoot, OS_PATH_SIZE)))
        OsFilePathNormalize(a_szRoot, '\\');
}

// The logger's log file path without its file name (utilities log where their caller said).
void LogFolderOfLogger(char (&a_szFolder)[OS_PATH_SIZE])
{
    OsLogGetFilename(a_szFolder, OS_PATH_SIZE);
    CutLast(a_szFolder);
}

// N for the entity; false (logged) when it cannot be had.
bool FamilyName(const COsCfgImpl& a_impl, const char* a_szFolder, char (&a_szFamily)[64])
{
    switch (a_impl.m_eoscfgentity)
    {
        case OS_CFGENTITY_APPLICATION:
        case OS_CFGENTITY_DLL:
            SStrCpy(a_szFamily, sizeof(a_szFamily), a_impl.m_szUniqueName);
            return true;
        case OS_CFGENTITY_DRIVER:
            if (!strchr(a_szFolder, '\\'))
            {
                OSLOG(OS_LOG_WARNING, "OsFilePathSplit failed...<%s>", a_szFolder);
                return false;
            }
            SStrCpy(a_szFamily, sizeof(a_szFamily), LastComponent(a_szFolder));
            return true;
        case OS_CFGENTITY_UTILITY:
        case OS_CFGENTITY_APPUTILITY:
        {
            char szPath[OS_PATH_SIZE];
            OsLogGetFilename(szPath, sizeof(szPath));
            for (int i = 0; i < 4; ++i)
            {
                if (!CutLast(szPath))
                {
                    OSLOG(OS_LOG_WARNING, "slash not found...<%s>", szPath);
                    return false;
                }
            }
            SStrCpy(a_szFamily, sizeof(a_szFamily), LastComponent(szPath));
            return true;
        }
        default:
            OSLOG(OS_LOG_WARNING, "Unsupported m_eoscfgentity...%d", static_cast<int>(a_impl.m_eoscfgentity));
            return false;
    }
}

void Join(char (&a_szDest)[OS_PATH_SIZE], const char* a_szBase, const char* a_szName)
{
    OsFilePathCopy(a_szDest, OS_PATH_SIZE, a_szBase);
    OsFilePathAppend(a_szDest, OS_PATH_SIZE, a_szName);
}

// A path in one spelling for comparisons: backslashes, no trailing one.
void ComparablePath(char (&a_szDest)[OS_PATH_SIZE], const char* a_szPath)
{
    OsFilePathCopy(a_szDest, OS_PATH_SIZE, a_szPath ? a_szPath : "");
    OsFilePathNormalize(a_szDest, '\\');
    size_t sizetLength = strlen(a_szDest);
    while (sizetLength > 0 && a_szDest[sizetLength - 1] == '\\') a_szDest[--sizetLength] = 0;
}

// "C:", "\\server\share" (or "\server\share" once separators collapsed), or
// a single relative name: nothing that is one folder of its own.
bool IsRoot(const char* a_szPath)
{
    if (a_szPath[0] && a_szPath[1] == ':') return a_szPath[2] == 0;
    if (a_szPath[0] == '\\')
    {
        while (*a_szPath == '\\') ++a_szPath;
        const char* pszShare = strchr(a_szPath, '\\');
        return !pszShare || !strchr(pszShare + 1, '\\');
    }
    return !strchr(a_szPath, '\\');
}
}  // namespace

EOSSTS OsCfgShellFolder(int a_iCsidl, char (&a_szFolder)[OS_PATH_SIZE])
{
    if (ShellFolderFromRecord(a_iCsidl, a_szFolder)) return OS_STS_SUCCESS;
    return ShellFolderFromLibrary(a_iCsidl, a_szFolder);
}

bool OsCfgMayForceAccess(const char* a_szHome, const char* a_szCommonData)
{
    char szHome[OS_PATH_SIZE];
    char szCommon[OS_PATH_SIZE];
    ComparablePath(szHome, a_szHome);
    ComparablePath(szCommon, a_szCommonData);
    if (!szHome[0] || IsRoot(szHome)) return false;
    if (!szCommon[0]) return true;
    // The home folder is the common folder or lies above it.
    size_t sizetHome = strlen(szHome);
    return !(_strnicmp(szHome, szCommon, sizetHome) == 0 && (szCommon[sizetHome] == 0 || szCommon[sizetHome] == '\\'));
}

EOSSTS COsCfgImpl::ResolveDirectories(char* a_szBase, int32_t a_lBaseSize, char* a_szFamily, int32_t a_lFamilySize,
                                      char* a_szUpper, int32_t a_lUpperSize)
{
    char szModule[OS_PATH_SIZE];
    char szName[OS_PATH_SIZE];
    ModulePaths(szModule, szName);
    size_t sizetLength = strlen(szName);
    if (sizetLength && szName[sizetLength - 1] == '\\') szName[sizetLength - 1] = 0;
    if (!strchr(szName, '\\'))
    {
        OSLOG(OS_LOG_WARNING, "slash not found...<%s>", szName);
        return OS_STS_FAILURE;
    }
    // A driver kept in a "lib" folder takes its family from the folder above.
    if (_stricmp(LastComponent(szName), "lib") == 0) CutLast(szName);
    char szFamily[64];
    SStrCpy(szFamily, sizeof(szFamily), LastComponent(szName));
    if (a_szFamily) SStrCpy(a_szFamily, a_lFamilySize, szFamily);
    if (a_szUpper)
    {
        if (!CutLast(szName) || !strchr(szName, '\\'))
        {
            OSLOG(OS_LOG_WARNING, "slash not found...<%s>", szName);
            return OS_STS_FAILURE;
        }
        SStrCpy(a_szUpper, a_lUpperSize, LastComponent(szName));
    }

    char szCommonData[OS_PATH_SIZE];
    bool bFromShell = false;
    if (CommonDataFolder(szCommonData, &bFromShell) != OS_STS_SUCCESS) return OS_STS_FAILURE;
    char szHome[OS_PATH_SIZE];
    HomeBase(szCommonData, bFromShell, "", m_szCompanyDirectory, szHome);
    if (a_szBase) SStrCpy(a_szBase, a_lBaseSize, szHome);
    return OS_STS_SUCCESS;
}

EOSSTS COsCfgImpl::ResolveDirectories()
{
    // The unique name becomes a folder and the names of the log and settings
    // files: a path, a device name or a name Windows would cut (a trailing
    // dot or blank) would put them elsewhere, or nowhere at all.
    if (m_szUniqueName[0] && !OsFilePathIsPlainName(m_szUniqueName))
    {
        OSLOG(OS_LOG_ERROR, "m_szUniqueName is not a folder name...<%s>", m_szUniqueName);
        return OS_STS_FAILURE;
    }
    char szModule[OS_PATH_SIZE];
    char szFolder[OS_PATH_SIZE];
    ModulePaths(szModule, szFolder);
    char szRoot[OS_PATH_SIZE];
    OverrideRoot(this, szModule, szRoot);
    char szFamily[64];
    if (!FamilyName(*this, szFolder, szFamily)) return OS_STS_FAILURE;

    char szCommonData[OS_PATH_SIZE];
    bool bFromShell = false;
    if (CommonDataFolder(szCommonData, &bFromShell) != OS_STS_SUCCESS) return OS_STS_FAILURE;
    char szHome[OS_PATH_SIZE];
    HomeBase(szCommonData, bFromShell, szRoot, m_szCompanyDirectory, szHome);

    char szSystem[OS_PATH_SIZE] = "";
    wchar_t wszSystem[OS_PATH_SIZE] = L"";
    GetSystemDirectoryW(wszSystem, OS_PATH_SIZE);
    COsLocale::CopyUtf8FromUnicode(szSystem, sizeof(szSystem), wszSystem);
    if (szRoot[0]) Join(m_szSystemDirectory, szRoot, strlen(szSystem) > 2 ? szSystem + 2 : "");
    else NativeSystemFolder(szSystem, m_szSystemDirectory);
    OsFilePathAppend(m_szSystemDirectory, OS_PATH_SIZE, m_szCompanyNameShort[0] ? m_szCompanyNameShort : "tarvo");

    OsTimeRecord now;
    OsTimeGetUtc(&now);
    OsTimeStamp(&now, m_szLogTimeStamp, OS_PATH_SIZE);

    char szDesktop[OS_PATH_SIZE];
    if (OsCfgShellFolder(CSIDL_COMMONDESKTOP_ID, szDesktop) != OS_STS_SUCCESS) return OS_STS_FAILURE;
    OsFilePathCopy(m_szDesktopDirectory, OS_PATH_SIZE, szDesktop);

    FillTree(szModule, szFolder, szHome, szFamily);
    CreateTree(szHome);
    return OS_STS_SUCCESS;
}

void COsCfgImpl::FillTree(const char* a_szModule, const char* a_szFolder, const char* a_szHome, const char* a_szFamily)
{
    bool bUtility = IsUtility(m_eoscfgentity);
    bool bOrb = strcmp(m_szUniqueName, "orb") == 0;
    SStrCpy(m_szHomeDirectory, OS_PATH_SIZE, a_szFolder);
    Join(m_szRootCommonDirectory, a_szHome, "common");
    Join(m_szCommonDirectory, a_szHome, a_szFamily);
    Join(m_szUserRootDirectory, a_szHome, a_szFamily);
    if (bUtility)
    {
        // A utility's common folder is named after the part of its name before "_".
        OsFilePathAppend(m_szCommonDirectory, OS_PATH_SIZE, m_szUniqueName);
        char* pszUnderscore = strchr(const_cast<char*>(LastComponent(m_szCommonDirectory)), '_');
        if (pszUnderscore) *pszUnderscore = 0;
        LogFolderOfLogger(m_szUserDirectory);
    }
    else
    {
        OsFilePathAppend(m_szCommonDirectory, OS_PATH_SIZE, "common");
        Join(m_szUserDirectory, m_szUserRootDirectory, bOrb ? "twain" : m_szUniqueName);
    }
    SStrCpy(m_szModelDirectory, OS_PATH_SIZE, a_szFamily);
    FillModelDirectoryReal(a_szFolder, a_szFamily);

    wchar_t wszWindows[OS_PATH_SIZE] = L"";
    GetWindowsDirectoryW(wszWindows, OS_PATH_SIZE);
    char szWindows[OS_PATH_SIZE] = "";
    COsLocale::CopyUtf8FromUnicode(szWindows, sizeof(szWindows), wszWindows);
    Join(m_szMultimediaDirectory, szWindows, "media");
    SStrCpy(m_szLibraryPath, OS_PATH_SIZE, a_szModule);
    m_szLibraryName = const_cast<char*>(LastComponent(m_szLibraryPath));

    FillLogTree(bUtility);
    FillSettingsFiles(bUtility, bOrb);
}

void COsCfgImpl::FillModelDirectoryReal(const char* a_szFolder, const char* a_szFamily)
{
    char szParent[OS_PATH_SIZE];
    switch (m_eoscfgentity)
    {
        case OS_CFGENTITY_DRIVER:
            SStrCpy(m_szModelDirectoryReal, OS_PATH_SIZE, LastComponent(a_szFolder));
            break;
        case OS_CFGENTITY_UTILITY:
        case OS_CFGENTITY_APPUTILITY:
            SStrCpy(szParent, sizeof(szParent), a_szFolder);
            CutLast(szParent);
            SStrCpy(m_szModelDirectoryReal, OS_PATH_SIZE, LastComponent(szParent));
            break;
        default:
            SStrCpy(m_szModelDirectoryReal, OS_PATH_SIZE, a_szFamily);
            break;
    }
}

void COsCfgImpl::FillLogTree(bool a_bUtility)
{
    char szTools[OS_PATH_SIZE];
    if (a_bUtility)
    {
        LogFolderOfLogger(m_szLogDirectory);
        SStrCpy(szTools, sizeof(szTools), m_szLogDirectory);
        CutLast(szTools);
    }
    else
    {
        char szName[OS_PATH_SIZE];
        SStrPrintf(szName, sizeof(szName), "log.%s", m_szLogTimeStamp);
        Join(m_szLogDirectory, m_szUserDirectory, szName);
        SStrCpy(szTools, sizeof(szTools), m_szLogDirectory);
    }
    Join(m_szTmpDirectory, m_szLogDirectory, "tmp");
    Join(m_szFwDirectory, szTools, "firmware");
    Join(m_szPelkoDirectory, szTools, "pelko");
    Join(m_szUiDirectory, szTools, "ui");
    SStrCpy(m_szDriverDirectory, OS_PATH_SIZE, m_szUserDirectory);
    if (a_bUtility)
    {
        OsLogGetFilename(m_szLogFilename, OS_PATH_SIZE);
    }
    else
    {
        char szName[OS_PATH_SIZE];
        SStrPrintf(szName, sizeof(szName), "%s.log", m_szUniqueName);
        Join(m_szLogFilename, szTools, szName);
    }
}

void COsCfgImpl::FillSettingsFiles(bool a_bUtility, bool a_bOrb)
{
    const char* szFolder = a_bUtility ? m_szCommonDirectory : m_szUserDirectory;
    char szOwn[OS_PATH_SIZE];
    SStrPrintf(szOwn, sizeof(szOwn), "%s.ini", m_szUniqueName);
    Join(m_szConfigFilenameConstIni, szFolder, "const.ini");
    Join(m_szConfigFilename, szFolder, (a_bOrb && !a_bUtility) ? "const.ini" : szOwn);
    // A "const.ini" always wins over the per-program file.
    if (OsFileExists(m_szConfigFilenameConstIni)) SStrCpy(m_szConfigFilename, OS_PATH_SIZE, m_szConfigFilenameConstIni);
    Join(m_szGuiFilename, m_szUserDirectory, "setup001.ini");
    Join(m_szSimulatorFilename, m_szCommonDirectory, "ramscan.txt");
}

void COsCfgImpl::CreateTree(const char* a_szHome)
{
    OsFileCreateDirectory(a_szHome, GetDirectorySecurity());
    char szForce[32];
    GetEnv("ORB_FORCESETACCESS", "0", sizeof(szForce), szForce);
    if (szForce[0] == '1')
    {
        // Open access is for the product's own folder only: never for the
        // common application-data folder or anything above it, whatever H
        // came out as (a short name that was empty, or a redirected folder).
        char szCommonData[OS_PATH_SIZE];
        OsCfgShellFolder(CSIDL_COMMONAPPDATA_ID, szCommonData);
        if (OsCfgMayForceAccess(a_szHome, szCommonData))
            OsFileGrantAccess(a_szHome, OS_FILEACCESS_READWRITE);
        else
            OSLOG(OS_LOG_WARNING, "ORB_FORCESETACCESS not applied to...<%s>", a_szHome);
    }
    OsFileCreateDirectory(m_szRootCommonDirectory, nullptr);
    OsFileCreateDirectory(m_szCommonDirectory, nullptr);
    OsFileCreateDirectory(m_szUserDirectory, nullptr);
    // The log folder of a run is created at most once per object.
    if (m_stsLogDirectory == OS_STS_NOTATTEMPTED) m_stsLogDirectory = OsFileCreateDirectory(m_szLogDirectory, nullptr);
}
