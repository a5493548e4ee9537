// The platform cache: version and class, processor records and memory figures,
// and the accessors that answer one fact at a time.
#include "os_coscfg_platform.h"
#include "os_coscfg_processor.h"
#include "os_cosstring.h"

#include <atomic>
#include <cstring>

namespace
{
struct PlatformCache
{
    int32_t m_lPlatform;
    int32_t m_lClass;
    DWORD m_dwPlatformId;
    DWORD m_dwMajor;
    char m_szBuild[OS_PATH_SIZE];
    char m_szName[OS_PATH_SIZE];
    char m_szVersion[OS_PATH_SIZE];
    int32_t m_lProcessors;   // as the system reports them
    int32_t m_lMachineWordSize;
    uint32_t m_u32MemoryLoad;
    uint64_t m_u64PhysicalTotal, m_u64PhysicalAvailable;
    uint64_t m_u64PageFileTotal, m_u64PageFileAvailable;
    uint64_t m_u64VirtualTotal, m_u64VirtualAvailable;
};

// The processor records, filled in the order of the process's affinity mask.
struct ProcessorTable
{
    int32_t m_lRecords;   // processor records filled
    OsProcessorRecord m_aosrecord[OS_PLATFORM_PROCESSORRECORDS];
};

// The facts every caller reads. A collection fills a record of its own and
// copies it here whole, under s_lCollect, before it sets s_bFilled; a caller
// that sees s_bFilled set therefore reads a complete record, never one that
// a concurrent first query is still filling.
PlatformCache s_platform;
std::atomic<bool> s_bFilled{false};
OsSpinWord s_lCollect = 0;

// What the first collection of the process found (under s_lCollect). None of
// it changes while the process runs, so a collection after the stop marked
// the cache unset (the next start, or the next query) takes it from here
// instead of asking the system again and pinning the thread to every
// processor in turn; only the memory figures are read anew.
PlatformCache s_platformKept;
bool s_bKept = false;

// The processor records are collected apart, by the first query that needs
// one, not by the start: filling them pins the thread to every processor in
// turn, and on a busy machine each pin waits until that processor is free,
// which costs a start more than all its other work. Published and kept like
// the facts above (s_bProcessorsFilled is cleared with s_bFilled).
ProcessorTable s_processors;
std::atomic<bool> s_bProcessorsFilled{false};
ProcessorTable s_processorsKept;
bool s_bProcessorsKept = false;

// The real version: RtlGetVersion is not subject to the compatibility shims
// that make GetVersionEx report an older system to unmanifested programs.
bool ReadVersion(OSVERSIONINFOEXW* a_posversion)
{
    typedef LONG(WINAPI * PFNRTLGETVERSION)(OSVERSIONINFOEXW*);
    memset(a_posversion, 0, sizeof(*a_posversion));
    a_posversion->dwOSVersionInfoSize = sizeof(*a_posversion);
    HMODULE hntdll = GetModuleHandleA("ntdll.dll");
    PFNRTLGETVERSION pfn =
        hntdll ? reinterpret_cast<PFNRTLGETVERSION>(reinterpret_cast<void*>(GetProcAddress(hntdll, "RtlGetVersion")))
               : nullptr;
    return pfn && pfn(a_posversion) == 0;
}

void QueryVersion(PlatformCache& a_platform)
{
    OSVERSIONINFOEXW osversion;
    if (!ReadVersion(&osversion)) return;
    SStrPrintf(a_platform.m_szBuild, OS_PATH_SIZE, "%d", static_cast<int>(osversion.dwBuildNumber));
    SStrPrintf(a_platform.m_szVersion, OS_PATH_SIZE, "%02d%02d", static_cast<int>(osversion.dwMajorVersion),
               static_cast<int>(osversion.dwMinorVersion));
    OsPlatformClass osclass = OsPlatformClassify(osversion.dwPlatformId, osversion.dwMajorVersion,
                                                 osversion.dwMinorVersion, osversion.wProductType);
    a_platform.m_lClass = osclass.m_lClass;
    SStrCpy(a_platform.m_szName, OS_PATH_SIZE, osclass.m_szName);
    a_platform.m_lPlatform = 1;
    a_platform.m_dwPlatformId = osversion.dwPlatformId;
    a_platform.m_dwMajor = osversion.dwMajorVersion;
}

// A 64-bit process runs on a 64-bit system; a 32-bit one does when it runs
// under emulation. Without the emulation query the machine is the process's size.
int32_t MachineWordSize(int32_t a_lProcessWordSize)
{
    if (a_lProcessWordSize == 64) return 64;
    return IsWow64() ? 64 : a_lProcessWordSize;
}

void ReadProcessorSpeeds(ProcessorTable& a_table, int32_t a_lProcessors)
{
    // Records past the filled ones stay all zeros.
    int32_t lCount = a_lProcessors < a_table.m_lRecords ? a_lProcessors : a_table.m_lRecords;
    for (int32_t l = 0; l < lCount; ++l)
    {
        char szKey[OS_PATH_SIZE];
        SStrPrintf(szKey, sizeof(szKey), "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\%d", static_cast<int>(l));
        HKEY hkey = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        {
            a_table.m_aosrecord[l].m_lSpeed = -1;
            continue;
        }
        DWORD dwMhz = 0;
        DWORD dwBytes = sizeof(dwMhz);
        if (RegQueryValueExA(hkey, "~MHz", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwMhz), &dwBytes) == ERROR_SUCCESS)
        {
            a_table.m_aosrecord[l].m_lSpeed = static_cast<int32_t>(dwMhz);
        }
        RegCloseKey(hkey);
    }
}

