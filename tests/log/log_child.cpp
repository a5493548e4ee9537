// Helper program of the log tests.
//   log_child echo           logs warnings and an error on a log without a file;
//                            writes the module path and source line of the
//                            echoed warning to standard output as "path|line"
//   log_child append <file>  logs "child line" into <file>, configured to append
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
}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && strcmp(argv[1], "echo") == 0) return Echo();
    if (argc == 3 && strcmp(argv[1], "append") == 0) return Append(argv[2]);
    return 2;
}
