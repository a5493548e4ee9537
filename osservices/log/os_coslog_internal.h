// Helpers shared by the source files of the log module only.
#pragma once

#include "os_coslog.h"

// Lowercases the ASCII letters of a text in place; the bytes of UTF-8
// sequences stay as they are.
void OsLogLowerAscii(char* a_szText);

// A UTF-8 path in a path buffer of UTF-16 units (259 characters and the
// terminator at most). Makes no log call: the writer uses it for its own file
// and must never report through itself. False for a null, empty or too long path.
bool OsLogWidePath(const char* a_szPath, wchar_t (&a_wszPath)[OS_PATH_SIZE]);

// Standard error, written without any log call: the echo of a warning
// ("<module path> <line> <format>"). The line that says a log path was
// refused (OsLogEchoRefusedPath) is declared with the facade.
void OsLogEchoWarning(const char* a_szModulePath, int a_iLine, const char* a_szFormat);

// Holds the logger's write lock for as long as it lives.
class OsLogWriteLock
{
public:
    explicit OsLogWriteLock(SRWLOCK* a_psrwlock) : m_psrwlock(a_psrwlock) { AcquireSRWLockExclusive(m_psrwlock); }
    ~OsLogWriteLock() { ReleaseSRWLockExclusive(m_psrwlock); }
    OsLogWriteLock(const OsLogWriteLock&) = delete;
    OsLogWriteLock& operator=(const OsLogWriteLock&) = delete;

private:
    SRWLOCK* m_psrwlock;
};

const int32_t OS_LOG_RUNLOCKNAMESIZE = 64;

// The global names derived from a log file's path: the shared block's and the
// mutex's. Every process derives the same for the same file.
void OsLogRunLockNames(const char* a_szPath, wchar_t (&a_wszBlock)[OS_LOG_RUNLOCKNAMESIZE],
                       wchar_t (&a_wszMutex)[OS_LOG_RUNLOCKNAMESIZE]);

// After the file's lock across processes was taken over from a process that
// ended holding it: ends the line that process left unfinished, if any, so
// that the next line starts on a line of its own (os_coslog_runlock.cpp).
void OsLogEndUnfinishedLine(HANDLE a_hfile);
