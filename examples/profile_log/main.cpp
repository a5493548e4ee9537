// Settings in an INI profile and lines in the process log.
#include "example.h"
#include "os_coscfg_profile.h"
#include "os_coslog.h"

#include <fstream>
#include <sstream>

int main()
{
    if (!ExampleStart("example_profile")) return ExampleFailed("the services did not start");

    // The application's own folder (created by the start) holds its settings file.
    std::string strIni = std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_USERDIRECTORY)) + "\\settings.ini";

    // Write two settings and save the file; read one back.
    OsProfileSet(strIni.c_str(), "scanner", "resolution", "300");
    OsProfileSet(strIni.c_str(), "scanner", "duplex", "on");
    if (OsProfileWrite(strIni.c_str()) != OS_STS_SUCCESS) return ExampleFailed("the profile was not written");

    char szResolution[32] = "";
    EOSSTS eossts = OsProfileGet(strIni.c_str(), "scanner", "resolution", szResolution, sizeof(szResolution));
    if (eossts != OS_STS_SUCCESS) return ExampleFailed(OsStatusText("cfg", eossts));

    // A missing key answers 1 and an empty value.
    char szMissing[32] = "x";
    if (OsProfileGet(strIni.c_str(), "scanner", "colour", szMissing, sizeof(szMissing)) != OS_STS_FAILURE)
        return ExampleFailed("a missing key was found");

    // Log lines: an error line is always written; a debug line only while debug is on.
    OSLOG(OS_LOG_ORDINARY, "resolution from the profile...<%s>", szResolution);
    OSLOG_DEBUG("written only with debug on");

    // The lines go to the run's log folder: ask the logger where.
    char szLog[MAX_PATH] = "";
    OsLogGetFilename(szLog, sizeof(szLog));
    OsServicesStop();

    std::ifstream log(szLog, std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    if (text.str().find("resolution from the profile...<300>") == std::string::npos)
        return ExampleFailed("the log line is missing");
    printf("resolution %s, logged in %s\n", szResolution, szLog);
    return 0;
}
