// A program of another project, built against the installed package: it
// starts the services, writes one log line and stops them.
#include "os_coscfg_services.h"

#include <string>

int main()
{
    // The log file lies beside the program: consumer.exe logs to consumer.log.
    char szLog[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szLog, MAX_PATH);
    std::string strLog(szLog);
    strLog.replace(strLog.rfind('.'), std::string::npos, ".log");

    // Who the program is and how it logs (level 1: debug lines are written).
    // Without an <entity> the start lays out no folder tree.
    std::string strRegistration = "<arguments>\n"
                                  "\t<uniquename>consumer</uniquename>\n"
                                  "\t<logfile>" + strLog + "</logfile>\n"
                                  "\t<loglevel>1</loglevel>\n"
                                  "</arguments>";
    OsServicesSetRegistration(strRegistration.c_str());
    OsServicesStart(nullptr);
    OSLOG_DEBUG("hello from <%s>", OsServicesGetStartInfo().m_szUniqueName);
    OsServicesStop();
    return 0;
}
