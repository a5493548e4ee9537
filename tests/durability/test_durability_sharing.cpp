// Other programs' hold on the file: a handle without delete sharing delays
// the replace, and one held too long fails the write with the file whole; a
// read-only file is refused as before.
#include "durability.h"

#include "os_coscfg_profile.h"
#include "os_cosmem.h"
#include "os_cosresource.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

namespace
{
DWORD WINAPI CloseAfterAWhile(LPVOID a_pvHandle)
{
    Sleep(150);
    CloseHandle(static_cast<HANDLE>(a_pvHandle));
    return 0;
}

class Sharing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OsProfileFreeAll();
        ostest::WriteFile(m_strFile, m_strOld);
    }
    void TearDown() override { OsProfileFreeAll(); }

    EOSSTS WriteNewKey()
    {
        OsProfileSet(m_strFile.c_str(), "New", "key", "value");
        return OsProfileWrite(m_strFile.c_str());
    }

    // An open of the kind another program makes: read and write sharing, no delete sharing.
    HANDLE HoldWithoutDeleteSharing()
    {
        return CreateFileA(m_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    ostest::TempFolder m_temp;
    std::string m_strFile = m_temp.Join("held.ini");
    std::string m_strOld = "[Old]\r\nkey=old\r\n";
};

TEST_F(Sharing, AHoldLongerThanTheRetriesFailsTheWriteAndKeepsTheFile)
{
    HANDLE hheld = HoldWithoutDeleteSharing();
    ASSERT_NE(INVALID_HANDLE_VALUE, hheld);
    EXPECT_EQ(OS_STS_FAILURE, WriteNewKey());
    CloseHandle(hheld);
    EXPECT_EQ(m_strOld, ostest::ReadFile(m_strFile));
    EXPECT_EQ(0, durability::CountBeside(m_strFile));
    // The change stays in the cache: the next write-back carries it.
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileWrite(m_strFile.c_str()));
    EXPECT_NE(std::string::npos, ostest::ReadFile(m_strFile).find("[New]\r\nkey=value\r\n"));
}

TEST_F(Sharing, AShortHoldIsWaitedOut)
{
    HANDLE hheld = HoldWithoutDeleteSharing();
    ASSERT_NE(INVALID_HANDLE_VALUE, hheld);
    HANDLE hthread = CreateThread(nullptr, 0, &CloseAfterAWhile, hheld, 0, nullptr);
    EXPECT_EQ(OS_STS_SUCCESS, WriteNewKey());
    WaitForSingleObject(hthread, INFINITE);
    CloseHandle(hthread);
    EXPECT_NE(std::string::npos, ostest::ReadFile(m_strFile).find("[New]\r\nkey=value\r\n"));
    EXPECT_EQ(0, durability::CountBeside(m_strFile));
}

TEST_F(Sharing, AReadOnlyFileIsRefusedAndKeepsItsAttribute)
{
    ASSERT_TRUE(SetFileAttributesA(m_strFile.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(OS_STS_FAILURE, WriteNewKey());
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    COsResource osresource;
    EXPECT_EQ(OS_STS_FAILURE, osresource.Update(m_strFile.c_str(), "res", OS_RESOURCETYPE_RCDATA, 3, "abc", true));
    EXPECT_EQ(m_strOld, ostest::ReadFile(m_strFile));
    EXPECT_TRUE(GetFileAttributesA(m_strFile.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, durability::CountBeside(m_strFile));
    SetFileAttributesA(m_strFile.c_str(), FILE_ATTRIBUTE_NORMAL);
}
}  // namespace
