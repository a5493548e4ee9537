/// @file
/// Platform facts: the operating-system class, a record per processor and the
/// memory figures, collected once per process into a cache and asked for by number.
/// The service stop marks the cache unset, but the facts that do not change are
/// kept for the next start of the same process.
#pragma once

#include "os_cosbase.h"

/// Fact numbers of the platform accessors.
enum EOSPLATFORM : int32_t
{
    OS_PLATFORM_BUILD = 1,              ///< text: build number
    OS_PLATFORM_NAME = 2,               ///< text: short name of the operating system
    OS_PLATFORM_VERSION = 3,            ///< text: "%02d%02d" major, minor
    OS_PLATFORM_ID = 6,                 ///< 1 once the version is known
    OS_PLATFORM_CLASS = 7,              ///< operating-system class
    OS_PLATFORM_PHYSICALTOTAL = 8,
    OS_PLATFORM_PHYSICALAVAILABLE = 9,
    OS_PLATFORM_VIRTUALTOTAL = 10,
    OS_PLATFORM_VIRTUALAVAILABLE = 11,
    OS_PLATFORM_PAGEFILETOTAL = 12,
    OS_PLATFORM_PAGEFILEAVAILABLE = 13,
    OS_PLATFORM_MEMORYLOAD = 14,
    OS_PLATFORM_CACHESIZE = 15,
    OS_PLATFORM_FAMILY = 16,
    OS_PLATFORM_FPU = 17,
    OS_PLATFORM_MMX = 18,
    OS_PLATFORM_SSE = 19,
    OS_PLATFORM_SSE2 = 20,
    OS_PLATFORM_SSE3 = 21,
    OS_PLATFORM_SSSE3 = 22,
    OS_PLATFORM_SSE41 = 23,
    OS_PLATFORM_SSE42 = 24,
    OS_PLATFORM_SSE4A = 25,
    OS_PLATFORM_POPCNT = 26,
    OS_PLATFORM_3DNOW = 27,
    OS_PLATFORM_MODEL = 29,
    OS_PLATFORM_SPEED = 30,
    OS_PLATFORM_BRAND = 31,
    OS_PLATFORM_STEPPING = 32,
    OS_PLATFORM_PROCESSORS = 33,
    OS_PLATFORM_VENDOR = 34,
    OS_PLATFORM_PROCESSWORDSIZE = 35,
    OS_PLATFORM_MACHINEWORDSIZE = 36
};

/// Operating-system classes.
const int32_t OS_PLATFORMCLASS_OTHER = 1;   ///< a version the table does not know
/// Operating-system class: Windows NT 4.
const int32_t OS_PLATFORMCLASS_NT4 = 6;
/// Operating-system class: Windows 2000.
const int32_t OS_PLATFORMCLASS_WIN2K = 7;
/// Operating-system class: Windows XP and Server 2003.
const int32_t OS_PLATFORMCLASS_XP = 8;
/// Operating-system class: Windows Vista, and the 6.x workstations after 7 (8, 8.1).
const int32_t OS_PLATFORMCLASS_VISTA = 10;
/// Operating-system class: the 6.x servers (Windows Server 2008, 2008 R2, 2012).
const int32_t OS_PLATFORMCLASS_2008 = 11;
/// Operating-system class: Windows 7 (6.1 workstation). Windows 10 and 11 are class 1.
const int32_t OS_PLATFORMCLASS_WIN7 = 12;

/// Processor records the cache holds at most.
const int OS_PLATFORM_PROCESSORRECORDS = 16;

