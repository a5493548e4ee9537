// Procedure lookup: plain exported names, and the decorated names under which
// a library exports the static callback methods of its classes.
//
// A callback "Class_Name", or "scope::Class_Name", is the static method Name
// of Class returning EOSSTS and taking a pointer to OsXmlCallback (XML
// dispatch) or SimCallback (simulators). How that method's name is decorated
// depends on the compiler that built the library: Microsoft's compiler
// encodes the access (private C, protected K, public S) and the pointer size
// (PA in 32-bit code, PEA in 64-bit code); MinGW uses the Itanium form
// (_ZN5Class10Class_NameEP13OsXmlCallback). Each form is tried in turn.
#include "os_cosfile_impl.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Room for a procedure text and for every decorated name built from it.
const int32_t s_lProcedureSize = 1024;
const int32_t s_lDecoratedSize = 3 * s_lProcedureSize;

// The Microsoft forms of one callback kind: the static method with each
// access, then (simulators only) a free function.
struct OsFileCallbackForms
{
    const char* m_szType;
    const char* m_aszMember[3];   // method name, class length and name, scope
    const char* m_szFree;         // whole procedure text, scope; null for none
};

// Indexed by kind - 2. 32-bit code decorates pointers with PA.
const OsFileCallbackForms s_aosfilecallbackforms[] = {
    {"OsXmlCallback",
     {"?%s@%.*s@%s@CA?AW4EOSSTS@@PAUOsXmlCallback@@@Z", "?%s@%.*s@%s@KA?AW4EOSSTS@@PAUOsXmlCallback@@@Z",
      "?%s@%.*s@%s@SA?AW4EOSSTS@@PAUOsXmlCallback@@@Z"},
     nullptr},
    {"SimCallback",
     {"?%s@%.*s@%s@CA?AW4EOSSTS@@PAUSimCallback@@@Z", "?%s@%.*s@%s@KA?AW4EOSSTS@@PAUSimCallback@@@Z",
      "?%s@%.*s@%s@SA?AW4EOSSTS@@PAUSimCallback@@@Z"},
     "?%s@@YA?AW4EOSSTS@%s@PAUSimCallback@@@Z"},
};

#if defined(_WIN64)
// 64-bit code decorates pointers with PEA: a 64-bit library exports only these.
const OsFileCallbackForms s_aosfilecallbackforms64[] = {
    {"OsXmlCallback",
     {"?%s@%.*s@%s@CA?AW4EOSSTS@@PEAUOsXmlCallback@@@Z", "?%s@%.*s@%s@KA?AW4EOSSTS@@PEAUOsXmlCallback@@@Z",
      "?%s@%.*s@%s@SA?AW4EOSSTS@@PEAUOsXmlCallback@@@Z"},
     nullptr},
    {"SimCallback",
     {"?%s@%.*s@%s@CA?AW4EOSSTS@@PEAUSimCallback@@@Z", "?%s@%.*s@%s@KA?AW4EOSSTS@@PEAUSimCallback@@@Z",
      "?%s@%.*s@%s@SA?AW4EOSSTS@@PEAUSimCallback@@@Z"},
     "?%s@@YA?AW4EOSSTS@%s@PEAUSimCallback@@@Z"},
};
#endif

// A procedure text taken apart: "dev::Scan_Start" has the scope "dev@" (the
// Microsoft form; m_lScopeLength counts it without the "@"), the method
// "Scan_Start" and the class "Scan".
struct OsFileCallbackName
{
    const char* m_szProcedure;
    char m_szScope[s_lProcedureSize];
    int32_t m_lScopeLength;
    const char* m_szMethod;
    int32_t m_lClassLength;
};

bool SplitProcedure(const char* a_szProcedure, OsFileCallbackName* a_posfilecallbackname)
{
    a_posfilecallbackname->m_szProcedure = a_szProcedure;
    a_posfilecallbackname->m_szScope[0] = 0;
    a_posfilecallbackname->m_lScopeLength = 0;
    a_posfilecallbackname->m_szMethod = a_szProcedure;
    const char* pszColons = strstr(a_szProcedure, "::");
    if (pszColons)
    {
        a_posfilecallbackname->m_lScopeLength = static_cast<int32_t>(pszColons - a_szProcedure);
        SStrPrintf(a_posfilecallbackname->m_szScope, s_lProcedureSize, "%.*s@",
                   static_cast<int>(a_posfilecallbackname->m_lScopeLength), a_szProcedure);
        a_posfilecallbackname->m_szMethod = pszColons + 2;
    }
    const char* pszUnderscore = strchr(a_posfilecallbackname->m_szMethod, '_');
    if (!pszUnderscore)
    {
        OSLOG(OS_LOG_WARNING, "Badly constructed szProcedure...<%s>", a_szProcedure);
        return false;
    }
    a_posfilecallbackname->m_lClassLength = static_cast<int32_t>(pszUnderscore - a_posfilecallbackname->m_szMethod);
    return true;
}

void* Lookup(HMODULE a_hModule, const char* a_szName)
{
    return reinterpret_cast<void*>(GetProcAddress(a_hModule, a_szName));
}

