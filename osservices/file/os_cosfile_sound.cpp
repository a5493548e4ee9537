// Sounds: a sound file played asynchronously through winmm, which is loaded
// from the system folder on first use and kept for the process until the
// services stop.
//
// winmm plays an asynchronous sound on a thread of its own that can outlive
// both the call and a later PlaySound(NULL); freeing the last reference under
// it would leave that thread running in unmapped code. The library is
// therefore pinned when first loaded: the release gives back this module's
// reference, and winmm stays mapped until the process ends.
#include "os_cosfile_impl.h"
#include "os_cosfile_library.h"
#include "os_coslocale.h"

#include <mmsystem.h>

namespace
{
typedef BOOL(WINAPI* OsPlaySoundW)(LPCWSTR, HMODULE, DWORD);

// Zero until the first sound; the lock keeps two first sounds on two threads
// from loading the library twice and keeps the release away from a play.
HMODULE s_hSoundLibrary = nullptr;
OsPlaySoundW s_pfnPlaySoundW = nullptr;
OsSpinWord s_lSoundLock = 0;

// Called with the lock held.
bool LoadSoundLibrary()
{
    if (s_pfnPlaySoundW) return true;
    wchar_t wszPath[OS_PATH_SIZE];
    HMODULE hwinmm = OsFileSystemLibraryPath(L"winmm.dll", wszPath) ? LoadLibraryW(wszPath) : nullptr;
    if (!hwinmm)
    {
        OSLOG(OS_LOG_ERROR, "LoadLibrary failed...<%ls>", wszPath);
        SetLastError(0);
        return false;
    }
    FARPROC pfn = GetProcAddress(hwinmm, "PlaySoundW");
    if (!pfn)
    {
        OSLOG(OS_LOG_ERROR, "GetProcAddress failed...<%s>", "PlaySoundW");
        FreeLibrary(hwinmm);
        SetLastError(0);
        return false;
    }
    HMODULE hpinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, wszPath, &hpinned);
    s_hSoundLibrary = hwinmm;
    s_pfnPlaySoundW = reinterpret_cast<OsPlaySoundW>(reinterpret_cast<void (*)()>(pfn));
    return true;
}
}  // namespace

EOSSTS COsFileImpl::PlaySoundFile(const char* a_szSoundName)
{
    if (!a_szSoundName)
    {
        OSLOG(OS_LOG_ERROR, "a_szSoundName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    // A name cut to fit would play some other file.
    wchar_t wszSound[OS_PATH_SIZE];
    if (!COsLocale::CopyStringFromUtf8(wszSound, OS_PATH_SIZE, a_szSoundName)) return OS_STS_BADARGUMENT;

    OsSpinLock(&s_lSoundLock);
    bool bLoaded = LoadSoundLibrary();
    bool bStarted = bLoaded && s_pfnPlaySoundW(wszSound, nullptr, SND_FILENAME | SND_ASYNC);
    OsSpinUnlock(&s_lSoundLock);
    if (!bLoaded) return OS_STS_FAILURE;
    if (!bStarted)
    {
        OSLOG(OS_LOG_WARNING, "PlaySound failed...<%s>", a_szSoundName);
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

void ReleaseSoundLibrary()
{
    OsSpinLock(&s_lSoundLock);
    if (s_hSoundLibrary) FreeLibrary(s_hSoundLibrary);
    s_hSoundLibrary = nullptr;
    s_pfnPlaySoundW = nullptr;
    OsSpinUnlock(&s_lSoundLock);
}
