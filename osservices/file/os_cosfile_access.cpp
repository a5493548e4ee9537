// Access grants to everyone and the local users group, and read-only or
// normal attributes for a file or a whole tree.
#include "os_coscfg_platform.h"
#include "os_coscfg_security.h"
#include "os_cosfile_internal.h"
#include "os_cosstring.h"

#include <sddl.h>

#include <cstring>

namespace
{
// The two identifiers of the grants, released on every path.
struct GrantIdentifiers
{
    // Both identifiers start null so that the destructor frees only what Build converted;
    // LocalFree is the release the string-to-identifier conversion requires.
    PSID m_psidEveryone = nullptr;
    PSID m_psidUsers = nullptr;
    ~GrantIdentifiers()
    {
        if (m_psidEveryone) LocalFree(m_psidEveryone);
        if (m_psidUsers) LocalFree(m_psidUsers);
    }
    bool Build()
    {
        // The && skips the second conversion when the first fails, leaving it null. Either way the
        // destructor releases whatever was made, so a caller can simply return.
        return ConvertStringSidToSidA("S-1-1-0", &m_psidEveryone) &&
               ConvertStringSidToSidA("S-1-5-32-545", &m_psidUsers);
    }
};

// Maps an access value to the rights of both grants. Any other value, OS_FILEACCESS_UNCHANGED
// included, gives false, but OsFileGrantAccess returns early for that one.
bool RightsOf(EOSFILEACCESS a_eosfileaccess, DWORD* a_pdwRights)
{
    switch (a_eosfileaccess)
    {
        case OS_FILEACCESS_READ: *a_pdwRights = GENERIC_READ; return true;
        case OS_FILEACCESS_WRITE: *a_pdwRights = GENERIC_WRITE; return true;
        // Modify, not full control: see OS_SECURITY_FOLDERRIGHTS.
        case OS_FILEACCESS_READWRITE: *a_pdwRights = OS_SECURITY_FOLDERRIGHTS; return true;
        default: return false;
    }
}

// The path without its trailing separators; false when it is past the limit.
bool CopyTrimmed(char (&a_szPath)[OS_PATH_UTF8_SIZE], const char* a_szSource)
{
    // With no component, OsFilePathBuild only copies the path and judges it against the limit. The
    // loop below then cuts every trailing backslash, so "C:\a\\" becomes "C:\a".
    if (OsFilePathBuild(a_szPath, a_szSource, nullptr) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "path too long...<%s>", a_szSource);
        return false;
    }
    size_t sizetLength = strlen(a_szPath);
    while (sizetLength && a_szPath[sizetLength - 1] == '\\') a_szPath[--sizetLength] = 0;
    return true;
}

// Sets only the access list: the owner, group and audit arguments are null, so they stay as they
// are. Answers a system error code; a path that does not convert to UTF-16 gives
// ERROR_INVALID_NAME.
DWORD SetAccessList(const char* a_szPath, PACL a_pacl)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsFileToWide(a_szPath, wszPath)) return ERROR_INVALID_NAME;
    DWORD dwResult = ERROR_SUCCESS;
#if defined(_MSC_VER)
    // Under MSVC, a structured exception raised inside the call is caught here and answered as
    // ERROR_INVALID_FUNCTION instead of travelling up to the caller.
    __try
    {
        dwResult = SetNamedSecurityInfoW(wszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, a_pacl,
                                         nullptr);
    }
    __except (EXCEPTION_EXECUTE_HANDLER)
    {
        OSLOG(OS_LOG_ERROR, "SetNamedSecurityInfo threw exception...");
        return ERROR_INVALID_FUNCTION;
    }
#else
    dwResult = SetNamedSecurityInfoW(wszPath, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, a_pacl,
                                     nullptr);
#endif
    return dwResult;
}

// Vista and every later system get a short pause after a top-level attribute change.
bool PausesAfterAttributeChanges()
{
    // GetPlatformInt gives 0 when no class is set, which yields false unless the system is XP or
    // later and the class is OS_PLATFORMCLASS_OTHER.
    int32_t lClass = GetPlatformInt(OS_PLATFORM_CLASS, 0);
    return lClass > 9 || (lClass == OS_PLATFORMCLASS_OTHER && IsWindowsXpOrLater());
}
}  // namespace