void ReadMemory(PlatformCache& a_platform)
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return;
    a_platform.m_u32MemoryLoad = status.dwMemoryLoad;
    a_platform.m_u64PhysicalTotal = status.ullTotalPhys;
    a_platform.m_u64PhysicalAvailable = status.ullAvailPhys;
    a_platform.m_u64PageFileTotal = status.ullTotalPageFile;
    a_platform.m_u64PageFileAvailable = status.ullAvailPageFile;
    a_platform.m_u64VirtualTotal = status.ullTotalVirtual;
    a_platform.m_u64VirtualAvailable = status.ullAvailVirtual;
}

// Fills a record of the caller's own. It starts as a copy of the shared one,
// so that facts a collection cannot read keep the values they had.
void Collect(PlatformCache& a_platform)
{
    QueryVersion(a_platform);

    const int32_t lProcessWordSize = static_cast<int32_t>(sizeof(void*) * 8);
    a_platform.m_lMachineWordSize = MachineWordSize(lProcessWordSize);

    SYSTEM_INFO si = {};
    GetSystemInfo(&si);
    a_platform.m_lProcessors = static_cast<int32_t>(si.dwNumberOfProcessors);
    ReadMemory(a_platform);
}

void CollectProcessors(ProcessorTable& a_table)
{
    const int32_t lProcessWordSize = static_cast<int32_t>(sizeof(void*) * 8);
    memset(&a_table, 0, sizeof(a_table));
    a_table.m_lRecords = OsProcessorFillRecords(a_table.m_aosrecord, OS_PLATFORM_PROCESSORRECORDS, lProcessWordSize,
                                                s_platform.m_lMachineWordSize);
    ReadProcessorSpeeds(a_table, s_platform.m_lProcessors);
}

// One collection at a time (nothing in it logs, so the spin lock is never
// taken twice by one thread); the record is published whole.
void CollectAndPublish(bool a_bAlways)
{
    OsSpinLock(&s_lCollect);
    if (a_bAlways || !s_bFilled.load(std::memory_order_acquire))
    {
        PlatformCache platform = s_platform;
        if (s_bKept)
        {
            platform = s_platformKept;
            ReadMemory(platform);
        }
        else
        {
            Collect(platform);
            s_platformKept = platform;
            s_bKept = true;
        }
        s_platform = platform;
        s_bFilled.store(true, std::memory_order_release);
    }
    OsSpinUnlock(&s_lCollect);
}

