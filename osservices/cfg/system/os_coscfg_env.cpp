// Environment variables: GetEnv and its typed readers, IsEnvMissing, SetEnv.
#include "os_coscfg_env.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
const int ENV_NAMEWIDE = 256;

// Leaves the buffer empty and reports a value that needs more room than the caller gave.
EOSSTS BufferTooSmall(const char* a_szEnvName, size_t a_sizetNeeded, size_t a_sizetBytes, char* a_szValue)
{
    OSLOG(OS_LOG_ERROR, "GetEnv error, buffer too small...<%s> (%d > %d)", a_szEnvName, static_cast<int>(a_sizetNeeded),
          static_cast<int>(a_sizetBytes));
    a_szValue[0] = 0;
    return OS_STS_NOMEMORY;
}

// Reads through the wide interface; the value comes back as UTF-8.
// a_psizetNeeded receives the bytes a value needs that does not fit (0 otherwise).
EOSSTS ReadUtf8(const char* a_szEnvName, size_t a_sizetBytes, char* a_szValue, size_t* a_psizetNeeded)
{
    *a_psizetNeeded = 0;
    a_szValue[0] = 0;
    std::unique_ptr<wchar_t, decltype(&free)> wszValue(
        static_cast<wchar_t*>(calloc(a_sizetBytes + 1, sizeof(wchar_t))), &free);
    if (!wszValue)
    {
        OSLOG(OS_LOG_WARNING, "calloc failed...<%s> %d", a_szEnvName, static_cast<int>(a_sizetBytes));
        return OS_STS_NOMEMORY;
    }
    wchar_t wszName[ENV_NAMEWIDE + 1];
    if (!COsLocale::CopyStringFromUtf8(wszName, ENV_NAMEWIDE + 1, a_szEnvName)) wszName[0] = 0;
    DWORD dwChars = static_cast<DWORD>(a_sizetBytes);
    DWORD dwLength = GetEnvironmentVariableW(wszName, wszValue.get(), dwChars);
    if (dwLength > dwChars)
    {
        *a_psizetNeeded = dwLength;
        return OS_STS_NOMEMORY;
    }
    if (dwLength == 0) return OS_STS_SUCCESS;
    // The UTF-8 form may need more bytes than the value has units: the
    // conversion gets exactly the buffer's room (it uses all of it, terminator
    // included) and fails rather than write past it.
    if (!COsLocale::CopyUtf8FromUnicode(a_szValue, static_cast<int32_t>(a_sizetBytes), wszValue.get()))
    {
        // The UTF-8 form is longer than the buffer: a failure, not a missing variable.
        *a_psizetNeeded = static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wszValue.get(), -1, nullptr, 0, nullptr, nullptr));
        a_szValue[0] = 0;
        return OS_STS_NOMEMORY;
    }
    return OS_STS_SUCCESS;
}

bool CheckGetEnvArguments(const char* a_szEnvName, size_t a_sizetBytes, const char* a_szValue)
{
    if (!a_szEnvName)
    {
        OSLOG(OS_LOG_ERROR, "a_szEnvName is null");
        return false;
    }
    if (!a_szEnvName[0])
    {
        OSLOG(OS_LOG_ERROR, "a_szEnvName is empty");
        return false;
    }
    if (!a_szValue)
    {
        OSLOG(OS_LOG_ERROR, "a_szValue is null...<%s>", a_szEnvName);
        return false;
    }
    if (a_sizetBytes <= 1 || a_sizetBytes > INT32_MAX)
    {
        OSLOG(OS_LOG_ERROR, "a_sizetBytes <= 1...<%s> %d", a_szEnvName, static_cast<int>(a_sizetBytes));
        return false;
    }
    return true;
}
}  // namespace

