// COsResourceImpl: choosing the module, loading one resource and releasing it.
#include "os_cosresource_impl.h"
#include "os_coscfg_platform.h"
#include "os_coslocale.h"

#include <cstring>

// Value-initialising pod leaves every pointer and handle null and m_hmodule with no module, so a
// new object counts as not in use and both FindFirst and Release have a clean start.
COsResourceImpl::COsResourceImpl() : pod()
{
}

COsResourceImpl::~COsResourceImpl()
{
    // Release drops the loaded resource and its module, and FindClose hands back the name buffer;
    // the two touch separate fields of pod.
    Release();
    FindClose();
}

bool OsResourceToWide(const char* a_szText, wchar_t (&a_wszText)[OS_PATH_SIZE])
{
    a_wszText[0] = 0;
    // Null or empty text fails before any conversion, with the output already emptied, so callers
    // never pass a stale name to a system call.
    if (!a_szText || !a_szText[0]) return false;
    return COsLocale::CopyStringFromUtf8(a_wszText, OS_PATH_SIZE, a_szText) != 0;
}

bool OsResourceSelectModule(const char* a_szLibrary, bool a_bAsDataFile, OsResourceModule* a_posresourcemodule)
{
    // Resetting first drops any module held before, and a false return then leaves the handle
    // empty.
    a_posresourcemodule->Reset();
    if (!a_szLibrary) return true;   // the running executable
    if (strcmp(a_szLibrary, OS_RESOURCE_LOCAL) == 0)
    {
        // Borrowed, so a later Reset leaves the application's module loaded.
        a_posresourcemodule->Borrow(GetApplicationModule());
        return true;
    }

    wchar_t wszLibrary[OS_PATH_SIZE];
    // A name that cannot be converted, such as one too long for OS_PATH_SIZE, is treated like a
    // library that cannot be loaded.
    if (!OsResourceToWide(a_szLibrary, wszLibrary)) return false;
    HMODULE hmodule = a_bAsDataFile ? LoadLibraryExW(wszLibrary, nullptr, LOAD_LIBRARY_AS_DATAFILE)
                                    : LoadLibraryW(wszLibrary);
    if (!hmodule) return false;
    // Owned, so Reset or destruction frees this load.
    a_posresourcemodule->Own(hmodule);
    return true;
}

void COsResourceImpl::ForgetModule()
{
    pod.m_hmodule.Reset();   // frees it only when loaded here
}

EOSSTS COsResourceImpl::Get(const char* a_szLibrary, const char* a_szResourceName, int32_t a_eosresourcetype)
{
    // A non-null data pointer means a resource is held; Release must come before the next Get.
    if (pod.m_pbData)
    {
        OSLOG(OS_LOG_WARNING, "this osresource is already in use...");
        return OS_STS_FAILURE;
    }
    if (!a_szResourceName)
    {
        OSLOG(OS_LOG_WARNING, "a_szResourceName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (a_eosresourcetype != OS_RESOURCETYPE_RCDATA)
    {
        OSLOG(OS_LOG_WARNING, "Unrecognized resource type: %d", static_cast<int>(a_eosresourcetype));
        return OS_STS_FAILURE;
    }

    // A library that cannot be loaded is an ordinary "not here" for the caller:
    // no line, and no error left behind.
    OsResourceModule osresourcemodule;
    if (!OsResourceSelectModule(a_szLibrary, false, &osresourcemodule))
    {
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    // Moving hands ownership to pod, so the local handle's destructor frees nothing.
    pod.m_hmodule = std::move(osresourcemodule);

    if (!LoadFromModule(a_szResourceName))
    {
        // m_pbData is still null here, because LoadFromModule sets it only after every step
        // succeeds.
        pod.m_hrsrc = nullptr;
        pod.m_hglobal = nullptr;
        ForgetModule();
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

// Finds, loads and locks the resource in pod.m_hmodule. The data stays where
// the system mapped it: nothing is copied.
bool COsResourceImpl::LoadFromModule(const char* a_szResourceName)
{
    wchar_t wszName[OS_PATH_SIZE];
    if (OsResourceToWide(a_szResourceName, wszName))
        pod.m_hrsrc = FindResourceW(pod.m_hmodule.Get(), wszName, OS_RESOURCE_RTRCDATA);
    if (!pod.m_hrsrc)
    {
        OSLOG_DEBUG("FindResource failed...<%s>", a_szResourceName);
        return false;
    }
    pod.m_hglobal = LoadResource(pod.m_hmodule.Get(), pod.m_hrsrc);
    if (!pod.m_hglobal)
    {
        OSLOG_DEBUG("LoadResource failed...<%s>", a_szResourceName);
        return false;
    }
    const void* pvData = LockResource(pod.m_hglobal);
    if (!pvData)
    {
        OSLOG_DEBUG("LockResource failed...<%s>", a_szResourceName);
        return false;
    }
    // The pointer stays valid only while pod.m_hmodule keeps the module loaded, so Release clears
    // it together with the module.
    pod.m_pbData = static_cast<const uint8_t*>(pvData);
    pod.m_u32Size = SizeofResource(pod.m_hmodule.Get(), pod.m_hrsrc);
    return true;
}

void COsResourceImpl::Release()
{
    // Every field is cleared whatever the state, so Release may run twice, as it does before the
    // destructor's own call.
    pod.m_pbData = nullptr;
    pod.m_u32Size = 0;
    pod.m_hrsrc = nullptr;
    pod.m_hglobal = nullptr;
    ForgetModule();
}
