// COsResourceImpl: the state of one resource object and the operations on it.
#pragma once

#include "os_coshandle.h"
#include "os_cosresource.h"

// RT_RCDATA for the wide system calls, whatever the build's character set.
#define OS_RESOURCE_RTRCDATA MAKEINTRESOURCEW(10)

// The module a library name selects: owned when it was loaded for it (and so
// freed with it), borrowed when the process already had it.
typedef OsHandleOwnedOrBorrowed<OsLibraryTraits> OsResourceModule;

class COsResourceImpl
{
public:
    COsResourceImpl();
    ~COsResourceImpl();
    COsResourceImpl(const COsResourceImpl&) = delete;
    COsResourceImpl& operator=(const COsResourceImpl&) = delete;

    EOSSTS Get(const char* a_szLibrary, const char* a_szResourceName, int32_t a_eosresourcetype);
    void Release();
    EOSSTS Update(const char* a_szFilename, const char* a_szResourceName, int32_t a_eosresourcetype,
                  uint32_t a_u32Size, const void* a_pvData, bool a_bTrailer);
    EOSSTS FindFirst(const char* a_szLibrary, char* a_szResourceName, int32_t a_lSize);
    EOSSTS FindNext(char* a_szResourceName, int32_t a_lSize);
    void FindClose();

    // Appends one enumerated name at the cursor; false once the buffer is full.
    bool CollectName(const wchar_t* a_wszName);

    // A new object starts with all of it zero (no module).
    struct Pod
    {
        const uint8_t* m_pbData;    // the loaded resource; non-null: the object is in use
        uint32_t m_u32Size;         // its size in bytes
        char* m_pszEnum;            // OS_RESOURCE_ENUMSIZE bytes of NUL-separated names
        char* m_pszEnumCursor;      // the next name to hand out
        HRSRC m_hrsrc;
        HGLOBAL m_hglobal;
        OsResourceModule m_hmodule; // the module the resource comes from; owned when loaded here
    } pod;

private:
    bool LoadFromModule(const char* a_szResourceName);
    void ForgetModule();
    EOSSTS UpdateExecutable(const char* a_szFilename, const char* a_szResourceName, uint32_t a_u32Size,
                            const void* a_pvData);
    EOSSTS UpdateTrailer(const char* a_szFilename, const char* a_szResourceName, uint32_t a_u32Size,
                         const void* a_pvData);
};

// Selects the module of a library name (see os_cosresource.h). A named library
// is loaded as an ordinary module, or with a_bAsDataFile only mapped for its
// resources. False when it cannot be loaded.
bool OsResourceSelectModule(const char* a_szLibrary, bool a_bAsDataFile, OsResourceModule* a_posresourcemodule);

// A UTF-8 name or path in UTF-16 for a system call; false when it is missing
// or does not fit.
bool OsResourceToWide(const char* a_szText, wchar_t (&a_wszText)[OS_PATH_SIZE]);