EOSSTS GetEnv(const char* a_szEnvName, const char* a_szDefault, size_t a_sizetBytes, char* a_szValue, bool a_bUtf8)
{
    if (!CheckGetEnvArguments(a_szEnvName, a_sizetBytes, a_szValue)) return OS_STS_BADARGUMENT;

    size_t sizetNeeded = 0;
    if (a_bUtf8)
    {
        EOSSTS sts = ReadUtf8(a_szEnvName, a_sizetBytes, a_szValue, &sizetNeeded);
        if (sts != OS_STS_SUCCESS && sizetNeeded == 0) return sts;
    }
    else
    {
        DWORD dwLength = GetEnvironmentVariableA(a_szEnvName, a_szValue, static_cast<DWORD>(a_sizetBytes));
        if (dwLength > a_sizetBytes) sizetNeeded = dwLength;
        if (dwLength == 0) a_szValue[0] = 0;
    }
    SetLastError(0);

    if (sizetNeeded) return BufferTooSmall(a_szEnvName, sizetNeeded, a_sizetBytes, a_szValue);
    if (a_szValue[0]) return OS_STS_SUCCESS;
    if (!a_szDefault) return OS_STS_SUCCESS;
    if (strlen(a_szDefault) + 1 > a_sizetBytes)
    {
        OSLOG(OS_LOG_ERROR, "GetEnv error...<%s> <%s> %d", a_szEnvName, a_szDefault, static_cast<int>(a_sizetBytes));
        return OS_STS_NOMEMORY;
    }
    SStrCpy(a_szValue, static_cast<int32_t>(a_sizetBytes), a_szDefault);
    return OS_STS_SUCCESS;
}

bool GetEnvBool(const char* a_szEnvName, bool a_bDefault)
{
    if (!a_szEnvName)
    {
        OSLOG(OS_LOG_WARNING, "a_szEnvName is null...");
        return false;
    }
    char szValue[16];
    if (GetEnv(a_szEnvName, a_bDefault ? "true" : "false", sizeof(szValue), szValue) != OS_STS_SUCCESS) return a_bDefault;
    if (_stricmp(szValue, "false") == 0 || strcmp(szValue, "0") == 0) return false;
    if (_stricmp(szValue, "true") == 0 || strcmp(szValue, "1") == 0) return true;
    OSLOG(OS_LOG_WARNING, "unrecognized value...<%s>, returning default...%d", szValue, a_bDefault ? 1 : 0);
    return a_bDefault;
}

int32_t GetEnvInt(const char* a_szEnvName, int32_t a_lDefault)
{
    if (!a_szEnvName)
    {
        OSLOG(OS_LOG_WARNING, "a_szEnvName is null...");
        return 0;
    }
    char szDefault[32];
    char szValue[32];
    SStrPrintf(szDefault, sizeof(szDefault), "%d", static_cast<int>(a_lDefault));
    if (GetEnv(a_szEnvName, szDefault, sizeof(szValue), szValue) != OS_STS_SUCCESS) return a_lDefault;
    return atoi(szValue);
}

bool IsEnvMissing(const char* a_szEnvName)
{
    if (!a_szEnvName)
    {
        OSLOG(OS_LOG_WARNING, "a_szEnvName is null...");
        return true;
    }
    char szScratch[16];
    // A stale error code from before must not pass for "not found".
    SetLastError(0);
    DWORD dwLength = GetEnvironmentVariableA(a_szEnvName, szScratch, sizeof(szScratch));
    return dwLength == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

EOSSTS SetEnv(const char* a_szEnvName, const char* a_szValue)
{
    if (!a_szEnvName)
    {
        OSLOG(OS_LOG_ERROR, "SetEnv bad arg...");
        return OS_STS_BADARGUMENT;
    }
    if (!SetEnvironmentVariableA(a_szEnvName, a_szValue) && a_szValue)
    {
        OSLOG(OS_LOG_ERROR, "SetEnv error...<%s> <%s>", a_szEnvName, a_szValue);
        return OS_STS_NOMEMORY;
    }
    return OS_STS_SUCCESS;
}
