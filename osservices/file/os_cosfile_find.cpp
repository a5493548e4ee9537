// Existence test and directory searches with their file-information record.
#include "os_cosfile_internal.h"
#include "os_cosstring.h"

#include <cstring>
#include <cwchar>

namespace
{
// Everything of the record but the paths, from what the search found.
void FillEntry(const WIN32_FIND_DATAW& a_find, OsFileInfo* a_posfileinfo)
{
    OsFileFromWide(a_find.cFileName, a_posfileinfo->m_szName, sizeof(a_posfileinfo->m_szName));
    wchar_t wszLower[MAX_PATH];
    memcpy(wszLower, a_find.cFileName, sizeof(wszLower));
    OsLowerCaseWide(wszLower, static_cast<DWORD>(wcslen(wszLower)));
    OsFileFromWide(wszLower, a_posfileinfo->m_szLowerName, sizeof(a_posfileinfo->m_szLowerName));

    a_posfileinfo->m_u32Size = a_find.nFileSizeLow;
    if (a_find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) a_posfileinfo->m_eosfilekind = OS_FILEKIND_DIRECTORY;
    else if (a_find.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) a_posfileinfo->m_eosfilekind = OS_FILEKIND_SYSTEMFILE;
    else a_posfileinfo->m_eosfilekind = OS_FILEKIND_FILE;
    a_posfileinfo->m_eosfileaccess =
        (a_find.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? OS_FILEACCESS_READ : OS_FILEACCESS_READWRITE;
    OsTimeFromFileTime(a_find.ftLastAccessTime, &a_posfileinfo->m_timerecordAccess);
    OsTimeFromFileTime(a_find.ftLastWriteTime, &a_posfileinfo->m_timerecordWrite);
}

// The absolute folder of the search: the pattern up to and including its last
// backslash (".\" without one), made absolute. It keeps its final backslash.
// Empty when it cannot be had within the limit.
void FillSearchFolder(const char* a_szPattern, OsFileInfo* a_posfileinfo)
{
    char szFolder[OS_PATH_UTF8_SIZE];
    const char* pszSlash = strrchr(a_szPattern, '\\');
    if (pszSlash)
        SStrNcpy(szFolder, sizeof(szFolder), a_szPattern, static_cast<size_t>(pszSlash - a_szPattern + 1));
    else
        SStrCpy(szFolder, sizeof(szFolder), ".\\");

    wchar_t wszFolder[OS_PATH_SIZE];
    wchar_t wszFull[OS_PATH_SIZE];
    DWORD dwCount = OsFileToWide(szFolder, wszFolder) ? GetFullPathNameW(wszFolder, OS_PATH_SIZE, wszFull, nullptr) : 0;
    if (dwCount && dwCount < OS_PATH_SIZE)
        OsFileFromWide(wszFull, a_posfileinfo->m_szSearchFolder, sizeof(a_posfileinfo->m_szSearchFolder));
}

// The entry's absolute path: the search folder and the entry's name. The
// full-path call would collapse "." and "..": the record keeps them, as
// "folder\." and "folder\..". A path past the limit is left empty.
void FillFullPath(OsFileInfo* a_posfileinfo)
{
    a_posfileinfo->m_szFullPath[0] = 0;
    if (!a_posfileinfo->m_szSearchFolder[0] || !a_posfileinfo->m_szName[0]) return;
    OsFilePathBuild(a_posfileinfo->m_szFullPath, a_posfileinfo->m_szSearchFolder, a_posfileinfo->m_szName);
}

bool IsPathSeparator(wchar_t a_wc)
{
    return a_wc == L'\\' || a_wc == L'/';
}

// True when a search for the path and a look at its attributes must agree:
// the last component is a plain name. Patterns match other names; a path that
// ends in a separator, ".", "..", a dot or a blank, a drive or a stream
// (":"), and network paths are answered by the system differently by the two
// calls (the attributes of "c:\" exist, a search for it finds nothing).
bool AttributesAgreeWithSearch(const wchar_t* a_wszPath)
{
    if (IsPathSeparator(a_wszPath[0]) && IsPathSeparator(a_wszPath[1])) return false;
    if (wcspbrk(a_wszPath, L"*?<>\"")) return false;
    const wchar_t* pwszName = a_wszPath;
    for (const wchar_t* pwc = a_wszPath; *pwc; ++pwc)
    {
        if (IsPathSeparator(*pwc)) pwszName = pwc + 1;
    }
    size_t sizetName = wcslen(pwszName);
    if (!sizetName || wcschr(pwszName, L':')) return false;
    if (pwszName[sizetName - 1] == L'.' || pwszName[sizetName - 1] == L' ') return false;
    return true;
}

// The existence of a plain path from its attributes: one call, where a search
// opens the folder, reads it and closes it again. False when the answer must
// come from a search after all (the path is no plain one, or the attributes
// cannot be read for another reason than a missing file or folder).
bool ExistsByAttributes(const wchar_t* a_wszPath, bool* a_pbExists)
{
    if (!AttributesAgreeWithSearch(a_wszPath)) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(a_wszPath, GetFileExInfoStandard, &data))
    {
        *a_pbExists = true;
        return true;
    }
    DWORD dwError = GetLastError();
    *a_pbExists = false;
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

// True when a search for the path (a pattern too) finds an entry.
bool ExistsBySearch(const wchar_t* a_wszPath)
{
    WIN32_FIND_DATAW find;
    HANDLE hfind = FindFirstFileW(a_wszPath, &find);
    if (hfind == INVALID_HANDLE_VALUE) return false;
    FindClose(hfind);
    return true;
}
}  // namespace

bool OsFileExists(const char* a_szFilename)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL");
        return false;
    }
    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsFileToWide(a_szFilename, wszPath) || !wszPath[0]) return false;
    bool bExists = false;
    if (!ExistsByAttributes(wszPath, &bExists)) bExists = ExistsBySearch(wszPath);
    if (!bExists) SetLastError(0);
    return bExists;
}