void EnsurePlatform()
{
    if (!s_bFilled.load(std::memory_order_acquire)) CollectAndPublish(false);
}

// The processor records, from the first collection of the process when there
// was one; the caller has made sure of the other facts.
void EnsureProcessors()
{
    if (s_bProcessorsFilled.load(std::memory_order_acquire)) return;
    OsSpinLock(&s_lCollect);
    if (!s_bProcessorsFilled.load(std::memory_order_acquire))
    {
        if (!s_bProcessorsKept)
        {
            CollectProcessors(s_processorsKept);
            s_bProcessorsKept = true;
        }
        s_processors = s_processorsKept;
        s_bProcessorsFilled.store(true, std::memory_order_release);
    }
    OsSpinUnlock(&s_lCollect);
}

// The record of a processor index; a zero record for an index past the filled ones.
const OsProcessorRecord& Record(int32_t a_lProcessor)
{
    static const OsProcessorRecord s_zero = {};
    if (a_lProcessor < 0 || a_lProcessor >= OS_PLATFORM_PROCESSORRECORDS) return s_zero;
    EnsureProcessors();
    return s_processors.m_aosrecord[a_lProcessor];
}

bool IsFlagFact(int32_t a_lFact)
{
    return a_lFact >= OS_PLATFORM_FPU && a_lFact <= OS_PLATFORM_3DNOW;
}

uint8_t FlagOf(int32_t a_lFact, const OsProcessorRecord& a_osrecord)
{
    const uint8_t abyFlag[] = {a_osrecord.m_byFpu,   a_osrecord.m_byMmx,   a_osrecord.m_bySse,    a_osrecord.m_bySse2,
                               a_osrecord.m_bySse3,  a_osrecord.m_bySsse3, a_osrecord.m_bySse41,  a_osrecord.m_bySse42,
                               a_osrecord.m_bySse4a, a_osrecord.m_byPopcnt, a_osrecord.m_by3dnow};
    return abyFlag[a_lFact - OS_PLATFORM_FPU];
}

// Every numeric fact; false for the numbers that are not one.
bool NumericFact(int32_t a_lFact, int32_t a_lProcessor, int64_t* a_pllValue)
{
    if (IsFlagFact(a_lFact))
    {
        *a_pllValue = FlagOf(a_lFact, Record(a_lProcessor));
        return true;
    }
    switch (a_lFact)
    {
        case 4: case 5: case 28: *a_pllValue = 0; return true;
        case OS_PLATFORM_ID: *a_pllValue = s_platform.m_lPlatform; return true;
        case OS_PLATFORM_CLASS: *a_pllValue = s_platform.m_lClass; return true;
        case OS_PLATFORM_PHYSICALTOTAL: *a_pllValue = static_cast<int64_t>(s_platform.m_u64PhysicalTotal); return true;
        case OS_PLATFORM_PHYSICALAVAILABLE: *a_pllValue = static_cast<int64_t>(s_platform.m_u64PhysicalAvailable); return true;
        case OS_PLATFORM_VIRTUALTOTAL: *a_pllValue = static_cast<int64_t>(s_platform.m_u64VirtualTotal); return true;
        case OS_PLATFORM_VIRTUALAVAILABLE: *a_pllValue = static_cast<int64_t>(s_platform.m_u64VirtualAvailable); return true;
        case OS_PLATFORM_PAGEFILETOTAL: *a_pllValue = static_cast<int64_t>(s_platform.m_u64PageFileTotal); return true;
        case OS_PLATFORM_PAGEFILEAVAILABLE: *a_pllValue = static_cast<int64_t>(s_platform.m_u64PageFileAvailable); return true;
        case OS_PLATFORM_MEMORYLOAD: *a_pllValue = s_platform.m_u32MemoryLoad; return true;
        case OS_PLATFORM_CACHESIZE: *a_pllValue = Record(a_lProcessor).m_lCacheSize; return true;
        case OS_PLATFORM_FAMILY: *a_pllValue = Record(a_lProcessor).m_lFamily; return true;
        case OS_PLATFORM_MODEL: *a_pllValue = Record(a_lProcessor).m_lModel; return true;
        case OS_PLATFORM_SPEED: *a_pllValue = Record(a_lProcessor).m_lSpeed; return true;
        case OS_PLATFORM_STEPPING: *a_pllValue = Record(a_lProcessor).m_lStepping; return true;
        case OS_PLATFORM_PROCESSORS: *a_pllValue = s_platform.m_lProcessors; return true;
        case OS_PLATFORM_PROCESSWORDSIZE: *a_pllValue = Record(a_lProcessor).m_lProcessWordSize; return true;
        case OS_PLATFORM_MACHINEWORDSIZE: *a_pllValue = s_platform.m_lMachineWordSize; return true;
        default: return false;
    }
}

