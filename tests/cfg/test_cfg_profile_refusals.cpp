// The profile engine refuses what it cannot do exactly: a file it cannot read,
// a path that does not fit, an output buffer without room.
#include "os_coscfg_profile.h"
#include "os_coslocale.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char s_szSample[] = "[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\nz=3\r\n";

class ProfileRefusals : public testing::Test
{
protected:
    void SetUp() override { OsProfileReset(); }
    void TearDown() override { OsProfileReset(); }
    ostest::TempFolder m_temp;
};

// Opens a file with no sharing at all, as another program holding it would.
HANDLE HoldExclusively(const std::string& a_strPath)
{
    wchar_t wszPath[MAX_PATH];
    COsLocale::CopyStringFromUtf8(wszPath, MAX_PATH, a_strPath.c_str());
    return CreateFileW(wszPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

TEST_F(ProfileRefusals, AFileHeldByAnotherHandleIsNeitherCachedNorOverwritten)
{
    std::string strFile = m_temp.Join("held.ini");
    ostest::WriteFile(strFile, s_szSample);
    HANDLE hheld = HoldExclusively(strFile);
    ASSERT_NE(INVALID_HANDLE_VALUE, hheld);

    char szOut[16] = "junk";
    EXPECT_EQ(OS_STS_FAILURE, OsProfileGet(strFile.c_str(), "a", "x", szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut);
    EXPECT_EQ(OS_STS_SHARINGVIOLATION, OsProfileSet(strFile.c_str(), "a", "y", "2"));
    CloseHandle(hheld);

    EXPECT_EQ(OS_STS_FAILURE, OsProfileWrite(strFile.c_str())) << "nothing was cached, so nothing is written";
    EXPECT_EQ(s_szSample, ostest::ReadFile(strFile));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileGet(strFile.c_str(), "a", "x", szOut, sizeof(szOut))) << "readable once free";
    EXPECT_STREQ("1", szOut);

    // A folder that does not exist is not a failure to read: the file can still be made there.
    std::string strNoFolder = m_temp.Join("nofolder\\new.ini");
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strNoFolder.c_str(), "s", "k", "v"));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileGet(strNoFolder.c_str(), "s", "k", szOut, sizeof(szOut)));
    EXPECT_STREQ("v", szOut);
}

TEST_F(ProfileRefusals, PathsThatDoNotFitAreRefusedAndNeverShareACopy)
{
    // Two files whose paths agree in their first 259 characters.
    std::string strFolder = m_temp.Path() + "\\";
    strFolder += std::string(MAX_PATH - strFolder.size(), 'd');
    std::string strOne = strFolder + "\\one.ini";
    std::string strTwo = strFolder + "\\two.ini";
    char szOut[16] = "junk";
    EXPECT_EQ(OS_STS_BADARGUMENT, OsProfileSet(strOne.c_str(), "s", "k", "one"));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsProfileGet(strTwo.c_str(), "s", "k", szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut);
    EXPECT_EQ(OS_STS_BADARGUMENT, OsProfileWrite(strOne.c_str()));

    // The longest path that fits is used whole.
    std::string strLongest = m_temp.Path() + "\\";
    strLongest += std::string(MAX_PATH - 1 - strLongest.size() - 4, 'f') + ".ini";
    ASSERT_EQ(static_cast<size_t>(MAX_PATH - 1), strLongest.size());
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strLongest.c_str(), "s", "k", "longest"));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileGet(strLongest.c_str(), "s", "k", szOut, sizeof(szOut)));
    EXPECT_STREQ("longest", szOut);
}

TEST_F(ProfileRefusals, AnOutputWithoutRoomIsABadArgumentAndStaysUntouched)
{
    std::string strFile = m_temp.Join("s.ini");
    ostest::WriteFile(strFile, s_szSample);
    for (int32_t lSize : {0, -1, INT32_MIN})
    {
        SCOPED_TRACE(lSize);
        char szOut[8] = "junk";
        EXPECT_EQ(OS_STS_BADARGUMENT, OsProfileGet(strFile.c_str(), "a", "x", szOut, lSize));
        EXPECT_STREQ("junk", szOut);
    }
}
