// Existence test and directory searches with their file-information record.
#include "os_cosfile_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Everything of the record but the full path, from what the search found.
void FillEntry(const WIN32_FIND_DATAW& a_find, OsFileInfo* a_posfileinfo)
{
    OsFileFromWide(a_find.cFileName, a_posfileinfo->m_szName, OS_PATH_SIZE);
    wchar_t wszLower[MAX_PATH];
    memcpy(wszLower, a_find.cFileName, sizeof(wszLower));
    CharLowerBuffW(wszLower, static_cast<DWORD>(wcslen(wszLower)));
    OsFileFromWide(wszLower, a_posfileinfo->m_szLowerName, OS_PATH_SIZE);

    a_posfileinfo->m_u32Size = a_find.nFileSizeLow;
    if (a_find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) a_posfileinfo->m_eosfilekind = OS_FILEKIND_DIRECTORY;
    else if (a_find.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) a_posfileinfo->m_eosfilekind = OS_FILEKIND_SYSTEMFILE;
    else a_posfileinfo->m_eosfilekind = OS_FILEKIND_FILE;
    a_posfileinfo->m_eosfileaccess =
        (a_find.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? OS_FILEACCESS_READ : OS_FILEACCESS_READWRITE;
    OsTimeFromFileTime(a_find.ftLastAccessTime, &a_posfileinfo->m_timerecordAccess);
    OsTimeFromFileTime(a_find.ftLastWriteTime, &a_posfileinfo->m_timerecordWrite);
}

// The absolute path of the first entry: the pattern's folder and the found name.
void FillFullPath(const char* a_szPattern, OsFileInfo* a_posfileinfo)
{
    char szRelative[OS_PATH_SIZE];
    const char* pszSlash = strrchr(a_szPattern, '\\');
    if (pszSlash)
        SStrNcpy(szRelative, sizeof(szRelative), a_szPattern, static_cast<size_t>(pszSlash - a_szPattern + 1));
    else
        SStrCpy(szRelative, sizeof(szRelative), ".\\");
    SStrCat(szRelative, sizeof(szRelative), a_posfileinfo->m_szName);

    wchar_t wszRelative[OS_PATH_SIZE];
    wchar_t wszFull[OS_PATH_SIZE];
    DWORD dwCount = OsFileToWide(szRelative, wszRelative) ? GetFullPathNameW(wszRelative, OS_PATH_SIZE, wszFull, nullptr) : 0;
    if (dwCount && dwCount < OS_PATH_SIZE) OsFileFromWide(wszFull, a_posfileinfo->m_szFullPath, OS_PATH_SIZE);
    // The full-path call collapses "." and ".."; the record keeps them.
    if (strcmp(a_posfileinfo->m_szName, ".") == 0) SStrCat(a_posfileinfo->m_szFullPath, OS_PATH_SIZE, "\\.");
    if (strcmp(a_posfileinfo->m_szName, "..") == 0) SStrCat(a_posfileinfo->m_szFullPath, OS_PATH_SIZE, "\\..");
}

// The next entry's path: the previous one's folder and the new name.
void ReplaceName(OsFileInfo* a_posfileinfo)
{
    char* pszSlash = strrchr(a_posfileinfo->m_szFullPath, '\\');
    if (pszSlash) pszSlash[1] = 0;
    else a_posfileinfo->m_szFullPath[0] = 0;
    SStrCat(a_posfileinfo->m_szFullPath, OS_PATH_SIZE, a_posfileinfo->m_szName);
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
    WIN32_FIND_DATAW find;
    HANDLE hfind = FindFirstFileW(wszPath, &find);
    if (hfind == INVALID_HANDLE_VALUE)
    {
        SetLastError(0);
        return false;
    }
    FindClose(hfind);
    return true;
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
    char szPattern[OS_PATH_SIZE];
    OsFilePathCopy(szPattern, sizeof(szPattern), a_szFilename);
    size_t sizetLength = strlen(szPattern);
    if (sizetLength && szPattern[sizetLength - 1] == '\\') szPattern[sizetLength - 1] = 0;

    memset(a_posfileinfo, 0, sizeof(*a_posfileinfo));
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
    FillFullPath(szPattern, a_posfileinfo);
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
    ReplaceName(a_posfileinfo);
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
