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
// What is read of the replaced file: its owner and its access list. The
// group is left to the system (Windows gives it no meaning of its own).
const SECURITY_INFORMATION SECURITY_COPIED = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The owner the files this process creates get, read once from the first
// new version it creates (a_hfile, open with READ_CONTROL). The token's
// default owner says the same on Windows, but not under Wine, whose files
// belong to the user while the token names a group: asking a file is exact
// everywhere. A thread that impersonates another user creates files of that
// user's; the library does not. Null when the owner cannot be read.
PSID DefaultOwner(HANDLE a_hfile)
{
    static BYTE s_abOwner[SECURITY_MAX_SID_SIZE];
    static const bool s_bKnown = [a_hfile] {
        BYTE abDescriptor[SECURITY_MAX_SID_SIZE + 64];
        DWORD dwNeeded = 0;
        PSID psidOwner = nullptr;
        BOOL bDefaulted = FALSE;
        return GetKernelObjectSecurity(a_hfile, OWNER_SECURITY_INFORMATION, abDescriptor, sizeof(abDescriptor),
                                       &dwNeeded) &&
               GetSecurityDescriptorOwner(abDescriptor, &psidOwner, &bDefaulted) && psidOwner &&
               CopySid(SECURITY_MAX_SID_SIZE, s_abOwner, psidOwner);
    }();
    return s_bKnown ? static_cast<PSID>(s_abOwner) : nullptr;
}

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

}  // namespace

EOSSTS OsFileCallFailed(const char* a_szCall, const wchar_t* a_wszPath)
{
    DWORD dwError = GetLastError();
    char szPath[OS_PATH_UTF8_SIZE];
    OsFileFromWide(a_wszPath, szPath, sizeof(szPath));
    OSLOG_DEBUG("%s failed...%u <%s>", a_szCall, static_cast<unsigned>(dwError), szPath);
    SetLastError(dwError);
    EOSSTS sts = OsStatusFromSystemError(dwError);
    return sts == OS_STS_SUCCESS ? OS_STS_FAILURE : sts;
}

EOSSTS OsFileFollowLink(wchar_t (&a_wszPath)[OS_PATH_SIZE], DWORD* a_pdwAttributes)
{
    *a_pdwAttributes = GetFileAttributesW(a_wszPath);
    if (*a_pdwAttributes == INVALID_FILE_ATTRIBUTES || !(*a_pdwAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return OS_STS_SUCCESS;
    // Opened for nothing but its name, the path leads through every link to
    // the file itself. A link that leads nowhere fails the write: a plain file
    // put in its place would cut the link.
    HANDLE hfile = CreateFileW(a_wszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hfile == INVALID_HANDLE_VALUE)
    {
        return OsFileCallFailed("CreateFileW", a_wszPath);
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
        EOSSTS sts = OsFileCallFailed("GetFinalPathNameByHandleW", a_wszPath);
        return wszPlain ? OS_STS_BADARGUMENT : sts;
    }
    wcscpy(a_wszPath, wszPlain);
    *a_pdwAttributes = GetFileAttributesW(a_wszPath);
    return OS_STS_SUCCESS;
}

OsFileTargetSecurity::OsFileTargetSecurity() : m_pvDescriptor(nullptr), m_sdNew() {}

OsFileTargetSecurity::~OsFileTargetSecurity()
{
    if (m_pvDescriptor != m_abInline) free(m_pvDescriptor);
}

bool OsFileTargetSecurity::Read(const wchar_t* a_wszTarget)
{
    // Most descriptors fit the inline room: one call.
    DWORD dwNeeded = 0;
    m_pvDescriptor = m_abInline;
    if (GetFileSecurityW(a_wszTarget, SECURITY_COPIED, m_pvDescriptor, sizeof(m_abInline), &dwNeeded)) return true;
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && dwNeeded)
    {
        m_pvDescriptor = malloc(dwNeeded);
        if (m_pvDescriptor && GetFileSecurityW(a_wszTarget, SECURITY_COPIED, m_pvDescriptor, dwNeeded, &dwNeeded))
            return true;
        free(m_pvDescriptor);
    }
    m_pvDescriptor = nullptr;
    // A missing file has nothing to give; a file whose list this process may
    // not read is saved with the folder's, as a new file would be.
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        OsFileCallFailed("GetFileSecurityW", a_wszTarget);
    return false;
}

SECURITY_ATTRIBUTES* OsFileTargetSecurity::ForNewVersion(SECURITY_ATTRIBUTES* a_psa)
{
    BOOL bPresent = FALSE;
    BOOL bDefaulted = FALSE;
    PACL pacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision = 0;
    if (!m_pvDescriptor || !GetSecurityDescriptorDacl(m_pvDescriptor, &bPresent, &pacl, &bDefaulted) || !bPresent ||
        !GetSecurityDescriptorControl(m_pvDescriptor, &control, &dwRevision) ||
        !InitializeSecurityDescriptor(&m_sdNew, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_sdNew, TRUE, pacl, FALSE))
        return nullptr;
    // Whether the list is protected from the folder's inheritance goes with it.
    const SECURITY_DESCRIPTOR_CONTROL KEPT = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
    SetSecurityDescriptorControl(&m_sdNew, KEPT, control & KEPT);
    a_psa->nLength = sizeof(*a_psa);
    a_psa->lpSecurityDescriptor = &m_sdNew;
    a_psa->bInheritHandle = FALSE;
    return a_psa;
}

void OsFileTargetSecurity::GiveOwnerTo(HANDLE a_hfile, const wchar_t* a_wszFile) const
{
    PSID psidOwner = nullptr;
    BOOL bDefaulted = FALSE;
    if (!m_pvDescriptor || !GetSecurityDescriptorOwner(m_pvDescriptor, &psidOwner, &bDefaulted) || !psidOwner) return;
    PSID psidDefault = DefaultOwner(a_hfile);
    if (psidDefault && EqualSid(psidOwner, psidDefault)) return;   // the new version has it already
    // Only an owner other than the process itself needs the restore
    // privilege; without it the new version stays the process's.
    if (!SetFileSecurityW(a_wszFile, OWNER_SECURITY_INFORMATION, m_pvDescriptor)) OsFileCallFailed("SetFileSecurityW", a_wszFile);
    SetLastError(0);
}
