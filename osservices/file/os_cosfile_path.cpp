// Path text helpers, absolute paths and the current directory.
#include "os_cosfile_internal.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Both slash forms count as separators, so a path written with forward slashes is handled the same
// as one with backslashes.
bool IsSeparator(char a_ch)
{
    return a_ch == '\\' || a_ch == '/';
}
}  // namespace

bool OsFilePathFits(const char* a_szPath)
{
    if (!a_szPath) return false;
    // The count includes the terminator: MAX_PATH units in all.
    int iUnits = MultiByteToWideChar(CP_UTF8, 0, a_szPath, -1, nullptr, 0);
    // The count comes from MultiByteToWideChar without converting anything, and it includes the
    // terminator; a count of zero means the call failed, and that also counts as not fitting.
    return iUnits > 0 && iUnits <= OS_PATH_SIZE;
}

bool OsFileToWide(const char* a_szPath, wchar_t (&a_wszPath)[OS_PATH_SIZE])
{
    // The output starts empty, so a caller sees an empty string on every failing return; a null
    // path fails, while an empty path succeeds with an empty result.
    a_wszPath[0] = 0;
    if (!a_szPath) return false;
    if (!a_szPath[0]) return true;
    // The limit is judged here, on the UTF-16 length, so that a path is never
    // taken for shorter than it is; the conversion itself must then succeed.
    if (!OsFilePathFits(a_szPath))
    {
        OSLOG(OS_LOG_WARNING, "path too long...<%s>", a_szPath);
        return false;
    }
    return COsLocale::CopyStringFromUtf8(a_wszPath, OS_PATH_SIZE, a_szPath) != 0;
}

EOSSTS OsFilePathBuild(char (&a_szPath)[OS_PATH_UTF8_SIZE], const char* a_szDirectory, const char* a_szName)
{
    a_szPath[0] = 0;
    if (!a_szDirectory) return OS_STS_BADARGUMENT;
    size_t sizetDirectory = strlen(a_szDirectory);
    // One extra byte is counted for the backslash that goes between the directory and the name;
    // with no name, nothing is appended.
    size_t sizetName = a_szName ? strlen(a_szName) + 1 : 0;
    // The bytes and the terminator must both fit: directory "C:\a" (4) and name "b" (1+1) give 6,
    // which fails only when the buffer holds 6 bytes or fewer.
    if (sizetDirectory + sizetName >= sizeof(a_szPath))
    {
        OSLOG(OS_LOG_WARNING, "path too long...<%s>", a_szDirectory);
        return OS_STS_BADARGUMENT;
    }
    memcpy(a_szPath, a_szDirectory, sizetDirectory);
    if (a_szName)
    {
        a_szPath[sizetDirectory] = '\\';
        memcpy(a_szPath + sizetDirectory + 1, a_szName, sizetName - 1);
    }
    a_szPath[sizetDirectory + sizetName] = 0;
    // Normalizing merges a doubled separator when the directory already ends in one: "C:\a\" with
    // "b" becomes "C:\a\\b" and then "C:\a\b".
    OsFilePathNormalize(a_szPath, '\\');
    // The byte check above works on the UTF-8 length, not on the UTF-16 limit OsFilePathFits
    // applies, so the built path is checked again; on failure the buffer is cleared, as on every
    // failing return.
    if (OsFilePathFits(a_szPath)) return OS_STS_SUCCESS;
    OSLOG(OS_LOG_WARNING, "path too long...<%s>", a_szPath);
    a_szPath[0] = 0;
    return OS_STS_BADARGUMENT;
}

bool OsFileIsChildName(const char* a_szName)
{
    // Only names other than null, empty, "." and ".." pass.
    return a_szName && a_szName[0] && strcmp(a_szName, ".") != 0 && strcmp(a_szName, "..") != 0;
}

void OsFileFromWide(const wchar_t* a_wszName, char* a_szName, int32_t a_lSize)
{
    // A size under one leaves the buffer untouched, since not even the terminator fits; a failed
    // conversion leaves an empty string rather than partial text.
    if (a_lSize < 1) return;
    a_szName[0] = 0;
    if (!a_wszName[0]) return;
    if (!COsLocale::CopyUtf8FromUnicode(a_szName, a_lSize, a_wszName)) a_szName[0] = 0;
}

