// COsCfgImpl: the (section, tag) store, its local items and its lifetime.
#include "os_coscfg.h"
#include "os_coscfg_profile.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// The one empty text handed out for every unset or out-of-range item.
const char s_szEmpty[] = "";

// Reads the hexadecimal address written right after a_szTag in the document:
// an optional 0x or 0X, then digits of either case up to the first other character.
uintptr_t ReadAddressAfter(const char* a_szDocument, const char* a_szTag)
{
    const char* psz = strstr(a_szDocument, a_szTag);
    if (!psz) return 0;
    psz += strlen(a_szTag);
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) psz += 2;
    uintptr_t address = 0;
    for (;; ++psz)
    {
        char c = *psz;
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        address = (address << 4) | static_cast<uintptr_t>(digit);
    }
    return address;
}

int32_t CountNamedRows(const OsCfgName* a_poscfgname)
{
    int32_t lRows = 0;
    while (a_poscfgname[lRows].m_szName) ++lRows;
    return lRows;
}
}  // namespace

COsCfgImpl::COsCfgImpl(const char* a_szUniqueName, EOSCFGENTITY a_eoscfgentity)
{
    // The object is plain data: clearing it gives empty texts and null pointers.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    m_eoscfgentity = a_eoscfgentity;
    if (a_szUniqueName) SStrCpy(m_szUniqueName, sizeof(m_szUniqueName), a_szUniqueName);
    m_stsLogDirectory = OS_STS_NOTATTEMPTED;
}

COsCfgImpl::~COsCfgImpl()
{
    // Unsaved profile changes are dropped with the cache.
    OsProfileFreeAll();
    ReleaseEnvironment();
    // Closing "log.lock" (created deleted-on-close) frees the run's log folder.
    OsMemDelete(OS_HERE, m_posfileLogLock);
}

EOSSTS COsCfgImpl::ProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                              int32_t a_lOutSize)
{
    return OsProfileGet(a_szFile, a_szSection, a_szKey, a_szOut, a_lOutSize);
}

EOSSTS COsCfgImpl::ProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue)
{
    return OsProfileSet(a_szFile, a_szSection, a_szKey, a_szValue);
}

EOSSTS COsCfgImpl::ProfileWrite(const char* a_szFile)
{
    return OsProfileWrite(a_szFile);
}

const char** COsCfgImpl::FindItem(int32_t a_lSection, int32_t a_lTag) const
{
    if (a_lSection < OS_CFG_LOCALBASE || a_lTag < OS_CFG_LOCALBASE)
    {
        if (a_lSection < 1 || a_lSection > OS_CFG_SECTIONS || a_lTag < 1 || a_lTag > OS_CFG_TAGS) return nullptr;
        return const_cast<const char**>(&m_apszItem[a_lSection][a_lTag]);
    }
    if (!m_ppszLocalData) return nullptr;
    if (a_lSection >= OS_CFG_LOCALBASE + m_lLocalSections || a_lTag >= OS_CFG_LOCALBASE + m_lLocalTags) return nullptr;
    return &m_ppszLocalData[(a_lSection - OS_CFG_LOCALBASE) * m_lLocalTags + (a_lTag - OS_CFG_LOCALBASE)];
}

const char* COsCfgImpl::Get(int32_t a_lSection, int32_t a_lTag) const
{
    const char** ppszItem = FindItem(a_lSection, a_lTag);
    return (ppszItem && *ppszItem) ? *ppszItem : s_szEmpty;
}

EOSSTS COsCfgImpl::Set(int32_t a_lSection, int32_t a_lTag, const char* a_szValue)
{
    const char** ppszItem = FindItem(a_lSection, a_lTag);
    if (!ppszItem) return OS_STS_BADARGUMENT;
    *ppszItem = a_szValue;
    return OS_STS_SUCCESS;
}

void COsCfgImpl::ClearLocalItems()
{
    m_lLocalSections = 0;
    m_lLocalTags = 0;
    m_posLocalSections = nullptr;
    m_posLocalTags = nullptr;
    m_ppszLocalData = nullptr;
}

void COsCfgImpl::SetLocalItems(const char* a_szArguments)
{
    if (!a_szArguments || !a_szArguments[0]) return;
    uintptr_t sections = ReadAddressAfter(a_szArguments, "<cfgsectionptr>");
    uintptr_t tags = ReadAddressAfter(a_szArguments, "<cfgtagptr>");
    uintptr_t data = ReadAddressAfter(a_szArguments, "<cfgdataptr>");
    if (!sections || !tags || !data) return;

    m_posLocalSections = reinterpret_cast<const OsCfgName*>(sections);
    m_posLocalTags = reinterpret_cast<const OsCfgName*>(tags);
    m_ppszLocalData = reinterpret_cast<const char**>(data);
    int32_t lSections = CountNamedRows(m_posLocalSections);
    int32_t lTags = CountNamedRows(m_posLocalTags);
    if (lSections == 0 || lTags == 0)
    {
        ClearLocalItems();
        return;
    }
    // Counts are rows + 1: ids 1001..1000+rows address entries 1..rows.
    m_lLocalSections = lSections + 1;
    m_lLocalTags = lTags + 1;
}
