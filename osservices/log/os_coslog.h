/// @file
/// The process log: the facade COsLog, its implementation COsLogImpl and the
/// process-wide pointer g_poslog (declared in os_cosbase.h).
///
/// Every call writes one line to the log file: a fixed prefix (counter, time,
/// module, source line, the caller's last error, thread, state byte, level
/// letter), the caller's formatted message and CR LF. The file is opened for
/// each line, written at its end and closed again, shared for reading and
/// writing, so that every process of a run can log into the same file.
///
/// The service start creates the logger and stores it in g_poslog; the stop
/// destroys it. Modules log through the OSLOG macros of os_cosbase.h, which
/// skip the call while g_poslog is null.
#pragma once

#include "os_cosbase.h"
#include "os_coshandle.h"
#include "os_costime.h"

#include <cstdarg>

/// Sizes of the logger's fixed buffers, terminator included.
const int32_t OS_LOG_SLOTS = 64;                  ///< threads that may log at the same time
const int32_t OS_LOG_LINEBUFFERSIZE = 1048576;    ///< the one process-wide line buffer
const int32_t OS_LOG_TEXTSIZE = 4096;             ///< a slot's prefix text
const int32_t OS_LOG_FILTERSIZE = 128;            ///< filter texts
const int32_t OS_LOG_FILTERWORDS = 32;            ///< word table entries, the null end included
const int32_t OS_LOG_NAMESIZE = 64;               ///< the log name
const int32_t OS_LOG_IDENTITYTEXTSIZE = 256;      ///< each text of an identity record
const int32_t OS_LOG_VERSIONBLOCKSIZE = 512;      ///< a module's version block, as far as it is read

/// Mode bits of the level value (the configured Debug number). Whatever is
/// left after the latched bits are removed is what GetDebug returns.
enum EOSLOGMODE : int32_t
{
    OS_LOGMODE_APPEND = 2,        ///< do not truncate the file at the opening line (latched by Configure)
    OS_LOGMODE_FLUSH = 4,         ///< flush after every line (latched by the first line that passes)
    OS_LOGMODE_LEVEL8ONLY = 16,   ///< ordinary lines: level 8 only
    OS_LOGMODE_ZEROFIELDS = 32,   ///< ordinary lines show 0 as counter, time and last error
    OS_LOGMODE_MEMORYONLY = 64,   ///< ordinary lines: the memory traces only
    OS_LOGMODE_REPORT = 256,      ///< configuration report requested (latched)
    OS_LOGMODE_HEAPCHECK = 512,   ///< the memory manager validates the heaps around each call
    OS_LOGMODE_LEVEL32 = 1024     ///< level 32 is written from now on (latched)
};

/// Further values the memory traces use, accepted by the memory-only mode.
const uint32_t OS_LOG_MEMORYTRACE2 = 33024;
/// Memory-trace level accepted by the memory-only mode.
const uint32_t OS_LOG_MEMORYTRACE3 = 33280;

/// The identity of a data source or of the application using it, as the TWAIN
/// identity record holds it.
struct OsLogIdentity
{
    /// Manufacturer.
    char m_szManufacturer[OS_LOG_IDENTITYTEXTSIZE];
    /// Product family.
    char m_szProductFamily[OS_LOG_IDENTITYTEXTSIZE];
    /// Product name.
    char m_szProductName[OS_LOG_IDENTITYTEXTSIZE];
    /// Major version.
    int32_t m_lVersionMajor;
    /// Minor version.
    int32_t m_lVersionMinor;
    /// Language number.
    int32_t m_lLanguage;
    /// Country number.
    int32_t m_lCountry;
    /// Free version text.
    char m_szInfo[OS_LOG_IDENTITYTEXTSIZE];
    /// Protocol major version.
    int32_t m_lProtocolMajor;
    /// Protocol minor version.
    int32_t m_lProtocolMinor;
    /// Supported groups bit mask.
    uint32_t m_u32SupportedGroups;
};

