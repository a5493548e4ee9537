// Process and thread identifiers, the thread-exists and handle-busy tests and
// the debugger break.
#include "os_costhread.h"

uint32_t OsThreadGetProcessId()
{
    return GetCurrentProcessId();
}

uint32_t OsThreadGetThreadId()
{
    return GetCurrentThreadId();
}

void OsThreadDebugBreak()
{
    // Without a debugger the breakpoint would be an unhandled exception that
    // ends the process.
    if (IsDebuggerPresent()) DebugBreak();
}

bool OsThreadExists(uint32_t a_u32ThreadId)
{
    HANDLE hthread = OpenThread(SYNCHRONIZE, FALSE, a_u32ThreadId);
    if (!hthread) return false;
    CloseHandle(hthread);
    return true;
}

bool OsThreadHandleBusy(HANDLE a_handle)
{
    return WaitForSingleObject(a_handle, 0) == WAIT_TIMEOUT;
}
