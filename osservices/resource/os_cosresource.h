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
    /// A library given as a path is loaded (its start-up code runs) and stays loaded until Release.
    /// @param a_szLibrary null for the running executable, OS_RESOURCE_LOCAL for the application's module, else
    /// a module's path (UTF-8).
    /// @param a_szResourceName the resource's name (UTF-8); null is refused.
    /// @param a_eosresourcetype OS_RESOURCETYPE_RCDATA.
    /// @return 0 loaded (GetData and GetSize show it); 1 the object already holds a resource (Release it first),
    /// another type, a module that cannot be loaded, a resource not found, or no implementation; 3 a null name.
    EOSSTS Get(const char* a_szLibrary, const char* a_szResourceName, int32_t a_eosresourcetype);
    /// Releases the resource that Get holds, and a library Get loaded for it.
    void Release();
    /// The size in bytes of the resource Get holds.
    /// @return the size; 0 when none is held.
    uint32_t GetSize();
    /// The resource's bytes where the system mapped them: read-only, valid
    /// until Release or destruction (or a trailer Update, which releases it).
    /// @return the data, owned by the module; null when none is held.
    const void* GetData();

    /// Adds or replaces a_szResourceName with a_u32Size bytes of a_pvData; null
    /// data or size 0 removes it. Without a_bTrailer the file is an executable
    /// whose Windows resources are updated; with it the resource goes behind
    /// the file's trailer. 0 done, 1 failure, 3 null argument.
    /// An executable keeps an empty resource for data of size 0; a trailer removes it then. A trailer update
    /// reads the whole file (memory from the memory manager, so not before the start), writes the new version
    /// beside it and puts it in place in one step; it then releases what this object held (Get, FindFirst).
    /// @param a_szFilename the file (UTF-8); null is refused. A trailer file must exist and be writable.
    /// @param a_szResourceName the name (UTF-8; a trailer keeps 31 bytes and compares ASCII without case); null or
    /// empty is refused.
    /// @param a_eosresourcetype OS_RESOURCETYPE_RCDATA.
    /// @param a_u32Size the data's size in bytes.
    /// @param a_pvData the data, copied into the file; null removes the resource.
    /// @param a_bTrailer false: a Windows resource of an executable; true: a resource behind the trailer.
    /// @return 0 done (also removing a name the trailer does not hold); 1 another type; the file cannot be
    /// opened, read or replaced; a damaged trailer; no free slot (62 used); a file of 2 GB or more; no memory
    /// manager (trailer form); the system refused the executable update; or no implementation. 3 a null file
    /// name, a null or empty resource name.
    EOSSTS Update(const char* a_szFilename, const char* a_szResourceName, int32_t a_eosresourcetype,
                  uint32_t a_u32Size, const void* a_pvData, bool a_bTrailer);

    /// Names of the module's raw-data resources that have names (numbered ones
    /// are passed over). 0 a name was copied, 2 a name was cut to fit, 6 no (further) names, 1 failure,
    /// 3 null buffer. The module is mapped as data only and freed again before the call returns; the names
    /// (each cut to 63 bytes, 4,096 bytes in all) are kept in a buffer of the memory manager until FindClose.
    /// @param a_szLibrary null, OS_RESOURCE_LOCAL or a module's path, as for Get.
    /// @param a_szResourceName receives the first name, cut to fit (a warning line).
    /// @param a_lSize its size in bytes, terminator included.
    /// @return 0 a name was copied whole; 2 the first name did not fit: a_szResourceName holds its first
    /// a_lSize - 1 bytes, terminated (nothing for a size of 0 or less), and FindNext goes on with the next name;
    /// 6 the module has no named raw-data resource; 1 no memory manager, a module that cannot be loaded, or no
    /// implementation; 3 a null buffer.
    EOSSTS FindFirst(const char* a_szLibrary, char* a_szResourceName, int32_t a_lSize);
    /// The next resource name; 6 when there is no more.
    /// @param a_szResourceName receives the name, cut to fit.
    /// @param a_lSize its size in bytes, terminator included.
    /// @return 0 copied whole; 2 the name did not fit: a_szResourceName holds its first a_lSize - 1 bytes,
    /// terminated (nothing for a size of 0 or less), and the next call gives the next name; 6 no more names; 1 no
    /// FindFirst before (or FindClose since), or no implementation; 3 a null buffer.
    EOSSTS FindNext(char* a_szResourceName, int32_t a_lSize);
    /// Ends a name enumeration and gives its buffer back.
    void FindClose();

    /// The implementation; null when its creation failed.
    COsResourceImpl* m_posresourceimpl;

private:
    bool HasImpl() const;
};
