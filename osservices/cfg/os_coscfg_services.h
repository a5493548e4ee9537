// Service start and stop: who the process is, how it logs, and the
// service-arguments document that a chain of processes shares one log run by.
#pragma once

#include "os_coscfg.h"
#include "os_coscfg_platform.h"
#include "os_cosmem.h"

const int OS_SERVICES_NAMESIZE = 64;          // own and callers' unique names
const int OS_SERVICES_ARGUMENTSSIZE = 2048;   // the service-arguments document
const int OS_SERVICES_FILTERSIZE = 128;       // the log filter of the registration

// The program's built-in registration document (who it is, which kind of
// process, how it logs). A program sets it once before OsServicesStart; the
// text must stay valid until OsServicesStop. Null reads as an empty document.
void OsServicesSetRegistration(const char* a_szRegistration);

void OsServicesStart(const char* a_szArguments);
void OsServicesStop();

// Recomposes the service-arguments document (model and level text may be null).
void BuildChildArguments(const char* a_szLogPath, const char* a_szLogModel, const char* a_szLevel);
// ExportServiceArguments (os_cosbase.h) puts the document into
// ORB_OSSERVICESARGUMENTS for what the process loads or starts.

// Sets up inherited logging for an interface a host program opens: a
// document with "<interfaceopen>" (and optionally <callername>, <logging>,
// <logginglevel>, <inherit>) starts a log run below the product's folders.
void OsServicesOpenInterface(const char* a_szDocument);

// The product base folder (OS_PATH_SIZE), the family name and, when asked,
// the name of the folder above the module's folder, from a short-lived
// configuration of a utility named a_szUniqueName.
bool OsServicesQueryProductFolder(const char* a_szUniqueName, char* a_szBase, char* a_szFamily, int32_t a_lFamilySize,
                                  char* a_szUpper, int32_t a_lUpperSize);
void OsServicesBecomeLogOwner();

// What the start read from the registration, the environment and the
// inherited document: the settings it creates the process-wide objects with.
struct OsServicesStartInfo
{
    char m_szUniqueName[OS_SERVICES_NAMESIZE];
    char m_szCallersUniqueName[OS_SERVICES_NAMESIZE];
    EOSCFGENTITY m_eoscfgentity;
    int32_t m_lLevel;
    char m_szLogFile[OS_PATH_SIZE];
    char m_szLogFilter[OS_SERVICES_FILTERSIZE];
    EOSMEMMETHOD m_eosmemmethod;   // from <memorymethod>
    OsCfgVersion m_aszVersion;
    bool m_bLogOwner;
};

const OsServicesStartInfo& OsServicesGetStartInfo();
const char* OsServicesGetArguments();   // the current service-arguments document
