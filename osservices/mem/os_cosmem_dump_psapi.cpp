// psapi.dll for the memory report: loaded by full path from the system folder,
// never through the search path, and released when the report is done.
#include "os_cosfile.h"
#include "os_cosmem_dump.h"

namespace
{
// GetProcAddress answers with one generic function type; void (*)() is the
// neutral type through which any function pointer may be converted.
template <class TProc>
TProc Lookup(HMODULE a_hmodule, const char* a_szName)
{
    return reinterpret_cast<TProc>(reinterpret_cast<void (*)()>(GetProcAddress(a_hmodule, a_szName)));
}
}  // namespace

COsMemPsapi::COsMemPsapi()
    : m_pfnQueryWorkingSet(nullptr),
      m_pfnEnumProcessModules(nullptr),
      m_pfnGetModuleInformation(nullptr),
      m_hmodule(nullptr)
{
}

COsMemPsapi::~COsMemPsapi()
{
    Unload();
}

bool COsMemPsapi::Load(bool a_bModules)
{
    Unload();
    m_hmodule = OsFileLoadSystemLibrary(L"psapi.dll");
    if (!m_hmodule)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> sorry, can't find psapi.dll...");
        return false;
    }
    m_pfnQueryWorkingSet = Lookup<QueryWorkingSetProc>(m_hmodule, "QueryWorkingSet");
    if (!m_pfnQueryWorkingSet)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> sorry, can't load QueryWorkingSet...");
        Unload();
        return false;
    }
    if (!a_bModules) return true;
    m_pfnEnumProcessModules = Lookup<EnumProcessModulesProc>(m_hmodule, "EnumProcessModules");
    if (!m_pfnEnumProcessModules)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> sorry, can't load EnumProcessModules...");
        Unload();
        return false;
    }
    m_pfnGetModuleInformation = Lookup<GetModuleInformationProc>(m_hmodule, "GetModuleInformation");
    if (!m_pfnGetModuleInformation)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> sorry, can't load GetModuleInformation...");
        Unload();
        return false;
    }
    return true;
}

void COsMemPsapi::Unload()
{
    if (m_hmodule) FreeLibrary(m_hmodule);
    m_hmodule = nullptr;
    m_pfnQueryWorkingSet = nullptr;
    m_pfnEnumProcessModules = nullptr;
    m_pfnGetModuleInformation = nullptr;
}
