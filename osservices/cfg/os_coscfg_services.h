/// @file
/// Service start and stop: who the process is, how it logs, and the
/// service-arguments document that a chain of processes shares one log run by.
#pragma once

#include "os_coscfg.h"
#include "os_coscfg_platform.h"
#include "os_cosmem.h"

const int OS_SERVICES_NAMESIZE = 64;          ///< own and callers' unique names
const int OS_SERVICES_ARGUMENTSSIZE = 2048;   ///< the service-arguments document
const int OS_SERVICES_FILTERSIZE = 128;       ///< the log filter of the registration

/// The program's built-in registration document (who it is, which kind of
/// process, how it logs). A program sets it once before OsServicesStart; the
/// text must stay valid until OsServicesStop. Null reads as an empty document. Main thread, before the start.
/// @param a_szRegistration the document, borrowed (not copied); null for none.
void OsServicesSetRegistration(const char* a_szRegistration);

/// Starts the services: reads the registration document set with OsServicesSetRegistration, ORB_DEBUG and the
/// inherited ORB_OSSERVICESARGUMENTS, then creates the logger, the memory manager, the configuration (folders,
/// defaults, INI file) and the locale object. a_szArguments is not the registration: it is handed to the
/// configuration and may carry local items; pass null. Call it once, on the main thread, before any other
/// library thread exists; OsServicesIsStarted tells whether it went through.
/// @param a_szArguments null, or a document whose `<cfgsectionptr>`, `<cfgtagptr>` and `<cfgdataptr>` give in
/// hexadecimal the addresses of the caller's local-item tables (borrowed until the stop).
void OsServicesStart(const char* a_szArguments);
/// Stops the services: destroys the locale object, the configuration, the memory manager and the logger, in
/// that order; the log owner removes its empty log folder. Every process-wide pointer is null afterwards.
/// Unsaved profile changes are dropped. Main thread, once no other thread uses the library.
void OsServicesStop();

/// Whether the services are started: true from an OsServicesStart that went
/// on to create the process-wide objects until the next OsServicesStop. False
/// before the start, after the stop, and after a start that returned early (a
/// utility whose product folders could not be resolved, which logs
/// "SetDirectories failed..."). A creation that failed inside a start that went
/// on still counts as started: test the process-wide pointer you rely on. Any thread.
/// @return whether a start created the process-wide objects and no stop followed.
bool OsServicesIsStarted();

/// The services for the lifetime of a scope, for C++ callers: the constructor
/// starts them as OsServicesStart does, the destructor stops them as
/// OsServicesStop does, also when the scope is left by a return or an
/// exception. Name the object (`COsServicesScope osservicesscope;`): an unnamed
/// one stops the services again at the end of its statement.
///
/// The rules of the two functions hold: set the registration before the
/// constructor and keep its text valid until the destructor has run; one scope
/// at a time in a process (a second start without a stop in between is not
/// supported), a new one after the last has ended. Construct it on the main
/// thread inside main (not as a global or static object) before any other
/// library thread exists, and let it end there once every other thread that
/// uses the library has stopped. Ask OsServicesIsStarted whether the start
/// went through; the destructor stops either way.
class COsServicesScope
{
public:
    /// Starts the services: OsServicesStart(a_szArguments).
    /// @param a_szArguments null, or the document OsServicesStart takes (local configuration items), borrowed
    /// until the destructor has run.
    explicit COsServicesScope(const char* a_szArguments = nullptr) { OsServicesStart(a_szArguments); }
    /// Stops the services: OsServicesStop(); every process-wide pointer is null afterwards.
    ~COsServicesScope() { OsServicesStop(); }
    // One scope is one start and one stop.
    COsServicesScope(const COsServicesScope&) = delete;
    COsServicesScope& operator=(const COsServicesScope&) = delete;
};

/// Recomposes the service-arguments document (model and level text may be null). Does nothing when the
/// registration holds "<inherit>false</inherit>". With a configuration the log path (and a model) are copied
/// into its LogDirectory (and ModelDirectory) tags and the level is set on the logger. The document is cut to
/// OS_SERVICES_ARGUMENTSSIZE - 1 characters. One thread at a time, not while another starts a child or loads a
/// library.
/// @param a_szLogPath the run's log folder for `<logpath>`; null is empty.
/// @param a_szLogModel the model folder name for `<logmodel>`; null or empty writes no `<logmodel>`.
/// @param a_szLevel the decimal log level for `<loglevel>`; null keeps the logger's level.
void BuildChildArguments(const char* a_szLogPath, const char* a_szLogModel, const char* a_szLevel);
// ExportServiceArguments (os_cosbase.h) puts the document into
// ORB_OSSERVICESARGUMENTS for what the process loads or starts.

