// Both shipped programs end to end, each run started with CreateProcess and
// waited for from inside Wine, against an empty static program started the
// same way: what is left above that floor is the program's own work.
#include "os_bench.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
// A program in the folder of this one.
std::string SiblingProgram(const char* a_szName)
{
    char szSelf[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szSelf, MAX_PATH);
    std::string strPath = szSelf;
    return strPath.substr(0, strPath.find_last_of("\\/") + 1) + a_szName;
}

// Starts the command line, waits for the process and says whether it ran.
bool RunToEnd(const std::string& a_strCommand)
{
    std::string strCommand = a_strCommand;   // CreateProcessA may write into it
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

osbench::Side ProgramSide(const char* a_szName, const std::string& a_strCommand)
{
    return {a_szName, [a_strCommand](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    if (!RunToEnd(a_strCommand)) fprintf(stderr, "cannot start %s\n", a_strCommand.c_str());
                }
            }};
}
}  // namespace

int main()
{
    osbench::Settings settings;
    settings.m_lRuns = 15;
    settings.m_lOperations = 1;
    osbench::PrintHeader("bench_programs: whole program runs", settings);

    // prepfolders lays its tree out below this folder instead of the machine's shared folders.
    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    std::string strFolder = std::string(szTemp) + "osbench_programs_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(strFolder.c_str(), nullptr);
    SetEnvironmentVariableA("ORB_SHGETFOLDERPATH", strFolder.c_str());

    osbench::Side sideEmpty = ProgramSide("emptyprogram.exe", "\"" + SiblingProgram("emptyprogram.exe") + "\"");
    osbench::Compare("prepfolders.exe, whole run",
                     ProgramSide("prepfolders.exe", "\"" + SiblingProgram("prepfolders.exe") + "\" osbench"), sideEmpty,
                     settings);
    osbench::Compare("language.exe, whole run",
                     ProgramSide("language.exe", "\"" + SiblingProgram("language.exe") + "\""), sideEmpty, settings);

    // What prepfolders leaves behind: the home folder and its common folder.
    std::string strCommon = strFolder + "\\common";
    RemoveDirectoryA(strCommon.c_str());
    RemoveDirectoryA(strFolder.c_str());
    return 0;
}
