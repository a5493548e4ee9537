// Deleting files and directory trees, moving and copying.
#include "os_cosfile_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// A directory that is a junction or a symbolic link points elsewhere: a
// recursive delete removes the link itself and never what it points at.
bool IsLinkedDirectory(const wchar_t* a_wszPath)
{
    DWORD dwAttributes = GetFileAttributesW(a_wszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

OS_FILE_NOINLINE EOSFILEKIND KindOf(const char* a_szPath)
{
    OsFileInfo info;
    EOSFILEKIND eosfilekind = OsFileFindFirst(a_szPath, &info) == OS_STS_SUCCESS ? info.m_eosfilekind : OS_FILEKIND_NONE;
    OsFileFindClose(&info);
    return eosfilekind;
}

// Deletes everything below a directory; the first failure stops the walk.
// Each child's path is built from this directory and the child's name, so
// the walk only ever goes down.
EOSSTS DeleteChildren(const char* a_szDirectory)
{
    return OsFileWalkFolder(a_szDirectory, true, [](const char* a_szChild, const OsFileInfo& a_info) {
        return OsFileDelete(a_szChild, a_info.m_eosfilekind, true);
    });
}

EOSSTS RemoveEmptyDirectory(const char* a_szPath, const wchar_t* a_wszPath)
{
    SetFileAttributesW(a_wszPath, FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(a_wszPath)) return OS_STS_SUCCESS;
    OSLOG_DEBUG("RemoveDirectory failed...%s", a_szPath);
    return OS_STS_FAILURE;
}

EOSSTS RemoveFile(const char* a_szPath, const wchar_t* a_wszPath)
{
    SetFileAttributesW(a_wszPath, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(a_wszPath)) return OS_STS_SUCCESS;
    OSLOG_DEBUG("DeleteFile failed...%s", a_szPath);
    return OS_STS_FAILURE;
}

bool CheckPair(const char* a_szFilename, const char* a_szNewFilename)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return false;
    }
    if (!a_szNewFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szNewFilename is NULL...");
        return false;
    }
    return true;
}
}  // namespace

EOSSTS OsFileDelete(const char* a_szFilename, EOSFILEKIND a_eosfilekind, bool a_bRecursive)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (strchr(a_szFilename, '*'))
    {
        OSLOG_DEBUG("we don't support deleting with wildcards...");
        return OS_STS_BADARGUMENT;
    }
    if (!OsFilePathFits(a_szFilename))
    {
        OSLOG(OS_LOG_ERROR, "path too long...<%s>", a_szFilename);
        return OS_STS_BADARGUMENT;
    }
    OSLOG_DEBUG("Delete: <%s> %d %d", a_szFilename, static_cast<int>(a_eosfilekind), a_bRecursive ? 1 : 0);

    if (a_eosfilekind != OS_FILEKIND_NONE && KindOf(a_szFilename) != a_eosfilekind) return OS_STS_FAILURE;

    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsFileToWide(a_szFilename, wszPath)) return OS_STS_FAILURE;
    switch (a_eosfilekind)
    {
        case OS_FILEKIND_DIRECTORY:
            if (a_bRecursive && !IsLinkedDirectory(wszPath))
            {
                EOSSTS sts = DeleteChildren(a_szFilename);
                if (sts != OS_STS_SUCCESS) return sts;
            }
            return RemoveEmptyDirectory(a_szFilename, wszPath);
        case OS_FILEKIND_FILE:
            return RemoveFile(a_szFilename, wszPath);
        default:
            // Kind 0 tests nothing and so deletes nothing; system files are left alone.
            return OS_STS_FAILURE;
    }
}

EOSSTS OsFileMove(const char* a_szFilename, const char* a_szNewFilename)
{
    if (!CheckPair(a_szFilename, a_szNewFilename)) return OS_STS_BADARGUMENT;
    wchar_t wszOld[OS_PATH_SIZE];
    wchar_t wszNew[OS_PATH_SIZE];
    if (!OsFileToWide(a_szFilename, wszOld) || !OsFileToWide(a_szNewFilename, wszNew) || !MoveFileW(wszOld, wszNew))
    {
        OSLOG(OS_LOG_ERROR, "MoveFileW failed...");
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

EOSSTS OsFileCopy(const char* a_szFilename, const char* a_szNewFilename)
{
    if (!CheckPair(a_szFilename, a_szNewFilename)) return OS_STS_BADARGUMENT;
    wchar_t wszOld[OS_PATH_SIZE];
    wchar_t wszNew[OS_PATH_SIZE];
    if (!OsFileToWide(a_szFilename, wszOld) || !OsFileToWide(a_szNewFilename, wszNew) ||
        !CopyFileW(wszOld, wszNew, TRUE))
    {
        OSLOG_DEBUG("CopyFile failed...");
        OSLOG_DEBUG("src: %s", a_szFilename);
        OSLOG_DEBUG("dst: %s", a_szNewFilename);
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

void OsFileCopyTree(const char* a_szSource, const char* a_szDestination, bool a_bRecursive)
{
    if (!a_szSource || !a_szDestination) return;
    OsFileCreateDirectory(a_szDestination, nullptr);
    // Failures are not reported; an entry whose copy would pass the path limit
    // is left out and the others are copied. A destination inside the source
    // ends at the limit instead of growing without end.
    OsFileWalkFolder(a_szSource, false, [&](const char* a_szChild, const OsFileInfo& a_info) {
        char szTarget[OS_PATH_UTF8_SIZE];
        if (OsFilePathBuild(szTarget, a_szDestination, a_info.m_szName) != OS_STS_SUCCESS) return OS_STS_BADARGUMENT;
        if (a_info.m_eosfilekind != OS_FILEKIND_DIRECTORY) OsFileCopy(a_szChild, szTarget);
        else if (a_bRecursive) OsFileCopyTree(a_szChild, szTarget, true);
        return OS_STS_SUCCESS;
    });
}