bool IsIntFact(int32_t a_lFact)
{
    switch (a_lFact)
    {
        case 4: case 5: case 6: case 7: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        case 28: case 29: case 30: case 32: case 33: case 35: case 36:
            return true;
        default:
            return false;
    }
}

bool IsInt64Fact(int32_t a_lFact)
{
    return (a_lFact >= 4 && a_lFact <= 30) || a_lFact == 32 || a_lFact == 33 || a_lFact == 35 || a_lFact == 36;
}
}  // namespace

OsPlatformClass OsPlatformClassify(DWORD a_dwPlatformId, DWORD a_dwMajor, DWORD a_dwMinor, BYTE a_byProductType)
{
    OsPlatformClass osclass = {OS_PLATFORMCLASS_OTHER, ""};
    if (a_dwPlatformId != VER_PLATFORM_WIN32_NT)
    {
        SStrPrintf(osclass.m_szName, sizeof(osclass.m_szName), "WinXX%02d%02d", static_cast<int>(a_dwMajor),
                   static_cast<int>(a_dwMinor));
        return osclass;
    }
    bool bWorkstation = a_byProductType == VER_NT_WORKSTATION;
    const char* szName = nullptr;
    if (a_dwMajor == 4) { osclass.m_lClass = OS_PLATFORMCLASS_NT4; szName = "WinNT"; }
    else if (a_dwMajor == 5 && a_dwMinor == 0) { osclass.m_lClass = OS_PLATFORMCLASS_WIN2K; szName = "Win2K"; }
    else if (a_dwMajor == 5) { osclass.m_lClass = OS_PLATFORMCLASS_XP; szName = "WinXP"; }
    // 6.1 on a server is Windows Server 2008 R2, of the 2008 family.
    else if (a_dwMajor == 6 && (a_dwMinor != 1 || !bWorkstation))
    {
        osclass.m_lClass = bWorkstation ? OS_PLATFORMCLASS_VISTA : OS_PLATFORMCLASS_2008;
        szName = bWorkstation ? "WinVista" : "Win2008";
    }
    else if (a_dwMajor == 6) { osclass.m_lClass = OS_PLATFORMCLASS_WIN7; szName = "Win7"; }

    if (szName)
        SStrCpy(osclass.m_szName, sizeof(osclass.m_szName), szName);
    else
        SStrPrintf(osclass.m_szName, sizeof(osclass.m_szName), "WinNT%02d%02d", static_cast<int>(a_dwMajor),
                   static_cast<int>(a_dwMinor));
    return osclass;
}

bool OsPlatformIsXpOrLater(int32_t a_lClass, DWORD a_dwPlatformId, DWORD a_dwMajor)
{
    return a_lClass >= OS_PLATFORMCLASS_XP ||
           (a_lClass == OS_PLATFORMCLASS_OTHER && a_dwPlatformId == VER_PLATFORM_WIN32_NT && a_dwMajor >= 6);
}

bool IsWindowsXpOrLater()
{
    EnsurePlatform();
    return OsPlatformIsXpOrLater(s_platform.m_lClass, s_platform.m_dwPlatformId, s_platform.m_dwMajor);
}

void QueryPlatform()
{
    CollectAndPublish(true);
}

void QueryMemory()
{
    ReadMemory(s_platform);
}

