// prepfolders: lays out the product's shared data folders for an installer.
//
// Starting the services as the application "prepfolders" makes the library
// resolve and create the product folder tree; the program then reads back
// where its own per-application tree went and removes that tree once the
// services (and with them the run's log files) are closed. It always exits 0.
#include "os_coscfg_env.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstdlib>

namespace
{
const char s_szRegistration[] =
    "<arguments>\n\t<uniquename>prepfolders</uniquename>\n\t<entity>application</entity>\n</arguments>";
}

int main(int argc, char* argv[])
{
    if (argc > 1) SetEnv("ORB_COMPANYNAMESHORT", argv[1]);
    SetEnv("ORB_FORCESETACCESS", "1");

    OsServicesSetRegistration(s_szRegistration);
    OsServicesStart(nullptr);

    // The store is released by the stop: copy the value first.
    char szUserRoot[OS_PATH_SIZE] = "";
    if (g_poscfg)
    {
        const char* szValue = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY);
        if (szValue) SStrCpy(szUserRoot, sizeof(szUserRoot), szValue);
    }

    OsServicesStop();

    // The run's log files lie inside this tree and are closed only by the stop.
    // An empty path (nothing resolved) deletes nothing; the result is not used.
    OsFileDelete(szUserRoot, OS_FILEKIND_DIRECTORY, true);
    return 0;
}
