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
/// destroyed. Not synchronised: one thread uses an object at a time. Without an implementation every call
/// fails (1, -1, false or null) with a warning line.
class COsFile
{
public:
    COsFile();
    ~COsFile();
    COsFile(const COsFile&) = delete;
    COsFile& operator=(const COsFile&) = delete;

    /// 0 opened; 257 not found, 258 access denied, 259 cannot be created,
    /// 260 held by another, 1 other failures, 3 bad argument.
    /// A file open on the object before is closed first. The shared modes also share delete, so that a
    /// whole-file writer may replace the file meanwhile; OS_FILESHARE_NONE stays exclusive.
    /// @param a_szFilename the file's path (UTF-8); null or past the path limit is refused (never cut).
    /// @param a_eosfileopen an EOSFILEOPEN value (1 to 4).
    /// @param a_eosfileaccess OS_FILEACCESS_READ, _WRITE, _READWRITE or OS_FILEACCESS_NONE (1 to 4).
    /// @param a_eosfileshare an EOSFILESHARE value (1 to 4).
    /// @return 0 opened; 257 not found (also a name that does not convert); 258 access denied; 259 cannot be
    /// created; 260 another program holds it; 1 any other refusal of the system or no implementation; 3 a null
    /// name, a value out of range, or a path past the limit.
    EOSSTS Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess, int32_t a_eosfileshare);
    /// Whether a file is open.
    /// @return true while the object holds an open file.
    bool IsOpen();
    /// Releases the handle, the object's byte-range locks and the formatting buffer. The library (OpenLibrary)
    /// stays.
    /// @return 0, always.
    EOSSTS Close();
    /// Reads up to a_u32Bytes into a_pBuffer; *a_pu32Read tells how many were read (0 at the end).
    /// @param a_pBuffer the destination; null is refused.
    /// @param a_u32Bytes the most bytes to read.
    /// @param a_pu32Read receives the bytes read; null when not wanted.
    /// @return 0 read (fewer bytes, or none, at the end of the file); 1 the system's read failed (a locked region,
    /// for one) or no implementation; 3 no open file or a null buffer.
    EOSSTS Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read);
    /// Writes a_u32Bytes at the current position.
    /// @param a_pBuffer the bytes; null is refused.
    /// @param a_u32Bytes how many.
    /// @param a_pu32Written receives the bytes written; null when not wanted.
    /// @return 0 written (check *a_pu32Written for a short write); 1 the system's write failed or no
    /// implementation; 3 no open file or a null buffer.
    EOSSTS Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written);
    /// The file's size in bytes: its low 32 bits.
    /// @param a_psizetBytes receives the size; null is refused.
    /// @return 0; 3 no open file or a null pointer; 1 no implementation.
    EOSSTS GetSize(uint32_t* a_psizetBytes);
    /// The name the file was opened with, as given.
    /// @param a_szName receives it, cut to fit (a warning line); null is refused.
    /// @param a_lCapacity its size in bytes, terminator included.
    /// @return 0 copied; 2 the name did not fit: a_szName holds its first a_lCapacity - 1 bytes, terminated
    /// (nothing is written for a capacity of 0 or less); 1 no open file, a null buffer, or no implementation.
    EOSSTS GetName(char* a_szName, int32_t a_lCapacity);
    /// The current position: its low 32 bits.
    /// @param a_psizetBytes receives it; null is refused.
    /// @return 0; 3 no open file or a null pointer; 1 no implementation.
    EOSSTS GetPosition(uint32_t* a_psizetBytes);
    /// Moves the position by a_lDistance from the origin a_eosfilepointer (an EOSFILEPOINTER).
    /// @param a_eosfilepointer OS_FILEPOINTER_BEGIN, _CURRENT or _END.
    /// @param a_lDistance bytes, negative backwards.
    /// @return 0 (a move the system refuses is not reported); 3 no open file or another origin; 1 no
    /// implementation.
    EOSSTS SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance);
    /// Ends the file at the current position.
    /// @return 0 (a refusal of the system is not reported); 3 no open file; 1 no implementation.
    EOSSTS SetEnd();
    /// Writes the system's buffers for the file to disk.
    /// @return 0 (a failed flush is not reported); 3 no open file; 1 no implementation.
    EOSSTS Flush();
    /// The last access and last write times (either pointer may be null), in universal time.
    /// @param a_ptimerecordAccess receives the last access time; null when not wanted.
    /// @param a_ptimerecordWrite receives the last write time; null when not wanted.
    /// @return 0 read; 1 no open file, the system cannot tell, or no implementation.
    EOSSTS GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite);
    /// Sets the last access and last write times (a null pointer leaves that time), in universal time.
    /// @param a_ptimerecordAccess the new last access time; null, or a record holding no valid time, leaves it.
    /// @param a_ptimerecordWrite the new last write time; null or invalid leaves it.
    /// @return 0 set; 1 no open file, the system refused, or no implementation.
    EOSSTS SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite);
    /// 0 locked (or already held by this object), 4 held elsewhere, 1 no free slot.
    /// Tries once at once, then every 100 ms until a_lWaitMs has passed. The region is held until UnlockRegion
    /// or Close; other handles, in this process too, are kept out of it.
    /// @param a_sizetOffset the region's first byte.
    /// @param a_sizetRegion its length in bytes; 0 is refused.
    /// @param a_lWaitMs how long to keep trying, in milliseconds; 100 or less tries once.
    /// @return 0 locked, or this object holds that region already; 4 another handle holds bytes of it; 1 no open
    /// file, a length of 0, all OS_FILE_LOCKSLOTS regions in use, or no implementation.
    EOSSTS LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs);
    /// Unlocks a region locked with LockRegion (the same offset and length).
    /// @param a_sizetOffset the region's first byte.
    /// @param a_sizetRegion its length; 0 is refused.
    /// @return 0 (also for a region this object did not hold, and without an implementation); 1 no open file or
    /// a length of 0.
    EOSSTS UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    /// Tests whether the region could be locked now, without keeping it.
    /// @param a_sizetOffset the region's first byte.
    /// @param a_sizetRegion its length; 0 is refused.
    /// @return 0 it could (or this object holds it); 4 another handle holds bytes of it; 1 as LockRegion.
    EOSSTS TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    /// Sets the size of the buffer Printf formats into; returns the previous size. The current buffer is given
    /// back; the next Printf takes one of the new size.
    /// @param a_lBytes the size in bytes, terminator included; positive.
    /// @return the previous size; -1 without an implementation.
    int32_t SetPrintfBufferSize(int32_t a_lBytes);
    /// Writes printf-formatted text at the current position; returns the bytes written, -1 on failure.
    /// The buffer comes from the memory manager: before the start and after the stop this answers -1.
    /// @param a_szFormat the format (Windows runtime conventions); null is refused.
    /// @param ... the values the format names.
    /// @return the bytes written; -1 for a null format, no memory manager or buffer, a text that does not fit
    /// the buffer or is empty, a failed or empty write, or no implementation.
    int32_t Printf(const char* a_szFormat, ...) OS_PRINTF_FORMAT(2, 3);
    /// Printf with a va_list.
    /// @param a_szFormat the format; null is refused.
    /// @param a_valist the values the format names.
    /// @return as Printf.
    int32_t VPrintf(const char* a_szFormat, va_list a_valist);

    /// Libraries. The object holds at most one; a second OpenLibrary replaces
    /// the handle without freeing the first library, whose procedures callers
    /// may still hold. 0 loaded or found, 1 not, 3 bad argument.
    /// A load first puts this process's service-arguments document into ORB_OSSERVICESARGUMENTS, and runs the
    /// library's start-up code (an exception there is caught and logged).
    /// @param a_szLibrary the library's name or path (UTF-8); null is refused.
    /// @param a_eosfileopen OS_FILEOPEN_LOADLIBRARY (load it; this object frees it) or OS_FILEOPEN_LOADEDLIBRARY
    /// (a module the process has loaded already; never freed here).
    /// @param a_szAlternate null, or "+" and a suffix tried once more on the name when the first try fails
    /// ("+_x64": "scanner" then "scanner_x64").
    /// @return 0 loaded or found; 1 neither name loads (or is loaded), an alternate without its "+", or no
    /// implementation; 3 a null name or another open mode.
    EOSSTS OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate);
    /// Forgets the library; frees it only when this object loaded it.
    void CloseLibrary();
    /// Whether a library is open.
    /// @return true while the object holds one.
    bool IsLibraryOpen();
    /// The address of a procedure in a_hModule, or in the object's library
    /// with OS_FILE_OWNLIBRARY; null when there is none.
    /// @param a_szProcedure the name (1,023 bytes at most): an export's name, or for the callback kinds
    /// "Class_Name" or "scope::Class_Name", looked up under each compiler's decorated form; null is refused.
    /// @param a_hModule the module, borrowed; OS_FILE_OWNLIBRARY for the library this object holds.
    /// @param a_eosfileprocedure an EOSFILEPROCEDURE value.
    /// @return the procedure, valid while the module stays loaded; null when not found, for a refused argument,
    /// OS_FILE_OWNLIBRARY without a library, or no implementation.
    void* GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure);

    /// 0 when the printer took every byte, 1 otherwise. The bytes go to the printer as one raw document, through
    /// winspool loaded from the system folder for the call. Needs no open file.
    /// @param a_szPrinter the printer's name (ANSI code page); null is refused.
    /// @param a_pData the bytes; null is refused.
    /// @param a_u32Bytes how many.
    /// @return 0 every byte taken; 1 a null argument, no spooler, a printer that does not open, fewer bytes taken,
    /// or no implementation.
    EOSSTS PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes);
    /// 0 once the sound is started (it plays on without waiting), 1 when it
    /// cannot be, 3 for a null name. A new sound ends the one playing. Needs no open file; any thread.
    /// @param a_szSoundName the sound file's path (UTF-8); null, or past the path limit, is refused.
    /// @return 0 started (Wine also answers 0 for a missing file); 1 winmm cannot be loaded, the system refused,
    /// or no implementation; 3 a null name or a path too long.
    EOSSTS PlaySoundFile(const char* a_szSoundName);

    /// The implementation; null when its creation failed.
    COsFileImpl* m_posfileimpl;

private:
    bool HasImpl() const;
};
