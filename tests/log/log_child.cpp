// Helper program of the log tests.
//   log_child echo           logs warnings and an error on a log without a file;
//                            writes the module path and source line of the
//                            echoed warning to standard output as "path|line"
//   log_child append <file>  logs "child line" into <file>, configured to append
//   log_child path <file>    a logger for <file> that logs three warnings and
//                            flushes; writes the path it kept to standard output
//   log_child load <file> <process> <threads> <lines> <ready> <start>
//                            appends <threads> x <lines> numbered lines to
//                            <file>; releases the semaphore <ready> once and
//                            waits for the event <start> before it writes
//   log_child utility        starts and stops the services as a utility that
//                            logs a warning and a line; writes its log file
//                            path to standard output
#include "os_coscfg_services.h"
#include "os_coslog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

int Load(char* a_aszArgs[])
{
    int iProcess = atoi(a_aszArgs[1]);
    int iThreads = atoi(a_aszArgs[2]);
    int iLines = atoi(a_aszArgs[3]);
    COsLog oslog("loadchild", nullptr, 0, nullptr);
    oslog.Configure(a_aszArgs[0], OS_LOGMODE_APPEND, nullptr, nullptr);
    HANDLE hready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, a_aszArgs[4]);
    HANDLE hstart = OpenEventA(SYNCHRONIZE, FALSE, a_aszArgs[5]);
    if (!hready || !hstart) return 3;
    ReleaseSemaphore(hready, 1, nullptr);
    WaitForSingleObject(hstart, 120000);
    const std::string strPadding(96, static_cast<char>('a' + iProcess));
    std::vector<std::thread> athread;
    for (int iThread = 0; iThread < iThreads; ++iThread)
    {
        athread.emplace_back([&, iThread] {
            for (int iLine = 0; iLine < iLines; ++iLine)
                oslog.Print(OS_HERE, OS_LOG_ERROR, "p%d t%d n%d %s", iProcess, iThread, iLine, strPadding.c_str());
        });
    }
    for (std::thread& thread : athread) thread.join();
    CloseHandle(hready);
    CloseHandle(hstart);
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
    if (argc == 8 && strcmp(argv[1], "load") == 0) return Load(argv + 2);
    return 2;
}