// The Microsoft forms in order; a name that does not fit is not looked up.
void* LookupMicrosoft(HMODULE a_hModule, const OsFileCallbackForms& a_osfilecallbackforms,
                      const OsFileCallbackName& a_osfilecallbackname, char* a_szDecorated)
{
    const OsFileCallbackName& name = a_osfilecallbackname;
    for (const char* szForm : a_osfilecallbackforms.m_aszMember)
    {
        int32_t lLength = SStrPrintf(a_szDecorated, s_lDecoratedSize, szForm, name.m_szMethod,
                                     static_cast<int>(name.m_lClassLength), name.m_szMethod, name.m_szScope);
        void* pvProcedure = lLength > 0 ? Lookup(a_hModule, a_szDecorated) : nullptr;
        if (pvProcedure) return pvProcedure;
    }
    if (!a_osfilecallbackforms.m_szFree) return nullptr;
    int32_t lLength = SStrPrintf(a_szDecorated, s_lDecoratedSize, a_osfilecallbackforms.m_szFree,
                                 name.m_szProcedure, name.m_szScope);
    return lLength > 0 ? Lookup(a_hModule, a_szDecorated) : nullptr;
}

// The Itanium forms MinGW gives the same functions: the static method, then
// (simulators only) a free function named by the text after the scope.
void* LookupItanium(HMODULE a_hModule, const OsFileCallbackForms& a_osfilecallbackforms,
                    const OsFileCallbackName& a_osfilecallbackname, char* a_szDecorated)
{
    const OsFileCallbackName& name = a_osfilecallbackname;
    const char* szType = a_osfilecallbackforms.m_szType;
    const int iTypeLength = static_cast<int>(strlen(szType));
    const int iMethodLength = static_cast<int>(strlen(name.m_szMethod));
    char szScope[s_lProcedureSize + 16] = "";
    if (name.m_lScopeLength > 0)
    {
        SStrPrintf(szScope, sizeof(szScope), "%d%.*s", static_cast<int>(name.m_lScopeLength),
                   static_cast<int>(name.m_lScopeLength), name.m_szProcedure);
    }
    int32_t lLength = SStrPrintf(a_szDecorated, s_lDecoratedSize, "_ZN%s%d%.*s%d%sEP%d%s", szScope,
                                 static_cast<int>(name.m_lClassLength), static_cast<int>(name.m_lClassLength),
                                 name.m_szMethod, iMethodLength, name.m_szMethod, iTypeLength, szType);
    void* pvProcedure = lLength > 0 ? Lookup(a_hModule, a_szDecorated) : nullptr;
    if (pvProcedure || !a_osfilecallbackforms.m_szFree) return pvProcedure;

    lLength = szScope[0] ? SStrPrintf(a_szDecorated, s_lDecoratedSize, "_ZN%s%d%sEP%d%s", szScope, iMethodLength,
                                      name.m_szMethod, iTypeLength, szType)
                         : SStrPrintf(a_szDecorated, s_lDecoratedSize, "_Z%d%sP%d%s", iMethodLength, name.m_szMethod,
                                      iTypeLength, szType);
    return lLength > 0 ? Lookup(a_hModule, a_szDecorated) : nullptr;
}

void* LookupCallback(HMODULE a_hModule, const char* a_szProcedure, int32_t a_eosfileprocedure)
{
    OsFileCallbackName osfilecallbackname;
    if (!SplitProcedure(a_szProcedure, &osfilecallbackname)) return nullptr;

    const size_t sizetKind = static_cast<size_t>(a_eosfileprocedure - OS_FILEPROCEDURE_XMLCALLBACK);
    char szDecorated[s_lDecoratedSize] = "";
    void* pvProcedure =
        LookupMicrosoft(a_hModule, s_aosfilecallbackforms[sizetKind], osfilecallbackname, szDecorated);
#if defined(_WIN64)
    if (!pvProcedure)
    {
        pvProcedure = LookupMicrosoft(a_hModule, s_aosfilecallbackforms64[sizetKind], osfilecallbackname,
                                      szDecorated);
    }
#endif
    if (!pvProcedure)
    {
        pvProcedure = LookupItanium(a_hModule, s_aosfilecallbackforms[sizetKind], osfilecallbackname, szDecorated);
    }
    if (!pvProcedure) OSLOG(OS_LOG_WARNING, "::GetProcAddress failed...<%s>", szDecorated);
    return pvProcedure;
}

void* LookupExport(HMODULE a_hModule, const char* a_szProcedure)
{
    char szName[s_lProcedureSize];
    if (!COsLocale::CopyMultibyteFromString(szName, sizeof(szName), a_szProcedure)) return nullptr;
    void* pvProcedure = Lookup(a_hModule, szName);
    if (!pvProcedure) OSLOG(OS_LOG_WARNING, "::GetProcAddress failed...<%s>", szName);
    return pvProcedure;
}
}  // namespace

void* COsFileImpl::GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure)
{
    if (!a_szProcedure)
    {
        OSLOG(OS_LOG_ERROR, "a_szProcedure is NULL...");
        return nullptr;
    }
    if (a_hModule == OS_FILE_OWNLIBRARY)
    {
        if (!m_hLibrary.IsValid())
        {
            OSLOG(OS_LOG_ERROR, "Must open a library first...");
            return nullptr;
        }
        a_hModule = m_hLibrary.Get();
    }
    // A text cut to fit would name some other procedure.
    if (strlen(a_szProcedure) >= static_cast<size_t>(s_lProcedureSize))
    {
        OSLOG(OS_LOG_WARNING, "a_szProcedure is too long...");
        return nullptr;
    }
    switch (a_eosfileprocedure)
    {
    case OS_FILEPROCEDURE_EXPORT:
        return LookupExport(a_hModule, a_szProcedure);
    case OS_FILEPROCEDURE_XMLCALLBACK:
    case OS_FILEPROCEDURE_SIMCALLBACK:
        return LookupCallback(a_hModule, a_szProcedure, a_eosfileprocedure);
    default:
        OSLOG(OS_LOG_WARNING, "Unrecognized %d...", static_cast<int>(a_eosfileprocedure));
        return nullptr;
    }
}