/// Everything one thread needs while it writes a line, so that no line allocates.
struct OsLogSlot
{
    volatile DWORD m_dwThreadId;    ///< owner; 0 = free
    volatile uint8_t m_byBusy;      ///< the owner is inside the writer
    char m_chLevel;                 ///< 'A', 'E' or '.'
    DWORD m_dwLastError;            ///< the caller's, saved at entry
    char m_szModule[OS_PATH_SIZE];  ///< base name of the caller's source file, lowercase, no extension
    /// Source line of the current line.
    int32_t m_lLine;
    /// Time of the current line.
    OsTimeRecord m_timerecord;
    char m_szText[OS_LOG_TEXTSIZE]; ///< the prefix of the current line
    HANDLE m_hfile;                 ///< the log file while the line is written
    /// Bytes written by the current line.
    DWORD m_dwWritten;
    /// Directory creation.
    char m_szPathCopy[OS_PATH_SIZE];
    /// Folder path being built by the directory creation.
    char m_szPathBuilt[OS_PATH_SIZE];
    /// Log header.
    SYSTEM_INFO m_systeminfo;
    /// Operating-system version for the log header.
    OSVERSIONINFOEXW m_osversioninfo;
    /// Module file name for the log header.
    char m_szModuleFile[OS_PATH_SIZE];
    /// Version resource of that module.
    BYTE m_abyVersion[OS_LOG_VERSIONBLOCKSIZE];
    /// Fixed file information inside it.
    VS_FIXEDFILEINFO* m_pfixedfileinfo;
};

/// The block every process writing one log file maps (os_coslog_runlock.cpp).
struct OsLogRunBlock;

/// The lock every process writing one log file takes from its move to the end
/// of the file until its line is written. Normally a word in a block of shared
/// memory named after the file, so that taking and releasing it costs no
/// system call; a kernel mutex of the file's name where the processes could
/// not share the block. A new one is a closed lock; it closes its handles itself.
struct OsLogRunLock
{
    OsHandle<OsKernelHandleTraits> m_hblock;   ///< the shared block
    OsHandle<OsViewTraits> m_pvrunblock;       ///< its view, when the word is what is locked
    OsHandle<OsKernelHandleTraits> m_hmutex;   ///< the mutex, when it is

    /// For the full path of a log file. Without either the lock is open and
    /// lines are written without it. Closes what the object held first. The logger opens it when its path
    /// changes and swaps it in under its write lock; no other thread may use this object meanwhile.
    /// @param a_szPath the log file's path (UTF-8); the name is derived from its full, lower-cased form.
    void Open(const char* a_szPath);
    /// Releases the lock block: unmaps the view and closes the block's and the mutex's handles. Not while another
    /// thread locks through this object.
    void Close();
    /// True when the caller holds the lock and must release it. *a_pbTakenOver
    /// tells that it was taken from a holder that ended (or stayed stuck).
    /// Not re-entrant: the logger locks it only under its write lock, one thread of the process at a time.
    /// @param a_pbTakenOver receives whether the lock was taken over; must not be null.
    /// @return true when held (release it with Unlock); false without a block or mutex, or when the mutex was
    /// not had within ten seconds (the line is then written without the lock).
    bool Lock(bool* a_pbTakenOver);
    /// Releases the lock, and the word only while it still names this thread (a waiter may have taken it over).
    void Unlock();
    /// Whether the lock is shared with other processes through the block.
    /// @return true when the block's word is the lock; false when the mutex is, or nothing.
    bool SharesWord() const { return m_pvrunblock.IsValid(); }
    /// The shared block, when the word is what is locked.
    /// @return the mapped block, owned by this object and valid until Open or Close; null when the word is not
    /// the lock.
    OsLogRunBlock* Block() const { return static_cast<OsLogRunBlock*>(m_pvrunblock.Get()); }
};

/// The logger's state: one block, zeroed at creation. A plain aggregate, so
/// that value-initialisation zeroes every field.
class COsLogImpl
{
public:
    /// Creation's setup (path forms, filter as given, latches); Configure below.
    void Setup(const char* a_szName, const char* a_szPath, int32_t a_lLevel, const char* a_szFilter);
    void Configure(const char* a_szPath, int32_t a_lLevel, const char* a_szFilter, uint8_t* a_pbyState);
    void Print(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, va_list a_args);
    void Flush();
    uint8_t GetState() const;
    void SetIdentity(OsLogIdentity* a_posidentity, int32_t* a_plWritten, const char* a_szManufacturer,
                     const char* a_szProductFamily, const char* a_szProductName, int32_t a_lVersionMajor,
                     int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry, const char* a_szInfo,
                     int32_t a_lProtocolMajor, int32_t a_lProtocolMinor, uint32_t a_u32SupportedGroups);

