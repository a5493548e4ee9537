// COsCfg: the process-wide configuration facade.
#include "os_coscfg.h"
#include "os_coscfg_platform.h"
#include "os_cosstring.h"

#include <cstring>

// Set by the constructor and cleared by the destructor only while it still names that instance, so
// destroying an older object cannot clear a newer one's registration.
COsCfg* g_poscfg = nullptr;

COsCfg::COsCfg(const char* a_szUniqueName, EOSCFGENTITY a_eoscfgentity, const char* a_szArguments,
               const OsCfgVersion a_aszVersion)
    : m_poscfgimpl(nullptr)
{
    // Registered first: the defaults and the folder resolution run below already use it.
    g_poscfg = this;

    m_poscfgimpl = OsMemNew<COsCfgImpl>(OS_HERE, "COsCfgImpl", a_szUniqueName, a_eoscfgentity);
    // When the implementation cannot be allocated, g_poscfg still points here, no defaults run,
    // and every later call fails through HasImpl.
    if (!m_poscfgimpl) return;

    // The whole block (seven 16-character texts) is copied; a null block leaves the
    // implementation's own untouched.
    if (a_aszVersion) memcpy(m_poscfgimpl->m_aszVersion, a_aszVersion, sizeof(OsCfgVersion));
    m_poscfgimpl->SetLocalItems(a_szArguments);

    COsCfgImpl& impl = *m_poscfgimpl;
    SStrCpy(impl.m_szDebug, sizeof(impl.m_szDebug), "0");
    SStrCpy(impl.m_szDebugDisplayLength, sizeof(impl.m_szDebugDisplayLength), "512");
    // Long monitor time-outs keep a process that sits in a debugger from being given up on.
    bool bDebugger = IsDebuggerAttached();
    // With a debugger attached, both monitor time-outs and the UI time-out become "99999";
    // otherwise they are "10", "10" and "0".
    SStrCpy(impl.m_szSocketMonitorTimeout, sizeof(impl.m_szSocketMonitorTimeout), bDebugger ? "99999" : "10");
    SStrCpy(impl.m_szUsbMonitorTimeout, sizeof(impl.m_szUsbMonitorTimeout), bDebugger ? "99999" : "10");
    SStrCpy(impl.m_szUiTimeout, sizeof(impl.m_szUiTimeout), bDebugger ? "99999" : "0");

    // Runs last, after the version, local items and seeded texts are in place.
    SetDefaults();
}

COsCfg::~COsCfg()
{
    OsMemDelete(OS_HERE, m_poscfgimpl);
    if (g_poscfg == this) g_poscfg = nullptr;
}

// Each forwarding method calls this first, so a missing implementation writes one warning line per
// call.
bool COsCfg::HasImpl() const
{
    if (m_poscfgimpl) return true;
    OSLOG(OS_LOG_WARNING, "m_poscfgimpl is null...");
    return false;
}

const char* COsCfg::Get(int32_t a_lSection, int32_t a_lTag)
{
    // Gives null rather than the empty text, so callers that use the result directly need a live
    // implementation.
    if (!HasImpl()) return nullptr;
    return m_poscfgimpl->Get(a_lSection, a_lTag);
}

EOSSTS COsCfg::Set(int32_t a_lSection, int32_t a_lTag, const char* a_szValue)
{
    if (!HasImpl()) return OS_STS_FAILURE;
    return m_poscfgimpl->Set(a_lSection, a_lTag, a_szValue);
}

const OsCfgEnv* COsCfg::GetEnvironment()
{
    if (!HasImpl()) return nullptr;
    return m_poscfgimpl->GetEnvironment();
}

EOSSTS COsCfg::ProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                          int32_t a_lOutSize)
{
    if (!HasImpl()) return OS_STS_FAILURE;
    return m_poscfgimpl->ProfileGet(a_szFile, a_szSection, a_szKey, a_szOut, a_lOutSize);
}

EOSSTS COsCfg::ProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue)
{
    if (!HasImpl()) return OS_STS_FAILURE;
    return m_poscfgimpl->ProfileSet(a_szFile, a_szSection, a_szKey, a_szValue);
}

EOSSTS COsCfg::ProfileWrite(const char* a_szFile)
{
    if (!HasImpl()) return OS_STS_FAILURE;
    return m_poscfgimpl->ProfileWrite(a_szFile);
}
