// COsFile: the library's handle on one open file.
#pragma once

#include "os_cosbase.h"
#include "os_costime.h"

#include <cstdarg>

// Room for the UTF-8 text of any path within the system's limit of
// OS_PATH_SIZE - 1 UTF-16 units: every unit takes at most three bytes.
const int OS_PATH_UTF8_SIZE = (OS_PATH_SIZE - 1) * 3 + 1;

enum EOSFILEOPEN : int32_t
{
    OS_FILEOPEN_CREATEALWAYS = 1,      // create, truncating an existing file
    OS_FILEOPEN_OPENEXISTING = 2,
    OS_FILEOPEN_OPENALWAYS = 3,        // create when missing
    OS_FILEOPEN_CREATETEMPORARY = 4    // create always, deleted when closed
};

// Access values 1-3 of EOSFILEACCESS (os_cosfile.h) and, for Open only, no data access.
const int32_t OS_FILEACCESS_NONE = 4;

enum EOSFILESHARE : int32_t
{
    OS_FILESHARE_NONE = 1,
    OS_FILESHARE_READ = 2,
    OS_FILESHARE_WRITE = 3,
    OS_FILESHARE_READWRITE = 4
};

enum EOSFILEPOINTER : int32_t
{
    OS_FILEPOINTER_BEGIN = 1,
    OS_FILEPOINTER_CURRENT = 2,
    OS_FILEPOINTER_END = 3
};

// Open modes of OpenLibrary (the EOSFILEOPEN values 1 and 2).
const int32_t OS_FILEOPEN_LOADLIBRARY = 1;     // load the library; this object then frees it
const int32_t OS_FILEOPEN_LOADEDLIBRARY = 2;   // use a module the process has loaded already

// What GetProcedure looks for.
enum EOSFILEPROCEDURE : int32_t
{
    OS_FILEPROCEDURE_EXPORT = 1,        // a plain exported name
    OS_FILEPROCEDURE_XMLCALLBACK = 2,   // static EOSSTS Class::Class_Name(OsXmlCallback*)
    OS_FILEPROCEDURE_SIMCALLBACK = 3    // the same taking SimCallback*, or such a free function
};

// The module argument of GetProcedure that stands for the object's own library.
#define OS_FILE_OWNLIBRARY (reinterpret_cast<HMODULE>(static_cast<INT_PTR>(-1)))

const int OS_FILE_LOCKSLOTS = 64;
const uint32_t OS_FILE_PRINTFBUFFERSIZE = 65536;

class COsFileImpl;

class COsFile
{
public:
    COsFile();
    ~COsFile();
    COsFile(const COsFile&) = delete;
    COsFile& operator=(const COsFile&) = delete;

    // 0 opened; 257 not found, 258 access denied, 259 cannot be created,
    // 260 held by another, 1 other failures, 3 bad argument.
    EOSSTS Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess, int32_t a_eosfileshare);
    bool IsOpen();
    // Releases the handle, the object's byte-range locks and the formatting buffer.
    EOSSTS Close();
    EOSSTS Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read);
    EOSSTS Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written);
    EOSSTS GetSize(uint32_t* a_psizetBytes);
    EOSSTS GetName(char* a_szName, int32_t a_lCapacity);
    EOSSTS GetPosition(uint32_t* a_psizetBytes);
    EOSSTS SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance);
    EOSSTS SetEnd();
    EOSSTS Flush();
    EOSSTS GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite);
    EOSSTS SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite);
    // 0 locked (or already held by this object), 4 held elsewhere, 1 no free slot.
    EOSSTS LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs);
    EOSSTS UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    EOSSTS TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    int32_t SetPrintfBufferSize(int32_t a_lBytes);
    int32_t Printf(const char* a_szFormat, ...) OS_PRINTF_FORMAT(2, 3);
    int32_t VPrintf(const char* a_szFormat, va_list a_valist);

    // Libraries. The object holds at most one; a second OpenLibrary replaces
    // the handle without freeing the first library, whose procedures callers
    // may still hold. 0 loaded or found, 1 not, 3 bad argument.
    EOSSTS OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate);
    void CloseLibrary();   // frees the library only when this object loaded it
    bool IsLibraryOpen();
    // The address of a procedure in a_hModule, or in the object's library
    // with OS_FILE_OWNLIBRARY; null when there is none.
    void* GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure);

    // 0 when the printer took every byte, 1 otherwise.
    EOSSTS PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes);
    // 0 once the sound is started (it plays on without waiting), 1 when it
    // cannot be, 3 for a null name.
    EOSSTS PlaySoundFile(const char* a_szSoundName);

    COsFileImpl* m_posfileimpl;

private:
    bool HasImpl() const;
};