    /// Marks the calling thread's slot as inside the writer (its lines are
    /// dropped) or clears the mark; the mark it found (true without a slot).
    bool QuietThread(bool a_bQuiet);
    /// The lock shared with every process writing the same file (os_coslog_runlock.cpp).
    void OpenRunLock();
    void CloseRunLock();

    OsSpinWord m_lSlotLock;
    /// The write lock of this process's threads. Its waiters sleep in the
    /// kernel instead of spinning: the holder is mostly inside system calls
    /// (the mutex across processes, the write), and spinning waiters would
    /// take the processor it needs. All zeros is the free lock, so the
    /// zeroed block starts with it free.
    SRWLOCK m_srwlockWrite;
    /// Held while one thread checks the log's folder or applies ORB_DEBUGDIR;
    /// the others wait for it rather than lose their lines.
    SRWLOCK m_srwlockCheck;
    volatile LONG m_lLevel;                          ///< the level value after removals
    uint8_t* m_pbyState;                             ///< the state byte shown in every line
    uint8_t m_byEcho;                                ///< echo level-64 calls to standard error
    char* m_apszFilterWord[OS_LOG_FILTERWORDS];      ///< into m_szFilter; ends with null
    char m_szFilter[OS_LOG_FILTERSIZE];
    char m_szPath[OS_PATH_SIZE];                     ///< empty: no log
    int32_t m_lConfiguredLevel;                      ///< as last given, shown in the header
    char m_szConfiguredFilter[OS_LOG_FILTERSIZE];    ///< shown in the header
    int32_t m_lReportRequested;
    char m_szName[OS_LOG_NAMESIZE];
    /// Log header progress: 1 = written (or nothing to write).
    int32_t m_lSystemWritten;                        ///< system and operating-system lines
    int32_t m_lAppend;                               ///< append latch
    int32_t m_lApplicationWritten;
    int32_t m_lModuleWritten;
    int32_t m_lDsIdentityWritten;
    OsLogIdentity m_oslogidentityDs;
    int32_t m_lAppIdentityWritten;
    OsLogIdentity m_oslogidentityApp;
    int32_t m_lOpeningPending;
    volatile LONG m_lCounter;
    int32_t m_lFlushEveryLine;
    volatile LONG m_lDisabled;                       ///< non-zero stops all writing
    int32_t m_lLevel32;
    volatile uint8_t m_byDirectoryVerified;
    volatile LONG m_lDebugDirDue;                    ///< ORB_DEBUGDIR still to be applied
    OsLogSlot m_aoslogslot[OS_LOG_SLOTS];
    uint8_t m_byState;                               ///< the own state byte
    OsLogRunLock m_oslogrunlock;                     ///< the file's lock across processes

private:
    /// Filters (os_coslog_filter.cpp).
    bool PassesLevel(uint32_t a_eoslogflag) const;
    bool PassesModuleFilter(const char* a_szModule) const;
    void SplitFilterWords();
    void LowerFilterWords();
    void BuildConfiguredFilter(const char* a_szFilter);
    /// Slots (os_coslog_slot.cpp).
    OsLogSlot* FindSlot();
    /// The file (os_coslog_file.cpp).
    bool VerifyDirectory();
    bool ApplyDebugDir();
    bool TakePath(const char* a_szPath, bool a_bNormalize);
    bool InsideWriter() const;
    bool OpenFile(OsLogSlot* a_poslogslot);
    void CreateDirectories(OsLogSlot* a_poslogslot);
    /// Writing (os_coslog_write.cpp).
    void WriteLine(OsLogSlot* a_poslogslot, uint32_t a_eoslogflag, const char* a_szFormat, va_list a_args);
    void FormatPrefix(OsLogSlot* a_poslogslot, int32_t a_lCounter);
    void WriteRecord(OsLogSlot* a_poslogslot, bool a_bFlush, bool a_bTruncate, const char* a_szFormat,
                     va_list a_args);
    void WriteHeaderLine(OsLogSlot* a_poslogslot, int32_t a_lCounter, bool a_bTruncate, const char* a_szFormat, ...)
        OS_PRINTF_FORMAT(5, 6);
    /// Log header (os_coslog_header.cpp).
    bool HeaderPending() const;
    void WriteHeader(OsLogSlot* a_poslogslot);
    void WriteOpeningLine(OsLogSlot* a_poslogslot);
    void WriteSystemLines(OsLogSlot* a_poslogslot);
    void WriteModuleLine(OsLogSlot* a_poslogslot, HMODULE a_hmodule, const char* a_szFormat, const char* a_szBuild,
                         const char* a_szPackage, bool a_bReplaceTexts);
    void WriteIdentityLine(OsLogSlot* a_poslogslot, const OsLogIdentity& a_osidentity, const char* a_szFormat);
    /// Paths (os_coslog_setup.cpp).
    void SetPathAtCreation(const char* a_szPath);
};

