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
/// text must stay valid until OsServicesStop. Null reads as an empty document.
void OsServicesSetRegistration(const char* a_szRegistration);

/// Starts the services: reads the registration document set with OsServicesSetRegistration, ORB_DEBUG and the
/// inherited ORB_OSSERVICESARGUMENTS, then creates the logger, the memory manager, the configuration (folders,
/// defaults, INI file) and the locale object. a_szArguments is not the registration: it is handed to the
/// configuration and may carry local items; pass null. Call it once, on the main thread, before any other
/// library thread exists; OsServicesIsStarted tells whether it went through.
void OsServicesStart(const char* a_szArguments);
/// Stops the services: destroys the locale object, the configuration, the memory manager and the logger, in
/// that order; the log owner removes its empty log folder. Every process-wide pointer is null afterwards.
void OsServicesStop();

/// Whether the services are started: true from an OsServicesStart that went
/// on to create the process-wide objects until the next OsServicesStop. False
/// before the start, after the stop, and after a start that returned early (a
/// utility whose product folders could not be resolved, which logs
/// "SetDirectories failed..."). A creation that failed inside a start that went
/// on still counts as started: test the process-wide pointer you rely on.
bool OsServicesIsStarted();

/// Recomposes the service-arguments document (model and level text may be null).
void BuildChildArguments(const char* a_szLogPath, const char* a_szLogModel, const char* a_szLevel);
/// ExportServiceArguments (os_cosbase.h) puts the document into
/// ORB_OSSERVICESARGUMENTS for what the process loads or starts.

/// Sets up inherited logging for an interface a host program opens: a
/// document with "<interfaceopen>" (and optionally `<callername>`, `<logging>`,
/// `<logginglevel>`, `<inherit>`) starts a log run below the product's folders.
void OsServicesOpenInterface(const char* a_szDocument);

/// The product base folder (OS_PATH_SIZE), the family name and, when asked,
/// the name of the folder above the module's folder, from a short-lived
/// configuration of a utility named a_szUniqueName.
bool OsServicesQueryProductFolder(const char* a_szUniqueName, char* a_szBase, char* a_szFamily, int32_t a_lFamilySize,
                                  char* a_szUpper, int32_t a_lUpperSize);
/// Makes this process the owner of the current log run (as OsServicesOpenInterface does).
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

/// What the start read; all empty before the start and after the stop.
const OsServicesStartInfo& OsServicesGetStartInfo();
const char* OsServicesGetArguments();   ///< the current service-arguments document