/// Sets up inherited logging for an interface a host program opens: a
/// document with "<interfaceopen>" (and optionally `<callername>`, `<logging>`,
/// `<logginglevel>`, `<inherit>`) starts a log run below the product's folders.
/// An inherited ORB_OSSERVICESARGUMENTS stays in force unless the document says `<inherit>false</inherit>`.
/// The run's folder is base\\upper\\family\\caller\\log.(17-digit UTC time) (see
/// OsServicesQueryProductFolder); its level is `<logging>` on (1) or off (0), else `<logginglevel>`, raised by a
/// "debug=" line at the top of const.ini in the caller's folder. The process then owns the run. Main thread,
/// as the start.
/// @param a_szDocument the document; null, or one without "<interfaceopen>", does nothing.
void OsServicesOpenInterface(const char* a_szDocument);

/// The product base folder (OS_PATH_SIZE), the family name and, when asked,
/// the name of the folder above the module's folder, from a short-lived
/// configuration of a utility named a_szUniqueName. Works before the start. Any thread.
/// @param a_szUniqueName the name of the short-lived configuration; it does not change the answer.
/// @param a_szBase receives the common application-data folder (ORB_SHGETFOLDERPATH when set), without
/// a company folder; OS_PATH_SIZE bytes. Null skips it.
/// @param a_szFamily receives the name of the folder that holds the program (the one above for a "lib"
/// folder), 63 characters at most; null skips it.
/// @param a_lFamilySize a_szFamily's size in bytes.
/// @param a_szUpper receives the name of the folder above that one; null does not ask for it.
/// @param a_lUpperSize a_szUpper's size in bytes.
/// @return true when answered; false when the program's path has too few folders, the shell folder query
/// failed, or no memory for the configuration.
bool OsServicesQueryProductFolder(const char* a_szUniqueName, char* a_szBase, char* a_szFamily, int32_t a_lFamilySize,
                                  char* a_szUpper, int32_t a_lUpperSize);
/// Makes this process the owner of the current log run (as OsServicesOpenInterface does): the stop then
/// removes the run's empty log folder and ORB_OSSERVICESARGUMENTS. Main thread.
void OsServicesBecomeLogOwner();

/// What the start read from the registration, the environment and the
/// inherited document: the settings it creates the process-wide objects with.
struct OsServicesStartInfo
{
    /// The own unique name, from `<uniquename>`.
    char m_szUniqueName[OS_SERVICES_NAMESIZE];
    /// The caller's unique name, from an inherited service-arguments document.
    char m_szCallersUniqueName[OS_SERVICES_NAMESIZE];
    /// The entity kind, from `<entity>` (0 when absent or not recognised).
    EOSCFGENTITY m_eoscfgentity;
    /// The starting log level: ORB_DEBUG OR `<loglevel>`.
    int32_t m_lLevel;
    /// The log file the logger was created with: `<logfile>` of the registration (or the utility's file in its
    /// run). An application, driver or library logs into its log folder after the start instead: ask
    /// OsLogGetFilename where the lines go.
    char m_szLogFile[OS_PATH_SIZE];
    /// The log filter, from `<logfilter>`.
    char m_szLogFilter[OS_SERVICES_FILTERSIZE];
    EOSMEMMETHOD m_eosmemmethod;   ///< from `<memorymethod>`
    /// The version block, from `<version>` or the program's version resource.
    OsCfgVersion m_aszVersion;
    /// Whether this process owns the current log run.
    bool m_bLogOwner;
};

/// What the start read; all empty before the start and after the stop. Any thread, while no start or stop runs.
/// @return the process's record, owned by the library; the stop empties it.
const OsServicesStartInfo& OsServicesGetStartInfo();
/// The current service-arguments document: the one composed for children, else the inherited one. Any
/// thread, while no start, stop or BuildChildArguments runs.
/// @return the text in a buffer of the library (OS_SERVICES_ARGUMENTSSIZE), never null; empty after the stop.
const char* OsServicesGetArguments();
