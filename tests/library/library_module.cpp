// A library for the library tests. Every procedure answers with a number of
// its own, so that a test sees which export a lookup found.
#include <windows.h>

enum EOSSTS : int
{
};
struct OsXmlCallback;
struct SimCallback;

namespace
{
char s_szArgumentsAtLoad[4096] = "<unset>";
}

// What ORB_OSSERVICESARGUMENTS held when the library was loaded.
BOOL WINAPI DllMain(HINSTANCE, DWORD a_dwReason, LPVOID)
{
    if (a_dwReason == DLL_PROCESS_ATTACH)
    {
        DWORD dwLength = GetEnvironmentVariableA("ORB_OSSERVICESARGUMENTS", s_szArgumentsAtLoad,
                                                 sizeof(s_szArgumentsAtLoad));
        if (dwLength == 0 || dwLength >= sizeof(s_szArgumentsAtLoad)) lstrcpynA(s_szArgumentsAtLoad, "<unset>", sizeof(s_szArgumentsAtLoad));
    }
    return TRUE;
}

extern "C" const char* ArgumentsAtLoad()
{
    return s_szArgumentsAtLoad;
}

extern "C" int Plain(void*)
{
    return 7;
}

// Exported under Microsoft-decorated names by library_module.def.
extern "C" int XmlPrivate(OsXmlCallback*)
{
    return 21;
}
extern "C" int XmlProtected(OsXmlCallback*)
{
    return 22;
}
extern "C" int XmlPublic(OsXmlCallback*)
{
    return 23;
}
extern "C" int XmlScoped(OsXmlCallback*)
{
    return 24;
}
extern "C" int XmlWide(OsXmlCallback*)
{
    return 25;
}
extern "C" int SimPublic(SimCallback*)
{
    return 31;
}
extern "C" int SimFree(SimCallback*)
{
    return 32;
}

// Callbacks as the compiler building this library exports them itself.
class Native
{
public:
    static __declspec(dllexport) EOSSTS Native_Start(OsXmlCallback*);
};
EOSSTS Native::Native_Start(OsXmlCallback*)
{
    return static_cast<EOSSTS>(41);
}

namespace dev
{
class Native
{
public:
    static __declspec(dllexport) EOSSTS Native_Run(SimCallback*);
};
EOSSTS Native::Native_Run(SimCallback*)
{
    return static_cast<EOSSTS>(42);
}
}  // namespace dev

__declspec(dllexport) EOSSTS Native_Free(SimCallback*)
{
    return static_cast<EOSSTS>(43);
}
