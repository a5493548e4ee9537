// The process log's entry points for every module and the COsLog facade.
#include "os_coslog_internal.h"
#include "os_coscfg.h"
#include "os_cosfile.h"

#include <cstdlib>
#include <new>

// The process-wide log, null until one is set and cleared by the destructor of the log it points
// at; every free function below reads it once into a local.
COsLog* g_poslog = nullptr;

void OsLogPrint(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, ...)
{
    // The writer keeps the caller's last error; reading g_poslog once keeps a
    // concurrent stop from changing the object between the test and the call.
    COsLog* poslog = g_poslog;
    // With no log the call does nothing, and its arguments are never read.
    if (!poslog) return;
    // The list is started and ended here; VPrint only consumes it once and does not end it.
    va_list args;
    va_start(args, a_szFormat);
    poslog->VPrint(a_szModule, a_iLine, a_eoslogflag, a_szFormat, args);
    va_end(args);
}

bool OsLogDebugOn()
{
    COsLog* poslog = g_poslog;
    // False when there is no log or when its impl is missing, since GetDebug reports level 0 in
    // that case.
    return poslog && poslog->GetDebug() != 0;
}

void OsLogGetFilename(char* a_szBuffer, int32_t a_lSize)
{
    // A null buffer or a size below 1 leaves everything untouched; otherwise the buffer is emptied
    // first, so the caller gets "" when there is no log or no impl.
    if (!a_szBuffer || a_lSize < 1) return;
    a_szBuffer[0] = 0;
    COsLog* poslog = g_poslog;
    if (poslog) poslog->GetLogFilename(a_szBuffer, a_lSize);
}

// Lowers only the ASCII letters A to Z in place; every other byte, including those above 127,
// stays as it is. The text must be non-null and terminated, as neither is tested.
void OsLogLowerAscii(char* a_szText)
{
    for (char* psz = a_szText; *psz; ++psz)
    {
        if (*psz >= 'A' && *psz <= 'Z') *psz = static_cast<char>(*psz - 'A' + 'a');
    }
}

// ---------------------------------------------------------------------------
// Creation and destruction.
// ---------------------------------------------------------------------------
COsLog::COsLog(const char* a_szName, const char* a_szPath, int32_t a_lLevel, const char* a_szFilter)
    : m_poslogimpl(nullptr)
{
    // The tracked allocator does not exist yet when the logger is created,
    // and the block is large: an ordinary zeroing allocation that may fail.
    try
    {
        m_poslogimpl = new (std::nothrow) COsLogImpl();
    }
    catch (...)
    {
        // Any exception leaves the facade without an impl; every member below then tests
        // m_poslogimpl and does nothing or returns its default.
        m_poslogimpl = nullptr;
    }
    // Setup runs only on an allocated impl, so a failed allocation gives a silent logger rather
    // than a crash.
    if (m_poslogimpl) m_poslogimpl->Setup(a_szName, a_szPath, a_lLevel, a_szFilter);
}

COsLog::~COsLog()
{
    // The address is logged while the impl still exists and the level can still be read.
    if (GetDebug() != 0) Print(OS_HERE, OS_LOG_DEBUG, "mem>>> addr:%p delete-object", static_cast<void*>(m_poslogimpl));
    // Callers test g_poslog before every call: it goes before the object does.
    if (g_poslog == this) g_poslog = nullptr;
    // The run lock is closed on the live impl; the delete follows it.
    if (m_poslogimpl) m_poslogimpl->CloseRunLock();
    delete m_poslogimpl;
    // Cleared so that any later member call on this object sees no impl.
    m_poslogimpl = nullptr;
}

// ---------------------------------------------------------------------------
// The log call.
// ---------------------------------------------------------------------------
void COsLog::Print(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    VPrint(a_szModule, a_iLine, a_eoslogflag, a_szFormat, args);
    va_end(args);
}

void COsLog::VPrint(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat,
                    va_list a_args)
{
    // The caller keeps ownership of a_args and must end it after this returns.
    if (m_poslogimpl) m_poslogimpl->Print(a_szModule, a_iLine, a_eoslogflag, a_szFormat, a_args);
}

// ---------------------------------------------------------------------------
// Settings.
// ---------------------------------------------------------------------------
int32_t COsLog::GetDebug()
{
    // Level 0 without an impl, which makes OsLogDebugOn and OsLogLevel report debugging off.
    return m_poslogimpl ? m_poslogimpl->m_lLevel : 0;
}

// The build fails if the two bits ever differ, so a log level can be handed on as a memory manager
// mode unchanged.
static_assert(OS_LOGLEVEL_HEAPCHECK == OS_LOGMODE_HEAPCHECK, "the memory manager's heap-check bit is the log's");

