#include "failing_calls.h"
#include "os_testfilecalls.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace
{
std::atomic<DWORD> s_dwArmedThread{0};
int32_t s_lCount = 0;
int32_t s_lFail = 0;
const char* s_szFailed = nullptr;

// The error each call gives when it fails here: the system's answer to a
// full disk, or to no room for a view, or a lock held elsewhere.
DWORD ErrorOf(const char* a_szCall)
{
    if (strcmp(a_szCall, "MapViewOfFile") == 0) return ERROR_NOT_ENOUGH_MEMORY;
    if (strcmp(a_szCall, "LockFile") == 0) return ERROR_LOCK_VIOLATION;
    return ERROR_DISK_FULL;
}

bool Observe(const char* a_szCall, bool a_bAfter)
{
    if (a_bAfter || s_dwArmedThread.load() != GetCurrentThreadId() || ++s_lCount != s_lFail) return false;
    s_szFailed = a_szCall;
    SetLastError(ErrorOf(a_szCall));
    return true;
}
}  // namespace

namespace failingcalls
{
void Install()
{
    ostest::WatchFileCalls(&Observe);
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
