// Helpers shared by the test programs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ostest
{
// Full path of a program built next to the running test program.
std::string SiblingProgram(const char* a_szName);

// True when the process runs under Wine (ntdll exports wine_get_version).
bool RunningUnderWine();

// A fresh folder below the system temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::string Join(const std::string& a_strName) const { return m_strPath + "\\" + a_strName; }

private:
    std::string m_strPath;
};

// Removes a folder and everything below it.
void RemoveTree(const std::string& a_strPath);

bool PathExists(const std::string& a_strPath);

// Writes a file's bytes as given (no line-end translation), and reads them back.
void WriteFile(const std::string& a_strPath, const std::string& a_strBytes);
std::string ReadFile(const std::string& a_strPath);

// Sets (or, with a null value, removes) a variable and restores the old state on exit.
class EnvScope
{
public:
    EnvScope(const char* a_szName, const char* a_szValue);
    ~EnvScope();
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHadOld;
};

// The variables a service start reads, set for one test: the shared folders
// redirected into a_strFolder, and every other variable that would steer the
// start (or reach it from the developer's shell) removed; all restored on exit.
// A test sets what it means to test in a scope of its own after this one.
class StartEnvironment
{
public:
    explicit StartEnvironment(const std::string& a_strFolder);

private:
    EnvScope m_folders;
    EnvScope m_arguments{"ORB_OSSERVICESARGUMENTS", nullptr};
    EnvScope m_argumentsUnicode{"ORB_OSSERVICESARGUMENTSUNICODE", nullptr};
    EnvScope m_company{"ORB_COMPANYNAMESHORT", nullptr};
    EnvScope m_debug{"ORB_DEBUG", nullptr};
    EnvScope m_debugDir{"ORB_DEBUGDIR", nullptr};
    EnvScope m_force{"ORB_FORCESETACCESS", nullptr};
    EnvScope m_isisis{"ORB_ISISIS", nullptr};
    EnvScope m_overrideIni{"ORB_OVERRIDEINI", nullptr};
};

// Reads everything a child writes until it closes its end of the pipe.
std::string DrainPipe(HANDLE a_hread);

struct ProcessResult
{
    DWORD m_dwExitCode = 0xFFFFFFFF;
    std::string m_strOutput;   // what the child wrote to its standard output
    bool m_bStarted = false;
};

// Runs a program with the given command line (program path first) and waits
// for it. a_pEnvironment, when given, is the child's complete environment
// block: "NAME=value\0...\0\0".
ProcessResult RunProcess(const std::string& a_strCommandLine, const std::string* a_pEnvironment = nullptr,
                         DWORD a_dwTimeoutMs = 60000);

// Builds an environment block from entries ("NAME=value" each).
std::string EnvironmentBlock(const std::vector<std::string>& a_astrEntries);
}  // namespace ostest
