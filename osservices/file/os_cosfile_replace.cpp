// COsFileReplacement: a file that outlives the process is written whole or
// not at all. The new version goes to a file of its own beside the target,
// is flushed to the disk, and takes the target's name in one step; a kill,
// a full disk or a power cut leaves the old content or the new one, whole.
//
// The new version is named "<target name>.~<process id>.<thread id>" (hex):
// a thread writes one file at a time, so no two live writers share a name,
// and no reader of the library opens anything but the target's own name.
// A symbolic link at the path is followed: the file it leads to is the one
// replaced, and the link stays. The new version gets the replaced file's
// access list (and its owner where the process may set it) before it takes
// the name. A file with several hard links is replaced under this one name:
// its other names keep the old content (writing in place would keep the link
// but give up whole-or-nothing). Alternate data streams are not carried over:
// the files written whole are the library's own, and their streams are the
// system's marks about where the old bytes came from (a download's zone),
// which do not describe the new ones.
//
// A version left behind by a killed writer is removed by the next write of
// the same target; one whose writing thread still runs is left alone (while
// it writes, it holds its file open without delete sharing, and between the
// close and the replace the thread is alive).
#include "os_cosfile_internal.h"

#include <cwchar>

namespace
{
const wchar_t NEWVERSION_MARK[] = L".~";

const DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// True while the thread that wrote a version may still be writing it. This
// thread writes one version at a time, so a version under its own name is a
// leftover; any other writer is judged as a lock holder is.
bool WriterMayLive(DWORD a_dwProcessId, DWORD a_dwThreadId)
{
    if (a_dwProcessId == GetCurrentProcessId() && a_dwThreadId == GetCurrentThreadId()) return false;
    return !OsLockHolderEnded(a_dwThreadId, a_dwProcessId);
}

// Reads "<hex>.<hex>" and nothing after it.
bool ParseWriter(const wchar_t* a_wszText, DWORD* a_pdwProcessId, DWORD* a_pdwThreadId)
{
    wchar_t* pwszEnd = nullptr;
    unsigned long ulProcess = wcstoul(a_wszText, &pwszEnd, 16);
    if (pwszEnd == a_wszText || *pwszEnd != L'.') return false;
    const wchar_t* pwszThread = pwszEnd + 1;
    unsigned long ulThread = wcstoul(pwszThread, &pwszEnd, 16);
    if (pwszEnd == pwszThread || *pwszEnd) return false;
    *a_pdwProcessId = static_cast<DWORD>(ulProcess);
    *a_pdwThreadId = static_cast<DWORD>(ulThread);
    return true;
}
}  // namespace

COsFileReplacement::COsFileReplacement()
    : m_stsWrite(OS_STS_SUCCESS), m_versionWritten(), m_u32Reserved(0), m_u32Written(0)
{
    m_wszTarget[0] = 0;
    m_wszNew[0] = 0;
}

COsFileReplacement::~COsFileReplacement()
{
    Discard();
}

