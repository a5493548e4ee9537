// COsResource::Update without the trailer flag: the Windows resources of an
// executable file, read back through Get and FindFirst.
#include "test_resource.h"

#include <set>

using restest::DataOf;
using restest::ModulePath;
using restest::ResourceTest;

namespace
{
// Collects each name the enumeration yields: FindFirst starts it on the file and FindNext
// continues on the same object until a status other than success ends the loop. The set makes the
// comparison independent of order.
std::set<std::string> Names(const std::string& a_strFile)
{
    std::set<std::string> set;
    COsResource osresource;
    char szName[64];
    for (EOSSTS sts = osresource.FindFirst(a_strFile.c_str(), szName, sizeof(szName)); sts == OS_STS_SUCCESS;
         sts = osresource.FindNext(szName, sizeof(szName)))
        set.insert(szName);
    return set;
}

std::string Resource(const std::string& a_strFile, const char* a_szName)
{
    COsResource osresource;
    if (osresource.Get(a_strFile.c_str(), a_szName, OS_RESOURCETYPE_RCDATA) != OS_STS_SUCCESS) return "<none>";
    return DataOf(osresource);
}
}  // namespace

TEST_F(ResourceTest, UpdateAddsAndReplacesWindowsResources)
{
    ostest::TempFolder temp;
    std::string strFile = temp.Join("module copy.dll");
    // Works on a copy so that the module the test runs from is never changed. FALSE lets the copy
    // overwrite a file already there.
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), strFile.c_str(), FALSE));
    COsResource osresource;

    // Adds ADDED with the 5 bytes of "hello". The last argument false keeps Update on the Windows
    // resources instead of the trailer.
    ASSERT_EQ(OS_STS_SUCCESS, osresource.Update(strFile.c_str(), "ADDED", OS_RESOURCETYPE_RCDATA, 5, "hello", false));
    // The copy already held MODULEDATA and SECOND, so after the add exactly these three names are
    // listed.
    EXPECT_EQ((std::set<std::string>{"ADDED", "MODULEDATA", "SECOND"}), Names(strFile));
    EXPECT_EQ("hello", Resource(strFile, "ADDED"));
    EXPECT_EQ("module bytes", Resource(strFile, "MODULEDATA")) << "existing resources are kept";

    // Writing the same name again with 11 bytes replaces its data instead of adding a second
    // entry. SECOND must come through unchanged.
    ASSERT_EQ(OS_STS_SUCCESS,
              osresource.Update(strFile.c_str(), "ADDED", OS_RESOURCETYPE_RCDATA, 11, "other bytes", false));
    EXPECT_EQ("other bytes", Resource(strFile, "ADDED"));
    EXPECT_EQ("2", Resource(strFile, "SECOND"));
}

TEST_F(ResourceTest, UpdateRemovesWindowsResources)
{
    if (ostest::RunningUnderWine()) GTEST_SKIP() << "Wine 8 accepts a removal but keeps the resource";
    ostest::TempFolder temp;
    std::string strFile = temp.Join("module copy.dll");
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), strFile.c_str(), FALSE));
    COsResource osresource;
    // Size 0 with null data removes the resource.
    ASSERT_EQ(OS_STS_SUCCESS, osresource.Update(strFile.c_str(), "SECOND", OS_RESOURCETYPE_RCDATA, 0, nullptr, false));
    EXPECT_EQ("<none>", Resource(strFile, "SECOND"));
    // Null data removes whatever size comes with it: no byte is read from null.
    ASSERT_EQ(OS_STS_SUCCESS,
              osresource.Update(strFile.c_str(), "MODULEDATA", OS_RESOURCETYPE_RCDATA, 64, nullptr, false));
    EXPECT_EQ("<none>", Resource(strFile, "MODULEDATA"));
}

TEST_F(ResourceTest, UpdateRefusals)
{
    ostest::TempFolder temp;
    std::string strFile = temp.Join("module.dll");
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), strFile.c_str(), FALSE));
    std::string strBefore = restest::ReadWhole(strFile);
    std::string strMissing = temp.Join("missing.dll");
    struct Case
    {
        const char* m_szFile;
        const char* m_szName;
        int32_t m_lType;
        bool m_bTrailer;
        EOSSTS m_eossts;
    };
    // Type 2 is refused with and without the trailer. A null file, a null name, or an empty name
    // with the trailer is a bad argument. A missing file fails in both modes.
    const Case acase[] = {
        {strFile.c_str(), "ADDED", 2, false, OS_STS_FAILURE},
        {strFile.c_str(), "ADDED", 2, true, OS_STS_FAILURE},
        {nullptr, "ADDED", OS_RESOURCETYPE_RCDATA, false, OS_STS_BADARGUMENT},
        {strFile.c_str(), nullptr, OS_RESOURCETYPE_RCDATA, false, OS_STS_BADARGUMENT},
        {strFile.c_str(), nullptr, OS_RESOURCETYPE_RCDATA, true, OS_STS_BADARGUMENT},
        {strFile.c_str(), "", OS_RESOURCETYPE_RCDATA, true, OS_STS_BADARGUMENT},
        {strMissing.c_str(), "ADDED", OS_RESOURCETYPE_RCDATA, false, OS_STS_FAILURE},
        {strMissing.c_str(), "ADDED", OS_RESOURCETYPE_RCDATA, true, OS_STS_FAILURE},
    };
    COsResource osresource;
    for (const Case& c : acase)
    {
        EXPECT_EQ(c.m_eossts, osresource.Update(c.m_szFile, c.m_szName, c.m_lType, 5, "hello", c.m_bTrailer))
            << (c.m_szFile ? c.m_szFile : "null") << " " << (c.m_szName ? c.m_szName : "null") << " type "
            << c.m_lType << " trailer " << c.m_bTrailer;
    }
    // No refused call may change the file's bytes or create the missing file.
    EXPECT_EQ(strBefore, restest::ReadWhole(strFile));
    EXPECT_FALSE(ostest::PathExists(strMissing));
}
