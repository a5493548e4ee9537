// The log header: the lines the writer puts before an ordinary line while one
// of their sections is due (the opening line with the log settings, the
// machine, the operating system, the program and its module, and the
// identities of the data source and of the application).
#include "os_coslog_internal.h"
#include "os_coscfg.h"
#include "os_coscfg_platform.h"
#include "os_coslocale.h"
#include "os_cosstring.h"
#include "os_cosversion.h"

#include <cstring>

namespace
{
const char s_szNoneProvided[] = "(none provided)";

// The real version of the system: RtlGetVersion is not subject to the
// compatibility shims that make GetVersionEx report an older system.
bool ReadSystemVersion(OSVERSIONINFOEXW* a_posversioninfo)
{
    typedef LONG(WINAPI * PFNRTLGETVERSION)(OSVERSIONINFOEXW*);
    memset(a_posversioninfo, 0, sizeof(*a_posversioninfo));
    a_posversioninfo->dwOSVersionInfoSize = sizeof(*a_posversioninfo);
    HMODULE hntdll = GetModuleHandleA("ntdll.dll");
    PFNRTLGETVERSION pfn =
        hntdll ? reinterpret_cast<PFNRTLGETVERSION>(reinterpret_cast<void*>(GetProcAddress(hntdll, "RtlGetVersion")))
               : nullptr;
    return pfn && pfn(a_posversioninfo) == 0;
}

// The four parts of a fixed file version; all 0 when there is none.
struct FileVersion
{
    int m_iPart[4];
};

FileVersion FileVersionOf(const VS_FIXEDFILEINFO* a_pfixedfileinfo)
{
    FileVersion fileversion = {{0, 0, 0, 0}};
    if (!a_pfixedfileinfo) return fileversion;
    fileversion.m_iPart[0] = HIWORD(a_pfixedfileinfo->dwFileVersionMS);
    fileversion.m_iPart[1] = LOWORD(a_pfixedfileinfo->dwFileVersionMS);
    fileversion.m_iPart[2] = HIWORD(a_pfixedfileinfo->dwFileVersionLS);
    fileversion.m_iPart[3] = LOWORD(a_pfixedfileinfo->dwFileVersionLS);
    return fileversion;
}

// Puts the library's own source in a slot for the header's lines and gives
// the caller's back afterwards.
class HeaderAttribution
{
public:
    HeaderAttribution(OsLogSlot* a_poslogslot, int32_t a_lLine)
        : m_poslogslot(a_poslogslot), m_lLine(a_poslogslot->m_lLine), m_dwLastError(a_poslogslot->m_dwLastError)
    {
        memcpy(m_szModule, a_poslogslot->m_szModule, sizeof(m_szModule));
        SStrCpy(a_poslogslot->m_szModule, sizeof(a_poslogslot->m_szModule), "os_coslog_header");
        a_poslogslot->m_lLine = a_lLine;
        a_poslogslot->m_dwLastError = 0;
    }
    ~HeaderAttribution()
    {
        memcpy(m_poslogslot->m_szModule, m_szModule, sizeof(m_szModule));
        m_poslogslot->m_lLine = m_lLine;
        m_poslogslot->m_dwLastError = m_dwLastError;
    }
    HeaderAttribution(const HeaderAttribution&) = delete;
    HeaderAttribution& operator=(const HeaderAttribution&) = delete;

private:
    OsLogSlot* m_poslogslot;
    char m_szModule[OS_PATH_SIZE];
    int32_t m_lLine;
    DWORD m_dwLastError;
};

// Copies a text of an identity record; a null text is stored as empty.
void CopyIdentityText(char* a_szDest, const char* a_szSource)
{
    a_szDest[0] = 0;
    if (a_szSource) COsLocale::CopyStringFromString(a_szDest, OS_LOG_IDENTITYTEXTSIZE, a_szSource);
}
}  // namespace