int32_t OsLogLevel()
{
    // One read of the pointer: a concurrent stop may clear it between two.
    COsLog* poslog = g_poslog;
    return poslog ? poslog->GetDebug() : 0;
}

void COsLog::SetDebug(int32_t a_lLevel)
{
    if (m_poslogimpl) m_poslogimpl->m_lLevel = a_lLevel;
}

void COsLog::Configure(const char* a_szPath, int32_t a_lLevel, const char* a_szFilter, uint8_t* a_pbyState)
{
    if (!m_poslogimpl) return;
    // Set before the impl's Configure runs, so that call already sees it as 1.
    m_poslogimpl->m_lDebugDirDue = 1;
    m_poslogimpl->Configure(a_szPath, a_lLevel, a_szFilter, a_pbyState);
}

void COsLog::GetLogFilename(char* a_szBuffer, int32_t a_lSize)
{
    // With no impl the buffer is left as it was; OsLogGetFilename empties it beforehand for that
    // reason.
    if (!a_szBuffer || !m_poslogimpl) return;
    OsFilePathCopy(a_szBuffer, a_lSize, m_poslogimpl->m_szPath);
}

void COsLog::SetEcho(uint8_t a_byEcho)
{
    if (m_poslogimpl) m_poslogimpl->m_byEcho = a_byEcho;
}

int32_t COsLog::Suspend(int32_t a_lDisabled)
{
    if (!m_poslogimpl) return 1;
    // Atomic swap that returns the previous value, so a caller can restore it afterwards; without
    // an impl it reports 1.
    return InterlockedExchange(&m_poslogimpl->m_lDisabled, a_lDisabled);
}

bool COsLog::QuietThread(bool a_bQuiet)
{
    // Without an impl the answer is true.
    return m_poslogimpl ? m_poslogimpl->QuietThread(a_bQuiet) : true;
}

void COsLog::Flush()
{
    if (m_poslogimpl) m_poslogimpl->Flush();
}

uint8_t COsLog::GetState()
{
    return m_poslogimpl ? m_poslogimpl->GetState() : 0;
}

uint8_t COsLog::GetStateCode()
{
    // 0 when there is no impl or the state pointer is null.
    if (!m_poslogimpl || !m_poslogimpl->m_pbyState) return 0;
    uint8_t byState = *m_poslogimpl->m_pbyState;
    // Maps the stored byte: 9 gives 0, 0 gives 1, and any other value is returned as is, for
    // example 3 gives 3.
    if (byState == 9) return 0;
    return byState == 0 ? 1 : byState;
}

void COsLog::SetState(uint8_t a_byState)
{
    // Writes through the pointer, which may be the caller's byte given to SetStatePointer or to
    // Configure.
    if (m_poslogimpl && m_poslogimpl->m_pbyState) *m_poslogimpl->m_pbyState = a_byState;
}

void COsLog::SetStatePointer(uint8_t* a_pbyState)
{
    // A null pointer points it back at the impl's own byte, so after this call m_pbyState is never
    // null.
    if (m_poslogimpl) m_poslogimpl->m_pbyState = a_pbyState ? a_pbyState : &m_poslogimpl->m_byState;
}

int32_t COsLog::IsLevel32Enabled()
{
    return m_poslogimpl ? m_poslogimpl->m_lLevel32 : 0;
}

int32_t COsLog::IsReportRequested()
{
    return m_poslogimpl ? m_poslogimpl->m_lReportRequested : 0;
}

int32_t COsLog::GetDebugDisplayLength()
{
    // 0 without an impl, without a configuration, or when the value is missing; strtol also gives
    // 0 for text that does not start with a number.
    if (!m_poslogimpl || !g_poscfg) return 0;
    const char* szValue = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUGDISPLAYLENGTH);
    // Decimal, hexadecimal after 0x, octal after a leading 0.
    return szValue ? static_cast<int32_t>(strtol(szValue, nullptr, 0)) : 0;
}

// ---------------------------------------------------------------------------
// Identities of the data source and of the application, for the log header.
// ---------------------------------------------------------------------------
void COsLog::SetDsIdentity(const char* a_szManufacturer, const char* a_szProductFamily, const char* a_szProductName,
                           int32_t a_lVersionMajor, int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry,
                           const char* a_szInfo, int32_t a_lProtocolMajor, int32_t a_lProtocolMinor,
                           uint32_t a_u32SupportedGroups)
{
    if (!m_poslogimpl) return;
    // Both identities go through the same SetIdentity; only the target record and its written flag
    // differ between data source and application.
    m_poslogimpl->SetIdentity(&m_poslogimpl->m_oslogidentityDs, &m_poslogimpl->m_lDsIdentityWritten, a_szManufacturer,
                              a_szProductFamily, a_szProductName, a_lVersionMajor, a_lVersionMinor, a_lLanguage,
                              a_lCountry, a_szInfo, a_lProtocolMajor, a_lProtocolMinor, a_u32SupportedGroups);
}

