// CleanRam: gives memory back to the system before a large job: the buffers
// of every volume are flushed and the process's working set is trimmed.
#include "os_coscfg_platform.h"
#include "os_cosmem_internal.h"
#include "os_cosstring.h"

namespace
{
// Volumes that cannot be opened (no drive, no right to open it) are skipped.
void FlushVolumes()
{
    for (char chDrive = 'A'; chDrive <= 'Z'; ++chDrive)
    {
        char szVolume[8];
        SStrPrintf(szVolume, sizeof(szVolume), "\\\\.\\%c:", chDrive);
        HANDLE hVolume = CreateFileA(szVolume, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (hVolume == INVALID_HANDLE_VALUE) continue;
        FlushFileBuffers(hVolume);
        CloseHandle(hVolume);
    }
}
}  // namespace

void COsMemImpl::CleanRam()
{
    // The figures are read (and refreshed) only when there is a log to write them to.
    OSLOG(OS_LOG_ERROR, "mem>>> CleanRam Before: FreePhysical:%I64d FreeVirtual:%I64d",
          GetPlatformInt64(OS_PLATFORM_PHYSICALAVAILABLE, 0), GetPlatformInt64(OS_PLATFORM_VIRTUALAVAILABLE, 0));
    FlushVolumes();
    // Both limits at -1: the system removes as many pages as it can.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    // The volumes that did not open leave their error behind; it is not the caller's.
    SetLastError(0);
    OSLOG(OS_LOG_ERROR, "mem>>> CleanRam After:  FreePhysical:%I64d FreeVirtual:%I64d",
          GetPlatformInt64(OS_PLATFORM_PHYSICALAVAILABLE, 0), GetPlatformInt64(OS_PLATFORM_VIRTUALAVAILABLE, 0));
}

void COsMem::CleanRam()
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->CleanRam();
}
