// The new versions of a file written whole: their names, and the ones that
// killed writers left behind.
//
// A thread's new version of a target is "<target>.~<process id>.<thread
// id>" (hex): a thread writes one file at a time, so no two live writers
// share a name, and a name tells whose writer may still run. A writer killed between creating its new version and renaming it leaves
// "<target>.~<process id>.<thread id>" behind; the next write of the target
// removes it. The search for such files opens the folder and reads it, the
// dearest step of a save (under Wine more than a fifth of it), and it almost
// never finds anything. So a process that has just searched a folder for a
// target, found it clean and saved into it does not search again while the
// folder is unchanged since its own save: a killed writer's new version
// changes the folder's write time when it is created. Two bounds cover
// what that time cannot show: a record lasts one second, since a change in
// the same tick of the file system's clock as our own rename, or on a file
// system that does not date its folders (FAT), leaves the time as it was;
// and a new process has no record, so its first write of a target searches.
#include "os_cosfile_internal.h"

#include <cwchar>

namespace
{
const wchar_t NEWVERSION_MARK[] = L".~";

// How long a clean search is trusted, counted from the search.
const ULONGLONG SEARCH_TRUSTEDMS = 1000;

// What this process knows of one target's folder: when it last searched it,
// whether that search left nothing behind, and the folder's write time just
// after this process's own save there (m_bSaved) since that search.
struct SearchRecord
{
    wchar_t m_wszTarget[OS_PATH_SIZE];
    ULONGLONG m_ullSearchedAt;
    ULONGLONG m_ullFolderTime;
    bool m_bClean;
    bool m_bSaved;
};

// A few targets at a time: a process rewrites its profile, its report and a
// resource file or two; a target pushed out is simply searched again.
const size_t RECORDS = 8;
SRWLOCK s_srwlock = SRWLOCK_INIT;
SearchRecord s_arecord[RECORDS];
size_t s_sizetNextRecord = 0;

SearchRecord* FindRecord(const wchar_t* a_wszTarget)
{
    for (SearchRecord& record : s_arecord)
        if (record.m_wszTarget[0] && _wcsicmp(record.m_wszTarget, a_wszTarget) == 0) return &record;
    return nullptr;
}

SearchRecord* RecordFor(const wchar_t* a_wszTarget)
{
    SearchRecord* precord = FindRecord(a_wszTarget);
    if (precord) return precord;
    precord = &s_arecord[s_sizetNextRecord];
    s_sizetNextRecord = (s_sizetNextRecord + 1) % RECORDS;
    wcscpy(precord->m_wszTarget, a_wszTarget);
    return precord;
}

// Where the target's name starts: after its last separator.
size_t FolderLength(const wchar_t* a_wszTarget)
{
    const wchar_t* pwszName = wcsrchr(a_wszTarget, L'\\');
    const wchar_t* pwszSlash = wcsrchr(a_wszTarget, L'/');
    if (pwszSlash > pwszName) pwszName = pwszSlash;
    return pwszName ? static_cast<size_t>(pwszName + 1 - a_wszTarget) : 0;
}

// The folder's last write time; 0 when it cannot be read (or the path names
// no folder), which always means "search".
ULONGLONG FolderTime(const wchar_t* a_wszTarget)
{
    size_t sizetFolder = FolderLength(a_wszTarget);
    if (!sizetFolder) return 0;
    wchar_t wszFolder[OS_PATH_SIZE];
    wcsncpy(wszFolder, a_wszTarget, sizetFolder);
    wszFolder[sizetFolder] = 0;   // the separator stays: "C:\" names the root, "C:" the current folder
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wszFolder, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool SearchDue(const wchar_t* a_wszTarget)
{
    ULONGLONG ullFolderTime = FolderTime(a_wszTarget);
    ULONGLONG ullNow = GetTickCount64();
    AcquireSRWLockShared(&s_srwlock);
    const SearchRecord* precord = FindRecord(a_wszTarget);
    bool bDue = !precord || !precord->m_bClean || !precord->m_bSaved || !ullFolderTime ||
                precord->m_ullFolderTime != ullFolderTime || ullNow - precord->m_ullSearchedAt >= SEARCH_TRUSTEDMS;
    ReleaseSRWLockShared(&s_srwlock);
    return bDue;
}

void RecordSearch(const wchar_t* a_wszTarget, ULONGLONG a_ullSearchedAt, bool a_bClean)
{
    AcquireSRWLockExclusive(&s_srwlock);
    SearchRecord* precord = RecordFor(a_wszTarget);
    precord->m_ullSearchedAt = a_ullSearchedAt;
    precord->m_bClean = a_bClean;
    precord->m_bSaved = false;
    ReleaseSRWLockExclusive(&s_srwlock);
}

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

// Removes every version of a_wszTarget whose writer has ended; true when
// nothing is left beside the target (no live writer's version, no version
// that would not go).
bool RemoveEnded(const wchar_t* a_wszTarget)
{
    wchar_t wszPattern[OS_PATH_SIZE + 4];
    _snwprintf(wszPattern, OS_PATH_SIZE + 4, L"%ls%ls*", a_wszTarget, NEWVERSION_MARK);
    wszPattern[OS_PATH_SIZE + 3] = 0;
    size_t sizetFolder = FolderLength(a_wszTarget);
    const wchar_t* pwszName = a_wszTarget + sizetFolder;
    size_t sizetName = wcslen(pwszName);
    size_t sizetMark = wcslen(NEWVERSION_MARK);

    WIN32_FIND_DATAW data;
    HANDLE hfind = FindFirstFileW(wszPattern, &data);
    if (hfind == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool bClean = true;
    do
    {
        // The search also matches short names: only the exact long form counts.
        DWORD dwProcessId = 0;
        DWORD dwThreadId = 0;
        if (_wcsnicmp(data.cFileName, pwszName, sizetName) != 0 ||
            wcsncmp(data.cFileName + sizetName, NEWVERSION_MARK, sizetMark) != 0 ||
            !ParseWriter(data.cFileName + sizetName + sizetMark, &dwProcessId, &dwThreadId))
            continue;
        if (WriterMayLive(dwProcessId, dwThreadId) || sizetFolder + wcslen(data.cFileName) >= OS_PATH_SIZE)
        {
            bClean = false;
            continue;
        }
        wchar_t wszLeftover[OS_PATH_SIZE];
        wcsncpy(wszLeftover, a_wszTarget, sizetFolder);
        wcscpy(wszLeftover + sizetFolder, data.cFileName);
        if (!DeleteFileW(wszLeftover))
        {
            OsFileCallFailed("DeleteFileW", wszLeftover);
            bClean = false;
        }
    } while (FindNextFileW(hfind, &data));
    FindClose(hfind);
    return bClean;
}
}  // namespace

bool OsFileNewVersionName(const wchar_t* a_wszTarget, wchar_t (&a_wszNew)[OS_PATH_SIZE])
{
    wchar_t wszSuffix[32];
    _snwprintf(wszSuffix, 32, L"%ls%lx.%lx", NEWVERSION_MARK, static_cast<unsigned long>(GetCurrentProcessId()),
               static_cast<unsigned long>(GetCurrentThreadId()));
    wszSuffix[31] = 0;
    if (wcslen(a_wszTarget) + wcslen(wszSuffix) >= static_cast<size_t>(OS_PATH_SIZE)) return false;
    wcscpy(a_wszNew, a_wszTarget);
    wcscat(a_wszNew, wszSuffix);
    return true;
}

void OsFileRemoveLeftovers(const wchar_t* a_wszTarget)
{
    if (!SearchDue(a_wszTarget)) return;
    ULONGLONG ullSearchedAt = GetTickCount64();
    RecordSearch(a_wszTarget, ullSearchedAt, RemoveEnded(a_wszTarget));
}

void OsFileNoteSaved(const wchar_t* a_wszTarget)
{
    ULONGLONG ullFolderTime = FolderTime(a_wszTarget);
    AcquireSRWLockExclusive(&s_srwlock);
    SearchRecord* precord = FindRecord(a_wszTarget);
    if (precord)
    {
        precord->m_ullFolderTime = ullFolderTime;
        precord->m_bSaved = ullFolderTime != 0;
    }
    ReleaseSRWLockExclusive(&s_srwlock);
}

void OsFileNoteLeftover(const wchar_t* a_wszTarget)
{
    AcquireSRWLockExclusive(&s_srwlock);
    SearchRecord* precord = FindRecord(a_wszTarget);
    if (precord) precord->m_bClean = false;
    ReleaseSRWLockExclusive(&s_srwlock);
}