void OsFilePathNormalize(char* a_szPath, char a_chSeparator)
{
    // The work happens in place and the write pointer never passes the read pointer, because each
    // run of separators, however long, becomes one character: "a//b\\\c" becomes "a\b\c".
    if (!a_szPath) return;
    char* pszRead = a_szPath;
    char* pszWrite = a_szPath;
    // A network path's two leading backslashes stay a pair.
    if (pszRead[0] == '\\' && pszRead[1] == '\\')
    {
        // The leading pair is skipped so the run-collapsing below cannot merge it into one, and it
        // stays as backslashes even when another separator is asked for.
        pszRead += 2;
        pszWrite += 2;
    }
    while (*pszRead)
    {
        if (IsSeparator(*pszRead))
        {
            while (IsSeparator(*pszRead)) ++pszRead;
            *pszWrite++ = a_chSeparator;
        }
        else
        {
            *pszWrite++ = *pszRead++;
        }
    }
    *pszWrite = 0;
}

void OsFilePathCopy(char* a_szDest, int32_t a_lSize, const char* a_szSource)
{
    SStrCpy(a_szDest, a_lSize, a_szSource);
    // A size below one passes null, which Normalize treats as nothing to do, so a zero-size buffer
    // is never touched.
    OsFilePathNormalize(a_lSize >= 1 ? a_szDest : nullptr, '\\');
}

void OsFilePathAppend(char* a_szDest, int32_t a_lSize, const char* a_szComponent)
{
    // A backslash is always added first and is then merged with any separator already at the join;
    // on an empty destination the result starts with a separator.
    SStrCat(a_szDest, a_lSize, "\\");
    SStrCat(a_szDest, a_lSize, a_szComponent);
    OsFilePathNormalize(a_lSize >= 1 ? a_szDest : nullptr, '\\');
}

void OsFilePathTrim(char* a_szPath)
{
    if (!a_szPath) return;
    OsFilePathNormalize(a_szPath, '\\');
    size_t sizetLength = strlen(a_szPath);
    // After normalizing, at most one separator can end the path, so dropping one character removes
    // it: "C:\" becomes "C:", and a bare "\\" becomes "\".
    if (sizetLength && a_szPath[sizetLength - 1] == '\\') a_szPath[sizetLength - 1] = 0;
}

void OsFilePathExe(char* a_szPath, int32_t a_lSize)
{
    if (!a_szPath)
    {
        OSLOG(OS_LOG_WARNING, "a_szPath is null...");
        return;
    }
    size_t sizetLength = strlen(a_szPath);
    // The comparison ignores case, so "tool.EXE" is kept as it is while "tool" becomes "tool.exe";
    // a name shorter than four characters always gets the suffix.
    if (sizetLength < 4 || _stricmp(a_szPath + sizetLength - 4, ".exe") != 0) SStrCat(a_szPath, a_lSize, ".exe");
    OsFilePathNormalize(a_szPath, '\\');
}

void OsFilePathSplit(char* a_szPath, int32_t* a_plDirectoryLength, char** a_pszName)
{
    if (!a_szPath) return;
    // The caller's string is normalized in place, and then the last backslash marks the split:
    // "C:\d\f.txt" gives length 4 and name "f.txt"; with no backslash the length is 0 and the name
    // is the whole path.
    OsFilePathNormalize(a_szPath, '\\');
    char* pszSlash = strrchr(a_szPath, '\\');
    if (a_plDirectoryLength) *a_plDirectoryLength = pszSlash ? static_cast<int32_t>(pszSlash - a_szPath) : 0;
    if (a_pszName) *a_pszName = pszSlash ? pszSlash + 1 : a_szPath;
}

