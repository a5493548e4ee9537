/*
 * Helpers that the tests share. They find programs beside this one, detect Wine, create unique
 * temporary folders and remove them recursively, read and write whole files, set environment
 * variables for a scope and put back the old values, and run a child process whose standard output
 * is captured through a pipe.
 */
#include "os_testsupport.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ostest
{
std::string SiblingProgram(const char* a_szName)
{
    char szPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath(szPath);
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the result is the
    // bare name.
    size_t sizetSlash = strPath.find_last_of("\\/");
    return strPath.substr(0, sizetSlash + 1) + a_szName;
}

bool RunningUnderWine()
{
    HMODULE hntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version and Windows' ntdll does not, so finding that export is
    // enough to tell them apart.
    return hntdll && GetProcAddress(hntdll, "wine_get_version");
}

TempFolder::TempFolder()
{
    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    // The counter is shared by every instance and incremented atomically, so threads get distinct
    // names. The loop tries the next number until a folder is created.
    static LONG s_lCounter = 0;
    for (;;)
    {
        char szName[MAX_PATH];
        snprintf(szName, sizeof(szName), "%sostest_%lu_%ld", szTemp, GetCurrentProcessId(),
                 InterlockedIncrement(&s_lCounter));
        if (CreateDirectoryA(szName, nullptr))
        {
            m_strPath = szName;
            return;
        }
    }
}

TempFolder::~TempFolder()
{
    RemoveTree(m_strPath);
}

void RemoveTree(const std::string& a_strPath)
{
    WIN32_FIND_DATAA find;
    HANDLE hfind = FindFirstFileA((a_strPath + "\\*").c_str(), &find);
    if (hfind != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string strName = find.cFileName;
            // Skipping these keeps the recursion from walking back into the folder itself or into
            // its parent.
            if (strName == "." || strName == "..") continue;
            std::string strChild = a_strPath + "\\" + strName;
            if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                RemoveTree(strChild);
            }
            else
            {
                // Clearing the attributes first lets DeleteFileA remove read-only files.
                SetFileAttributesA(strChild.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(strChild.c_str());
            }
        } while (FindNextFileA(hfind, &find));
        FindClose(hfind);
    }
    // The folder can be removed only once it is empty. Whatever could not be deleted leaves it in
    // place without an error.
    RemoveDirectoryA(a_strPath.c_str());
}

bool PathExists(const std::string& a_strPath)
{
    return GetFileAttributesA(a_strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::string& a_strPath, const std::string& a_strBytes)
{
    std::ofstream(a_strPath, std::ios::binary) << a_strBytes;
}

std::string ReadFile(const std::string& a_strPath)
{
    std::ifstream file(a_strPath, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

EnvScope::EnvScope(const char* a_szName, const char* a_szValue) : m_strName(a_szName), m_bHadOld(false)
{
    // A zero size means the variable is unset, so m_bHadOld stays false and the destructor deletes
    // the variable instead of restoring it.
    DWORD dwSize = GetEnvironmentVariableA(a_szName, nullptr, 0);
    if (dwSize > 0)
    {
        std::vector<char> achOld(dwSize);
        GetEnvironmentVariableA(a_szName, achOld.data(), dwSize);
        m_strOld = achOld.data();
        m_bHadOld = true;
    }
    SetEnvironmentVariableA(a_szName, a_szValue);
}

EnvScope::~EnvScope()
{
    // A null value removes the variable.
    SetEnvironmentVariableA(m_strName.c_str(), m_bHadOld ? m_strOld.c_str() : nullptr);
}

// The EnvScope member sets ORB_SHGETFOLDERPATH to the folder for this object's lifetime.
StartEnvironment::StartEnvironment(const std::string& a_strFolder)
    : m_folders("ORB_SHGETFOLDERPATH", a_strFolder.c_str())
{
}

std::string DrainPipe(HANDLE a_hread)
{
    std::string strOutput;
    char achBuffer[4096];
    DWORD dwRead = 0;
    // Reading stops when ReadFile fails, which happens once every write end of the pipe is closed.
    while (::ReadFile(a_hread, achBuffer, sizeof(achBuffer), &dwRead, nullptr) && dwRead > 0)
    {
        strOutput.append(achBuffer, dwRead);
    }
    return strOutput;
}

ProcessResult RunProcess(const std::string& a_strCommandLine, const std::string* a_pEnvironment, DWORD a_dwTimeoutMs)
{
    ProcessResult result;
    // The pipe handles are inheritable so the child can receive the write end. The read end is
    // then made non-inheritable so the child does not hold it.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE hread = nullptr;
    HANDLE hwrite = nullptr;
    if (!CreatePipe(&hread, &hwrite, &sa, 0)) return result;
    SetHandleInformation(hread, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hwrite;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::vector<char> achCommand(a_strCommandLine.begin(), a_strCommandLine.end());
    achCommand.push_back(0);
    // The block must be a sequence of NUL-terminated entries ending with an extra NUL, as
    // EnvironmentBlock builds.
    void* pvEnvironment = a_pEnvironment ? const_cast<char*>(a_pEnvironment->data()) : nullptr;
    result.m_bStarted = CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, TRUE, 0, pvEnvironment, nullptr,
                                       &si, &pi) != FALSE;
    // The parent's write end has to be closed here. Otherwise the pipe never reports its end, and
    // DrainPipe would block after the child exits.
    CloseHandle(hwrite);
    if (result.m_bStarted)
    {
        // The output is drained before waiting, so a child that fills the pipe is not left
        // blocked. The timeout starts only once the output has ended.
        result.m_strOutput = DrainPipe(hread);
        if (WaitForSingleObject(pi.hProcess, a_dwTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0xDEAD);
        GetExitCodeProcess(pi.hProcess, &result.m_dwExitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(hread);
    return result;
}

// For example, {"A=1", "B=2"} gives "A=1\0B=2\0\0", and an empty list gives a single NUL.
std::string EnvironmentBlock(const std::vector<std::string>& a_astrEntries)
{
    std::string strBlock;
    for (const std::string& strEntry : a_astrEntries)
    {
        strBlock += strEntry;
        strBlock.push_back('\0');
    }
    strBlock.push_back('\0');
    return strBlock;
}
}  // namespace ostest