/// The one line on standard error that says a log path cannot be used and the
/// log is off; makes no log call. The start uses it for a log file it could
/// not compose, before any logger exists. Any thread.
/// @param a_szPath the refused path, shown as given (cut to fit a line of 4,096 bytes); null shows "(null)".
void OsLogEchoRefusedPath(const char* a_szPath);

/// The facade. Without an implementation every operation does nothing or
/// returns its neutral value, silently.
class COsLog
{
public:
    /// Creates the logger with its log name (the program's unique name), the
    /// log path (null or empty: no log), the level value and the filter text.
    /// The caller stores the object in g_poslog. The implementation comes from the ordinary heap; when it cannot
    /// be had the object logs nothing. The start creates the logger; a program does not.
    /// @param a_szName the log name, cut to 63 characters; it names the last-resort file "c:\\<name>.log". Null
    /// is empty.
    /// @param a_szPath the log file (UTF-8). "@VARIABLE@file" takes the folder from that environment variable
    /// and names the file after the program's suite folder. A path that does not fit OS_PATH_SIZE or does not
    /// convert is refused: the log is off, with one line on standard error.
    /// @param a_lLevel the level value: non-zero turns debug lines on; its EOSLOGMODE bits 256 and 1024 are
    /// latched and removed.
    /// @param a_szFilter module-name words separated by blanks (127 characters, 31 words kept); null or empty
    /// lets every module through.
    COsLog(const char* a_szName, const char* a_szPath, int32_t a_lLevel, const char* a_szFilter);
    /// Clears g_poslog (when it points here) before the implementation goes.
    ~COsLog();
    COsLog(const COsLog&) = delete;
    COsLog& operator=(const COsLog&) = delete;

    /// One line; a_szModule is the caller's source file (".\name.cpp").
    /// Levels 1 and 64 always pass the level filter, level 32 once its latch is set; mode 16 lets only level 8
    /// through, mode 64 only the memory traces. The module filter holds back every level but 1. Print does not
    /// test the debug switch: OSLOG_DEBUG does. A level-64 call is also echoed to standard error (SetEcho), even
    /// while the log is off. Any thread: each of up to 64 live threads writes through a slot of its own (a
    /// further thread's lines are dropped), and processes writing the same file take turns through a lock of
    /// their own. A line the calling thread starts from inside the writer is dropped.
    /// @param a_szModule the caller's source file; the line shows its base name without extension, lowercase.
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag the level, one EOSLOGFLAG value; OS_LOG_FLUSH added flushes after the line.
    /// @param a_szFormat a printf format (Windows runtime conventions); null writes an empty message. A message
    /// longer than 1 MB is cut.
    /// @param ... the values the format names.
    void Print(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, ...)
        OS_PRINTF_FORMAT(5, 6);
    /// Print with a va_list. Any thread.
    /// @param a_szModule the caller's source file.
    /// @param a_iLine the caller's source line.
    /// @param a_eoslogflag the level, one EOSLOGFLAG value.
    /// @param a_szFormat a printf format; null writes an empty message.
    /// @param a_args the values the format names.
    void VPrint(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, va_list a_args);

