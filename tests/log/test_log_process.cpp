// What other processes see: warnings echoed to standard error, and several
// processes appending to one log file.
#include "test_log.h"

#include <string>
#include <vector>

using logtest::LogTest;
using logtest::ScopedLog;

namespace
{
struct Captured
{
    DWORD m_dwExitCode = 0xFFFFFFFF;
    std::string m_strOut;
    std::string m_strErr;
};

std::string Drain(HANDLE a_hread)
{
    std::string strText;
    char achBuffer[4096];
    DWORD dwRead = 0;
    while (ReadFile(a_hread, achBuffer, sizeof(achBuffer), &dwRead, nullptr) && dwRead > 0)
        strText.append(achBuffer, dwRead);
    return strText;
}

// Runs a helper with its standard output and standard error captured apart.
// The helpers write little, so both pipes are read after the child has ended.
Captured RunCapturing(const std::string& a_strCommandLine)
{
    Captured captured;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE ahread[2] = {};
    HANDLE ahwrite[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        if (!CreatePipe(&ahread[i], &ahwrite[i], &sa, 65536)) return captured;
        SetHandleInformation(ahread[i], HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = ahwrite[0];
    si.hStdError = ahwrite[1];
    PROCESS_INFORMATION pi = {};
    std::vector<char> achCommand(a_strCommandLine.begin(), a_strCommandLine.end());
    achCommand.push_back(0);
    BOOL bStarted = CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(ahwrite[0]);
    CloseHandle(ahwrite[1]);
    if (bStarted)
    {
        if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0xDEAD);
        GetExitCodeProcess(pi.hProcess, &captured.m_dwExitCode);
        captured.m_strOut = Drain(ahread[0]);
        captured.m_strErr = Drain(ahread[1]);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(ahread[0]);
    CloseHandle(ahread[1]);
    return captured;
}
}  // namespace

// A warning shows on standard error even when the log has no file: the
// caller's source file, its line and the format text, its arguments not applied.
TEST(LogEcho, WarningsGoToStandardErrorWithTheirFormatText)
{
    Captured captured = RunCapturing("\"" + ostest::SiblingProgram("log_child.exe") + "\" echo");
    ASSERT_EQ(0u, captured.m_dwExitCode);
    size_t sizetBar = captured.m_strOut.find('|');
    ASSERT_NE(std::string::npos, sizetBar) << captured.m_strOut;
    std::string strModule = captured.m_strOut.substr(0, sizetBar);
    std::string strLine = captured.m_strOut.substr(sizetBar + 1);
    EXPECT_NE(std::string::npos, strModule.find("log_child.cpp"));
    EXPECT_EQ("<" + strModule + "> <" + strLine + "> <warning %d <%s>>\r\n", captured.m_strErr);
}

// Processes append to the same file; a process configured to append keeps
// what is already there when it writes its opening line.
TEST_F(LogTest, AnotherProcessAppendsToTheSameFile)
{
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "parent before");
        Captured captured = RunCapturing("\"" + ostest::SiblingProgram("log_child.exe") + "\" append \"" +
                                         m_strPath + "\"");
        EXPECT_EQ(0u, captured.m_dwExitCode);
        log->Print(OS_HERE, OS_LOG_ERROR, "parent after");
    }
    std::vector<std::string> astrExpected = {"parent before", "child line", "parent after"};
    EXPECT_EQ(astrExpected, logtest::Messages(m_strPath));
    size_t sizetOpening = 0;
    for (const logtest::LogLine& line : logtest::HeaderLines(m_strPath))
        sizetOpening += line.m_strMessage.compare(0, 5, "### (") == 0;
    EXPECT_EQ(2u, sizetOpening) << "one opening line per process";
}
