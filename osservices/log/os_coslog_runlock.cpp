// The lock that every process writing one log file shares. Each line moves to
// the end of the file and writes there; two processes doing that at once land
// on the same offset, and one line overwrites the other. The write lock of a
// process keeps its own threads apart only, so the move and the write also
// happen under this lock: a mutex in the global name space named after the
// file's full path, opened once for each path the log takes.
//
// A mutex rather than a byte-range lock: Windows locks byte ranges for
// readers too, so a program reading the log would fail on the locked bytes,
// and Wine refuses a range beyond the end of the file (an empty log). A
// process that dies holding the mutex leaves it abandoned, and the next
// waiter takes it over; a line the dead process had only begun to write is
// ended there, so that the next line starts a line of its own.
#include "os_coslog_internal.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace
{
const wchar_t s_wszRunLockPrefix[] = L"Global\\OsLogFile.";
const int32_t OS_LOG_RUNLOCKNAMESIZE = 64;
// A process that stops while holding the lock (a debugger, a suspended
// process) must not stop every other: after this long the line is written
// without it.
const DWORD OS_LOG_RUNLOCKWAITMS = 10000;

// The full path, lowercase (file names do not tell case apart), so that
// every process finds the same name for the same file whatever form of the
// path it was given. The path is hashed: a mutex name is shorter than a path.
void RunLockName(const char* a_szPath, wchar_t (&a_wszName)[OS_LOG_RUNLOCKNAMESIZE])
{
    wchar_t wszPath[OS_PATH_SIZE];
    wchar_t wszFull[OS_PATH_SIZE];
    OsLogWidePath(a_szPath, wszPath);
    DWORD dwLength = GetFullPathNameW(wszPath, OS_PATH_SIZE, wszFull, nullptr);
    if (dwLength == 0 || dwLength >= static_cast<DWORD>(OS_PATH_SIZE))
    {
        memcpy(wszFull, wszPath, sizeof(wszFull));
        dwLength = static_cast<DWORD>(wcslen(wszFull));
    }
    OsLowerCaseWide(wszFull, dwLength);
    uint64_t u64Hash = 14695981039346656037ULL;   // FNV-1a
    for (const wchar_t* pwc = wszFull; *pwc; ++pwc)
    {
        wchar_t wc = *pwc == L'/' ? L'\\' : *pwc;
        u64Hash = (u64Hash ^ static_cast<uint64_t>(wc)) * 1099511628211ULL;
    }
    int i = 0;
    for (const wchar_t* pwc = s_wszRunLockPrefix; *pwc; ++pwc) a_wszName[i++] = *pwc;
    for (int iShift = 60; iShift >= 0; iShift -= 4)
        a_wszName[i++] = L"0123456789abcdef"[(u64Hash >> iShift) & 0xF];
    a_wszName[i] = 0;
}
}  // namespace

// Called whenever the log path changes. The handle is swapped under the write
// lock, so that no thread of this process is waiting on the old one.
void COsLogImpl::OpenRunLock()
{
    HANDLE hmutex = nullptr;
    if (m_szPath[0])
    {
        wchar_t wszName[OS_LOG_RUNLOCKNAMESIZE];
        RunLockName(m_szPath, wszName);
        hmutex = CreateMutexW(nullptr, FALSE, wszName);
        // Created by a process of another user: it can still be waited on.
        if (!hmutex) hmutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, wszName);
    }
    HANDLE hold = nullptr;
    {
        OsLogWriteLock lock(&m_srwlockWrite);
        hold = m_hRunLock;
        m_hRunLock = hmutex;
    }
    if (hold) CloseHandle(hold);
}

void COsLogImpl::CloseRunLock()
{
    if (m_hRunLock) CloseHandle(m_hRunLock);
    m_hRunLock = nullptr;
}

// Under the write lock. True when the caller holds the lock and must release
// it; an abandoned lock is taken over, and *a_pbTakenOver tells so. Without a
// lock (it could not be made) lines are still written.
bool COsLogImpl::LockRun(bool* a_pbTakenOver)
{
    *a_pbTakenOver = false;
    if (!m_hRunLock) return false;
    DWORD dwWait = WaitForSingleObject(m_hRunLock, OS_LOG_RUNLOCKWAITMS);
    *a_pbTakenOver = dwWait == WAIT_ABANDONED;
    return dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
}

// Under the lock, after taking it over from a process that ended while it
// held it: that process may have stopped in the middle of its line (a long
// write is cut where the process was killed). A file that does not end with a
// line end gets one, so that the dead process loses its unfinished line and
// nobody else's is glued to it.
void OsLogEndUnfinishedLine(HANDLE a_hfile)
{
    LARGE_INTEGER liBack = {};
    liBack.QuadPart = -1;
    char chLast = 0;
    DWORD dwRead = 0;
    if (!SetFilePointerEx(a_hfile, liBack, nullptr, FILE_END)) return;   // an empty file
    if (!ReadFile(a_hfile, &chLast, 1, &dwRead, nullptr) || dwRead != 1 || chLast == '\n') return;
    LARGE_INTEGER liZero = {};
    SetFilePointerEx(a_hfile, liZero, nullptr, FILE_END);
    DWORD dwWritten = 0;
    WriteFile(a_hfile, "\r\n", 2, &dwWritten, nullptr);
}

void COsLogImpl::UnlockRun()
{
    ReleaseMutex(m_hRunLock);
}
