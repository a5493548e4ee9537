/// @file
/// Resources: raw-data resources of the running program or of another module,
/// the names a module holds, and writing resources into files, either as
/// Windows resources of an executable or as named blocks appended to any file
/// behind a trailer.
///
/// Library names select the module: null is the running executable,
/// OS_RESOURCE_LOCAL the application's module, anything else a file (UTF-8 path)
/// that the object loads. Resource names are UTF-8 too.
///
///     COsResource osresource;
///     if (osresource.Get(OS_RESOURCE_LOCAL, "VERSION", OS_RESOURCETYPE_RCDATA) == OS_STS_SUCCESS)
///         use(osresource.GetData(), osresource.GetSize());
#pragma once

#include "os_cosbase.h"

/// The kinds of resource the module handles.
enum EOSRESOURCETYPE : int32_t
{
    OS_RESOURCETYPE_RCDATA = 1   ///< RT_RCDATA, raw data
};

/// The library name that stands for the application's module.
const char* const OS_RESOURCE_LOCAL = "OsResourceGetLocal";

/// Bytes of the enumeration buffer (NUL-separated names) and the longest name
/// an enumeration keeps, in bytes without the terminator.
const uint32_t OS_RESOURCE_ENUMSIZE = 4096;
/// Longest resource name an enumeration returns.
const int32_t OS_RESOURCE_ENUMNAMEMAX = 63;

class COsResourceImpl;

/// One object holds at most one loaded resource (Get ... Release) and, apart
/// from it, one enumeration (FindFirst, FindNext ... FindClose). One thread per object.
class COsResource
{
public:
    COsResource();
    ~COsResource();
    COsResource(const COsResource&) = delete;
    COsResource& operator=(const COsResource&) = delete;

    /// 0 loaded; 1 in use, unknown type, module or resource not found; 3 null name.
    EOSSTS Get(const char* a_szLibrary, const char* a_szResourceName, int32_t a_eosresourcetype);
    /// Releases the resource that Get holds.
    void Release();
    /// The size in bytes of the resource Get holds.
    uint32_t GetSize();
    /// The resource's bytes where the system mapped them: read-only, valid
    /// until Release or destruction.
    const void* GetData();

    /// Adds or replaces a_szResourceName with a_u32Size bytes of a_pvData; null
    /// data or size 0 removes it. Without a_bTrailer the file is an executable
    /// whose Windows resources are updated; with it the resource goes behind
    /// the file's trailer. 0 done, 1 failure, 3 null argument.
    EOSSTS Update(const char* a_szFilename, const char* a_szResourceName, int32_t a_eosresourcetype,
                  uint32_t a_u32Size, const void* a_pvData, bool a_bTrailer);

    /// Names of the module's raw-data resources that have names (numbered ones
    /// are passed over). 0 a name was copied, 6 no (further) names, 1 failure,
    /// 3 null buffer.
    EOSSTS FindFirst(const char* a_szLibrary, char* a_szResourceName, int32_t a_lSize);
    /// The next resource name; 6 when there is no more.
    EOSSTS FindNext(char* a_szResourceName, int32_t a_lSize);
    /// Ends a name enumeration.
    void FindClose();

    /// The implementation; null when its creation failed.
    COsResourceImpl* m_posresourceimpl;

private:
    bool HasImpl() const;
};
