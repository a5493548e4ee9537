// What other processes see: warnings echoed to standard error, and several
// processes appending to one log file.
#include "test_log.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using logtest::LogTest;
using logtest::ScopedLog;
using logtest::Captured;
using logtest::RunCapturing;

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

// Several processes of a run, each with several threads, append to one file
// at the same moment: every line lands once and whole, header lines included,
// and each thread's lines keep their order. Without a lock shared by the
// processes, lines written at once land on the same offset and overwrite
// each other.
TEST_F(LogTest, LinesOfSeveralProcessesLandWholeAndOnceInOrder)
{
    const int iProcesses = 4;
    const int iThreads = 3;
    const int iLines = 400;
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "parent");
    }
    const std::string strTag = std::to_string(GetCurrentProcessId());
    const std::string strReady = "Global\\logtest_ready_" + strTag;
    const std::string strStart = "Global\\logtest_start_" + strTag;
    HANDLE hready = CreateSemaphoreA(nullptr, 0, iProcesses, strReady.c_str());
    HANDLE hstart = CreateEventA(nullptr, TRUE, FALSE, strStart.c_str());
    ASSERT_TRUE(hready && hstart);
    std::vector<PROCESS_INFORMATION> api;
    for (int iProcess = 0; iProcess < iProcesses; ++iProcess)
    {
        std::string strCommand = "\"" + ostest::SiblingProgram("log_child.exe") + "\" load \"" + m_strPath + "\" " +
                                 std::to_string(iProcess) + " " + std::to_string(iThreads) + " " +
                                 std::to_string(iLines) + " " + strReady + " " + strStart;
        std::vector<char> achCommand(strCommand.begin(), strCommand.end());
        achCommand.push_back(0);
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            api.push_back(pi);
    }
    ASSERT_EQ(static_cast<size_t>(iProcesses), api.size());
    // All write at once: the start is given when every child is ready.
    for (int i = 0; i < iProcesses; ++i) EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hready, 120000));
    SetEvent(hstart);
    for (PROCESS_INFORMATION& pi : api)
    {
        if (WaitForSingleObject(pi.hProcess, 600000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0xDEAD);
        DWORD dwExit = 0xFFFFFFFF;
        GetExitCodeProcess(pi.hProcess, &dwExit);
        EXPECT_EQ(0u, dwExit);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(hready);
    CloseHandle(hstart);

    std::map<std::pair<int, int>, int> mapNext;   // (process, thread) -> next line number
    size_t sizetTorn = 0;
    size_t sizetWritten = 0;
    size_t sizetOutOfOrder = 0;
    for (const std::string& strLine : logtest::ReadLines(m_strPath))
    {
        logtest::LogLine line;
        if (!logtest::ParseLine(strLine, &line))
        {
            ++sizetTorn;
            continue;
        }
        if (line.m_strMessage.compare(0, 4, "### ") == 0 || line.m_strMessage == "parent") continue;
        int iProcess = -1;
        int iThread = -1;
        int iLine = -1;
        char szPadding[128] = "";
        if (sscanf(line.m_strMessage.c_str(), "p%d t%d n%d %127s", &iProcess, &iThread, &iLine, szPadding) != 4 ||
            std::string(szPadding) != std::string(96, static_cast<char>('a' + iProcess)))
        {
            ++sizetTorn;
            continue;
        }
        ++sizetWritten;
        int& iNext = mapNext[{iProcess, iThread}];
        if (iLine != iNext) ++sizetOutOfOrder;
        iNext = iLine + 1;
    }
    EXPECT_EQ(0u, sizetTorn);
    EXPECT_EQ(static_cast<size_t>(iProcesses * iThreads * iLines), sizetWritten);
    EXPECT_EQ(0u, sizetOutOfOrder) << "lost, repeated or reordered lines within a thread";
    EXPECT_EQ(static_cast<size_t>(iProcesses * iThreads), mapNext.size());
    for (const auto& next : mapNext) EXPECT_EQ(iLines, next.second);
}
