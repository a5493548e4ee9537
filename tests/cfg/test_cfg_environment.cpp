// The environment snapshot, seen in a child process whose environment block the test writes.
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(CfgEnvironment, SnapshotSkipsHiddenEntriesAndKeepsEntriesWithoutEquals)
{
    std::string strBlock = ostest::EnvironmentBlock({
        "=C:=C:\\hidden",
        "ALPHA=1",
        "NOEQUALS",
        "=D:=D:\\also hidden",
        "EMPTY=",
        "URL=a=b=c",
        "SystemRoot=C:\\windows",
    });
    ostest::ProcessResult result = ostest::RunProcess(ostest::SiblingProgram("cfg_child.exe") + " env", &strBlock);
    ASSERT_TRUE(result.m_bStarted);
    ASSERT_EQ(0u, result.m_dwExitCode) << result.m_strOutput;

    std::istringstream lines(result.m_strOutput);
    std::string strLine;
    std::vector<std::string> astrEntries;
    std::string strProtect;
    while (std::getline(lines, strLine))
    {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        if (strLine.rfind("protect=", 0) == 0) strProtect = strLine;
        else astrEntries.push_back(strLine);
    }
    // Wine may add variables of its own; ours must come in order and the hidden ones not at all.
    std::vector<std::string> astrOurs;
    for (const std::string& s : astrEntries)
        if (s.rfind("ALPHA|", 0) == 0 || s.rfind("NOEQUALS|", 0) == 0 || s.rfind("EMPTY|", 0) == 0 ||
            s.rfind("URL|", 0) == 0 || s.find("hidden") != std::string::npos || s.rfind("|", 0) == 0)
            astrOurs.push_back(s);
    EXPECT_EQ((std::vector<std::string>{"ALPHA|1", "NOEQUALS|", "EMPTY|", "URL|a=b=c"}), astrOurs);

    char szExpected[64];
    snprintf(szExpected, sizeof(szExpected), "protect=%lu,%lu", (unsigned long)PAGE_READONLY,
             (unsigned long)PAGE_READONLY);
    EXPECT_EQ(szExpected, strProtect);
}
