// Writing one line: the filters, the thread's slot, the file, the prefix and
// the message, and the echo of warnings to standard error.
#include "os_coslog_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// The one line buffer of the process, used only under the write lock.
char s_achOsLogLine[OS_LOG_LINEBUFFERSIZE];

char LevelLetter(uint32_t a_eoslogflag)
{
    if (a_eoslogflag == OS_LOG_WARNING) return 'A';
    if (a_eoslogflag == OS_LOG_ERROR) return 'E';
    return '.';
}

// The base name of the caller's source file, lowercase, without extension:
// ".\os_coscfg_start.cpp" gives "os_coscfg_start".
void ModuleName(const char* a_szModulePath, char* a_szModule, int32_t a_lSize)
{
    char szPath[OS_PATH_SIZE];
    SStrCpy(szPath, sizeof(szPath), a_szModulePath ? a_szModulePath : "");
    for (char* psz = szPath; *psz; ++psz)
    {
        if (*psz == '/') *psz = '\\';
    }
    OsLogLowerAscii(szPath);
    const char* pszSlash = strrchr(szPath, '\\');
    SStrCpy(a_szModule, a_lSize, pszSlash ? pszSlash + 1 : szPath);
    char* pszDot = strrchr(a_szModule, '.');
    if (pszDot) *pszDot = 0;
}

}  // namespace

void COsLogImpl::Print(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat,
                       va_list a_args)
{
    DWORD dwLastError = GetLastError();
    OsLogSlot* pslotEntered = nullptr;
    if (!m_lDisabled && PassesLevel(a_eoslogflag))
    {
        OsLogSlot* pslot = FindSlot();
        // A busy slot means this thread is already inside the writer (a routine
        // the writer uses is reporting): that call is dropped and leaves the mark alone.
        if (pslot && !pslot->m_byBusy)
        {
            pslot->m_byBusy = 1;
            pslotEntered = pslot;
            pslot->m_dwLastError = dwLastError;
            pslot->m_chLevel = LevelLetter(a_eoslogflag);
            ModuleName(a_szModule, pslot->m_szModule, sizeof(pslot->m_szModule));
            pslot->m_lLine = a_iLine;
            WriteLine(pslot, a_eoslogflag, a_szFormat, a_args);
        }
    }
    // The echo runs while the busy mark is still set, so that nothing it calls
    // can enter the writer again. A warning raised from inside the writer is
    // shown but flushes nothing: the flush of a failing path would fail and
    // warn again, without end.
    if (a_eoslogflag == OS_LOG_WARNING && m_byEcho)
    {
        OsLogEchoWarning(a_szModule, a_iLine, a_szFormat);
        if (pslotEntered || !InsideWriter()) Flush();
    }
    if (pslotEntered) pslotEntered->m_byBusy = 0;
    SetLastError(dwLastError);
}

// From the module filter on: the slot holds the caller's data.
void COsLogImpl::WriteLine(OsLogSlot* a_poslogslot, uint32_t a_eoslogflag, const char* a_szFormat, va_list a_args)
{
    if (a_eoslogflag != OS_LOG_ERROR && !PassesModuleFilter(a_poslogslot->m_szModule)) return;
    if (m_lLevel & OS_LOGMODE_FLUSH)
    {
        m_lFlushEveryLine = 1;
        m_lLevel &= ~OS_LOGMODE_FLUSH;
    }
    OsTimeGetLocal(&a_poslogslot->m_timerecord, 0);
    if (!VerifyDirectory()) return;
    if (!ApplyDebugDir()) return;
    if (!OpenFile(a_poslogslot)) return;

    if (HeaderPending()) WriteHeader(a_poslogslot);
    int32_t lCounter = InterlockedIncrement(&m_lCounter);
    if (m_lLevel & OS_LOGMODE_ZEROFIELDS)
    {
        // Lines that compare across runs: no counter, time or last error.
        m_lCounter = 0;
        lCounter = 0;
        OsTimeRecord& timerecord = a_poslogslot->m_timerecord;
        timerecord.m_u16Hour = timerecord.m_u16Minute = timerecord.m_u16Second = timerecord.m_u16Millisecond = 0;
        a_poslogslot->m_dwLastError = 0;
    }
    FormatPrefix(a_poslogslot, lCounter);
    WriteRecord(a_poslogslot, m_lFlushEveryLine || (a_eoslogflag & OS_LOG_FLUSH), false, a_szFormat, a_args);
    CloseHandle(a_poslogslot->m_hfile);
    a_poslogslot->m_hfile = nullptr;
}

