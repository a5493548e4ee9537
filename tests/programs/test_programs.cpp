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

TEST(Prepfolders, LeavesTheHomeFolderAndItsCommonFolderOnly)
{
    // With the shell folder redirected, the redirected folder is the home folder itself.
    ostest::TempFolder temp;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        SCOPED_TRACE(iRun);
        EXPECT_EQ(0u, RunPrepfolders(temp, " acme"));
        EXPECT_TRUE(ostest::PathExists(temp.Join("common")));
        EXPECT_FALSE(ostest::PathExists(temp.Join("prepfolders")));
    }
}

TEST(Prepfolders, CompanyFolderBelowTheCommonApplicationData)
{
    // The real shell folder of the Wine prefix, with a company of this test's own.
    std::string strCompany = "ostest_company_" + std::to_string(GetCurrentProcessId());
    std::string strCommand = "\"" + ostest::SiblingProgram("prepfolders.exe") + "\" " + strCompany + " ignored third";
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", nullptr);
    ostest::ProcessResult result = ostest::RunProcess(strCommand);
    EXPECT_EQ(0u, result.m_dwExitCode);
    char szCommonData[MAX_PATH] = "";
    ExpandEnvironmentStringsA("%ALLUSERSPROFILE%", szCommonData, MAX_PATH);
    std::string strHome = std::string(szCommonData) + "\\" + strCompany;
    EXPECT_TRUE(ostest::PathExists(strHome + "\\common")) << strHome;
    EXPECT_FALSE(ostest::PathExists(strHome + "\\prepfolders"));
    ostest::RemoveTree(strHome);
}
