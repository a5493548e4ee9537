// The log file: the one-time check of its folder, the ORB_DEBUGDIR redirection,
// opening it for a line (creating missing folders, then a last-resort file)
// and flushing it.
#include "os_coslog_internal.h"
#include "os_coscfg_env.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Every process of a run appends to the same file: read and write sharing,
// opened or created.
HANDLE OpenShared(const char* a_szPath, DWORD a_dwDisposition)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsLogWidePath(a_szPath, wszPath)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       a_dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CreateOneDirectory(const char* a_szPath)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (OsLogWidePath(a_szPath, wszPath)) CreateDirectoryW(wszPath, nullptr);
}

// Without the file module's test: it logs when a path does not convert.
bool DirectoryExists(const char* a_szPath)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (!OsLogWidePath(a_szPath, wszPath)) return false;
    DWORD dwAttributes = GetFileAttributesW(wszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char a_ch)
{
    return a_ch == '\\' || a_ch == '/';
}
}  // namespace

// The conversion the writer uses for its own paths: the locale module's
// conversion would report a failure through the log, that is through the
// writer itself.
bool OsLogWidePath(const char* a_szPath, wchar_t (&a_wszPath)[OS_PATH_SIZE])
{
    a_wszPath[0] = 0;
    if (!a_szPath || !a_szPath[0]) return false;
    return MultiByteToWideChar(CP_UTF8, 0, a_szPath, -1, a_wszPath, OS_PATH_SIZE) != 0;
}

// A path the writer can use: it fits a path buffer and converts for the
// system. Anything else switches the log off with one line on standard
// error instead of a warning per line: a path cut to fit would name another
// file, and one that does not convert would fail on every line.
bool COsLogImpl::TakePath(const char* a_szPath, bool a_bNormalize)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (strlen(a_szPath) >= static_cast<size_t>(OS_PATH_SIZE) || !OsLogWidePath(a_szPath, wszPath))
    {
        m_szPath[0] = 0;
        InterlockedExchange(&m_lDisabled, 1);
        OsLogEchoRefusedPath(a_szPath);
        return false;
    }
    if (a_bNormalize) OsFilePathCopy(m_szPath, sizeof(m_szPath), a_szPath);
    else SStrCpy(m_szPath, sizeof(m_szPath), a_szPath);
    OpenRunLock();
    return true;
}

// True when the calling thread is inside the writer (its slot is busy). Reads
// the slots without the lock: only the owner marks its own slot.
bool COsLogImpl::InsideWriter() const
{
    DWORD dwThreadId = GetCurrentThreadId();
    for (const OsLogSlot& slot : m_aoslogslot)
    {
        if (slot.m_dwThreadId == dwThreadId) return slot.m_byBusy != 0;
    }
    return false;
}

// Done until it first succeeds: lines are dropped while the log's folder does
// not exist. One thread checks at a time and the others wait for its answer:
// switching the log off during the check dropped every line other threads
// wrote meanwhile, a whole thread's lines when the checking one was
// preempted.
bool COsLogImpl::VerifyDirectory()
{
    if (m_byDirectoryVerified) return true;
    OsLogWriteLock lock(&m_srwlockCheck);
    if (m_byDirectoryVerified) return true;
    char szDirectory[OS_PATH_SIZE];
    SStrCpy(szDirectory, sizeof(szDirectory), m_szPath);
    char* pszSlash = strrchr(szDirectory, '\\');
    if (pszSlash) *pszSlash = 0;
    else szDirectory[0] = 0;
    bool bExists = szDirectory[0] && DirectoryExists(szDirectory);
    if (bExists) m_byDirectoryVerified = 1;
    return bExists;
}

// Once after creation and after each Configure: with ORB_DEBUGDIR set, the log
// goes to a new file in that folder named by the current local time. False
// when that name cannot be used (the log is then off).
bool COsLogImpl::ApplyDebugDir()
{
    if (m_lDebugDirDue == 0) return true;
    // Other threads wait until the new path is in place (see VerifyDirectory).
    OsLogWriteLock lock(&m_srwlockCheck);
    if (InterlockedExchange(&m_lDebugDirDue, 0) == 0) return true;
    char szDirectory[OS_PATH_SIZE];
    GetEnv("ORB_DEBUGDIR", "", sizeof(szDirectory), szDirectory);
    char szPath[2 * OS_PATH_SIZE] = "";
    if (szDirectory[0])
    {
        OsFileCreateDirectory(szDirectory, nullptr);
        OsTimeRecord timerecord;
        OsTimeGetLocal(&timerecord, 0);
        char szStamp[OS_TIME_STAMPSIZE];
        OsTimeStamp(&timerecord, szStamp, sizeof(szStamp));
        SStrPrintf(szPath, sizeof(szPath), "%s\\%s.log", szDirectory, szStamp);
    }
    return !szPath[0] || TakePath(szPath, false);
}

// Opens the file for the slot's line: as it is, then after creating its
// folders, then as "c:\<log name>.log". When even that fails the log is
// switched off for good.
bool COsLogImpl::OpenFile(OsLogSlot* a_poslogslot)
{
    a_poslogslot->m_hfile = OpenShared(m_szPath, OPEN_ALWAYS);
    if (a_poslogslot->m_hfile != INVALID_HANDLE_VALUE) return true;
    CreateDirectories(a_poslogslot);
    a_poslogslot->m_hfile = OpenShared(m_szPath, OPEN_ALWAYS);
    if (a_poslogslot->m_hfile != INVALID_HANDLE_VALUE) return true;
    SStrPrintf(m_szPath, sizeof(m_szPath), "c:\\%s.log", m_szName);
    OpenRunLock();
    a_poslogslot->m_hfile = OpenShared(m_szPath, OPEN_ALWAYS);
    if (a_poslogslot->m_hfile != INVALID_HANDLE_VALUE) return true;
    m_lDisabled = 1;
    return false;
}

// Creates every folder of the log path, from the top down, in the slot's
// scratch space; errors are ignored (the next open tells). Runs of separators
// count as one, except the two that start a network path; a drive ("c:") is
// not created. There is no limit on the depth.
void COsLogImpl::CreateDirectories(OsLogSlot* a_poslogslot)
{
    char* szCopy = a_poslogslot->m_szPathCopy;
    SStrCpy(szCopy, OS_PATH_SIZE, m_szPath);
    bool bNetwork = IsSeparator(szCopy[0]) && IsSeparator(szCopy[1]);
    OsFilePathNormalize(szCopy, '\\');
    char* szBuilt = a_poslogslot->m_szPathBuilt;
    szBuilt[0] = 0;
    size_t sizetStart = bNetwork ? 2 : 0;
    // Each separator after a component ends a folder; the file name after the last one is not created.
    for (size_t i = sizetStart; szCopy[i]; ++i)
    {
        if (szCopy[i] != '\\' || i == 0) continue;
        SStrNcpy(szBuilt, OS_PATH_SIZE, szCopy, i);
        if (szBuilt[i - 1] != ':' && szBuilt[i - 1] != '\\') CreateOneDirectory(szBuilt);
    }
}

// Flushes the file's buffers. A file that does not exist has nothing to
// flush: it is not created just for that. Silent, as everything here: the
// echo of a warning calls it.
void COsLogImpl::Flush()
{
    if (!m_szPath[0]) return;
    HANDLE hfile = OpenShared(m_szPath, OPEN_EXISTING);
    if (hfile == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(hfile);
    CloseHandle(hfile);
}
