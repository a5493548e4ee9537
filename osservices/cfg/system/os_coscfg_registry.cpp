// GetRegistryValue: one raw registry read below a fixed root.
#include "os_coscfg_env.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const int REGISTRY_PATHSIZE = 256;

// Closes the key on every path out.
class RegistryKey
{
public:
    RegistryKey() = default;
    ~RegistryKey()
    {
        if (m_hkey) RegCloseKey(m_hkey);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* Receive() { return &m_hkey; }
    HKEY Get() const { return m_hkey; }

private:
    HKEY m_hkey = nullptr;
};

// The registry stores text as it was written, terminator or not: a value that
// fills the buffer to the last byte without one would make the caller read
// past it. Text gets its terminator behind the data when there is room;
// without room the read fails as too small, with an empty text, rather than
// answer a value cut to fit. Binary values come back as they are.
EOSSTS TerminateText(DWORD a_dwType, char* a_szBuffer, DWORD a_dwBytes, size_t a_sizetBytes, const char* a_szKey,
                     const char* a_szValueName)
{
    if (a_dwType != REG_SZ && a_dwType != REG_EXPAND_SZ && a_dwType != REG_MULTI_SZ) return OS_STS_SUCCESS;
    if (a_dwBytes > 0 && a_szBuffer[a_dwBytes - 1] == 0) return OS_STS_SUCCESS;
    if (a_dwBytes < a_sizetBytes)
    {
        a_szBuffer[a_dwBytes] = 0;
        return OS_STS_SUCCESS;
    }
    if (a_sizetBytes) a_szBuffer[0] = 0;
    OSLOG_DEBUG("registry text without room for its terminator...<%s> <%s>", a_szKey, a_szValueName);
    return OS_STS_NOMEMORY;
}
}  // namespace

EOSSTS GetRegistryValue(EOSCFGREGISTRY a_eoscfgregistry, const char* a_szKey, void* a_szBuffer, size_t a_sizetBytes)
{
    if (!a_szKey)
    {
        OSLOG(OS_LOG_ERROR, "bad a_szKey...");
        return OS_STS_BADARGUMENT;
    }
    if (!a_szBuffer)
    {
        OSLOG(OS_LOG_ERROR, "bad a_szBuffer...");
        return OS_STS_BADARGUMENT;
    }
    if (a_eoscfgregistry != OS_CFGREGISTRY_LOCALMACHINE && a_eoscfgregistry != OS_CFGREGISTRY_CURRENTUSER)
    {
        OSLOG(OS_LOG_ERROR, "bad a_eoscfgregistry...%d", static_cast<int>(a_eoscfgregistry));
        return OS_STS_BADARGUMENT;
    }

    // A cut path names another key or value, which would be read in its place.
    if (strlen(a_szKey) >= static_cast<size_t>(REGISTRY_PATHSIZE))
    {
        OSLOG(OS_LOG_ERROR, "a_szKey is too long...%d <%s>", static_cast<int>(strlen(a_szKey)), a_szKey);
        return OS_STS_BADARGUMENT;
    }
    char szKey[REGISTRY_PATHSIZE];
    SStrCpy(szKey, sizeof(szKey), a_szKey);
    for (char* psz = szKey; *psz; ++psz)
        if (*psz == '/') *psz = '\\';
    const char* szValueName = "";
    char* pszSlash = strrchr(szKey, '\\');
    if (pszSlash)
    {
        *pszSlash = 0;
        szValueName = pszSlash + 1;
    }

    HKEY hkeyRoot = a_eoscfgregistry == OS_CFGREGISTRY_LOCALMACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    RegistryKey key;
    // The 64-bit view on 64-bit Windows, from a 32-bit process too: the 32-bit
    // and 64-bit parts of one product read the same values, not the 32-bit
    // copy below WOW6432Node. 32-bit Windows ignores the flag.
    LONG lResult = RegOpenKeyExA(hkeyRoot, szKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive());
    if (lResult != ERROR_SUCCESS)
    {
        OSLOG_DEBUG("RegOpenKeyEx failed...%d <%s>", static_cast<int>(lResult), szKey);
        return OS_STS_BADARGUMENT;
    }
    DWORD dwBytes = static_cast<DWORD>(a_sizetBytes);
    DWORD dwType = REG_NONE;
    lResult = RegQueryValueExA(key.Get(), szValueName, nullptr, &dwType, static_cast<BYTE*>(a_szBuffer), &dwBytes);
    if (lResult != ERROR_SUCCESS)
    {
        OSLOG_DEBUG("RegQueryValueEx failed...%d <%s> <%s>", static_cast<int>(lResult), szKey, szValueName);
        return OS_STS_BADARGUMENT;
    }
    return TerminateText(dwType, static_cast<char*>(a_szBuffer), dwBytes, a_sizetBytes, szKey, szValueName);
}
