/// @file
/// COsFile: the library's handle on one open file.
#pragma once

#include "os_cosbase.h"
#include "os_costime.h"

#include <cstdarg>

/// Room for the UTF-8 text of any path within the system's limit of
/// OS_PATH_SIZE - 1 UTF-16 units: every unit takes at most three bytes.
const int OS_PATH_UTF8_SIZE = (OS_PATH_SIZE - 1) * 3 + 1;

/// How Open finds or creates the file (creation disposition).
enum EOSFILEOPEN : int32_t
{
    OS_FILEOPEN_CREATEALWAYS = 1,      ///< create, truncating an existing file
    OS_FILEOPEN_OPENEXISTING = 2,
    OS_FILEOPEN_OPENALWAYS = 3,        ///< create when missing
    OS_FILEOPEN_CREATETEMPORARY = 4    ///< create always, deleted when closed
};

/// Access values 1-3 of EOSFILEACCESS (os_cosfile.h) and, for Open only, no data access.
const int32_t OS_FILEACCESS_NONE = 4;

/// What other openers may do while the file is open.
enum EOSFILESHARE : int32_t
{
    OS_FILESHARE_NONE = 1,
    OS_FILESHARE_READ = 2,
    OS_FILESHARE_WRITE = 3,
    OS_FILESHARE_READWRITE = 4
};

/// Where SetPosition counts from.
enum EOSFILEPOINTER : int32_t
{
    OS_FILEPOINTER_BEGIN = 1,
    OS_FILEPOINTER_CURRENT = 2,
    OS_FILEPOINTER_END = 3
};

/// Open modes of OpenLibrary (the EOSFILEOPEN values 1 and 2).
const int32_t OS_FILEOPEN_LOADLIBRARY = 1;     ///< load the library; this object then frees it
const int32_t OS_FILEOPEN_LOADEDLIBRARY = 2;   ///< use a module the process has loaded already

/// What GetProcedure looks for.
enum EOSFILEPROCEDURE : int32_t
{
    OS_FILEPROCEDURE_EXPORT = 1,        ///< a plain exported name
    OS_FILEPROCEDURE_XMLCALLBACK = 2,   ///< static EOSSTS Class::Class_Name(OsXmlCallback*)
    OS_FILEPROCEDURE_SIMCALLBACK = 3    ///< the same taking SimCallback*, or such a free function
};

/// Names the program's own module where a library handle is expected.
#define OS_FILE_OWNLIBRARY (reinterpret_cast<HMODULE>(static_cast<INT_PTR>(-1)))

/// Regions one file object can hold locked at once.
const int OS_FILE_LOCKSLOTS = 64;
/// Default size of the buffer Printf formats into.
const uint32_t OS_FILE_PRINTFBUFFERSIZE = 65536;

class COsFileImpl;

/// The library's handle on one open file: open, read, write, position, times, region locks, formatted writes,
/// and a library opened by name. Create it with OsMemNew (or on the stack); it closes what it holds when
/// destroyed.
class COsFile
{
public:
    COsFile();
    ~COsFile();
    COsFile(const COsFile&) = delete;
    COsFile& operator=(const COsFile&) = delete;

    /// 0 opened; 257 not found, 258 access denied, 259 cannot be created,
    /// 260 held by another, 1 other failures, 3 bad argument.
    EOSSTS Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess, int32_t a_eosfileshare);
    /// Whether a file is open.
    bool IsOpen();
    /// Releases the handle, the object's byte-range locks and the formatting buffer.
    EOSSTS Close();
    /// Reads up to a_u32Bytes into a_pBuffer; *a_pu32Read tells how many were read (0 at the end).
    EOSSTS Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read);
    /// Writes a_u32Bytes at the current position.
    EOSSTS Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written);
    /// The file's size in bytes.
    EOSSTS GetSize(uint32_t* a_psizetBytes);
    /// The name the file was opened with.
    EOSSTS GetName(char* a_szName, int32_t a_lCapacity);
    /// The current position.
    EOSSTS GetPosition(uint32_t* a_psizetBytes);
    /// Moves the position by a_lDistance from the origin a_eosfilepointer (an EOSFILEPOINTER).
    EOSSTS SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance);
    /// Ends the file at the current position.
    EOSSTS SetEnd();
    /// Writes the system's buffers for the file to disk.
    EOSSTS Flush();
    /// The last access and last write times (either pointer may be null).
    EOSSTS GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite);
    /// Sets the last access and last write times (a null pointer leaves that time).
    EOSSTS SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite);
    /// 0 locked (or already held by this object), 4 held elsewhere, 1 no free slot.
    EOSSTS LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs);
    /// Unlocks a region locked with LockRegion.
    EOSSTS UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    /// Tests whether the region could be locked now.
    EOSSTS TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    /// Sets the size of the buffer Printf formats into; returns the previous size.
    int32_t SetPrintfBufferSize(int32_t a_lBytes);
    /// Writes printf-formatted text at the current position; returns the bytes written, -1 on failure.
    int32_t Printf(const char* a_szFormat, ...) OS_PRINTF_FORMAT(2, 3);
    /// Printf with a va_list.
    int32_t VPrintf(const char* a_szFormat, va_list a_valist);

    /// Libraries. The object holds at most one; a second OpenLibrary replaces
    /// the handle without freeing the first library, whose procedures callers
    /// may still hold. 0 loaded or found, 1 not, 3 bad argument.
    EOSSTS OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate);
    void CloseLibrary();   ///< frees the library only when this object loaded it
    /// Whether a library is open.
    bool IsLibraryOpen();
    /// The address of a procedure in a_hModule, or in the object's library
    /// with OS_FILE_OWNLIBRARY; null when there is none.
    void* GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure);

    /// 0 when the printer took every byte, 1 otherwise.
    EOSSTS PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes);
    /// 0 once the sound is started (it plays on without waiting), 1 when it
    /// cannot be, 3 for a null name.
    EOSSTS PlaySoundFile(const char* a_szSoundName);

    /// The implementation; null when its creation failed.
    COsFileImpl* m_posfileimpl;

private:
    bool HasImpl() const;
};
