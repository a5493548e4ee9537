// COsFileReplacement: a file that outlives the process is written whole or
// not at all. The new version goes to a file of its own beside the target,
// is flushed to the disk, and takes the target's name in one step; a kill,
// a full disk or a power cut leaves the old content or the new one, whole.
//
// The new version is named "<target name>.~<process id>.<thread id>" (hex);
// no reader of the library opens anything but the target's own name.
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
// A version left behind by a killed writer is removed by a later write of the
// same target; one whose writing thread still runs is left alone (while it
// writes, it holds its file open without delete sharing, and until the
// rename is done the thread is alive).
#include "os_cosfile_internal.h"

#include <cwchar>

namespace
{
const DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
}  // namespace

COsFileReplacement::COsFileReplacement()
    : m_stsWrite(OS_STS_SUCCESS), m_versionWritten()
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
    if (!a_szPath || !OsFileToWide(a_szPath, m_wszTarget)) return OS_STS_BADARGUMENT;
    DWORD dwAttributes = INVALID_FILE_ATTRIBUTES;
    EOSSTS stsLink = OsFileFollowLink(m_wszTarget, &dwAttributes);
    if (stsLink != OS_STS_SUCCESS)
    {
        OSLOG_DEBUG("the link leads to no file...<%s>", a_szPath);
        m_wszTarget[0] = 0;
        return stsLink;
    }
    // A read-only file (or a folder of that name) is refused as an in-place
    // open would refuse it; a replace would otherwise swap it for a writable one.
    if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
        (dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    {
        OSLOG_DEBUG("the file is read-only...<%s>", a_szPath);
        return OS_STS_ACCESSDENIED;
    }
    if (!OsFileNewVersionName(m_wszTarget, m_wszNew))
    {
        OSLOG_DEBUG("no room for the new version's name...<%s>", a_szPath);
        return OS_STS_BADARGUMENT;
    }

    OsFileRemoveLeftovers(m_wszTarget);
    // The new version takes over the attributes and the access list a rename
    // would otherwise drop. It stays open until it has taken the name: the
    // rename goes through this handle. It shares reading alone: nobody opens
    // the new version's name, but once it has the file's, a reader that
    // shares writing and deletion (as the library's own do) opens it at once
    // rather than meet a hold in the moment before this handle closes.
    OsFileTargetSecurity security;
    bool bSecurity = dwAttributes != INVALID_FILE_ATTRIBUTES && security.Read(m_wszTarget);
    SECURITY_ATTRIBUTES sa;
    DWORD dwKept = dwAttributes == INVALID_FILE_ATTRIBUTES ? 0 : dwAttributes & KEPT_ATTRIBUTES;
    m_hfile.Reset(CreateFileW(m_wszNew, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ,
                              bSecurity ? security.ForNewVersion(&sa) : nullptr, CREATE_ALWAYS,
                              dwKept ? dwKept : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hfile.IsValid())
    {
        EOSSTS sts = OsFileCallFailed("CreateFileW", m_wszNew);
        m_wszNew[0] = 0;
        return sts;
    }
    if (bSecurity) security.GiveOwnerTo(m_hfile.Get(), m_wszNew);
    // A known length is claimed at once: on a file system that reserves
    // space for it, a full disk fails here, before anything is written.
    if (a_u32Length)
    {
        EOSSTS sts = ClaimLength(a_u32Length);
        if (sts != OS_STS_SUCCESS)
        {
            Discard();
            return sts;
        }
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
    return true;
}

EOSSTS COsFileReplacement::Commit()
{
    EOSSTS sts = m_hfile.IsValid() ? m_stsWrite : OS_STS_FAILURE;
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
    if (sts == OS_STS_SUCCESS) OsFileNoteSaved(m_wszTarget);
    else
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
    if (m_wszNew[0] && !DeleteFileW(m_wszNew))
    {
        OsFileCallFailed("DeleteFileW", m_wszNew);
        OsFileNoteLeftover(m_wszTarget);
    }
    m_wszNew[0] = 0;
}

// The space is reserved without moving the end of the file: what is not
// written is given back when the handle closes. Only a full disk (or quota)
// fails the write; a file system or a system that reserves nothing (Wine
// answers "not implemented") leaves the full disk to the write itself.
EOSSTS COsFileReplacement::ClaimLength(uint32_t a_u32Length)
{
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = a_u32Length;
    if (SetFileInformationByHandle(m_hfile.Get(), FileAllocationInfo, &allocation, sizeof(allocation)))
        return OS_STS_SUCCESS;
    DWORD dwError = GetLastError();
    if (dwError != ERROR_DISK_FULL && dwError != ERROR_HANDLE_DISK_FULL && dwError != ERROR_NOT_ENOUGH_QUOTA)
        return OS_STS_SUCCESS;
    return OsFileCallFailed("SetFileInformationByHandle", m_wszNew);
}

// The new version takes the name through its own handle, with POSIX
// semantics first: on Windows 10 1607 and later (NTFS) that rename goes
// through while other programs read the file with delete sharing, where a
// plain rename fails with "access denied" until the last of them lets go.
// Where that request is refused (older systems, FAT, many shares, Wine) the
// plain request follows on the same handle, which spares the open and close
// a rename by path costs; where that is refused too, the handle is closed
// and MoveFileExW with MOVEFILE_REPLACE_EXISTING does it. Each is one step.
// ReplaceFileW is not: Wine's moves the old file to a temporary name of its
// own first, so a kill between its two renames leaves no file at the path. A
// hold that even POSIX semantics cannot pass (a reader without delete
// sharing, a program running from the file) is tried again for about a
// second; a longer one fails the write with the file whole.
EOSSTS COsFileReplacement::PutInPlace()
{
    OsFileHoldRetry retry(OS_FILE_HOLDPATIENCEMS, true);
    bool bPosixSemantics = true;
    while (m_hfile.IsValid())
    {
        if (OsFileRenameByHandle(m_hfile.Get(), m_wszTarget, bPosixSemantics)) return OS_STS_SUCCESS;
        DWORD dwError = GetLastError();
        if (retry.IsHold(dwError))
        {
            if (!retry.Again(dwError)) return OsFileCallFailed("SetFileInformationByHandle", m_wszTarget);
        }
        else if (bPosixSemantics)
            bPosixSemantics = false;   // refused: the plain request follows
        else
            m_hfile.Reset();   // refused again: the rename by path follows
    }
    while (!MoveFileExW(m_wszNew, m_wszTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        if (!retry.Again(GetLastError())) return OsFileCallFailed("MoveFileExW", m_wszTarget);
    }
    return OS_STS_SUCCESS;
}
