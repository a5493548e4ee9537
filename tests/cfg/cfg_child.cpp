// Helper program of the configuration tests: shows, on standard output, what
// the library sees in a process that the test starts with its own environment.
//   cfg_child env       the environment snapshot, one "name|value" line per entry,
//                       then "protect=<text>,<array>" (page protections of the two blocks)
//   cfg_child version   the version texts the start reads when the registration has
//                       no <version> (this program carries no version resource)
//   cfg_child libraries which of the shell and window libraries a start and stop
//                       loaded: "shfolder=0 shell32=0 user32=0" when none
#include "os_coscfg_services.h"
#include "os_cosmem.h"

#include <cstdio>
#include <cstring>

namespace
{
DWORD ProtectionOf(const void* a_pv)
{
    MEMORY_BASIC_INFORMATION mbi = {};
    VirtualQuery(a_pv, &mbi, sizeof(mbi));
    return mbi.Protect;
}

int ShowEnvironment()
{
    COsMem mem(OS_MEM_METHOD_GLOBALALLOC, true);   // the snapshot's blocks come from it
    COsCfgImpl store("cfg_child", OS_CFGENTITY_APPLICATION);
    const OsCfgEnv* posenv = store.GetEnvironment();
    if (!posenv) return 2;
    for (; posenv->m_szName; ++posenv) printf("%s|%s\n", posenv->m_szName, posenv->m_szValue);
    printf("protect=%lu,%lu\n", ProtectionOf(store.m_pszEnvironment), ProtectionOf(store.m_posEnvironment));
    return 0;
}

int ShowVersion()
{
    OsServicesSetRegistration("<uniquename>cfg_child</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    const OsServicesStartInfo& info = OsServicesGetStartInfo();
    for (int i = 0; i < OS_CFG_VERSIONTEXTS; ++i) printf("%s%s", i ? "," : "", info.m_aszVersion[i]);
    printf("\n");
    OsServicesStop();
    return 0;
}
// Which of the shell and window libraries the start and stop loaded. One that
// was loaded before the start does not count: the checked build's stack
// protector seeds itself through the crypto libraries, which bring user32.
int ShowLibraries()
{
    const char* const aszLibrary[] = {"shfolder.dll", "shell32.dll", "user32.dll"};
    bool abBefore[3];
    for (int i = 0; i < 3; ++i) abBefore[i] = GetModuleHandleA(aszLibrary[i]) != nullptr;
    OsServicesSetRegistration("<uniquename>cfg_child</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    OsServicesStop();
    int aiLoaded[3];
    for (int i = 0; i < 3; ++i) aiLoaded[i] = !abBefore[i] && GetModuleHandleA(aszLibrary[i]) != nullptr;
    printf("shfolder=%d shell32=%d user32=%d\n", aiLoaded[0], aiLoaded[1], aiLoaded[2]);
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && strcmp(argv[1], "env") == 0) return ShowEnvironment();
    if (argc > 1 && strcmp(argv[1], "version") == 0) return ShowVersion();
    if (argc > 1 && strcmp(argv[1], "libraries") == 0) return ShowLibraries();
    return 1;
}
