/// @file
/// Types and helpers shared by every module of the services library:
/// statuses, log levels, the spin lock, the log call and the object-creation helper.
#pragma once

#include <windows.h>

#include <cstdint>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------
// Statuses. 0 is success; every other value names one kind of failure.
// ---------------------------------------------------------------------------
/// The status of library operations; 0 is success, every other value names one kind of failure (OsStatusText gives its words).
enum EOSSTS : int32_t
{
    OS_STS_SUCCESS = 0,
    OS_STS_FAILURE = 1,            ///< failure or not found
    OS_STS_NOMEMORY = 2,           ///< out of memory or buffer too small
    OS_STS_BADARGUMENT = 3,        ///< bad or null argument, number out of range
    OS_STS_BUSY = 4,               ///< already locked or busy
    OS_STS_TIMEOUT = 5,            ///< timed out
    OS_STS_NOMORE = 6,             ///< nothing loaded, no such node, no more items
    OS_STS_ABANDONED = 13,         ///< mutex abandoned or watched process ended
    OS_STS_NOTFOUND = 257,         ///< not found or cannot be opened
    OS_STS_ACCESSDENIED = 258,
    OS_STS_CANNOTCREATE = 259,
    OS_STS_SHARINGVIOLATION = 260,
    OS_STS_EXISTS = 261,
    OS_STS_NOTATTEMPTED = 262
};

/// The one translation of a system error code into a status: not found, access
/// denied, cannot create, sharing violation, already exists; 1 for the rest. Any thread.
/// @param a_dwError a system error code, as GetLastError gives it.
/// @return 0 for ERROR_SUCCESS; 257 file or path not found; 258 access denied; 259 ERROR_CANNOT_MAKE;
/// 260 sharing violation; 261 ERROR_ALREADY_EXISTS or ERROR_FILE_EXISTS; 1 any other code.
EOSSTS OsStatusFromSystemError(DWORD a_dwError);

/// The name and meaning of a status, as "NAME: meaning" (for example
/// "OS_STS_NOMORE: no such node" for the XML module). The same number means
/// different things in different modules, so the caller names the module that
/// returned it by its folder name: "cfg", "file", "log", "string", "mem",
/// "time", "thread", "sync", "xml", "resource" or "locale". Every status a
/// module's calls answer has that module's own text (0 is "success" for all).
/// A null, empty or unknown module, or a number the module never answers (any
/// number for "log" and "string", whose calls answer no status), gives the
/// meaning shared by all modules; a number no module uses gives "unknown
/// status". The text is constant; any thread may call this before the start
/// and after the stop.
/// @param a_szModule the module's folder name; null or unknown gives the shared meaning.
/// @param a_eossts the status to name.
/// @return a constant text of the library, never null; the caller neither frees nor changes it.
const char* OsStatusText(const char* a_szModule, EOSSTS a_eossts);

/// Lower-cases a_dwLength UTF-16 units in place with the system's case table
/// (file-system casing, as CharLowerBuffW). Through kernel32, so that the
/// library imports nothing from user32: loading user32 starts the window and
/// font machinery, which costs a console program more than its whole work. Any thread.
/// @param a_wszText the text, changed in place; it needs no terminator. Null does nothing.
/// @param a_dwLength how many UTF-16 units to lower-case; 0 does nothing.
void OsLowerCaseWide(wchar_t* a_wszText, DWORD a_dwLength);

// ---------------------------------------------------------------------------
// Log levels (the level of one log call).
// ---------------------------------------------------------------------------
/// Log levels (the level of one log call).
enum EOSLOGFLAG : uint32_t
{
    OS_LOG_ERROR = 1,              ///< 'E': written whenever the log is open
    OS_LOG_DEBUG = 4,              ///< debug detail: issued only while debug is on
    OS_LOG_SPECIAL8 = 8,           ///< the one ordinary level that passes mode 16
    /// The level of an ordinary line (a value read, a step done): written
    /// whenever the log is open, debug on or off, marked '.', never echoed to
    /// standard error; held back by the module filter and by mode 64. Level 8.
    OS_LOG_ORDINARY = OS_LOG_SPECIAL8,
    OS_LOG_FLUSH = 16,             ///< mask: flush the file after this line
    OS_LOG_SPECIAL32 = 32,         ///< written only once the level-32 latch is set
    OS_LOG_WARNING = 64,           ///< 'A': also echoed to standard error
    OS_LOG_MEMORY = 256,           ///< trace of normal memory
    OS_LOG_MEMORYVIRTUAL = 4352    ///< trace of virtual memory
};