    /// The level value; non-zero means debug is on. 0 without a log. Any thread.
    /// @return the level value, its latched bits removed; 0 without an implementation.
    int32_t GetDebug();
    /// Replaces the level value as given: no bit is latched or removed here. Any thread.
    /// @param a_lLevel the new level value.
    void SetDebug(int32_t a_lLevel);
    /// A null path keeps the current file (and without one the log stays off);
    /// a null filter keeps the current words; a null state pointer keeps the current one.
    /// A new path starts the file again with the header's opening line (emptied unless mode 2 is set) and applies
    /// ORB_DEBUGDIR again. The path and filter are read by writing threads without a lock: configure while no
    /// other thread logs (the start does, on its own thread).
    /// @param a_szPath the log file (UTF-8; "@VARIABLE@file" takes the folder from that variable); null or empty
    /// keeps the current one. A path that does not fit or convert switches the log off (one line on standard
    /// error).
    /// @param a_lLevel the level value. Bits 256 (writes the configuration report now), 2 (append) and 1024
    /// (level 32) are latched and removed; bit 4 is latched by the next line written.
    /// @param a_szFilter module-name words; the group words TWAIN, WIRE and XML stand for their modules. Null
    /// keeps the current words, empty lets every module through.
    /// @param a_pbyState the byte shown as the state of every line, borrowed (it must outlive the logger or the
    /// next change); null keeps the current one.
    void Configure(const char* a_szPath, int32_t a_lLevel, const char* a_szFilter, uint8_t* a_pbyState);
    /// The log file the lines go to, into a_szBuffer (a_lSize characters). Any thread.
    /// @param a_szBuffer receives the path, cut to fit; empty when there is no log path. Null does nothing; without
    /// an implementation it is left unchanged.
    /// @param a_lSize its size in characters, terminator included.
    void GetLogFilename(char* a_szBuffer, int32_t a_lSize);
    /// Turns the echo of warnings (level 64) to standard error on (1) or off (0). The echo shows the caller's
    /// source file, line and format text without its arguments ("<.\name.cpp> <12> <SStrCpy failed...<%s>>"),
    /// which keeps outside text off the terminal; the filled line is in the log file (GetLogFilename). Any
    /// thread.
    /// @param a_byEcho 0 off; any other value on (the default).
    void SetEcho(uint8_t a_byEcho);
    /// Stores the disabled switch and returns its previous value (1 without an implementation).
    /// The switch holds for every thread of the process: to keep one's own lines out, use QuietThread.
    /// Warnings are still echoed to standard error while it is set. Any thread.
    /// @param a_lDisabled non-zero stops all writing; 0 lets lines through again.
    /// @return the previous value of the switch; 1 without an implementation.
    int32_t Suspend(int32_t a_lDisabled);
    /// Keeps the calling thread's lines out of the log (a_bQuiet true) or lets
    /// them in again (false), leaving every other thread's lines alone. Returns
    /// whether the thread was kept out before, so that a caller restores what it
    /// found: a thread already inside the writer is, and stays so. True without
    /// an implementation or a slot for the thread (its lines cannot be written then).
    /// Acts on the calling thread only.
    /// @param a_bQuiet true to keep the thread's lines out, false to let them in.
    /// @return whether the thread's lines were kept out before the call.
    bool QuietThread(bool a_bQuiet);
    /// Flushes the log file to disk; a file that does not exist is not created for it. Any thread.
    void Flush();
    /// The state byte shown in every line. Any thread.
    /// @return the byte the state pointer names (9 in the logger's own byte at creation); 0 without an
    /// implementation.
    uint8_t GetState();
    /// The state byte read as a state code. Any thread.
    /// @return 0 when the byte is 9 (not set) or there is no implementation; 1 when it is 0; else the byte.
    uint8_t GetStateCode();
    /// Sets the state byte: writes the byte the state pointer names (the caller's, after SetStatePointer). Any
    /// thread.
    /// @param a_byState the new value.
    void SetState(uint8_t a_byState);
    /// Points the state byte at the caller's byte (null: back at the log's own). Any thread.
    /// @param a_pbyState the byte, borrowed: it must stay valid until the next change or the logger's end.
    void SetStatePointer(uint8_t* a_pbyState);
    /// Whether level 32 lines are written (the level value carried 1024). Any thread.
    /// @return 1 once latched, else 0 (also without an implementation).
    int32_t IsLevel32Enabled();
    /// Whether a configuration report was requested (the level value carried 256). Any thread.
    /// @return 1 once requested, else 0 (also without an implementation).
    int32_t IsReportRequested();
    /// How many characters of a debug display line are shown. Any thread.
    /// @return the configuration's DebugDisplayLength (decimal, 0x hexadecimal or 0 octal); 0 without a
    /// configuration, a value or an implementation.
    int32_t GetDebugDisplayLength();

