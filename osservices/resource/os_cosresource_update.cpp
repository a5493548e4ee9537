// COsResourceImpl: writing a resource into a file, and the Windows resource
// update of an executable. The trailer form is in os_cosresource_file.cpp.
#include "os_cosresource_impl.h"

EOSSTS COsResourceImpl::Update(const char* a_szFilename, const char* a_szResourceName, int32_t a_eosresourcetype,
                               uint32_t a_u32Size, const void* a_pvData, bool a_bTrailer)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (!a_szResourceName)
    {
        OSLOG(OS_LOG_ERROR, "a_szResourceName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    // An empty name would end the trailer's run of slots: the resource would
    // vanish behind a reported success.
    if (!a_szResourceName[0])
    {
        OSLOG(OS_LOG_ERROR, "a_szResourceName is empty...");
        return OS_STS_BADARGUMENT;
    }
    if (a_eosresourcetype != OS_RESOURCETYPE_RCDATA)
    {
        OSLOG(OS_LOG_ERROR, "Unrecognized resource type: %d", static_cast<int>(a_eosresourcetype));
        return OS_STS_FAILURE;
    }
    // Without data there is nothing to store: the call removes the resource,
    // and no size is ever read from a null pointer.
    if (!a_pvData) a_u32Size = 0;
    return a_bTrailer ? UpdateTrailer(a_szFilename, a_szResourceName, a_u32Size, a_pvData)
                      : UpdateExecutable(a_szFilename, a_szResourceName, a_u32Size, a_pvData);
}

// Keeps the file's other resources. Null data with size 0 removes the
// resource; data with size 0 stores an empty one, as Windows defines.
EOSSTS COsResourceImpl::UpdateExecutable(const char* a_szFilename, const char* a_szResourceName,
                                         uint32_t a_u32Size, const void* a_pvData)
{
    wchar_t wszFilename[OS_PATH_SIZE];
    HANDLE hupdate = OsResourceToWide(a_szFilename, wszFilename) ? BeginUpdateResourceW(wszFilename, FALSE) : nullptr;
    if (!hupdate)
    {
        OSLOG_DEBUG("BeginUpdateResource failed...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }

    wchar_t wszName[OS_PATH_SIZE];
    if (!OsResourceToWide(a_szResourceName, wszName) ||
        !UpdateResourceW(hupdate, OS_RESOURCE_RTRCDATA, wszName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                         const_cast<void*>(a_pvData), a_u32Size))
    {
        OSLOG_DEBUG("UpdateResource failed...<%s>", a_szResourceName);
        // Discard the pending update, which also releases its handle.
        EndUpdateResourceW(hupdate, TRUE);
        return OS_STS_FAILURE;
    }

    if (!EndUpdateResourceW(hupdate, FALSE))
    {
        OSLOG(OS_LOG_ERROR, "::EndUpdateResource failed...%s", a_szResourceName);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}