void COsLogImpl::FormatPrefix(OsLogSlot* a_poslogslot, int32_t a_lCounter)
{
    const OsTimeRecord& timerecord = a_poslogslot->m_timerecord;
    OS_FORMAT_CHECK_OFF
    SStrPrintf(a_poslogslot->m_szText, sizeof(a_poslogslot->m_szText),
               "%05.5d %02.2d%02.2d%02.2d%03.3d %-24.24s %5d %5d T%04d S%d V%c ", static_cast<int>(a_lCounter),
               timerecord.m_u16Hour, timerecord.m_u16Minute, timerecord.m_u16Second, timerecord.m_u16Millisecond,
               a_poslogslot->m_szModule, static_cast<int>(a_poslogslot->m_lLine),
               static_cast<int>(a_poslogslot->m_dwLastError), static_cast<int>(a_poslogslot->m_dwThreadId),
               static_cast<int>(GetState()), a_poslogslot->m_chLevel);
    OS_FORMAT_CHECK_ON
}

// Prefix, message and CR LF in one write at the end of the file, under the
// write lock (and the lock across processes, os_coslog_runlock.cpp). A message longer than the line buffer keeps its beginning; the
// line still ends with CR LF.
void COsLogImpl::WriteRecord(OsLogSlot* a_poslogslot, bool a_bFlush, bool a_bTruncate, const char* a_szFormat,
                             va_list a_args)
{
    HANDLE hfile = a_poslogslot->m_hfile;
    OsLogWriteLock lock(&m_srwlockWrite);
    SStrCpy(s_achOsLogLine, sizeof(s_achOsLogLine), a_poslogslot->m_szText);
    int32_t lPrefix = static_cast<int32_t>(strlen(s_achOsLogLine));
    int32_t lRoom = OS_LOG_LINEBUFFERSIZE - lPrefix - 2;
    SStrVprintf(s_achOsLogLine + lPrefix, lRoom, a_szFormat ? a_szFormat : "", a_args);
    int32_t lLength = lPrefix + static_cast<int32_t>(strlen(s_achOsLogLine + lPrefix));
    s_achOsLogLine[lLength++] = '\r';
    s_achOsLogLine[lLength++] = '\n';

    // Other processes append to the same file: from the move to the end until
    // the bytes are written, the file's lock across processes is held too.
    bool bTakenOver = false;
    bool bRunLocked = m_oslogrunlock.Lock(&bTakenOver);
    LARGE_INTEGER liZero = {};
    if (a_bTruncate)
    {
        SetFilePointerEx(hfile, liZero, nullptr, FILE_BEGIN);
        SetEndOfFile(hfile);
    }
    else if (bTakenOver)
    {
        OsLogEndUnfinishedLine(hfile);
    }
    SetFilePointerEx(hfile, liZero, nullptr, FILE_END);
    a_poslogslot->m_dwWritten = 0;
    WriteFile(hfile, s_achOsLogLine, static_cast<DWORD>(lLength), &a_poslogslot->m_dwWritten, nullptr);
    if (bRunLocked) m_oslogrunlock.Unlock();
    if (a_bFlush) FlushFileBuffers(hfile);
}

void COsLogImpl::WriteHeaderLine(OsLogSlot* a_poslogslot, int32_t a_lCounter, bool a_bTruncate,
                                 const char* a_szFormat, ...)
{
    FormatPrefix(a_poslogslot, a_lCounter);
    va_list args;
    va_start(args, a_szFormat);
    WriteRecord(a_poslogslot, m_lFlushEveryLine != 0, a_bTruncate, a_szFormat, args);
    va_end(args);
}

uint8_t COsLogImpl::GetState() const
{
    return m_pbyState ? *m_pbyState : 1;
}