namespace
{
// Names Windows takes for a device in any folder, whatever extension follows
// and whatever blanks stand before it: "nul", "CON.txt", "com1 .log".
bool IsDeviceName(const char* a_szName)
{
    static const char* const s_aszDevice[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    // The base is the text before the first dot, with trailing blanks dropped: "com1 .log" gives
    // the base "com1".
    size_t sizetBase = strcspn(a_szName, ".");
    while (sizetBase > 0 && a_szName[sizetBase - 1] == ' ') --sizetBase;
    for (const char* szDevice : s_aszDevice)
    {
        // The length and the case-insensitive text must both match, so neither "CONSOLE" nor "CO"
        // counts.
        if (sizetBase == strlen(szDevice) && _strnicmp(a_szName, szDevice, sizetBase) == 0) return true;
    }
    // COM0-COM9 and LPT0-LPT9.
    return sizetBase == 4 && (_strnicmp(a_szName, "COM", 3) == 0 || _strnicmp(a_szName, "LPT", 3) == 0) &&
           a_szName[3] >= '0' && a_szName[3] <= '9';
}
}  // namespace

// A name that ends in a dot or a blank is not the name Windows creates (it
// drops them), and a device name opens the device: either would put what the
// caller meant as a folder or file somewhere else, or nowhere.
bool OsFilePathIsPlainName(const char* a_szName)
{
    if (!a_szName || !a_szName[0] || strcmp(a_szName, ".") == 0 || strcmp(a_szName, "..") == 0) return false;
    for (const unsigned char* psz = reinterpret_cast<const unsigned char*>(a_szName); *psz; ++psz)
    {
        // Control characters below 32 and the characters Windows forbids in names are refused;
        // reading unsigned keeps UTF-8 bytes above 127 from looking like control characters.
        if (*psz < 32 || strchr("\\/:*?\"<>|", *psz)) return false;
    }
    // The length is at least one here, because the empty name was refused above.
    char chLast = a_szName[strlen(a_szName) - 1];
    return chLast != '.' && chLast != ' ' && !IsDeviceName(a_szName);
}

EOSSTS OsFilePathAbsolute(char* a_szAbsolute, int32_t a_lSize, const char* a_szName)
{
    if (!a_szAbsolute)
    {
        OSLOG(OS_LOG_WARNING, "a_szAbsolute is null...");
        return OS_STS_FAILURE;
    }
    if (!a_szName)
    {
        OSLOG(OS_LOG_WARNING, "a_szName is null...");
        return OS_STS_FAILURE;
    }
    wchar_t wszName[OS_PATH_SIZE];
    wchar_t wszFull[OS_PATH_SIZE];
    // GetFullPathNameW returns the size it needs, terminator included, when the buffer is too
    // small, so a count of OS_PATH_SIZE or more means the result did not fit.
    DWORD dwCount = OsFileToWide(a_szName, wszName) ? GetFullPathNameW(wszName, OS_PATH_SIZE, wszFull, nullptr) : 0;
    // Three bytes per UTF-16 unit cover any UTF-8 form: a character in one unit needs at most
    // three bytes, and a surrogate pair needs four for two units.
    char szFull[OS_PATH_SIZE * 3];
    if (dwCount && dwCount < OS_PATH_SIZE) OsFileFromWide(wszFull, szFull, sizeof(szFull));
    // The order of the tests matters: strlen reads szFull only after it was filled. The caller's
    // buffer must also hold the terminator, so a size equal to the length fails.
    if (dwCount == 0 || dwCount >= OS_PATH_SIZE || a_lSize <= static_cast<int32_t>(strlen(szFull)))
    {
        OSLOG(OS_LOG_WARNING, "GetFullPathName failed...<%s>", a_szName);
        return OS_STS_FAILURE;
    }
    OsFilePathCopy(a_szAbsolute, a_lSize, szFull);
    return OS_STS_SUCCESS;
}

EOSSTS OsFileGetCurrentDirectory(char* a_szDirectory, int32_t a_lSize)
{
    wchar_t wszDirectory[OS_PATH_SIZE];
    DWORD dwCount = GetCurrentDirectoryW(OS_PATH_SIZE, wszDirectory);
    // The output buffer is checked only after the system call, and the same count rule as
    // GetFullPathNameW applies.
    if (dwCount == 0 || dwCount >= OS_PATH_SIZE || !a_szDirectory) return OS_STS_FAILURE;
    char szDirectory[OS_PATH_SIZE * 3];
    OsFileFromWide(wszDirectory, szDirectory, sizeof(szDirectory));
    // A buffer that is too small gives OS_STS_NOMEMORY rather than the plain failure.
    if (a_lSize <= static_cast<int32_t>(strlen(szDirectory))) return OS_STS_NOMEMORY;
    SStrCpy(a_szDirectory, a_lSize, szDirectory);
    return OS_STS_SUCCESS;
}

EOSSTS OsFileSetCurrentDirectory(const char* a_szDirectory)
{
    if (!a_szDirectory)
    {
        OSLOG(OS_LOG_ERROR, "a_szDirectory is NULL...");
        return OS_STS_BADARGUMENT;
    }
    wchar_t wszDirectory[OS_PATH_SIZE];
    if (!OsFileToWide(a_szDirectory, wszDirectory) || !SetCurrentDirectoryW(wszDirectory))
    {
        // The last error is cleared, so the caller learns only the status, not the system's error
        // code.
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}
