// Helper program of the thread tests: a child that a thread object starts.
//   thread_child report [args...]   writes what it was started with to the file
//       named by THREADTEST_OUT, each field in UTF-8 ending with a zero byte: the
//       command line, the current folder, ORB_OSSERVICESARGUMENTS (or "<unset>"),
//       then every argument after "report" as the run-time library parsed it
//       from the wide command line; exits 42
//   thread_child wait <event>       waits until the named event is set; exits 3
//       (7 when the event cannot be opened, 8 when it is not set within two minutes)
// Everything is read through the wide interface, so that non-ASCII text arrives
// as the parent sent it whatever the code page.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
std::string Utf8(const std::wstring& a_wstr)
{
    int iBytes = WideCharToMultiByte(CP_UTF8, 0, a_wstr.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string str(iBytes > 0 ? iBytes : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, a_wstr.c_str(), -1, &str[0], iBytes, nullptr, nullptr);
    str.resize(iBytes > 0 ? iBytes - 1 : 0);
    return str;
}

std::wstring Variable(const wchar_t* a_wszName)
{
    DWORD dwSize = GetEnvironmentVariableW(a_wszName, nullptr, 0);
    if (dwSize == 0) return L"<unset>";
    std::wstring wstr(dwSize, L'\0');
    DWORD dwLength = GetEnvironmentVariableW(a_wszName, &wstr[0], dwSize);
    wstr.resize(dwLength);
    return wstr;
}

int Report(int argc, wchar_t* argv[])
{
    FILE* pfile = _wfopen(Variable(L"THREADTEST_OUT").c_str(), L"wb");
    if (!pfile) return 2;
    wchar_t wszFolder[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, wszFolder);
    std::string astrField[] = {Utf8(GetCommandLineW()), Utf8(wszFolder), Utf8(Variable(L"ORB_OSSERVICESARGUMENTS"))};
    for (const std::string& str : astrField) fwrite(str.c_str(), 1, str.size() + 1, pfile);
    for (int i = 2; i < argc; ++i)
    {
        std::string str = Utf8(argv[i]);
        fwrite(str.c_str(), 1, str.size() + 1, pfile);
    }
    fclose(pfile);
    return 42;
}

int Wait(const wchar_t* a_wszEvent)
{
    HANDLE hevent = OpenEventW(SYNCHRONIZE, FALSE, a_wszEvent);
    if (!hevent) return 7;
    DWORD dwResult = WaitForSingleObject(hevent, 120000);
    CloseHandle(hevent);
    return dwResult == WAIT_OBJECT_0 ? 3 : 8;
}
}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc > 1 && wcscmp(argv[1], L"report") == 0) return Report(argc, argv);
    if (argc > 2 && wcscmp(argv[1], L"wait") == 0) return Wait(argv[2]);
    return 1;
}