EOSSTS COsFileReplacement::Begin(const char* a_szPath, uint32_t a_u32Length)
{
    Discard();
    m_stsWrite = OS_STS_SUCCESS;
    m_versionWritten = OsFileVersion();
    m_u32Written = 0;
    m_u32Reserved = 0;
    if (!a_szPath || !OsFileToWide(a_szPath, m_wszTarget)) return OS_STS_BADARGUMENT;
    EOSSTS stsLink = OsFileFollowLink(m_wszTarget);
    if (stsLink != OS_STS_SUCCESS)
    {
        OSLOG_DEBUG("the link leads to no file...<%s>", a_szPath);
        m_wszTarget[0] = 0;
        return stsLink;
    }
    // A read-only file (or a folder of that name) is refused as an in-place
    // open would refuse it; a replace would otherwise swap it for a writable one.
    DWORD dwAttributes = GetFileAttributesW(m_wszTarget);
    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    {
        OSLOG_DEBUG("the file is read-only...<%s>", a_szPath);
        return OS_STS_ACCESSDENIED;
    }
    wchar_t wszSuffix[32];
    _snwprintf(wszSuffix, 32, L"%ls%lx.%lx", NEWVERSION_MARK, static_cast<unsigned long>(GetCurrentProcessId()),
               static_cast<unsigned long>(GetCurrentThreadId()));
    wszSuffix[31] = 0;
    if (wcslen(m_wszTarget) + wcslen(wszSuffix) >= static_cast<size_t>(OS_PATH_SIZE))
    {
        OSLOG_DEBUG("no room for the new version's name...<%s>", a_szPath);
        return OS_STS_BADARGUMENT;
    }
    wcscpy(m_wszNew, m_wszTarget);
    wcscat(m_wszNew, wszSuffix);

    RemoveLeftovers();
    // The new version takes over the attributes and the access list a rename
    // would otherwise drop. It stays open, without sharing, until it has taken
    // the name: the rename goes through this handle.
    OsFileTargetSecurity security;
    bool bSecurity = dwAttributes != INVALID_FILE_ATTRIBUTES && security.Read(m_wszTarget);
    SECURITY_ATTRIBUTES sa;
    DWORD dwKept = dwAttributes == INVALID_FILE_ATTRIBUTES ? 0 : dwAttributes & KEPT_ATTRIBUTES;
    m_hfile.Reset(CreateFileW(m_wszNew, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0,
                              bSecurity ? security.ForNewVersion(&sa) : nullptr, CREATE_ALWAYS,
                              dwKept ? dwKept : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hfile.IsValid())
    {
        EOSSTS sts = OsFileCallFailed("CreateFileW", m_wszNew);
        m_wszNew[0] = 0;
        return sts;
    }
    if (bSecurity) security.GiveOwnerTo(m_wszNew);
    // A known length is claimed at once: on a file system that allocates on
    // extension a full disk fails here, before anything is written.
    if (a_u32Length)
    {
        EOSSTS sts = SetLength(a_u32Length);
        if (sts != OS_STS_SUCCESS)
        {
            Discard();
            return sts;
        }
        m_u32Reserved = a_u32Length;
    }
    return OS_STS_SUCCESS;
}

bool COsFileReplacement::Write(const void* a_pvData, uint32_t a_u32Bytes)
{
    if (m_stsWrite != OS_STS_SUCCESS) return false;
    if (!m_hfile.IsValid())
    {
        m_stsWrite = OS_STS_FAILURE;
        return false;
    }
    if (!a_u32Bytes) return true;
    DWORD dwWritten = 0;
    if (!WriteFile(m_hfile.Get(), a_pvData, a_u32Bytes, &dwWritten, nullptr))
    {
        m_stsWrite = OsFileCallFailed("WriteFile", m_wszNew);
        return false;
    }
    if (dwWritten != a_u32Bytes)
    {
        SetLastError(ERROR_DISK_FULL);
        m_stsWrite = OsFileCallFailed("WriteFile", m_wszNew);
        return false;
    }
    m_u32Written += a_u32Bytes;
    return true;
}

EOSSTS COsFileReplacement::Commit()
{
    EOSSTS sts = m_hfile.IsValid() ? m_stsWrite : OS_STS_FAILURE;
    if (sts == OS_STS_SUCCESS && m_u32Written != m_u32Reserved && m_u32Reserved) sts = SetLength(m_u32Written);
    if (sts == OS_STS_SUCCESS) StampWriteTime();
    if (sts == OS_STS_SUCCESS && !FlushFileBuffers(m_hfile.Get())) sts = OsFileCallFailed("FlushFileBuffers", m_wszNew);
    if (sts != OS_STS_SUCCESS)
    {
        Discard();
        return sts;
    }
    // Taken from the new version itself, before it has the name: read back by
    // path, another process's save made right after ours would pass for ours.
    OsFileVersionOf(m_hfile.Get(), &m_versionWritten);
    sts = PutInPlace();
    if (sts != OS_STS_SUCCESS)
    {
        Discard();
        m_versionWritten = OsFileVersion();
    }
    m_hfile.Reset();
    m_wszNew[0] = 0;
    return sts;
}

// The new version's last-write time is set explicitly, and kept: a file
// system that would otherwise move it when the handle closes then leaves it
// as recorded, and the rename does not change it. Where the time cannot be
// set, the one the file carries stays.
void COsFileReplacement::StampWriteTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    SetFileTime(m_hfile.Get(), nullptr, nullptr, &ft);
}

void COsFileReplacement::Discard()
{
    m_hfile.Reset();
    // A version that cannot be deleted now is removed by the next write of the target.
    if (m_wszNew[0] && !DeleteFileW(m_wszNew)) OsFileCallFailed("DeleteFileW", m_wszNew);
    m_wszNew[0] = 0;
}

