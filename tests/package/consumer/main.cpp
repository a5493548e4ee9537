// A program of another project, built against the installed package: it
// starts the services, writes one log line and stops them.
#include "os_coscfg_services.h"
#include "os_coslog.h"

#include <string>

int main()
{
    // Who the program is: the application "consumer". The start lays out its
    // folders below C:\ProgramData (the text must stay valid until the stop).
    OsServicesSetRegistration("<arguments>\n"
                              "\t<uniquename>consumer</uniquename>\n"
                              "\t<entity>application</entity>\n"
                              "</arguments>");
    OsServicesStart(nullptr);
    if (!OsServicesIsStarted()) return 1;

    // An application logs into a new log folder of its own for every run. To
    // keep the log beside the program instead (consumer.exe logs to
    // consumer.log), point the logger there, here with debug lines on (level 1).
    char szLog[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szLog, MAX_PATH);
    std::string strLog(szLog);
    strLog.replace(strLog.rfind('.'), std::string::npos, ".log");
    g_poslog->Configure(strLog.c_str(), 1, nullptr, nullptr);

    OSLOG_DEBUG("hello from <%s>", OsServicesGetStartInfo().m_szUniqueName);
    OsServicesStop();
    return 0;
}