/// Size of every path buffer of the library, terminator included.
const int OS_PATH_SIZE = MAX_PATH;

// ---------------------------------------------------------------------------
// Spin lock on a 32-bit word: 0 free, 1 held. Not re-entrant, no owner kept.
// ---------------------------------------------------------------------------
/// Spin lock on a 32-bit word: 0 free, 1 held. Not re-entrant, no owner kept.
typedef volatile LONG OsSpinWord;

/// Acquires the lock; yields the processor between attempts. Not re-entrant. Any thread (or process, for a
/// word in shared memory); a holder that ended leaves the word held for good.
/// @param a_plWord the lock word; must not be null.
void OsSpinLock(OsSpinWord* a_plWord);
/// Acquires the lock when it is free, without waiting. Any thread.
/// @param a_plWord the lock word; must not be null.
/// @return 0 acquired (the caller releases it with OsSpinUnlock); 4 busy (held by someone, the caller included).
EOSSTS OsSpinTryLock(OsSpinWord* a_plWord);
/// Releases the lock, whoever holds it: no owner is checked. Any thread.
/// @param a_plWord the lock word; must not be null.
void OsSpinUnlock(OsSpinWord* a_plWord);

/// Whether the thread a lock word names as its holder has certainly ended, so
/// that a waiter may take the lock over: no thread of that identifier exists,
/// its object is signalled, or (a_dwProcessId non-zero) the identifier now
/// belongs to a thread of another process. A thread that may not be opened is
/// taken to run. Keeps the caller's last error. Any thread.
/// @param a_dwThreadId the identifier of the holder's thread, as the lock word records it.
/// @param a_dwProcessId the holder's process identifier; 0 when unknown (the process is then not compared).
/// @return true when the holder has certainly ended; false when it may still run.
bool OsLockHolderEnded(DWORD a_dwThreadId, DWORD a_dwProcessId);

// ---------------------------------------------------------------------------
// The log call. Every line names the caller's source file as ".\" + base name
// and the line; arguments are evaluated only while a logger exists.
// ---------------------------------------------------------------------------
#if defined(__clang__)
// clang has no ms_printf; its printf check knows the Windows runtime's forms.
#define OS_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#elif defined(__GNUC__)
#define OS_PRINTF_FORMAT(fmt, args) __attribute__((format(ms_printf, fmt, args)))
#else
/// Lets the compiler check a printf-style format (fmt: the format's argument number, args: the first variadic
/// one).
#define OS_PRINTF_FORMAT(fmt, args)
#endif

// Around a call whose literal format the compiler's check flags although the
// Windows runtime formats it as meant: '0' flags beside a precision, "%hs".
#if defined(__GNUC__)
#define OS_FORMAT_CHECK_OFF _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wformat\"")
#define OS_FORMAT_CHECK_ON _Pragma("GCC diagnostic pop")
#else
/// Turns off the compiler's format check (for a format built at run time).
#define OS_FORMAT_CHECK_OFF
/// Turns it on again.
#define OS_FORMAT_CHECK_ON
#endif

#if defined(__FILE_NAME__)
#define OS_SOURCE_FILE ".\\" __FILE_NAME__
#else
/// The source file name a log line names.
#define OS_SOURCE_FILE __FILE__
#endif

/// The source position for helpers that log for their caller: file, line.
#define OS_HERE OS_SOURCE_FILE, __LINE__

class COsLog;
extern COsLog* g_poslog;   ///< null before the start, after the stop, or when creation failed

/// Writes one line through the process-wide logger; keeps the caller's last error. Without a logger (before
/// the start, after the stop) nothing is written. Any thread; COsLog::Print says which lines pass.
/// @param a_szModule the caller's source file as the line names it (OS_HERE gives ".\\name.cpp"); null is
/// shown empty.
/// @param a_iLine the caller's source line.
/// @param a_eoslogflag the level, one EOSLOGFLAG value (OS_LOG_FLUSH may be added).
/// @param a_szFormat the message as a printf format (Windows runtime conventions); null writes an empty message.
/// @param ... the values the format names.
void OsLogPrint(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, ...)
    OS_PRINTF_FORMAT(4, 5);

/// True while a logger exists and its level value is non-zero. Any thread.
/// @return whether debug lines (level 4) are written.
bool OsLogDebugOn();

