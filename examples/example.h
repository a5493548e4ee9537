// What every example shares: starting the services as a named application,
// and reporting a failed check.
#pragma once

#include "os_coscfg_services.h"

#include <cstdio>
#include <string>

// Starts the services as the application a_szName. The registration document
// must stay valid until OsServicesStop, hence the static string.
inline bool ExampleStart(const char* a_szName)
{
    static std::string s_strRegistration;
    s_strRegistration = std::string("<arguments>\n"
                                    "\t<uniquename>") + a_szName + "</uniquename>\n"
                        "\t<entity>application</entity>\n"
                        "</arguments>";
    OsServicesSetRegistration(s_strRegistration.c_str());
    OsServicesStart(nullptr);
    return OsServicesIsStarted();
}

// Prints what went wrong and gives the exit status of a failed example.
inline int ExampleFailed(const char* a_szWhat)
{
    fprintf(stderr, "example failed: %s\n", a_szWhat);
    OsServicesStop();
    return 1;
}
