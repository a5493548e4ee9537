// A full disk: a write-back that does not fit on the volume fails and leaves
// the file as it was. The volume is a 64 KB tmpfs that CTest mounts before
// this program runs (scripts/small-volume, as root); OS_SMALLVOLUME names its
// folder, and a file "mounted" in it says the mount was made.
#include "durability.h"

#include "os_coscfg_profile.h"
#include "os_cosmem.h"
#include "os_cosresource.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The volume's folder as this program sees it (Wine shows the host's root as Z:).
std::string SmallVolume()
{
    const char* szFolder = getenv("OS_SMALLVOLUME");
    if (!szFolder || !szFolder[0]) return "";
    std::string str = szFolder;
    if (str[0] == '/') str = "Z:" + str;
    for (char& ch : str)
        if (ch == '/') ch = '\\';
    return ostest::PathExists(str + "\\mounted") ? str : "";
}

class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strVolume = SmallVolume();
        if (m_strVolume.empty()) GTEST_SKIP() << "no small volume to fill (it takes root to mount one)";
        OsProfileFreeAll();
    }
    void TearDown() override
    {
        OsProfileFreeAll();
        for (const std::string& str : m_astrMade) DeleteFileA(str.c_str());
    }
    std::string Make(const char* a_szName)
    {
        m_astrMade.push_back(m_strVolume + "\\" + a_szName);
        return m_astrMade.back();
    }

    std::string m_strVolume;
    std::vector<std::string> m_astrMade;
};

TEST_F(FullDisk, AProfileThatDoesNotFitKeepsTheOldOne)
{
    std::string strFile = Make("full.ini");
    std::string strValue(120, 'k');
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "Old", ("Key" + std::to_string(i)).c_str(), strValue.c_str()));
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    std::string strOld = ostest::ReadFile(strFile);
    ASSERT_GT(strOld.size(), 30000u);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "New", ("Key" + std::to_string(i)).c_str(), strValue.c_str()));
    EXPECT_EQ(OS_STS_FAILURE, OsProfileWrite(strFile.c_str()));
    EXPECT_EQ(strOld, ostest::ReadFile(strFile));
    EXPECT_EQ(1, durability::CountBeside(strFile)) << "only the mark of the mount";
}

TEST_F(FullDisk, ATrailerUpdateThatDoesNotFitKeepsTheStoredResources)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    std::string strFile = Make("full.bin");
    ostest::WriteFile(strFile, std::string(10000, 'c'));
    COsResource osresource;
    std::string strFirst(15000, '1');
    ASSERT_EQ(OS_STS_SUCCESS, osresource.Update(strFile.c_str(), "first", OS_RESOURCETYPE_RCDATA,
                                                static_cast<uint32_t>(strFirst.size()), strFirst.data(), true));
    std::string strOld = ostest::ReadFile(strFile);
    std::string strLarge(30000, '2');
    EXPECT_EQ(OS_STS_FAILURE, osresource.Update(strFile.c_str(), "large", OS_RESOURCETYPE_RCDATA,
                                                static_cast<uint32_t>(strLarge.size()), strLarge.data(), true));
    EXPECT_EQ(strOld, ostest::ReadFile(strFile));
    EXPECT_EQ(1, durability::CountBeside(strFile)) << "only the mark of the mount";
}
}  // namespace