int32_t GetPlatformInt(int32_t a_lFact, int32_t a_lProcessor)
{
    EnsurePlatform();
    int64_t llValue = 0;
    if (!IsIntFact(a_lFact) || !NumericFact(a_lFact, a_lProcessor, &llValue))
    {
        OSLOG(OS_LOG_WARNING, "Unsupported...%d", static_cast<int>(a_lFact));
        return 0;
    }
    return static_cast<int32_t>(llValue);
}

int64_t GetPlatformInt64(int32_t a_lFact, int32_t a_lProcessor)
{
    EnsurePlatform();
    if (a_lFact == OS_PLATFORM_PHYSICALAVAILABLE || a_lFact == OS_PLATFORM_VIRTUALAVAILABLE ||
        a_lFact == OS_PLATFORM_PAGEFILEAVAILABLE || a_lFact == OS_PLATFORM_MEMORYLOAD)
    {
        QueryMemory();
    }
    int64_t llValue = 0;
    if (!IsInt64Fact(a_lFact) || !NumericFact(a_lFact, a_lProcessor, &llValue))
    {
        OSLOG(OS_LOG_WARNING, "Unsupported...%d", static_cast<int>(a_lFact));
        return 0;
    }
    return llValue;
}

uint8_t GetPlatformFlag(int32_t a_lFact, int32_t a_lProcessor)
{
    EnsurePlatform();
    if (!IsFlagFact(a_lFact))
    {
        OSLOG(OS_LOG_WARNING, "Unsupported...%d", static_cast<int>(a_lFact));
        return 0;
    }
    return FlagOf(a_lFact, Record(a_lProcessor));
}

const char* GetPlatformText(int32_t a_lFact, int32_t a_lProcessor)
{
    EnsurePlatform();
    switch (a_lFact)
    {
        case OS_PLATFORM_BUILD: return s_platform.m_szBuild;
        case OS_PLATFORM_NAME: return s_platform.m_szName;
        case OS_PLATFORM_VERSION: return s_platform.m_szVersion;
        case OS_PLATFORM_BRAND: return Record(a_lProcessor).m_szBrand;
        case OS_PLATFORM_VENDOR: return Record(a_lProcessor).m_szVendor;
        default:
            OSLOG(OS_LOG_WARNING, "Unsupported...%d", static_cast<int>(a_lFact));
            return nullptr;
    }
}

int32_t GetProcessorCount()
{
    return GetPlatformInt(OS_PLATFORM_PROCESSORS, 0);
}

bool IsWow64()
{
    typedef BOOL(WINAPI * PFNISWOW64PROCESS)(HANDLE, BOOL*);
    HMODULE hkernel = GetModuleHandleA("kernel32.dll");
    PFNISWOW64PROCESS pfn = hkernel ? reinterpret_cast<PFNISWOW64PROCESS>(
                                          reinterpret_cast<void*>(GetProcAddress(hkernel, "IsWow64Process")))
                                    : nullptr;
    BOOL bWow64 = FALSE;
    return pfn && pfn(GetCurrentProcess(), &bWow64) && bWow64;
}

bool IsDebuggerAttached()
{
    return IsDebuggerPresent() != FALSE;
}

namespace
{
// Until the first query the application module is this sentinel.
const char s_szApplicationSentinel[] = "OSCFG_APPLICATION_PATH";
HMODULE s_hmoduleApplication = reinterpret_cast<HMODULE>(const_cast<char*>(s_szApplicationSentinel));
}  // namespace

HMODULE GetApplicationModule()
{
    if (s_hmoduleApplication == reinterpret_cast<HMODULE>(const_cast<char*>(s_szApplicationSentinel)))
    {
        s_hmoduleApplication = GetModuleHandleA(nullptr);
    }
    return s_hmoduleApplication;
}

void OsPlatformReset()
{
    s_bFilled.store(false, std::memory_order_release);
    s_bProcessorsFilled.store(false, std::memory_order_release);
}

void OsPlatformForget()
{
    OsSpinLock(&s_lCollect);
    s_bKept = false;
    s_bProcessorsKept = false;
    OsSpinUnlock(&s_lCollect);
    OsPlatformReset();
}