/// The logger's log file path; empty without a logger or without a log path. Any thread.
/// @param a_szBuffer receives the path; null does nothing.
/// @param a_lSize its size in characters, terminator included; below 1 does nothing. A longer path is cut.
void OsLogGetFilename(char* a_szBuffer, int32_t a_lSize);

/// Writes a log line at a level; evaluates its arguments only while a logger exists.
#define OSLOG(level, ...)                                         \
    do {                                                          \
        if (g_poslog) OsLogPrint(OS_HERE, (level), __VA_ARGS__);  \
    } while (0)

/// Writes a debug line (level 4); evaluates its arguments only while debug is on.
#define OSLOG_DEBUG(...)                                          \
    do {                                                          \
        if (OsLogDebugOn()) OsLogPrint(OS_HERE, OS_LOG_DEBUG, __VA_ARGS__); \
    } while (0)

// ---------------------------------------------------------------------------
// Seams: what lower modules need from the log and the start, without standing
// on those modules.
// ---------------------------------------------------------------------------

/// The logger's level value (COsLog::GetDebug); 0 without a logger. Any thread.
/// @return the level value, its latched mode bits removed.
int32_t OsLogLevel();
/// The bit of that value that has the memory manager validate the heaps
/// around each allocation and release (the log's OS_LOGMODE_HEAPCHECK).
const int32_t OS_LOGLEVEL_HEAPCHECK = 512;

/// Puts the process's service-arguments document into ORB_OSSERVICESARGUMENTS,
/// right before a library is loaded or a child process started, so that they
/// join the log run. Does nothing before the start has composed a document.
void ExportServiceArguments();

// ---------------------------------------------------------------------------
// Object creation. Library objects come from an ordinary new that never throws
// out of the library; creation and deletion are traced while debug is on.
// Use: OsMemNew<COsCfgImpl>(OS_HERE, "COsCfgImpl", args...).
// ---------------------------------------------------------------------------
/// Writes the creation trace of an object (while debug is on), or "OsMemNew failed..." at level 64 for a null
/// object. Any thread.
/// @param a_szModule the caller's source file (OS_HERE).
/// @param a_iLine the caller's source line.
/// @param a_pvObject the new object; null means its creation failed.
/// @param a_sizetBytes its size in bytes.
/// @param a_szClass its class name as the trace shows it.
void OsMemNewTrace(const char* a_szModule, int a_iLine, const void* a_pvObject, size_t a_sizetBytes,
                   const char* a_szClass);
/// Writes the deletion trace of an object (while debug is on). Any thread.
/// @param a_szModule the caller's source file (OS_HERE).
/// @param a_iLine the caller's source line.
/// @param a_pvObject the object about to be deleted.
void OsMemDeleteTrace(const char* a_szModule, int a_iLine, const void* a_pvObject);

template <class T, class... TArgs>
/// Creates a T with new, guarded against failure: traced while debug is on, "OsMemNew failed..." at level 64
/// and null when it fails. Release it with OsMemDelete. An exception of the constructor is caught. The block comes
/// from the ordinary heap, not from the memory manager, so this works before the start. Any thread.
/// @param a_szModule the caller's source file (OS_HERE).
/// @param a_iLine the caller's source line.
/// @param a_szClass the class name the trace shows.
/// @param a_args the constructor's arguments.
/// @return the new object, owned by the caller; null when it could not be made.
T* OsMemNew(const char* a_szModule, int a_iLine, const char* a_szClass, TArgs&&... a_args)
{
    T* pobject = nullptr;
    try
    {
        pobject = new (std::nothrow) T(std::forward<TArgs>(a_args)...);
    }
    catch (...)
    {
        pobject = nullptr;
    }
    OsMemNewTrace(a_szModule, a_iLine, pobject, sizeof(T), a_szClass);
    return pobject;
}

/// Deletes an object made by OsMemNew and clears the owner's pointer first. Any thread.
/// @param a_szModule the caller's source file (OS_HERE).
/// @param a_iLine the caller's source line.
/// @param a_pobject the owner's pointer, null afterwards; already null does nothing.
template <class T>
void OsMemDelete(const char* a_szModule, int a_iLine, T*& a_pobject)
{
    T* pobject = a_pobject;
    if (!pobject) return;
    a_pobject = nullptr;
    OsMemDeleteTrace(a_szModule, a_iLine, pobject);
    delete pobject;
}