bool COsLogImpl::HeaderPending() const
{
    if (m_lOpeningPending || !m_lSystemWritten || !m_lApplicationWritten) return true;
    if (!m_lModuleWritten && GetApplicationModule()) return true;
    if (!m_lDsIdentityWritten && m_oslogidentityDs.m_szProductFamily[0]) return true;
    return !m_lAppIdentityWritten && m_pbyState && *m_pbyState > 2;
}

// Sections already written are not repeated; only the opening line comes
// back when Configure moves the log to another file. The flags are tested
// without a lock: two threads starting at the same moment may both write one.
void COsLogImpl::WriteHeader(OsLogSlot* a_poslogslot)
{
    // The header is the library's, not the line that happened to come first:
    // its lines carry this file's name, and no caller's line or last error.
    HeaderAttribution attribution(a_poslogslot, __LINE__);
    if (m_lOpeningPending) WriteOpeningLine(a_poslogslot);
    if (!m_lSystemWritten) WriteSystemLines(a_poslogslot);

    HMODULE hmodule = GetApplicationModule();
    bool bModuleDue = !m_lModuleWritten && hmodule;
    const char* szPackage = "";
    const char* szBuild = "";
    if (g_poscfg && (!m_lApplicationWritten || bModuleDue))
    {
        szPackage = g_poscfg->GetPackage();
        szBuild = g_poscfg->GetBuild();
    }
    if (!m_lApplicationWritten)
    {
        m_lApplicationWritten = 1;
        WriteModuleLine(a_poslogslot, nullptr, "### appInfo <%s> internal=%d.%d.%d.%d build=%s package=%s", szBuild,
                        szPackage, !hmodule);
    }
    if (bModuleDue)
    {
        m_lModuleWritten = 1;
        WriteModuleLine(a_poslogslot, hmodule, "### dllInfo <%s> internal=%d.%d.%d.%d build=%s package=%s", szBuild,
                        szPackage, false);
    }

    if (!m_lDsIdentityWritten && m_oslogidentityDs.m_szProductFamily[0])
    {
        m_lDsIdentityWritten = 1;
        WriteIdentityLine(a_poslogslot, m_oslogidentityDs,
                          "### dsIdentity <Mnft:'%hs'  Prdfm:'%hs'  Prdnm:'%hs'  v%d.%d  Lang:%d  Ctry:%d  "
                          "Info:'%hs'  TWAIN:%d.%d  Grps:0x%x>");
    }
    if (!m_lAppIdentityWritten && m_pbyState && *m_pbyState > 2)
    {
        m_lAppIdentityWritten = 1;
        WriteIdentityLine(a_poslogslot, m_oslogidentityApp,
                          "### appIdentity <Mnft:'%hs'  Prdfm:'%hs'  Prdnm:'%hs'  v%d.%d  Lang:%d  Ctry:%d  "
                          "Info:'%hs'  TWAIN:%d.%d  Grps:0x%x>");
    }
}

// The first line of a file: the counter starts again and, unless the level
// asked to append, the file starts empty.
void COsLogImpl::WriteOpeningLine(OsLogSlot* a_poslogslot)
{
    m_lOpeningPending = 0;
    m_lCounter = 0;
    const OsTimeRecord& timerecord = a_poslogslot->m_timerecord;
    OS_FORMAT_CHECK_OFF
    WriteHeaderLine(a_poslogslot, 0, !m_lAppend,
                    "### (%04.04d/%02.02d/%02.02d %02.02d:%02.02d:%02.02d.%03.03d) Debug=%d DebugFilter=<%s> "
                    "Version=~%s",
                    timerecord.m_u16Year, timerecord.m_u16Month, timerecord.m_u16Day, timerecord.m_u16Hour,
                    timerecord.m_u16Minute, timerecord.m_u16Second, timerecord.m_u16Millisecond,
                    static_cast<int>(m_lConfiguredLevel), m_szConfiguredFilter, OS_SERVICES_LOG_VERSION_TEXT);
    OS_FORMAT_CHECK_ON
}