EOSSTS OsFileGrantAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess)
{
    // Windows 2000 and older keep their lists; Windows 10 and later (class 1) get the grants.
    if (!IsWindowsXpOrLater() || a_eosfileaccess == OS_FILEACCESS_UNCHANGED) return OS_STS_SUCCESS;
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    char szPath[OS_PATH_UTF8_SIZE];
    // A path past the limit answers 3, the same status as a null path.
    if (!CopyTrimmed(szPath, a_szFilename)) return OS_STS_BADARGUMENT;

    GrantIdentifiers identifiers;
    if (!identifiers.Build())
    {
        OSLOG(OS_LOG_ERROR, "ConvertStringSidToSid failed...");
        return OS_STS_FAILURE;
    }
    DWORD dwRights = 0;
    if (!RightsOf(a_eosfileaccess, &dwRights))
    {
        OSLOG(OS_LOG_ERROR, "Unrecognized access...%d", static_cast<int>(a_eosfileaccess));
        return OS_STS_FAILURE;
    }
    // One entry per identifier, both with the same rights. SetEntriesInAcl is given no old list,
    // so the new list holds only these two grants; the system allocates it.
    EXPLICIT_ACCESSA aexplicit[2] = {};
    OsSecurityFillGrants(aexplicit, dwRights, identifiers.m_psidEveryone, identifiers.m_psidUsers);
    PACL pacl = nullptr;
    DWORD dwResult = SetEntriesInAclA(2, aexplicit, nullptr, &pacl);
    if (dwResult != ERROR_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "SetEntriesInAcl failed...%d", static_cast<int>(dwResult));
        return OS_STS_FAILURE;
    }
    dwResult = SetAccessList(szPath, pacl);
    // The list is freed before its result is checked, so it is released on success and on failure
    // alike.
    LocalFree(pacl);
    if (dwResult != ERROR_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "SetNamedSecurityInfo failed...%d", static_cast<int>(dwResult));
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

EOSSTS SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_bRecursive, int32_t a_lDepth)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    char szPath[OS_PATH_UTF8_SIZE];
    if (!CopyTrimmed(szPath, a_szFilename)) return OS_STS_BADARGUMENT;

    // The lookup comes first, so a missing path answers 257 before anything changes. Only the
    // entry's kind is kept, and the search is closed at once.
    OsFileInfo info;
    if (OsFileFindFirst(szPath, &info) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "Can't find file to set its access: %s", szPath);
        return OS_STS_NOTFOUND;
    }
    bool bDirectory = info.m_eosfilekind == OS_FILEKIND_DIRECTORY;
    OsFileFindClose(&info);

    if (a_bRecursive && bDirectory)
    {
        // The children's own results are not used; a pattern or a child path
        // past the limit is, and leaves this folder's attributes as they were.
        EOSSTS sts = OsFileWalkFolder(szPath, false, [&](const char* a_szChild, const OsFileInfo&) {
            // Each child runs at depth + 1, so only the top-level call can pause. Children are set
            // before their folder.
            SetFileAccess(a_szChild, a_eosfileaccess, true, a_lDepth + 1);
            return OS_STS_SUCCESS;
        });
        if (sts != OS_STS_SUCCESS) return sts;
    }

    DWORD dwAttributes = 0;
    // SetFileAttributesW replaces the whole attribute set. READ leaves only read-only, and
    // READWRITE clears hidden, system and archive too.
    if (a_eosfileaccess == OS_FILEACCESS_READ) dwAttributes = FILE_ATTRIBUTE_READONLY;
    else if (a_eosfileaccess == OS_FILEACCESS_READWRITE) dwAttributes = FILE_ATTRIBUTE_NORMAL;
    else
    {
        OSLOG_DEBUG("Invalid file access for SetFileAccess: %d", static_cast<int>(a_eosfileaccess));
        return OS_STS_BADARGUMENT;
    }
    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsFileToWide(szPath, wszPath) || !SetFileAttributesW(wszPath, dwAttributes)) return OS_STS_FAILURE;
    // The 1 ms pause follows only the caller's own change, never one per child.
    if (a_lDepth == 0 && PausesAfterAttributeChanges()) Sleep(1);
    return OS_STS_SUCCESS;
}
