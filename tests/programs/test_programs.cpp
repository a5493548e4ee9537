// prepfolders.exe as an installer runs it.
#include "os_testsupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs prepfolders with its shell folders redirected into a fresh folder.
DWORD RunPrepfolders(const ostest::TempFolder& a_temp, const std::string& a_strArguments)
{
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", a_temp.Path().c_str());
    std::string strCommand = "\"" + ostest::SiblingProgram("prepfolders.exe") + "\"" + a_strArguments;
    ostest::ProcessResult result = ostest::RunProcess(strCommand);
    EXPECT_TRUE(result.m_bStarted);
    EXPECT_EQ("", result.m_strOutput) << "the tool prints nothing";
    return result.m_dwExitCode;
}
}  // namespace

TEST(Prepfolders, ExitsZeroWhateverTheArguments)
{
    for (const char* szArguments : {"", " acme", " acme second third", " \"two words\""})
    {
        SCOPED_TRACE(szArguments);
        ostest::TempFolder temp;
        EXPECT_EQ(0u, RunPrepfolders(temp, szArguments));
    }
}

TEST(Prepfolders, RunsTwiceInARow)
{
    ostest::TempFolder temp;
    EXPECT_EQ(0u, RunPrepfolders(temp, " acme"));
    EXPECT_EQ(0u, RunPrepfolders(temp, " acme"));
}
