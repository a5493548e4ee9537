// What other processes see: warnings echoed to standard error, and several
// processes appending to one log file.
#include "test_log.h"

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

