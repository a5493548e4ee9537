// Helper program of the log tests.
//   log_child echo           logs warnings and an error on a log without a file;
//                            writes the module path and source line of the
//                            echoed warning to standard output as "path|line"
//   log_child append <file>  logs "child line" into <file>, configured to append
//   log_child path <file>    a logger for <file> that logs three warnings and
//                            flushes; writes the path it kept to standard output
//   log_child utility        starts and stops the services as a utility that
//                            logs a warning and a line; writes its log file
//                            path to standard output
#include "os_coscfg_services.h"
#include "os_coslog.h"

#include <cstdio>
#include <cstring>

namespace
{
int Echo()
{
    COsLog oslog("echochild", "", 0, nullptr);
    int iLine = __LINE__;
    oslog.Print(OS_SOURCE_FILE, iLine, OS_LOG_WARNING, "warning %d <%s>", 7, "x");
    oslog.Print(OS_HERE, OS_LOG_ERROR, "an error is not echoed");
    oslog.SetEcho(0);
    oslog.Print(OS_HERE, OS_LOG_WARNING, "echo switched off");
    printf("%s|%d", OS_SOURCE_FILE, iLine);
    return 0;
}

int Append(const char* a_szFile)
{
    COsLog oslog("appendchild", nullptr, 0, nullptr);
    oslog.Configure(a_szFile, OS_LOGMODE_APPEND, nullptr, nullptr);
    oslog.Print(OS_HERE, OS_LOG_ERROR, "child line");
    return 0;
}

int Path(const char* a_szFile)
{
    COsLog oslog("pathchild", a_szFile, 0, nullptr);
    for (int i = 0; i < 3; ++i) oslog.Print(OS_HERE, OS_LOG_WARNING, "warning %d", i);
    oslog.Flush();
    char szKept[OS_PATH_SIZE];
    oslog.GetLogFilename(szKept, sizeof(szKept));
    printf("%s", szKept);
    return 0;
}

int Utility()
{
    OsServicesSetRegistration("<uniquename>longpathu</uniquename><entity>utility</entity>");
    OsServicesStart(nullptr);
    OSLOG(OS_LOG_WARNING, "utility warning");
    OSLOG(OS_LOG_ERROR, "utility line");
    char szFile[OS_PATH_SIZE];
    OsLogGetFilename(szFile, sizeof(szFile));
    OsServicesStop();
    printf("%s", szFile);
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && strcmp(argv[1], "echo") == 0) return Echo();
    if (argc == 3 && strcmp(argv[1], "append") == 0) return Append(argv[2]);
    if (argc == 3 && strcmp(argv[1], "path") == 0) return Path(argv[2]);
    if (argc == 2 && strcmp(argv[1], "utility") == 0) return Utility();
    return 2;
}
