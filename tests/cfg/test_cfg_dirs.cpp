// The open access that ORB_FORCESETACCESS asks for is given to the product's
// home folder only, never to the common application-data folder or above it.
#include "os_coscfg_dirs.h"

#include <gtest/gtest.h>

TEST(ForcedAccess, OnlyAFolderBelowTheCommonDataFolderGetsIt)
{
    const char szCommon[] = "C:\\ProgramData";
    const struct
    {
        const char* m_szHome;
        const char* m_szCommon;
        bool m_bMay;
    } acases[] = {
        {"C:\\ProgramData\\orb_tarvo", szCommon, true},
        {"c:/programdata/acme/", szCommon, true},
        {"C:\\ProgramDataX", szCommon, true},          // a sibling whose name begins alike
        {"D:\\tests\\tree", szCommon, true},           // a redirected tree
        {"D:\\tests\\tree", "", true},                 // no common folder known
        {"C:\\ProgramData", szCommon, false},          // the company folder was empty
        {"C:\\ProgramData\\", szCommon, false},
        {"c:\\PROGRAMDATA", szCommon, false},
        {"C:\\", szCommon, false},                     // above it
        {"C:", szCommon, false},
        {"D:\\", szCommon, false},                     // any drive root
        {"\\\\server\\share", szCommon, false},        // a share root
        {"\\\\server\\share\\acme", szCommon, true},
        {"", szCommon, false},
        {"orb_tarvo", szCommon, false},                // relative: no folder of its own
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string(c.m_szHome) + " / " + c.m_szCommon);
        EXPECT_EQ(c.m_bMay, OsCfgMayForceAccess(c.m_szHome, c.m_szCommon));
    }
}