EOSSTS COsFileReplacement::SetLength(uint32_t a_u32Length)
{
    LARGE_INTEGER liLength;
    liLength.QuadPart = a_u32Length;
    LARGE_INTEGER liWritten;
    liWritten.QuadPart = m_u32Written;
    if (!SetFilePointerEx(m_hfile.Get(), liLength, nullptr, FILE_BEGIN)) return OsFileCallFailed("SetFilePointerEx", m_wszNew);
    if (!SetEndOfFile(m_hfile.Get())) return OsFileCallFailed("SetEndOfFile", m_wszNew);
    if (!SetFilePointerEx(m_hfile.Get(), liWritten, nullptr, FILE_BEGIN)) return OsFileCallFailed("SetFilePointerEx", m_wszNew);
    return OS_STS_SUCCESS;
}

// The new version takes the name through its own handle, with POSIX
// semantics first: on Windows 10 1607 and later (NTFS) that rename goes
// through while other programs read the file with delete sharing, where a
// rename by path fails with "access denied" until the last of them lets go.
// Where the request is refused (older systems, FAT, many shares, Wine) the
// handle is closed and MoveFileExW with MOVEFILE_REPLACE_EXISTING does it.
// Either is one step. ReplaceFileW is not: Wine's moves the old file to a
// temporary name of its own first, so a kill between its two renames leaves
// no file at the path. A hold that even POSIX semantics cannot pass (a
// reader without delete sharing, a program running from the file) is tried
// again for about a second; a longer one fails the write with the file whole.
EOSSTS COsFileReplacement::PutInPlace()
{
    OsFileHoldRetry retry(OS_FILE_HOLDPATIENCEMS, true);
    while (m_hfile.IsValid())
    {
        if (OsFileRenameByHandle(m_hfile.Get(), m_wszTarget, true)) return OS_STS_SUCCESS;
        DWORD dwError = GetLastError();
        if (!retry.IsHold(dwError)) m_hfile.Reset();   // refused: the rename by path follows
        else if (!retry.Again(dwError)) return OsFileCallFailed("SetFileInformationByHandle", m_wszTarget);
    }
    while (!MoveFileExW(m_wszNew, m_wszTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        if (!retry.Again(GetLastError())) return OsFileCallFailed("MoveFileExW", m_wszTarget);
    }
    return OS_STS_SUCCESS;
}

void COsFileReplacement::RemoveLeftovers()
{
    wchar_t wszPattern[OS_PATH_SIZE + 4];
    _snwprintf(wszPattern, OS_PATH_SIZE + 4, L"%ls%ls*", m_wszTarget, NEWVERSION_MARK);
    wszPattern[OS_PATH_SIZE + 3] = 0;
    const wchar_t* pwszName = wcsrchr(m_wszTarget, L'\\');
    const wchar_t* pwszSlash = wcsrchr(m_wszTarget, L'/');
    if (pwszSlash > pwszName) pwszName = pwszSlash;
    size_t sizetFolder = pwszName ? static_cast<size_t>(pwszName + 1 - m_wszTarget) : 0;
    pwszName = m_wszTarget + sizetFolder;
    size_t sizetName = wcslen(pwszName);
    size_t sizetMark = wcslen(NEWVERSION_MARK);

    WIN32_FIND_DATAW data;
    HANDLE hfind = FindFirstFileW(wszPattern, &data);
    if (hfind == INVALID_HANDLE_VALUE) return;
    do
    {
        // The search also matches short names: only the exact long form counts.
        DWORD dwProcessId = 0;
        DWORD dwThreadId = 0;
        if (_wcsnicmp(data.cFileName, pwszName, sizetName) != 0 ||
            wcsncmp(data.cFileName + sizetName, NEWVERSION_MARK, sizetMark) != 0 ||
            !ParseWriter(data.cFileName + sizetName + sizetMark, &dwProcessId, &dwThreadId) ||
            WriterMayLive(dwProcessId, dwThreadId) || sizetFolder + wcslen(data.cFileName) >= OS_PATH_SIZE)
            continue;
        wchar_t wszLeftover[OS_PATH_SIZE];
        wcsncpy(wszLeftover, m_wszTarget, sizetFolder);
        wcscpy(wszLeftover + sizetFolder, data.cFileName);
        if (!DeleteFileW(wszLeftover)) OsFileCallFailed("DeleteFileW", wszLeftover);
    } while (FindNextFileW(hfind, &data));
    FindClose(hfind);
}