/// Fills the cache: the first call of the process asks the system, later ones take the facts it found and read
/// only the memory figures again. The accessors call it themselves when the cache is unset. Any thread.
void QueryPlatform();
/// Reads the memory figures again. Any thread.
void QueryMemory();
/// Fact number a_lFact as a 32-bit number (a_lProcessor: the processor record, for processor facts); 0 for an
/// unknown fact. The first processor fact of the process runs the thread on each processor in turn. Any thread.
/// @param a_lFact 4 to 7, 14 to 20, 28 to 30, 32, 33, 35 or 36 (4, 5 and 28 always give 0); the memory figures
/// 8 to 13 are GetPlatformInt64's.
/// @param a_lProcessor the processor record for processor facts, 0 to OS_PLATFORM_PROCESSORRECORDS - 1; a
/// record past those filled reads as zeros.
/// @return the fact; 0 for a fact number not listed (a warning line).
int32_t GetPlatformInt(int32_t a_lFact, int32_t a_lProcessor);
/// Fact number a_lFact as a 64-bit number (memory figures); 0 for an unknown fact. The available figures and
/// the memory load are read again at each call. Any thread.
/// @param a_lFact 4 to 30, 32, 33, 35 or 36.
/// @param a_lProcessor the processor record, for processor facts.
/// @return the fact (bytes for the memory figures); 0 for another number (a warning line).
int64_t GetPlatformInt64(int32_t a_lFact, int32_t a_lProcessor);
/// Fact number a_lFact as a flag (0 or 1). Any thread.
/// @param a_lFact OS_PLATFORM_FPU (17) to OS_PLATFORM_3DNOW (27).
/// @param a_lProcessor the processor record; one out of range reads as zeros.
/// @return the processor's flag; 0 for another fact number (a warning line).
uint8_t GetPlatformFlag(int32_t a_lFact, int32_t a_lProcessor);
/// Fact number a_lFact as text. Any thread.
/// @param a_lFact OS_PLATFORM_BUILD, _NAME, _VERSION, _BRAND or _VENDOR.
/// @param a_lProcessor the processor record, for the brand and the vendor.
/// @return the text in the cache, owned by the library (a later collection may rewrite it); null for another
/// fact number (a warning line).
const char* GetPlatformText(int32_t a_lFact, int32_t a_lProcessor);
/// The number of processors the system reports (GetSystemInfo), whatever the process's affinity. Any thread.
/// @return the processor count.
int32_t GetProcessorCount();
/// Whether a debugger is attached to the process. Any thread.
/// @return true while one is.
bool IsDebuggerAttached();
/// True for a 32-bit process on 64-bit Windows (WOW64), whose view of the
/// system folder and of the machine's Software key the system redirects to
/// 32-bit copies; false for a 64-bit process and on 32-bit Windows. Any thread.
/// @return whether the process runs under WOW64.
bool IsWow64();

/// The module of the process's program (its resources, its path), asked once;
/// used by every module file-name query of the library. Any thread.
/// @return the program's module (GetModuleHandle of null), not to be freed.
HMODULE GetApplicationModule();

/// True on Windows XP or any later NT system, including versions newer than
/// the class table knows (which report class 1). Callers that must not run on
/// Windows 2000 or older ask this instead of comparing class numbers. Any thread.
/// @return true from Windows XP on; false before, and when the version could not be read.
bool IsWindowsXpOrLater();

/// The class and short name of a version: a pure function of the system's answers.
struct OsPlatformClass
{
    /// One of the OS_PLATFORMCLASS_ values; OS_PLATFORMCLASS_OTHER (1) when not recognised.
    int32_t m_lClass;
    /// The class's name as the log header and the report show it.
    char m_szName[32];
};
/// The class of a system from its version numbers and product type. Any thread.
/// @param a_dwPlatformId the platform (VER_PLATFORM_WIN32_NT for every NT system).
/// @param a_dwMajor the major version.
/// @param a_dwMinor the minor version.
/// @param a_byProductType VER_NT_WORKSTATION or a server type.
/// @return the class and its name ("Win7"; "WinNTmmnn" for an NT version the table does not know, "WinXXmmnn"
/// for another platform, both class 1).
OsPlatformClass OsPlatformClassify(DWORD a_dwPlatformId, DWORD a_dwMajor, DWORD a_dwMinor, BYTE a_byProductType);
/// Whether the class is Windows XP or later. Any thread.
/// @param a_lClass the class OsPlatformClassify gave.
/// @param a_dwPlatformId the platform.
/// @param a_dwMajor the major version.
/// @return true for class 8 and above, and for class 1 on NT 6 and later.
bool OsPlatformIsXpOrLater(int32_t a_lClass, DWORD a_dwPlatformId, DWORD a_dwMajor);

/// Marks the cache unset (the service stop). The next query fills it again
/// from the facts the process's first collection found, which do not change
/// while it runs, and reads only the memory figures anew.
void OsPlatformReset();
/// Marks the cache unset and drops the kept facts: the next query asks the
/// system for everything again, as the first one of the process did.
void OsPlatformForget();