void COsLog::SetAppIdentity(const char* a_szManufacturer, const char* a_szProductFamily, const char* a_szProductName,
                            int32_t a_lVersionMajor, int32_t a_lVersionMinor, int32_t a_lLanguage, int32_t a_lCountry,
                            const char* a_szInfo, int32_t a_lProtocolMajor, int32_t a_lProtocolMinor,
                            uint32_t a_u32SupportedGroups)
{
    if (!m_poslogimpl) return;
    m_poslogimpl->SetIdentity(&m_poslogimpl->m_oslogidentityApp, &m_poslogimpl->m_lAppIdentityWritten,
                              a_szManufacturer, a_szProductFamily, a_szProductName, a_lVersionMajor, a_lVersionMinor,
                              a_lLanguage, a_lCountry, a_szInfo, a_lProtocolMajor, a_lProtocolMinor,
                              a_u32SupportedGroups);
}

namespace
{
// Fills only the outputs whose pointers are non-null, so callers can ask for any subset. The
// strings handed back are the record's own, not copies.
void GetIdentity(const OsLogIdentity& a_osidentity, const char** a_pszManufacturer, const char** a_pszProductFamily,
                 const char** a_pszProductName, int32_t* a_plVersionMajor, int32_t* a_plVersionMinor,
                 int32_t* a_plLanguage, int32_t* a_plCountry, const char** a_pszInfo, int32_t* a_plProtocolMajor,
                 int32_t* a_plProtocolMinor, uint32_t* a_pu32SupportedGroups)
{
    if (a_pszManufacturer) *a_pszManufacturer = a_osidentity.m_szManufacturer;
    if (a_pszProductFamily) *a_pszProductFamily = a_osidentity.m_szProductFamily;
    if (a_pszProductName) *a_pszProductName = a_osidentity.m_szProductName;
    if (a_plVersionMajor) *a_plVersionMajor = a_osidentity.m_lVersionMajor;
    if (a_plVersionMinor) *a_plVersionMinor = a_osidentity.m_lVersionMinor;
    if (a_plLanguage) *a_plLanguage = a_osidentity.m_lLanguage;
    if (a_plCountry) *a_plCountry = a_osidentity.m_lCountry;
    if (a_pszInfo) *a_pszInfo = a_osidentity.m_szInfo;
    if (a_plProtocolMajor) *a_plProtocolMajor = a_osidentity.m_lProtocolMajor;
    if (a_plProtocolMinor) *a_plProtocolMinor = a_osidentity.m_lProtocolMinor;
    if (a_pu32SupportedGroups) *a_pu32SupportedGroups = a_osidentity.m_u32SupportedGroups;
}
}  // namespace

void COsLog::GetDsIdentity(const char** a_pszManufacturer, const char** a_pszProductFamily,
                           const char** a_pszProductName, int32_t* a_plVersionMajor, int32_t* a_plVersionMinor,
                           int32_t* a_plLanguage, int32_t* a_plCountry, const char** a_pszInfo,
                           int32_t* a_plProtocolMajor, int32_t* a_plProtocolMinor, uint32_t* a_pu32SupportedGroups)
{
    // Without an impl no output is written, so callers should set their own defaults before
    // calling.
    if (!m_poslogimpl) return;
    GetIdentity(m_poslogimpl->m_oslogidentityDs, a_pszManufacturer, a_pszProductFamily, a_pszProductName,
                a_plVersionMajor, a_plVersionMinor, a_plLanguage, a_plCountry, a_pszInfo, a_plProtocolMajor,
                a_plProtocolMinor, a_pu32SupportedGroups);
}

void COsLog::GetAppIdentity(const char** a_pszManufacturer, const char** a_pszProductFamily,
                            const char** a_pszProductName, int32_t* a_plVersionMajor, int32_t* a_plVersionMinor,
                            int32_t* a_plLanguage, int32_t* a_plCountry, const char** a_pszInfo,
                            int32_t* a_plProtocolMajor, int32_t* a_plProtocolMinor, uint32_t* a_pu32SupportedGroups)
{
    // As for the data source: no impl leaves every output exactly as the caller set it.
    if (!m_poslogimpl) return;
    GetIdentity(m_poslogimpl->m_oslogidentityApp, a_pszManufacturer, a_pszProductFamily, a_pszProductName,
                a_plVersionMajor, a_plVersionMinor, a_plLanguage, a_plCountry, a_pszInfo, a_plProtocolMajor,
                a_plProtocolMinor, a_pu32SupportedGroups);
}
