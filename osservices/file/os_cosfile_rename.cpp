// Renames through an open handle: the one place that builds the system's
// rename request, for the whole-file writer and the shared blocks' link
// documents alike.
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cwchar>

namespace
{
// The request with the flags word of current systems. The headers declare it
// only for builds that target Windows 10 1607 and later; the layout is the
// older request's, whose first byte the flags word widens.
struct OsFileRenameRequest
{
    DWORD m_dwFlags;
    HANDLE m_hRootDirectory;
    DWORD m_dwFileNameLength;
    wchar_t m_awchFileName[OS_PATH_SIZE + 8];
};

const FILE_INFO_BY_HANDLE_CLASS FILE_RENAME_INFO_EX_CLASS = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
const DWORD RENAME_REPLACE_IF_EXISTS = 0x00000001;
const DWORD RENAME_POSIX_SEMANTICS = 0x00000002;

// The new name in the system's own form: "\??\" before the full path, which
// every version takes, where the plain form is not taken by all.
bool FillName(OsFileRenameRequest* a_prequest, const wchar_t* a_wszNewPath)
{
    wchar_t wszFull[OS_PATH_SIZE];
    DWORD dwFull = GetFullPathNameW(a_wszNewPath, OS_PATH_SIZE, wszFull, nullptr);
    if (dwFull == 0 || dwFull >= static_cast<DWORD>(OS_PATH_SIZE)) return false;
    const wchar_t* wszPrefix = L"\\??\\";
    const wchar_t* wszRest = wszFull;
    if (wcsncmp(wszFull, L"\\\\?\\", 4) == 0)
        wszRest = wszFull + 4;
    else if (wcsncmp(wszFull, L"\\\\", 2) == 0)
    {
        wszPrefix = L"\\??\\UNC\\";
        wszRest = wszFull + 2;
    }
    int32_t lLength = SWcsPrintf(a_prequest->m_awchFileName, OS_PATH_SIZE + 8, L"%ls%ls", wszPrefix, wszRest);
    if (lLength <= 0) return false;
    a_prequest->m_dwFileNameLength = static_cast<DWORD>(lLength) * sizeof(wchar_t);
    return true;
}
}  // namespace

bool OsFileRenameByHandle(HANDLE a_hfile, const wchar_t* a_wszNewPath, bool a_bPosixSemantics)
{
    OsFileRenameRequest request = {};
    if (!FillName(&request, a_wszNewPath))
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!a_bPosixSemantics)
    {
        // The older request reads only the first byte: "replace if it exists".
        request.m_dwFlags = TRUE;
        return SetFileInformationByHandle(a_hfile, FileRenameInfo, &request, sizeof(request)) != FALSE;
    }
    request.m_dwFlags = RENAME_REPLACE_IF_EXISTS | RENAME_POSIX_SEMANTICS;
    return SetFileInformationByHandle(a_hfile, FILE_RENAME_INFO_EX_CLASS, &request, sizeof(request)) != FALSE;
}
