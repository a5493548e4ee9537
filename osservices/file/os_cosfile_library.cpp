// The file object's library: loading one by name or attaching to one the
// process already has, releasing it; whether a library file exists.
#include "os_cosfile.h"
#include "os_cosfile_impl.h"
#include "os_cosfile_library.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// The load itself, guarded: a library whose start-up code raises an exception
// must not take the caller down with it.
HMODULE GuardedLoad(const wchar_t* a_wszLibrary, bool* a_pbThrew)
{
#if defined(_MSC_VER)
    __try
    {
        return LoadLibraryW(a_wszLibrary);
    }
    __except (EXCEPTION_EXECUTE_HANDLER)
    {
        *a_pbThrew = true;
        return nullptr;
    }
#else
    try
    {
        return LoadLibraryW(a_wszLibrary);
    }
    catch (...)
    {
        *a_pbThrew = true;
        return nullptr;
    }
#endif
}
}  // namespace

bool OsFileSystemLibraryPath(const wchar_t* a_wszName, wchar_t (&a_wszPath)[OS_PATH_SIZE])
{
    a_wszPath[0] = 0;
    UINT uiLength = GetSystemDirectoryW(a_wszPath, OS_PATH_SIZE);
    if (uiLength == 0 || uiLength >= static_cast<UINT>(OS_PATH_SIZE)) return false;
    if (uiLength + 1 + wcslen(a_wszName) >= static_cast<size_t>(OS_PATH_SIZE)) return false;
    SWcsCat(a_wszPath, OS_PATH_SIZE, L"\\");
    SWcsCat(a_wszPath, OS_PATH_SIZE, a_wszName);
    return true;
}

HMODULE OsFileLoadSystemLibrary(const wchar_t* a_wszName)
{
    wchar_t wszPath[OS_PATH_SIZE];
    return OsFileSystemLibraryPath(a_wszName, wszPath) ? LoadLibraryW(wszPath) : nullptr;
}

EOSSTS COsFileImpl::OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate)
{
    if (a_szAlternate && a_szAlternate[0] != '+')
    {
        OSLOG(OS_LOG_WARNING, "Alternate library must started with + sign");
        return OS_STS_FAILURE;
    }
    if (!a_szLibrary)
    {
        OSLOG(OS_LOG_ERROR, "a_szLibrary is NULL...");
        return OS_STS_BADARGUMENT;
    }

    EOSSTS sts = OS_STS_FAILURE;
    if (a_eosfileopen == OS_FILEOPEN_LOADLIBRARY)
    {
        sts = LoadOwnLibrary(a_szLibrary, a_szAlternate != nullptr);
    }
    else if (a_eosfileopen == OS_FILEOPEN_LOADEDLIBRARY)
    {
        sts = FindLoadedLibrary(a_szLibrary);
    }
    else
    {
        OSLOG(OS_LOG_ERROR, "Unrecognized a_eosfileopen...%d", static_cast<int>(a_eosfileopen));
        return OS_STS_BADARGUMENT;
    }
    if (sts == OS_STS_SUCCESS || !a_szAlternate) return sts;

    // The same name with the alternate suffix, once ("scanner" + "+_x64" tries
    // "scanner_x64"). A name that does not fit is not tried: cut short it
    // would name some other library.
    char szAlternate[OS_PATH_SIZE];
    if (SStrPrintf(szAlternate, sizeof(szAlternate), "%s%s", a_szLibrary, a_szAlternate + 1) < 0)
    {
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OpenLibrary(szAlternate, a_eosfileopen, nullptr);
}

EOSSTS COsFileImpl::LoadOwnLibrary(const char* a_szLibrary, bool a_bAlternate)
{
    // A library that starts services of its own finds this run's document there.
    ExportServiceArguments();
    OSLOG_DEBUG("LoadLibrary(%s)", a_szLibrary);

    wchar_t wszLibrary[OS_PATH_SIZE];
    bool bThrew = false;
    HMODULE hlibrary = COsLocale::CopyStringFromUtf8(wszLibrary, OS_PATH_SIZE, a_szLibrary)
                           ? GuardedLoad(wszLibrary, &bThrew)
                           : nullptr;
    // A library held before is replaced, not released: it stays loaded.
    m_hLibrary.Abandon();
    if (bThrew) OSLOG(OS_LOG_ERROR, "LoadLibrary threw an exception...%s", a_szLibrary);
    if (hlibrary)
    {
        OSLOG_DEBUG("LoadLibrary succeeded...<%s>", a_szLibrary);
        m_hLibrary.Own(hlibrary);
        return OS_STS_SUCCESS;
    }
    if (!a_bAlternate) OSLOG_DEBUG("LoadLibrary failed...<%s>", a_szLibrary);
    SetLastError(0);
    return OS_STS_FAILURE;
}

EOSSTS COsFileImpl::FindLoadedLibrary(const char* a_szLibrary)
{
    wchar_t wszLibrary[OS_PATH_SIZE];
    // A library held before is replaced, not released: it stays loaded.
    m_hLibrary.Abandon();
    m_hLibrary.Borrow(COsLocale::CopyStringFromUtf8(wszLibrary, OS_PATH_SIZE, a_szLibrary) ? GetModuleHandleW(wszLibrary)
                                                                                           : nullptr);
    if (m_hLibrary.IsValid()) return OS_STS_SUCCESS;
    SetLastError(0);
    return OS_STS_FAILURE;
}

void COsFileImpl::CloseLibrary()
{
    m_hLibrary.Reset();   // frees it only when this object loaded it
}

bool OsFileLibraryExists(const char* a_szFilename)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_WARNING, "a_szFilename is null...");
        return false;
    }
    if (!a_szFilename[0])
    {
        OSLOG(OS_LOG_WARNING, "a_szFilename is empty...");
        return false;
    }
    if (strstr(a_szFilename, ".dll") || strstr(a_szFilename, ".DLL"))
    {
        OSLOG(OS_LOG_WARNING, "badly formed name (don't include the extension!)...");
    }
    // The existence test matches wildcards, but no library file is named with one.
    if (strpbrk(a_szFilename, "*?"))
    {
        OSLOG(OS_LOG_WARNING, "a_szFilename holds a wildcard...<%s>", a_szFilename);
        return false;
    }
    char szLibrary[OS_PATH_SIZE];
    if (SStrPrintf(szLibrary, sizeof(szLibrary), "%s.dll", a_szFilename) < 0) return false;
    return OsFileExists(szLibrary);
}
