// What a whole-file write takes over from the file it replaces: the file a
// symbolic link at the path leads to, and the access list and owner the
// user set on it. Without them a save would swap the link for a plain file
// (its target silently stops changing) and give the file the folder's
// inherited access: a file an administrator restricted would open to every
// user, a file open to users would close after one elevated save.
#include "os_cosfile_internal.h"

#include <cstdlib>
#include <cwchar>

namespace
{
// The owner and group, and the access list, are set apart: only the list is
// required, and a process may set an owner other than itself only with the
// restore privilege.
const SECURITY_INFORMATION OWNER_AND_GROUP = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
const SECURITY_INFORMATION SECURITY_COPIED = OWNER_AND_GROUP | DACL_SECURITY_INFORMATION;

// Drops the "\\?\" the system puts before a final path ("\\?\UNC\" before a
// share's), leaving the form every file call takes.
const wchar_t* PlainForm(wchar_t* a_wszFinal)
{
    if (wcsncmp(a_wszFinal, L"\\\\?\\UNC\\", 8) == 0)
    {
        a_wszFinal[6] = L'\\';
        return a_wszFinal + 6;
    }
    return wcsncmp(a_wszFinal, L"\\\\?\\", 4) == 0 ? a_wszFinal + 4 : a_wszFinal;
}

void LogFailure(const char* a_szCall, const wchar_t* a_wszPath)
{
    DWORD dwError = GetLastError();
    char szPath[OS_PATH_UTF8_SIZE];
    OsFileFromWide(a_wszPath, szPath, sizeof(szPath));
    OSLOG_DEBUG("%s failed...%u <%s>", a_szCall, static_cast<unsigned>(dwError), szPath);
    SetLastError(dwError);
}

EOSSTS StatusOfLastError()
{
    EOSSTS sts = OsStatusFromSystemError(GetLastError());
    return sts == OS_STS_SUCCESS ? OS_STS_FAILURE : sts;
}
}  // namespace

EOSSTS OsFileFollowLink(wchar_t (&a_wszPath)[OS_PATH_SIZE])
{
    DWORD dwAttributes = GetFileAttributesW(a_wszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return OS_STS_SUCCESS;
    // Opened for nothing but its name, the path leads through every link to
    // the file itself. A link that leads nowhere fails the write: a plain file
    // put in its place would cut the link.
    HANDLE hfile = CreateFileW(a_wszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hfile == INVALID_HANDLE_VALUE)
    {
        LogFailure("CreateFileW", a_wszPath);
        return StatusOfLastError();
    }
    wchar_t wszFinal[OS_PATH_SIZE + 8];
    DWORD dwLength = GetFinalPathNameByHandleW(hfile, wszFinal, OS_PATH_SIZE + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    DWORD dwError = GetLastError();
    CloseHandle(hfile);
    SetLastError(dwLength >= static_cast<DWORD>(OS_PATH_SIZE + 8) ? ERROR_FILENAME_EXCED_RANGE : dwError);
    const wchar_t* wszPlain = dwLength && dwLength < static_cast<DWORD>(OS_PATH_SIZE + 8) ? PlainForm(wszFinal) : nullptr;
    if (!wszPlain || wcslen(wszPlain) >= static_cast<size_t>(OS_PATH_SIZE))
    {
        if (wszPlain) SetLastError(ERROR_FILENAME_EXCED_RANGE);
        LogFailure("GetFinalPathNameByHandleW", a_wszPath);
        return wszPlain ? OS_STS_BADARGUMENT : StatusOfLastError();
    }
    wcscpy(a_wszPath, wszPlain);
    return OS_STS_SUCCESS;
}

OsFileTargetSecurity::OsFileTargetSecurity() : m_pvDescriptor(nullptr) {}

OsFileTargetSecurity::~OsFileTargetSecurity()
{
    free(m_pvDescriptor);
}

bool OsFileTargetSecurity::Read(const wchar_t* a_wszTarget)
{
    free(m_pvDescriptor);
    m_pvDescriptor = nullptr;
    DWORD dwNeeded = 0;
    GetFileSecurityW(a_wszTarget, SECURITY_COPIED, nullptr, 0, &dwNeeded);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && dwNeeded)
    {
        m_pvDescriptor = malloc(dwNeeded);
        if (m_pvDescriptor &&
            GetFileSecurityW(a_wszTarget, SECURITY_COPIED, m_pvDescriptor, dwNeeded, &dwNeeded))
            return true;
    }
    // A missing file has nothing to give; a file whose list this process may
    // not read is saved with the folder's, as a new file would be.
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        LogFailure("GetFileSecurityW", a_wszTarget);
    free(m_pvDescriptor);
    m_pvDescriptor = nullptr;
    return false;
}

EOSSTS OsFileTargetSecurity::GiveTo(const wchar_t* a_wszFile) const
{
    if (!m_pvDescriptor) return OS_STS_SUCCESS;
    // The descriptor carries whether the list is protected from the folder's inheritance.
    if (!SetFileSecurityW(a_wszFile, DACL_SECURITY_INFORMATION, m_pvDescriptor))
    {
        DWORD dwError = GetLastError();
        LogFailure("SetFileSecurityW", a_wszFile);
        // A file system that keeps no access lists has none to lose; on any
        // other refusal the new version would be open wider than the file.
        if (dwError != ERROR_NOT_SUPPORTED && dwError != ERROR_INVALID_FUNCTION) return StatusOfLastError();
    }
    if (!SetFileSecurityW(a_wszFile, OWNER_AND_GROUP, m_pvDescriptor)) LogFailure("SetFileSecurityW", a_wszFile);
    SetLastError(0);
    return OS_STS_SUCCESS;
}