// The machine and the operating system. Masks show their low 32 processors.
void COsLogImpl::WriteSystemLines(OsLogSlot* a_poslogslot)
{
    m_lSystemWritten = 1;
    DWORD_PTR dwpProcessAffinity = 0;
    DWORD_PTR dwpSystemAffinity = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &dwpProcessAffinity, &dwpSystemAffinity);
    SYSTEM_INFO& systeminfo = a_poslogslot->m_systeminfo;
    GetSystemInfo(&systeminfo);
    int32_t lCounter = InterlockedIncrement(&m_lCounter);
    OS_FORMAT_CHECK_OFF
    WriteHeaderLine(a_poslogslot, lCounter, false,
                    "### systemInfo <arch:%d ps:%d pmask:0x%08.8x ncpu:%d cputype:%d cpulevel:%d cpurev:%d "
                    "bits:proc-%d/mach-%d spd:~%d pmem:%I64d/%I64d vmem:%I64d/%I64d memload:%d "
                    "proc-affinity:0x%08x sys-affinity:0x%08x>",
                    systeminfo.wProcessorArchitecture, static_cast<int>(systeminfo.dwPageSize),
                    static_cast<unsigned>(systeminfo.dwActiveProcessorMask),
                    static_cast<int>(systeminfo.dwNumberOfProcessors), static_cast<int>(systeminfo.dwProcessorType),
                    systeminfo.wProcessorLevel, systeminfo.wProcessorRevision,
                    static_cast<int>(GetPlatformInt(OS_PLATFORM_PROCESSWORDSIZE, 0)),
                    static_cast<int>(GetPlatformInt(OS_PLATFORM_MACHINEWORDSIZE, 0)),
                    static_cast<int>(GetPlatformInt(OS_PLATFORM_SPEED, 0)),
                    GetPlatformInt64(OS_PLATFORM_PHYSICALTOTAL, 0), GetPlatformInt64(OS_PLATFORM_PHYSICALAVAILABLE, 0),
                    GetPlatformInt64(OS_PLATFORM_VIRTUALTOTAL, 0), GetPlatformInt64(OS_PLATFORM_VIRTUALAVAILABLE, 0),
                    static_cast<int>(GetPlatformInt64(OS_PLATFORM_MEMORYLOAD, 0)),
                    static_cast<unsigned>(dwpProcessAffinity), static_cast<unsigned>(dwpSystemAffinity));
    OS_FORMAT_CHECK_ON

    OSVERSIONINFOEXW& osversioninfo = a_poslogslot->m_osversioninfo;
    ReadSystemVersion(&osversioninfo);
    char szServicePack[sizeof(osversioninfo.szCSDVersion) * 3 / sizeof(wchar_t)] = "";
    if (osversioninfo.szCSDVersion[0])
        COsLocale::CopyUtf8FromUnicode(szServicePack, sizeof(szServicePack), osversioninfo.szCSDVersion);
    lCounter = InterlockedIncrement(&m_lCounter);
    OS_FORMAT_CHECK_OFF
    WriteHeaderLine(a_poslogslot, lCounter, false,
                    "### osInfo <Os:windows Major:%d Minor:%d Build:%d/0x%08.8x Platform:%d Info:[%s]>",
                    static_cast<int>(osversioninfo.dwMajorVersion), static_cast<int>(osversioninfo.dwMinorVersion),
                    static_cast<int>(osversioninfo.dwBuildNumber), static_cast<unsigned>(osversioninfo.dwBuildNumber),
                    static_cast<int>(osversioninfo.dwPlatformId), szServicePack);
    OS_FORMAT_CHECK_ON
}

