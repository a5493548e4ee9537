// COsResource::FindFirst, FindNext and FindClose: the names of a module's
// raw-data resources.
#include "test_resource.h"

#include <set>
#include <vector>

using restest::ModulePath;
using restest::ResourceTest;

namespace
{
// Every name the enumeration hands out, in order; a_peosstsEnd gets the status that ended it.
std::vector<std::string> AllNames(COsResource& a_osresource, const char* a_szLibrary, EOSSTS* a_peosstsEnd)
{
    std::vector<std::string> astr;
    char szName[128];
    EOSSTS sts = a_osresource.FindFirst(a_szLibrary, szName, sizeof(szName));
    while (sts == OS_STS_SUCCESS && astr.size() < 1000)
    {
        astr.push_back(szName);
        sts = a_osresource.FindNext(szName, sizeof(szName));
    }
    *a_peosstsEnd = sts;
    return astr;
}

std::set<std::string> AsSet(const std::vector<std::string>& a_astr)
{
    return std::set<std::string>(a_astr.begin(), a_astr.end());
}
}  // namespace

TEST_F(ResourceTest, FindListsTheNamedResources)
{
    struct Case
    {
        const char* m_szLibrary;
        std::set<std::string> m_setNames;
    };
    std::string strModule = ModulePath();
    const Case acase[] = {
        {nullptr, {"BRAND", "VERSION"}},   // the numbered resource is passed over
        {OS_RESOURCE_LOCAL, {"BRAND", "VERSION"}},
        {strModule.c_str(), {"MODULEDATA", "SECOND"}},
    };
    COsResource osresource;
    for (const Case& c : acase)
    {
        EOSSTS eossts = OS_STS_SUCCESS;
        // Twice: a new FindFirst starts over with a cleared buffer.
        EXPECT_EQ(c.m_setNames, AsSet(AllNames(osresource, c.m_szLibrary, &eossts)));
        EXPECT_EQ(c.m_setNames, AsSet(AllNames(osresource, c.m_szLibrary, &eossts)));
        EXPECT_EQ(OS_STS_NOMORE, eossts);
        char szName[16];
        EXPECT_EQ(OS_STS_NOMORE, osresource.FindNext(szName, sizeof(szName))) << "stays at the end";
    }
}

TEST_F(ResourceTest, FindNeedsFindFirst)
{
    COsResource osresource;
    char szName[64];
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindNext(szName, sizeof(szName)));
    ASSERT_EQ(OS_STS_SUCCESS, osresource.FindFirst(nullptr, szName, sizeof(szName)));
    osresource.FindClose();
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindNext(szName, sizeof(szName))) << "closed";
    EXPECT_EQ(OS_STS_BADARGUMENT, osresource.FindFirst(nullptr, nullptr, 64));
}

TEST_F(ResourceTest, FindFailuresAndSmallBuffers)
{
    COsResource osresource;
    char szName[8] = "";
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindFirst(ostest::SiblingProgram("no_such_module.dll").c_str(), szName,
                                                   sizeof(szName)));
    EXPECT_EQ(OS_STS_NOMORE, osresource.FindNext(szName, sizeof(szName))) << "nothing was collected";

    // A name is cut to the caller's buffer, and nothing is written past it. A
    // cut name names another resource: 2, and the enumeration goes on past it.
    struct Case
    {
        int32_t m_lFirst;
        EOSSTS m_stsFirst;
        const char* m_szFirst;
        int32_t m_lNext;
        EOSSTS m_stsNext;
        const char* m_szNext;
    };
    const Case acase[] = {
        {4, OS_STS_NOMEMORY, "MOD", 4, OS_STS_NOMEMORY, "SEC"},
        {10, OS_STS_NOMEMORY, "MODULEDAT", 6, OS_STS_NOMEMORY, "SECON"},   // one byte short
        {11, OS_STS_SUCCESS, "MODULEDATA", 7, OS_STS_SUCCESS, "SECOND"},   // just room
    };
    char achGuarded[16];
    // The text, its terminator, and the rest of the buffer as it was.
    auto guarded = [](const char* a_szText) {
        std::string str = std::string(a_szText) + '\0';
        str.resize(sizeof(achGuarded), 'x');
        return str;
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_lFirst);
        memset(achGuarded, 'x', sizeof(achGuarded));
        EXPECT_EQ(c.m_stsFirst, osresource.FindFirst(ModulePath().c_str(), achGuarded, c.m_lFirst));
        EXPECT_EQ(guarded(c.m_szFirst), std::string(achGuarded, sizeof(achGuarded)));
        memset(achGuarded, 'x', sizeof(achGuarded));
        EXPECT_EQ(c.m_stsNext, osresource.FindNext(achGuarded, c.m_lNext));
        EXPECT_EQ(guarded(c.m_szNext), std::string(achGuarded, sizeof(achGuarded)));
        EXPECT_EQ(OS_STS_NOMORE, osresource.FindNext(achGuarded, sizeof(achGuarded)));
    }
}

TEST(ResourceFind, NeedsTheMemoryManager)
{
    ASSERT_EQ(nullptr, g_posmem);
    COsResource osresource;
    char szName[64];
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindFirst(nullptr, szName, sizeof(szName)));
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindNext(szName, sizeof(szName)));
}

// Long names are cut to 63 bytes, and collecting stops when the 4096-byte
// buffer has no room for the next name.
TEST_F(ResourceTest, FindFillsTheBufferWithoutOverrunningIt)
{
    ostest::TempFolder temp;
    std::string strCopy = temp.Join("many.dll");
    ASSERT_TRUE(CopyFileA(ModulePath().c_str(), strCopy.c_str(), FALSE));
    HANDLE hupdate = BeginUpdateResourceA(strCopy.c_str(), FALSE);
    ASSERT_NE(nullptr, hupdate);
    std::set<std::string> setLong;
    char achData[] = "d";
    for (int i = 0; i < 80; ++i)
    {
        char szName[80];
        snprintf(szName, sizeof(szName), "N%02d%s", i, std::string(70, 'X').c_str());
        setLong.insert(std::string(szName, 63));
        ASSERT_TRUE(UpdateResourceA(hupdate, MAKEINTRESOURCEA(10), szName, 0, achData, 1));
    }
    ASSERT_TRUE(EndUpdateResourceA(hupdate, FALSE));

    COsResource osresource;
    EOSSTS eossts = OS_STS_SUCCESS;
    std::vector<std::string> astr = AllNames(osresource, strCopy.c_str(), &eossts);
    EXPECT_EQ(OS_STS_NOMORE, eossts);
    size_t sizetBytes = 0;
    size_t sizetLong = 0;
    for (const std::string& str : astr)
    {
        sizetBytes += str.size() + 1;
        if (str.size() == 63)
        {
            EXPECT_EQ(1u, setLong.count(str)) << str;
            ++sizetLong;
        }
    }
    EXPECT_LE(sizetBytes, 4095u) << "one byte always ends the list";
    // Names come in sorted order: MODULEDATA (11 bytes) and 63 cut names of
    // 64 bytes fill 4043 bytes; the next one no longer fits, nor does SECOND.
    EXPECT_EQ(63u, sizetLong);
    EXPECT_EQ(64u, astr.size());
}