    /// Records the data source's identity for the log header: the next line written is preceded by a
    /// "### dsIdentity" line, when the product family is not empty. Texts are copied (cut to 255 characters,
    /// null stored empty). Not while another thread sets or reads an identity.
    /// @param a_szManufacturer manufacturer.
    /// @param a_szProductFamily product family.
    /// @param a_szProductName product name.
    /// @param a_lVersionMajor major version.
    /// @param a_lVersionMinor minor version.
    /// @param a_lLanguage language number.
    /// @param a_lCountry country number.
    /// @param a_szInfo free version text.
    /// @param a_lProtocolMajor protocol major version.
    /// @param a_lProtocolMinor protocol minor version.
    /// @param a_u32SupportedGroups supported groups bit mask.
    void SetDsIdentity(const char* a_szManufacturer, const char* a_szProductFamily, const char* a_szProductName,
                       int32_t a_lVersionMajor, int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry,
                       const char* a_szInfo, int32_t a_lProtocolMajor, int32_t a_lProtocolMinor,
                       uint32_t a_u32SupportedGroups);
    /// Records the application's identity for the log header: a "### appIdentity" line precedes the next line
    /// written while the state byte is above 2. Texts are copied (cut to 255 characters, null stored empty). Not
    /// while another thread sets or reads an identity.
    /// @param a_szManufacturer manufacturer.
    /// @param a_szProductFamily product family.
    /// @param a_szProductName product name.
    /// @param a_lVersionMajor major version.
    /// @param a_lVersionMinor minor version.
    /// @param a_lLanguage language number.
    /// @param a_lCountry country number.
    /// @param a_szInfo free version text.
    /// @param a_lProtocolMajor protocol major version.
    /// @param a_lProtocolMinor protocol minor version.
    /// @param a_u32SupportedGroups supported groups bit mask.
    void SetAppIdentity(const char* a_szManufacturer, const char* a_szProductFamily, const char* a_szProductName,
                        int32_t a_lVersionMajor, int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry,
                        const char* a_szInfo, int32_t a_lProtocolMajor, int32_t a_lProtocolMinor,
                        uint32_t a_u32SupportedGroups);
    /// The recorded data-source identity. Each output may be null; texts come back as the addresses of the stored
    /// texts, owned by the logger and valid until the next SetDsIdentity or the logger's end. Without an
    /// implementation nothing is written. Not while another thread sets the identity.
    /// @param a_pszManufacturer receives the manufacturer.
    /// @param a_pszProductFamily receives the product family.
    /// @param a_pszProductName receives the product name.
    /// @param a_plVersionMajor receives the major version.
    /// @param a_plVersionMinor receives the minor version.
    /// @param a_plLanguage receives the language number.
    /// @param a_plCountry receives the country number.
    /// @param a_pszInfo receives the free version text.
    /// @param a_plProtocolMajor receives the protocol major version.
    /// @param a_plProtocolMinor receives the protocol minor version.
    /// @param a_pu32SupportedGroups receives the supported groups bit mask.
    void GetDsIdentity(const char** a_pszManufacturer, const char** a_pszProductFamily, const char** a_pszProductName,
                       int32_t* a_plVersionMajor, int32_t* a_plVersionMinor, int32_t* a_plLanguage,
                       int32_t* a_plCountry, const char** a_pszInfo, int32_t* a_plProtocolMajor,
                       int32_t* a_plProtocolMinor, uint32_t* a_pu32SupportedGroups);
    /// The recorded application identity, as GetDsIdentity (the texts valid until the next SetAppIdentity).
    /// @param a_pszManufacturer receives the manufacturer; null skips it, as for every output.
    /// @param a_pszProductFamily receives the product family.
    /// @param a_pszProductName receives the product name.
    /// @param a_plVersionMajor receives the major version.
    /// @param a_plVersionMinor receives the minor version.
    /// @param a_plLanguage receives the language number.
    /// @param a_plCountry receives the country number.
    /// @param a_pszInfo receives the free version text.
    /// @param a_plProtocolMajor receives the protocol major version.
    /// @param a_plProtocolMinor receives the protocol minor version.
    /// @param a_pu32SupportedGroups receives the supported groups bit mask.
    void GetAppIdentity(const char** a_pszManufacturer, const char** a_pszProductFamily, const char** a_pszProductName,
                        int32_t* a_plVersionMajor, int32_t* a_plVersionMinor, int32_t* a_plLanguage,
                        int32_t* a_plCountry, const char** a_pszInfo, int32_t* a_plProtocolMajor,
                        int32_t* a_plProtocolMinor, uint32_t* a_pu32SupportedGroups);

    /// The implementation; null without a log (every call then does nothing).
    COsLogImpl* m_poslogimpl;
};
