// Status translation, lower-casing, spin lock, lock holders and object-creation traces shared by all modules.
#include "os_cosbase.h"

EOSSTS OsStatusFromSystemError(DWORD a_dwError)
{
    switch (a_dwError)
    {
        case ERROR_SUCCESS: return OS_STS_SUCCESS;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return OS_STS_NOTFOUND;
        case ERROR_ACCESS_DENIED: return OS_STS_ACCESSDENIED;
        case ERROR_CANNOT_MAKE: return OS_STS_CANNOTCREATE;
        case ERROR_SHARING_VIOLATION: return OS_STS_SHARINGVIOLATION;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return OS_STS_EXISTS;
        default: return OS_STS_FAILURE;
    }
}

void OsLowerCaseWide(wchar_t* a_wszText, DWORD a_dwLength)
{
    // A zero length is an error for LCMapStringW; there is nothing to do.
    if (!a_wszText || a_dwLength == 0) return;
    int iLength = static_cast<int>(a_dwLength);
    LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, a_wszText, iLength, a_wszText, iLength);
}

// Each exchange writes 1 and returns the old value; the loop ends only when that old value was 0,
// so this caller is the one that turned the word from free to held.
void OsSpinLock(OsSpinWord* a_plWord)
{
    // A zero-length sleep hands the processor to the holder between attempts.
    while (InterlockedExchange(a_plWord, 1) != 0)
    {
        Sleep(0);
    }
}

EOSSTS OsSpinTryLock(OsSpinWord* a_plWord)
{
    // One exchange without waiting: writing 1 over a held word changes nothing, so a busy answer
    // leaves the lock as it was.
    return InterlockedExchange(a_plWord, 1) == 0 ? OS_STS_SUCCESS : OS_STS_BUSY;
}

void OsSpinUnlock(OsSpinWord* a_plWord)
{
    // An exchange, not a plain store, so that it acts as a full memory barrier: writes made under
    // the lock are visible before the word reads free.
    InterlockedExchange(a_plWord, 0);
}

bool OsLockHolderEnded(DWORD a_dwThreadId, DWORD a_dwProcessId)
{
    // Saved here and restored before returning, because OpenThread and GetProcessIdOfThread
    // overwrite the caller's last error.
    DWORD dwError = GetLastError();
    bool bEnded = false;
    HANDLE hthread = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, a_dwThreadId);
    if (!hthread)
    {
        // Only this error counts as ended; any other failure to open, such as access denied,
        // leaves the holder treated as running.
        bEnded = GetLastError() == ERROR_INVALID_PARAMETER;
    }
    else
    {
        // A zero timeout only polls: signalled means the thread ended, and a different process
        // means its identifier now names another thread.
        bEnded = WaitForSingleObject(hthread, 0) == WAIT_OBJECT_0 ||
                 (a_dwProcessId != 0 && GetProcessIdOfThread(hthread) != a_dwProcessId);
        CloseHandle(hthread);
    }
    SetLastError(dwError);
    return bEnded;
}

void OsMemNewTrace(const char* a_szModule, int a_iLine, const void* a_pvObject, size_t a_sizetBytes,
                   const char* a_szClass)
{
    if (!a_pvObject)
    {
        if (g_poslog) OsLogPrint(a_szModule, a_iLine, OS_LOG_WARNING, "OsMemNew failed...");
        (void)a_szClass;
        return;
    }
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_DEBUG, "mem>>> addr:%p  size:%7d  new %s", a_pvObject,
                   static_cast<int>(a_sizetBytes), a_szClass);
    }
}

void OsMemDeleteTrace(const char* a_szModule, int a_iLine, const void* a_pvObject)
{
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_DEBUG, "mem>>> addr:%p delete-object", a_pvObject);
    }
}
