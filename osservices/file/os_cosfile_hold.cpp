// OsFileHoldRetry: waiting out another program's short hold on a file, the
// one retry rule of every call that meets one (the whole-file writer's
// rename, the opens of files that other processes rewrite whole).
#include "os_cosfile.h"

namespace
{
const DWORD HOLD_FIRSTPAUSE_MS = 5;
// Pauses stop growing here: a reader that opens the file again and again
// leaves it free only between its reads, and a second of pauses that kept
// doubling would look for such a moment only eight times.
const DWORD HOLD_LONGESTPAUSE_MS = 40;
}  // namespace

OsFileHoldRetry::OsFileHoldRetry(DWORD a_dwPatienceMs, bool a_bAccessDeniedPasses)
    : m_dwPatienceMs(a_dwPatienceMs), m_dwWaitedMs(0), m_dwPauseMs(HOLD_FIRSTPAUSE_MS),
      m_bAccessDeniedPasses(a_bAccessDeniedPasses)
{
}

bool OsFileHoldRetry::IsHold(DWORD a_dwError) const
{
    return a_dwError == ERROR_SHARING_VIOLATION || a_dwError == ERROR_LOCK_VIOLATION ||
           (m_bAccessDeniedPasses && a_dwError == ERROR_ACCESS_DENIED);
}

bool OsFileHoldRetry::Again(DWORD a_dwError)
{
    if (!IsHold(a_dwError) || m_dwWaitedMs >= m_dwPatienceMs) return false;
    // The last pause ends with the patience, not past it.
    DWORD dwPause = m_dwPauseMs < m_dwPatienceMs - m_dwWaitedMs ? m_dwPauseMs : m_dwPatienceMs - m_dwWaitedMs;
    Sleep(dwPause);
    m_dwWaitedMs += dwPause;
    if (m_dwPauseMs < HOLD_LONGESTPAUSE_MS) m_dwPauseMs *= 2;
    SetLastError(a_dwError);
    return true;
}
