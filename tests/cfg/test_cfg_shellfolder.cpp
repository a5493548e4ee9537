// The shell folder library the folder resolution asks: loaded once, kept
// across stops and starts.
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShellFolderLibrary, LoadedByTheFirstStartAndKeptForTheProcess)
{
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    ostest::EnvScope debug("ORB_DEBUG", nullptr);
    OsServicesSetRegistration("<arguments><uniquename>shell</uniquename><entity>application</entity></arguments>");

    std::string strDesktop;
    HMODULE hfirst = nullptr;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_poscfg);
        std::string strRunDesktop = g_poscfg->m_poscfgimpl->m_szDesktopDirectory;
        EXPECT_FALSE(strRunDesktop.empty()) << "start " << iRun;
        if (iRun == 0) strDesktop = strRunDesktop;
        EXPECT_EQ(strDesktop, strRunDesktop) << "start " << iRun;
        OsServicesStop();
        HMODULE hshfolder = GetModuleHandleA("shfolder.dll");
        EXPECT_NE(nullptr, hshfolder) << "after stop " << iRun;
        if (iRun == 0) hfirst = hshfolder;
        EXPECT_EQ(hfirst, hshfolder) << "after stop " << iRun;
    }
    OsServicesSetRegistration(nullptr);
}
