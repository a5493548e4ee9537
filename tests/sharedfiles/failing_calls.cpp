#include "failing_calls.h"
#include "os_testimports.h"

#include <windows.h>

#include <atomic>

namespace
{
std::atomic<DWORD> s_dwArmedThread{0};
int32_t s_lCount = 0;
int32_t s_lFail = 0;
const char* s_szFailed = nullptr;

// True when this call is to fail; its error is then set.
bool Fails(const char* a_szCall, DWORD a_dwError)
{
    if (s_dwArmedThread.load() != GetCurrentThreadId() || ++s_lCount != s_lFail) return false;
    s_szFailed = a_szCall;
    SetLastError(a_dwError);
    return true;
}

decltype(&CreateFileW) s_pfnCreateFileW = nullptr;
decltype(&LockFile) s_pfnLockFile = nullptr;
decltype(&GetFileSizeEx) s_pfnGetFileSizeEx = nullptr;
decltype(&SetFilePointerEx) s_pfnSetFilePointerEx = nullptr;
decltype(&SetEndOfFile) s_pfnSetEndOfFile = nullptr;
decltype(&CreateFileMappingW) s_pfnCreateFileMappingW = nullptr;
decltype(&MapViewOfFile) s_pfnMapViewOfFile = nullptr;
decltype(&FlushViewOfFile) s_pfnFlushViewOfFile = nullptr;
decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle = nullptr;

HANDLE WINAPI FailingCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                                 DWORD a_dwCreation, DWORD a_dwFlags, HANDLE a_htemplate)
{
    if (Fails("CreateFileW", ERROR_DISK_FULL)) return INVALID_HANDLE_VALUE;
    return s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwCreation, a_dwFlags, a_htemplate);
}

BOOL WINAPI FailingLockFile(HANDLE a_hfile, DWORD a_dwLow, DWORD a_dwHigh, DWORD a_dwBytesLow, DWORD a_dwBytesHigh)
{
    if (Fails("LockFile", ERROR_LOCK_VIOLATION)) return FALSE;
    return s_pfnLockFile(a_hfile, a_dwLow, a_dwHigh, a_dwBytesLow, a_dwBytesHigh);
}

BOOL WINAPI FailingGetFileSizeEx(HANDLE a_hfile, PLARGE_INTEGER a_pli)
{
    if (Fails("GetFileSizeEx", ERROR_ACCESS_DENIED)) return FALSE;
    return s_pfnGetFileSizeEx(a_hfile, a_pli);
}

BOOL WINAPI FailingSetFilePointerEx(HANDLE a_hfile, LARGE_INTEGER a_li, PLARGE_INTEGER a_pli, DWORD a_dwMethod)
{
    if (Fails("SetFilePointerEx", ERROR_DISK_FULL)) return FALSE;
    return s_pfnSetFilePointerEx(a_hfile, a_li, a_pli, a_dwMethod);
}

BOOL WINAPI FailingSetEndOfFile(HANDLE a_hfile)
{
    if (Fails("SetEndOfFile", ERROR_DISK_FULL)) return FALSE;
    return s_pfnSetEndOfFile(a_hfile);
}

HANDLE WINAPI FailingCreateFileMappingW(HANDLE a_hfile, LPSECURITY_ATTRIBUTES a_psa, DWORD a_dwProtect,
                                        DWORD a_dwHigh, DWORD a_dwLow, LPCWSTR a_wszName)
{
    if (Fails("CreateFileMappingW", ERROR_DISK_FULL)) return nullptr;
    return s_pfnCreateFileMappingW(a_hfile, a_psa, a_dwProtect, a_dwHigh, a_dwLow, a_wszName);
}

LPVOID WINAPI FailingMapViewOfFile(HANDLE a_hmap, DWORD a_dwAccess, DWORD a_dwHigh, DWORD a_dwLow, SIZE_T a_sizet)
{
    if (Fails("MapViewOfFile", ERROR_NOT_ENOUGH_MEMORY)) return nullptr;
    return s_pfnMapViewOfFile(a_hmap, a_dwAccess, a_dwHigh, a_dwLow, a_sizet);
}

BOOL WINAPI FailingFlushViewOfFile(LPCVOID a_pv, SIZE_T a_sizet)
{
    if (Fails("FlushViewOfFile", ERROR_DISK_FULL)) return FALSE;
    return s_pfnFlushViewOfFile(a_pv, a_sizet);
}

BOOL WINAPI FailingSetFileInformationByHandle(HANDLE a_hfile, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv,
                                              DWORD a_dwBytes)
{
    if (Fails("SetFileInformationByHandle", ERROR_DISK_FULL)) return FALSE;
    return s_pfnSetFileInformationByHandle(a_hfile, a_class, a_pv, a_dwBytes);
}
}  // namespace

namespace failingcalls
{
void Install()
{
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    s_bInstalled = true;
    ostest::RedirectImport("CreateFileW", &FailingCreateFileW, &s_pfnCreateFileW);
    ostest::RedirectImport("LockFile", &FailingLockFile, &s_pfnLockFile);
    ostest::RedirectImport("GetFileSizeEx", &FailingGetFileSizeEx, &s_pfnGetFileSizeEx);
    ostest::RedirectImport("SetFilePointerEx", &FailingSetFilePointerEx, &s_pfnSetFilePointerEx);
    ostest::RedirectImport("SetEndOfFile", &FailingSetEndOfFile, &s_pfnSetEndOfFile);
    ostest::RedirectImport("CreateFileMappingW", &FailingCreateFileMappingW, &s_pfnCreateFileMappingW);
    ostest::RedirectImport("MapViewOfFile", &FailingMapViewOfFile, &s_pfnMapViewOfFile);
    ostest::RedirectImport("FlushViewOfFile", &FailingFlushViewOfFile, &s_pfnFlushViewOfFile);
    ostest::RedirectImport("SetFileInformationByHandle", &FailingSetFileInformationByHandle,
                           &s_pfnSetFileInformationByHandle);
}

void Arm(int32_t a_lFail)
{
    s_lCount = 0;
    s_lFail = a_lFail;
    s_szFailed = nullptr;
    s_dwArmedThread.store(GetCurrentThreadId());
}

int32_t Disarm()
{
    s_dwArmedThread.store(0);
    return s_lCount;
}

std::string Failed()
{
    return s_szFailed ? s_szFailed : "";
}
}  // namespace failingcalls
