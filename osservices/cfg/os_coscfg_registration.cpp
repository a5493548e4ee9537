// Element extraction from the flat documents the service start reads.
#include "os_coscfg_registration.h"
#include "os_coscfg_services.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>

namespace
{
const int ELEMENT_NAMESIZE = 64;

void ClearVersion(OsCfgVersion a_aszVersion)
{
    memset(a_aszVersion, 0, sizeof(OsCfgVersion));
}

// The file version of the application module's version resource, or false.
// The resource is read from the module as it lies in memory: the version
// library would map the program file again (twice: once for the size) to
// find the same resource.
bool ReadModuleFileVersion(DWORD* a_pdwMostSignificant, DWORD* a_pdwLeastSignificant)
{
    HMODULE hmodule = GetApplicationModule();
    HRSRC hrsrc = FindResourceW(hmodule, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));   // RT_VERSION
    HGLOBAL hglobal = hrsrc ? LoadResource(hmodule, hrsrc) : nullptr;
    const BYTE* pbyBlock = hglobal ? static_cast<const BYTE*>(LockResource(hglobal)) : nullptr;
    DWORD dwBlock = hrsrc ? SizeofResource(hmodule, hrsrc) : 0;
    // The block: its length, the length of its value, its type, the key
    // L"VS_VERSION_INFO", padding to four bytes, then the fixed information.
    static const wchar_t s_wszKey[] = L"VS_VERSION_INFO";
    const DWORD dwValueOffset = (6 + sizeof(s_wszKey) + 3) & ~3u;
    if (!pbyBlock || dwBlock < dwValueOffset + sizeof(VS_FIXEDFILEINFO)) return false;
    WORD wValueLength = 0;
    memcpy(&wValueLength, pbyBlock + 2, sizeof(wValueLength));
    if (wValueLength < sizeof(VS_FIXEDFILEINFO) || memcmp(pbyBlock + 6, s_wszKey, sizeof(s_wszKey)) != 0) return false;
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, pbyBlock + dwValueOffset, sizeof(fixed));
    if (fixed.dwSignature != VS_FFI_SIGNATURE) return false;
    *a_pdwMostSignificant = fixed.dwFileVersionMS;
    *a_pdwLeastSignificant = fixed.dwFileVersionLS;
    return true;
}

void ReadVersionFromModule(OsCfgVersion a_aszVersion)
{
    DWORD dwMost = 0;
    DWORD dwLeast = 0;
    ReadModuleFileVersion(&dwMost, &dwLeast);   // "00" for each part without one
    const DWORD adwPart[4] = {HIWORD(dwMost), LOWORD(dwMost), HIWORD(dwLeast), LOWORD(dwLeast)};
    for (int i = 0; i < 4; ++i)
    {
        SStrPrintf(a_aszVersion[i], OS_CFG_VERSIONTEXTSIZE, "%02d", static_cast<int>(adwPart[i]));
    }
    SStrCpy(a_aszVersion[4], OS_CFG_VERSIONTEXTSIZE, "00");
    SStrCpy(a_aszVersion[5], OS_CFG_VERSIONTEXTSIZE, "00");
    SStrCpy(a_aszVersion[6], OS_CFG_VERSIONTEXTSIZE, "0000");
}
}  // namespace

bool OsCfgReadElement(const char* a_szDocument, const char* a_szName, char* a_szValue, int32_t a_lCapacity)
{
    if (a_lCapacity < 1) return false;
    a_szValue[0] = 0;
    if (!a_szDocument || !a_szName) return false;

    char szOpen[ELEMENT_NAMESIZE];
    char szClose[ELEMENT_NAMESIZE];
    SStrPrintf(szOpen, sizeof(szOpen), "<%s>", a_szName);
    SStrPrintf(szClose, sizeof(szClose), "</%s>", a_szName);

    const char* pszOpen = strstr(a_szDocument, szOpen);
    if (!pszOpen) return false;
    const char* pszValue = pszOpen + strlen(szOpen);
    // The closing text is looked for in the whole document: one that comes
    // before the opening text makes the element count as absent.
    const char* pszClose = strstr(a_szDocument, szClose);
    if (!pszClose || pszClose < pszValue) return false;

    // A value longer than its destination is cut to fit.
    SStrNcpy(a_szValue, a_lCapacity, pszValue, static_cast<size_t>(pszClose - pszValue));
    return true;
}

bool OsCfgReadLogElement(const char* a_szDocument, const char* a_szName, char* a_szValue, int32_t a_lCapacity)
{
    if (!OsCfgReadElement(a_szDocument, a_szName, a_szValue, a_lCapacity)) return false;
    size_t sizetLength = strlen(a_szValue);
    if (strncmp(a_szValue, "_T(\"", 4) == 0)
    {
        // _T("path") -> path: drop the first four and the last two characters.
        size_t sizetInner = sizetLength >= 6 ? sizetLength - 6 : 0;
        memmove(a_szValue, a_szValue + 4, sizetInner);
        a_szValue[sizetInner] = 0;
    }
    if (strcmp(a_szValue, "0") == 0 || _stricmp(a_szValue, "NULL") == 0)
    {
        a_szValue[0] = 0;
        return false;
    }
    return true;
}

void OsCfgReadVersion(const char* a_szDocument, OsCfgVersion a_aszVersion)
{
    static const char* const s_aszPart[OS_CFG_VERSIONTEXTS] = {"major", "minor", "patch", "build",
                                                               "day",   "month", "year"};
    ClearVersion(a_aszVersion);
    char szVersion[OS_SERVICES_ARGUMENTSSIZE];
    if (!OsCfgReadElement(a_szDocument, "version", szVersion, sizeof(szVersion)))
    {
        ReadVersionFromModule(a_aszVersion);
        return;
    }
    for (int i = 0; i < OS_CFG_VERSIONTEXTS; ++i)
    {
        char szPart[OS_CFG_VERSIONTEXTSIZE];
        if (!OsCfgReadElement(szVersion, s_aszPart[i], szPart, sizeof(szPart))) continue;
        SStrPrintf(a_aszVersion[i], OS_CFG_VERSIONTEXTSIZE, i == 6 ? "%04d" : "%02d", atoi(szPart));
    }
}

EOSCFGENTITY OsCfgEntityFromText(const char* a_szEntity)
{
    static const struct
    {
        const char* m_szText;
        EOSCFGENTITY m_eoscfgentity;
    } s_aentity[] = {
        {"application", OS_CFGENTITY_APPLICATION}, {"driver", OS_CFGENTITY_DRIVER},
        {"utility", OS_CFGENTITY_UTILITY},         {"apputility", OS_CFGENTITY_APPUTILITY},
        {"dll", OS_CFGENTITY_DLL},
    };
    for (const auto& entity : s_aentity)
    {
        if (strcmp(a_szEntity, entity.m_szText) == 0) return entity.m_eoscfgentity;
    }
    return OS_CFGENTITY_NONE;
}
