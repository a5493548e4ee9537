// Creating directories level by level, and the temporary directory and names.
#include "os_coscfg.h"
#include "os_cosfile_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
bool IsSeparator(char a_ch)
{
    return a_ch == '\\' || a_ch == '/';
}

bool IsDrive(const char* a_szBuilt)
{
    return a_szBuilt[0] && a_szBuilt[1] == ':' && strlen(a_szBuilt) <= 3;
}

// The part of a path that names where it is rooted and cannot be created:
// "\\server\share\" of a network path, or the leading "\" of a rooted one.
// The walk starts behind it, so such a path is never built relative to the
// current directory.
size_t TakeRoot(const char* a_szPath, char* a_szBuilt, size_t a_sizetBuilt)
{
    size_t sizetRoot = 0;
    if (a_szPath[0] == '\\' && a_szPath[1] == '\\')
    {
        // Two components after the pair: the server and the share.
        sizetRoot = 2;
        for (int iComponent = 0; iComponent < 2 && a_szPath[sizetRoot]; ++iComponent)
        {
            while (a_szPath[sizetRoot] && !IsSeparator(a_szPath[sizetRoot])) ++sizetRoot;
            while (IsSeparator(a_szPath[sizetRoot])) ++sizetRoot;
        }
    }
    else if (IsSeparator(a_szPath[0]))
    {
        sizetRoot = 1;
    }
    SStrNcpy(a_szBuilt, static_cast<int32_t>(a_sizetBuilt), a_szPath, sizetRoot);
    return sizetRoot;
}

// Creates one level; false when it neither exists nor can be made.
bool CreateLevel(const char* a_szBuilt, SECURITY_ATTRIBUTES* a_psa)
{
    if (OsFileExists(a_szBuilt)) return true;
    wchar_t wszBuilt[OS_PATH_SIZE];
    return OsFileToWide(a_szBuilt, wszBuilt) && CreateDirectoryW(wszBuilt, a_psa);
}
}  // namespace

EOSSTS OsFileCreateDirectory(const char* a_szDirectory, SECURITY_ATTRIBUTES* a_psa)
{
    if (!a_szDirectory)
    {
        OSLOG(OS_LOG_ERROR, "a_szDirectory is NULL...");
        return OS_STS_FAILURE;
    }
    // The whole path is judged before any level is made: one past the limit
    // creates nothing, rather than a folder under a cut name.
    char szPath[OS_PATH_UTF8_SIZE];
    if (OsFilePathBuild(szPath, a_szDirectory, nullptr) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "path too long...<%s>", a_szDirectory);
        return OS_STS_BADARGUMENT;
    }
    if (OsFileExists(szPath)) return OS_STS_EXISTS;
    OSLOG_DEBUG("Creating directory...<%s>", a_szDirectory);

    // Every level built below is a prefix of the path, so it fits as well.
    char szBuilt[OS_PATH_UTF8_SIZE];
    const char* psz = szPath + TakeRoot(szPath, szBuilt, sizeof(szBuilt));
    while (*psz)
    {
        while (IsSeparator(*psz)) ++psz;
        const char* pszEnd = psz;
        while (*pszEnd && !IsSeparator(*pszEnd)) ++pszEnd;
        if (pszEnd == psz) break;
        SStrNcat(szBuilt, sizeof(szBuilt), psz, static_cast<size_t>(pszEnd - psz));
        psz = pszEnd;
        if (!IsDrive(szBuilt) && !CreateLevel(szBuilt, a_psa))
        {
            SetLastError(0);
            return OS_STS_FAILURE;
        }
        SStrCat(szBuilt, sizeof(szBuilt), "\\");
    }
    return OS_STS_SUCCESS;
}

EOSSTS OsFileGetTempDirectory(char* a_szTempDir, int32_t a_lSize)
{
    if (!a_szTempDir)
    {
        OSLOG(OS_LOG_ERROR, "a_szTempDir is null...");
        return OS_STS_BADARGUMENT;
    }
    const char* szConfigured = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_TMPDIRECTORY) : nullptr;
    if (!szConfigured) szConfigured = "";
    OsFilePathCopy(a_szTempDir, a_lSize, szConfigured);
    // The first call of the process makes sure the folder is there: the
    // configured one, never a folder named after a cut copy.
    static bool s_bCreated = false;
    if (!s_bCreated)
    {
        s_bCreated = true;
        OsFileCreateDirectory(szConfigured, nullptr);
    }
    // A folder cut to fit is another folder: the caller must not put files there.
    return a_lSize > 0 && strlen(szConfigured) < static_cast<size_t>(a_lSize) ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
}

EOSSTS OsFileGetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix, int32_t a_lSize)
{
    if (!a_szTempDir)
    {
        OSLOG(OS_LOG_ERROR, "a_szTempDir is NULL...%d", static_cast<int>(a_lSize));
        return OS_STS_BADARGUMENT;
    }
    if (!a_szTempName)
    {
        OSLOG(OS_LOG_ERROR, "a_szTempName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (!a_szTempPrefix)
    {
        OSLOG(OS_LOG_ERROR, "a_szTempPrefix is NULL...");
        return OS_STS_BADARGUMENT;
    }
    wchar_t wszDirectory[OS_PATH_SIZE];
    wchar_t wszPrefix[OS_PATH_SIZE];
    wchar_t wszName[OS_PATH_SIZE];
    // Without a name from the system the caller gets an empty text and a failure.
    if (!OsFileToWide(a_szTempDir, wszDirectory) || !OsFileToWide(a_szTempPrefix, wszPrefix) ||
        !GetTempFileNameW(wszDirectory, wszPrefix, 0, wszName))
    {
        OSLOG(OS_LOG_ERROR, "GetTempFileName failed...<%s>", a_szTempDir);
        if (a_lSize >= 1) a_szTempName[0] = 0;
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    OsFileFromWide(wszName, a_szTempName, a_lSize);
    // A name that does not fit is not handed out cut: the caller gets an empty
    // text and a failure, and the file it could never find again goes.
    EOSSTS sts = OS_STS_SUCCESS;
    if (a_lSize < 1 || !a_szTempName[0])
    {
        DeleteFileW(wszName);
        sts = OS_STS_NOMEMORY;
    }
    SetLastError(0);
    return sts;
}
