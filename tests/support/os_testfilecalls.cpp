/*
 * Puts a reporting wrapper in front of nine file and mapping calls by rewriting this program's
 * import entries. WatchFileCalls stores one observer in a shared static, then redirects each
 * import and keeps the function it held in a matching s_pfn pointer. Each wrapper goes through
 * Observed: the observer is asked before the call, can make the call fail without it being made,
 * and is told again once a made call returns. WatchFileCalls must run before the first watched
 * call for that call to be seen.
 */
#include "os_testfilecalls.h"
#include "os_testimports.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// A watch that cannot reach a call would let a test pass without it: stop.
template <typename TFunction>
void Watch(const char* a_szName, TFunction a_pfnObserved, TFunction* a_ppfnOriginal)
{
    if (ostest::RedirectImport(a_szName, a_pfnObserved, a_ppfnOriginal)) return;
    fprintf(stderr, "filecalls: this program imports no %s\n", a_szName);
    abort();
}

// The single observer shared by every wrapper; it stays null until WatchFileCalls sets it.
ostest::FileCallObserver s_pfnObserver = nullptr;

// The call made between the two reports; a_failed when the observer fails it.
template <typename TResult, typename TCall>
TResult Observed(const char* a_szCall, TResult a_failed, TCall a_call)
{
    // When the observer answers true, the real call is skipped and there is no second report, so
    // the observer sees only the "before" half of a failed call.
    if (s_pfnObserver(a_szCall, false)) return a_failed;
    // The result is held so that the "after" report comes once the call has returned but before
    // the caller sees the result.
    TResult result = a_call();
    s_pfnObserver(a_szCall, true);
    return result;
}

// The functions the import entries held before redirection. The wrappers call through these, not
// through the import table, so a wrapper never reaches itself again.
decltype(&CreateFileW) s_pfnCreateFileW = nullptr;
decltype(&LockFile) s_pfnLockFile = nullptr;
decltype(&GetFileSizeEx) s_pfnGetFileSizeEx = nullptr;
decltype(&SetFilePointerEx) s_pfnSetFilePointerEx = nullptr;
decltype(&SetEndOfFile) s_pfnSetEndOfFile = nullptr;
decltype(&CreateFileMappingW) s_pfnCreateFileMappingW = nullptr;
decltype(&MapViewOfFile) s_pfnMapViewOfFile = nullptr;
decltype(&FlushViewOfFile) s_pfnFlushViewOfFile = nullptr;
decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle = nullptr;

HANDLE WINAPI ObservedCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                                  DWORD a_dwCreation, DWORD a_dwFlags, HANDLE a_htemplate)
{
    // Each failure value matches what the function returns on failure: INVALID_HANDLE_VALUE here,
    // null for CreateFileMappingW and MapViewOfFile, FALSE for the BOOL calls.
    return Observed("CreateFileW", INVALID_HANDLE_VALUE, [&] {
        return s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwCreation, a_dwFlags, a_htemplate);
    });
}

BOOL WINAPI ObservedLockFile(HANDLE a_hfile, DWORD a_dwLow, DWORD a_dwHigh, DWORD a_dwBytesLow, DWORD a_dwBytesHigh)
{
    return Observed("LockFile", FALSE,
                    [&] { return s_pfnLockFile(a_hfile, a_dwLow, a_dwHigh, a_dwBytesLow, a_dwBytesHigh); });
}

BOOL WINAPI ObservedGetFileSizeEx(HANDLE a_hfile, PLARGE_INTEGER a_pli)
{
    return Observed("GetFileSizeEx", FALSE, [&] { return s_pfnGetFileSizeEx(a_hfile, a_pli); });
}

BOOL WINAPI ObservedSetFilePointerEx(HANDLE a_hfile, LARGE_INTEGER a_li, PLARGE_INTEGER a_pli, DWORD a_dwMethod)
{
    return Observed("SetFilePointerEx", FALSE, [&] { return s_pfnSetFilePointerEx(a_hfile, a_li, a_pli, a_dwMethod); });
}

BOOL WINAPI ObservedSetEndOfFile(HANDLE a_hfile)
{
    return Observed("SetEndOfFile", FALSE, [&] { return s_pfnSetEndOfFile(a_hfile); });
}

HANDLE WINAPI ObservedCreateFileMappingW(HANDLE a_hfile, LPSECURITY_ATTRIBUTES a_psa, DWORD a_dwProtect,
                                         DWORD a_dwHigh, DWORD a_dwLow, LPCWSTR a_wszName)
{
    return Observed("CreateFileMappingW", HANDLE(nullptr), [&] {
        return s_pfnCreateFileMappingW(a_hfile, a_psa, a_dwProtect, a_dwHigh, a_dwLow, a_wszName);
    });
}

LPVOID WINAPI ObservedMapViewOfFile(HANDLE a_hmap, DWORD a_dwAccess, DWORD a_dwHigh, DWORD a_dwLow, SIZE_T a_sizet)
{
    return Observed("MapViewOfFile", LPVOID(nullptr),
                    [&] { return s_pfnMapViewOfFile(a_hmap, a_dwAccess, a_dwHigh, a_dwLow, a_sizet); });
}

BOOL WINAPI ObservedFlushViewOfFile(LPCVOID a_pv, SIZE_T a_sizet)
{
    return Observed("FlushViewOfFile", FALSE, [&] { return s_pfnFlushViewOfFile(a_pv, a_sizet); });
}

BOOL WINAPI ObservedSetFileInformationByHandle(HANDLE a_hfile, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv,
                                               DWORD a_dwBytes)
{
    return Observed("SetFileInformationByHandle", FALSE,
                    [&] { return s_pfnSetFileInformationByHandle(a_hfile, a_class, a_pv, a_dwBytes); });
}
}  // namespace

namespace ostest
{
void WatchFileCalls(FileCallObserver a_pfnObserver)
{
    // Later calls return at once, so the first observer stays and no entry is redirected twice.
    if (s_pfnObserver) return;
    // The observer is stored before any entry changes, so a wrapper that is reached as soon as its
    // entry is rewritten never calls a null observer.
    s_pfnObserver = a_pfnObserver;
    Watch("CreateFileW", &ObservedCreateFileW, &s_pfnCreateFileW);
    Watch("LockFile", &ObservedLockFile, &s_pfnLockFile);
    Watch("GetFileSizeEx", &ObservedGetFileSizeEx, &s_pfnGetFileSizeEx);
    Watch("SetFilePointerEx", &ObservedSetFilePointerEx, &s_pfnSetFilePointerEx);
    Watch("SetEndOfFile", &ObservedSetEndOfFile, &s_pfnSetEndOfFile);
    Watch("CreateFileMappingW", &ObservedCreateFileMappingW, &s_pfnCreateFileMappingW);
    Watch("MapViewOfFile", &ObservedMapViewOfFile, &s_pfnMapViewOfFile);
    Watch("FlushViewOfFile", &ObservedFlushViewOfFile, &s_pfnFlushViewOfFile);
    Watch("SetFileInformationByHandle", &ObservedSetFileInformationByHandle,
          &s_pfnSetFileInformationByHandle);
}
}  // namespace ostest