EOSSTS OsFileFindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (!a_posfileinfo)
    {
        OSLOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
        return OS_STS_BADARGUMENT;
    }
    memset(a_posfileinfo, 0, sizeof(*a_posfileinfo));
    // A pattern past the limit is refused: a cut one could match the folder
    // it was meant to list.
    char szPattern[OS_PATH_UTF8_SIZE];
    if (OsFilePathBuild(szPattern, a_szFilename, nullptr) != OS_STS_SUCCESS)
    {
        SetLastError(0);
        return OS_STS_BADARGUMENT;
    }
    size_t sizetLength = strlen(szPattern);
    if (sizetLength && szPattern[sizetLength - 1] == '\\') szPattern[sizetLength - 1] = 0;

    wchar_t wszPattern[OS_PATH_SIZE];
    WIN32_FIND_DATAW find;
    HANDLE hfind = OsFileToWide(szPattern, wszPattern) && wszPattern[0] ? FindFirstFileW(wszPattern, &find)
                                                                          : INVALID_HANDLE_VALUE;
    if (hfind == INVALID_HANDLE_VALUE)
    {
        SetLastError(0);
        return OS_STS_NOTFOUND;
    }
    a_posfileinfo->m_hFind = hfind;
    FillEntry(find, a_posfileinfo);
    FillSearchFolder(szPattern, a_posfileinfo);
    FillFullPath(a_posfileinfo);
    return OS_STS_SUCCESS;
}

EOSSTS OsFileFindNext(OsFileInfo* a_posfileinfo)
{
    if (!a_posfileinfo)
    {
        OSLOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
        return OS_STS_BADARGUMENT;
    }
    WIN32_FIND_DATAW find;
    if (!a_posfileinfo->m_hFind || !FindNextFileW(a_posfileinfo->m_hFind, &find))
    {
        SetLastError(0);
        return OS_STS_NOTFOUND;
    }
    FillEntry(find, a_posfileinfo);
    FillFullPath(a_posfileinfo);
    return OS_STS_SUCCESS;
}

EOSSTS OsFileFindClose(OsFileInfo* a_posfileinfo)
{
    if (!a_posfileinfo)
    {
        OSLOG(OS_LOG_ERROR, "a_posfileinfo is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (a_posfileinfo->m_hFind) FindClose(a_posfileinfo->m_hFind);
    memset(a_posfileinfo, 0, sizeof(*a_posfileinfo));
    return OS_STS_SUCCESS;
}
