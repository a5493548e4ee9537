// Helper program of the thread tests: a child that a thread object starts.
//   thread_child report [args...]   writes what it was started with to the file
//       named by THREADTEST_OUT, each field ending with a zero byte: the command
//       line, the current folder, ORB_OSSERVICESARGUMENTS (or "<unset>"), then
//       every argument after "report" as the run-time library parsed it; exits 42
//   thread_child wait <event>       waits until the named event is set; exits 3
//       (7 when the event cannot be opened, 8 when it is not set within two minutes)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
std::string Variable(const char* a_szName)
{
    DWORD dwSize = GetEnvironmentVariableA(a_szName, nullptr, 0);
    if (dwSize == 0) return "<unset>";
    std::string str(dwSize, '\0');
    DWORD dwLength = GetEnvironmentVariableA(a_szName, &str[0], dwSize);
    str.resize(dwLength);
    return str;
}

int Report(int argc, char* argv[])
{
    std::string strOut = Variable("THREADTEST_OUT");
    FILE* pfile = fopen(strOut.c_str(), "wb");
    if (!pfile) return 2;
    char szFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, szFolder);
    std::string astrField[] = {GetCommandLineA(), szFolder, Variable("ORB_OSSERVICESARGUMENTS")};
    for (const std::string& str : astrField) fwrite(str.c_str(), 1, str.size() + 1, pfile);
    for (int i = 2; i < argc; ++i) fwrite(argv[i], 1, strlen(argv[i]) + 1, pfile);
    fclose(pfile);
    return 42;
}

int Wait(const char* a_szEvent)
{
    HANDLE hevent = OpenEventA(SYNCHRONIZE, FALSE, a_szEvent);
    if (!hevent) return 7;
    DWORD dwResult = WaitForSingleObject(hevent, 120000);
    CloseHandle(hevent);
    return dwResult == WAIT_OBJECT_0 ? 3 : 8;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && strcmp(argv[1], "report") == 0) return Report(argc, argv);
    if (argc > 2 && strcmp(argv[1], "wait") == 0) return Wait(argv[2]);
    return 1;
}