// The file and version of the program (a_hmodule null) or of the application
// module, in a_szFormat. a_bReplaceTexts shows both texts as "(none provided)".
void COsLogImpl::WriteModuleLine(OsLogSlot* a_poslogslot, HMODULE a_hmodule, const char* a_szFormat,
                                 const char* a_szBuild, const char* a_szPackage, bool a_bReplaceTexts)
{
    char* szFile = a_poslogslot->m_szModuleFile;
    szFile[0] = 0;
    wchar_t wszFile[OS_PATH_SIZE];
    DWORD dwLength = GetModuleFileNameW(a_hmodule, wszFile, OS_PATH_SIZE);
    if (dwLength > 0 && dwLength < static_cast<DWORD>(OS_PATH_SIZE))
        COsLocale::CopyUtf8FromUnicode(szFile, OS_PATH_SIZE, wszFile);
    else
        wszFile[0] = 0;

    a_poslogslot->m_pfixedfileinfo = nullptr;
    UINT uSize = 0;
    void* pvFixed = nullptr;
    if (wszFile[0] &&
        GetFileVersionInfoW(wszFile, 0, sizeof(a_poslogslot->m_abyVersion), a_poslogslot->m_abyVersion) &&
        VerQueryValueW(a_poslogslot->m_abyVersion, L"\\", &pvFixed, &uSize) && uSize >= sizeof(VS_FIXEDFILEINFO))
    {
        a_poslogslot->m_pfixedfileinfo = static_cast<VS_FIXEDFILEINFO*>(pvFixed);
    }
    FileVersion fileversion = FileVersionOf(a_poslogslot->m_pfixedfileinfo);

    const char* szBuild = (!a_szBuild || a_bReplaceTexts) ? s_szNoneProvided : a_szBuild;
    const char* szPackage = (!a_szPackage || a_bReplaceTexts) ? s_szNoneProvided : a_szPackage;
    int32_t lCounter = InterlockedIncrement(&m_lCounter);
    WriteHeaderLine(a_poslogslot, lCounter, false, a_szFormat, szFile, fileversion.m_iPart[0],
                    fileversion.m_iPart[1], fileversion.m_iPart[2], fileversion.m_iPart[3], szBuild, szPackage);
}

// An identity record in a_szFormat (its texts as "%hs").
void COsLogImpl::WriteIdentityLine(OsLogSlot* a_poslogslot, const OsLogIdentity& a_osidentity,
                                   const char* a_szFormat)
{
    int32_t lCounter = InterlockedIncrement(&m_lCounter);
    WriteHeaderLine(a_poslogslot, lCounter, false, a_szFormat, a_osidentity.m_szManufacturer, a_osidentity.m_szProductFamily,
                    a_osidentity.m_szProductName, static_cast<int>(a_osidentity.m_lVersionMajor),
                    static_cast<int>(a_osidentity.m_lVersionMinor), static_cast<int>(a_osidentity.m_lLanguage),
                    static_cast<int>(a_osidentity.m_lCountry), a_osidentity.m_szInfo,
                    static_cast<int>(a_osidentity.m_lProtocolMajor), static_cast<int>(a_osidentity.m_lProtocolMinor),
                    static_cast<unsigned>(a_osidentity.m_u32SupportedGroups));
}

// Stores an identity and makes its header line due again, so that a later
// change is recorded once more.
void COsLogImpl::SetIdentity(OsLogIdentity* a_posidentity, int32_t* a_plWritten, const char* a_szManufacturer,
                             const char* a_szProductFamily, const char* a_szProductName, int32_t a_lVersionMajor,
                             int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry, const char* a_szInfo,
                             int32_t a_lProtocolMajor, int32_t a_lProtocolMinor, uint32_t a_u32SupportedGroups)
{
    CopyIdentityText(a_posidentity->m_szManufacturer, a_szManufacturer);
    CopyIdentityText(a_posidentity->m_szProductFamily, a_szProductFamily);
    CopyIdentityText(a_posidentity->m_szProductName, a_szProductName);
    a_posidentity->m_lVersionMajor = a_lVersionMajor;
    a_posidentity->m_lVersionMinor = a_lVersionMinor;
    a_posidentity->m_lLanguage = a_lLanguage;
    a_posidentity->m_lCountry = a_lCountry;
    CopyIdentityText(a_posidentity->m_szInfo, a_szInfo);
    a_posidentity->m_lProtocolMajor = a_lProtocolMajor;
    a_posidentity->m_lProtocolMinor = a_lProtocolMinor;
    a_posidentity->m_u32SupportedGroups = a_u32SupportedGroups;
    *a_plWritten = 0;
}
