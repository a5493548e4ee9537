// COsResource::Update with the trailer flag: named blocks appended to a file
// behind a trailer. Each result is compared byte for byte with a file that
// this test builds from the layout on its own.
#include "test_resource.h"

#include <thread>
#include <utility>
#include <vector>

using restest::ReadWhole;
using restest::ResourceTest;
using restest::WriteWhole;

namespace
{
const size_t TRAILER = 3584;
const size_t SLOT = 56;

typedef std::vector<std::pair<std::string, std::string>> Stored;   // (name in the slot, data), slot 62 first

// Bytes that differ from block to block and include zeros.
std::string Bytes(size_t a_sizet, int a_iSeed)
{
    std::string str(a_sizet, '\0');
    for (size_t i = 0; i < a_sizet; ++i) str[i] = static_cast<char>((i * 7 + a_iSeed * 31) % 251);
    return str;
}

void PutLe64(std::string& a_str, size_t a_sizetAt, uint64_t a_u64)
{
    for (int i = 0; i < 8; ++i) a_str[a_sizetAt + i] = static_cast<char>(a_u64 >> (8 * i));
}

// The file as the layout defines it: content, the blocks in slot order, the trailer.
std::string Expected(const std::string& a_strContent, const Stored& a_stored)
{
    if (a_stored.empty()) return a_strContent;
    std::string strFile = a_strContent;
    std::string strBlock(TRAILER, '\0');
    size_t sizetSlot = 62;
    for (const auto& entry : a_stored)
    {
        size_t sizetAt = SLOT * sizetSlot--;
        strBlock.replace(sizetAt, entry.first.size(), entry.first);
        PutLe64(strBlock, sizetAt + 32, strFile.size());
        PutLe64(strBlock, sizetAt + 40, entry.second.size());
        strFile += entry.second;
    }
    strBlock.replace(3528, 9, "@!@orb@!@");
    return strFile + strBlock;
}

::testing::AssertionResult SameBytes(const std::string& a_strExpected, const std::string& a_strActual)
{
    if (a_strExpected == a_strActual) return ::testing::AssertionSuccess();
    size_t sizet = 0;
    while (sizet < a_strExpected.size() && sizet < a_strActual.size() && a_strExpected[sizet] == a_strActual[sizet])
        ++sizet;
    return ::testing::AssertionFailure() << "length " << a_strActual.size() << " (expected " << a_strExpected.size()
                                         << "), first difference at byte " << sizet;
}

// A file holding a_strContent in a fresh temporary folder.
class TrailerTest : public ResourceTest
{
protected:
    void Prepare(const std::string& a_strContent)
    {
        m_strContent = a_strContent;
        WriteWhole(m_strFile, a_strContent);
    }
    EOSSTS Put(const std::string& a_strName, const std::string& a_strData)
    {
        return m_osresource.Update(m_strFile.c_str(), a_strName.c_str(), OS_RESOURCETYPE_RCDATA,
                                   static_cast<uint32_t>(a_strData.size()), a_strData.data(), true);
    }
    EOSSTS Remove(const std::string& a_strName)
    {
        return m_osresource.Update(m_strFile.c_str(), a_strName.c_str(), OS_RESOURCETYPE_RCDATA, 0, nullptr, true);
    }
    ::testing::AssertionResult Holds(const Stored& a_stored)
    {
        return SameBytes(Expected(m_strContent, a_stored), ReadWhole(m_strFile));
    }

    ostest::TempFolder m_temp;
    std::string m_strFile = m_temp.Join("carrier.bin");
    std::string m_strContent;
    COsResource m_osresource;
};
}  // namespace

TEST_F(TrailerTest, FirstResourceGoesBehindTheContent)
{
    // Files shorter than a trailer, and longer ones, have no trailer to find.
    for (size_t sizetContent : {size_t(0), size_t(100), size_t(10000)})
    {
        Prepare(Bytes(sizetContent, 1));
        ASSERT_EQ(OS_STS_SUCCESS, Put("FIRST", Bytes(100, 2))) << sizetContent;
        EXPECT_TRUE(Holds({{"FIRST", Bytes(100, 2)}})) << sizetContent;
    }
    std::string strFile = ReadWhole(m_strFile);
    ASSERT_EQ(10000u + 100u + TRAILER, strFile.size());
    EXPECT_EQ(std::string("\x10\x27\0\0\0\0\0\0", 8), strFile.substr(10100 + 62 * SLOT + 32, 8)) << "offset 10000";
}

TEST_F(TrailerTest, AddingAndRemovingKeepsTheRunWithoutGaps)
{
    Prepare(Bytes(10000, 1));
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("B", Bytes(50, 3)));
    EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}, {"B", Bytes(50, 3)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Put("C", Bytes(30, 4)));

    ASSERT_EQ(OS_STS_SUCCESS, Remove("A"));
    EXPECT_TRUE(Holds({{"B", Bytes(50, 3)}, {"C", Bytes(30, 4)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Remove("C"));
    EXPECT_TRUE(Holds({{"B", Bytes(50, 3)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Remove("B"));
    EXPECT_TRUE(SameBytes(m_strContent, ReadWhole(m_strFile))) << "the content alone, without a trailer";
}

TEST_F(TrailerTest, ReplacingMovesTheBlocksBehind)
{
    Prepare(Bytes(10000, 1));
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("B", Bytes(50, 3)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("C", Bytes(30, 4)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("B", Bytes(500, 5)));
    EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}, {"B", Bytes(500, 5)}, {"C", Bytes(30, 4)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(7, 6)));
    EXPECT_TRUE(Holds({{"A", Bytes(7, 6)}, {"B", Bytes(500, 5)}, {"C", Bytes(30, 4)}}));
}

TEST_F(TrailerTest, NamesCompareWithoutCase)
{
    Prepare(Bytes(10000, 1));
    ASSERT_EQ(OS_STS_SUCCESS, Put("Logo", Bytes(40, 2)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("LOGO", Bytes(60, 3)));
    EXPECT_TRUE(Holds({{"Logo", Bytes(60, 3)}})) << "replaced in place; the stored name keeps its case";
    ASSERT_EQ(OS_STS_SUCCESS, Remove("logo"));
    EXPECT_TRUE(Holds({}));
}

// A name is stored cut to 31 bytes; the same long name must find its slot
// again rather than fill the table with copies it can never remove.
TEST_F(TrailerTest, LongNamesFindTheirSlot)
{
    Prepare(Bytes(10000, 1));
    std::string strLong = std::string(31, 'L') + "-tail-0123456789";
    std::string strStored = strLong.substr(0, 31);
    ASSERT_EQ(OS_STS_SUCCESS, Put(strLong, Bytes(20, 2)));
    EXPECT_TRUE(Holds({{strStored, Bytes(20, 2)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Put(strLong, Bytes(30, 3)));
    EXPECT_TRUE(Holds({{strStored, Bytes(30, 3)}}));
    ASSERT_EQ(OS_STS_SUCCESS, Put(strStored + "-other", Bytes(5, 4)));
    EXPECT_TRUE(Holds({{strStored, Bytes(5, 4)}})) << "names that agree in the stored part are one resource";
    ASSERT_EQ(OS_STS_SUCCESS, Remove(strLong));
    EXPECT_TRUE(Holds({}));
}

TEST_F(TrailerTest, SixtyTwoSlotsAndNoMore)
{
    Prepare(Bytes(1000, 1));
    Stored stored;
    for (int i = 0; i < 62; ++i)
    {
        std::string strName = "R" + std::to_string(i);
        stored.push_back({strName, Bytes(1 + i % 5, i)});
        ASSERT_EQ(OS_STS_SUCCESS, Put(strName, stored.back().second)) << strName;
    }
    ASSERT_TRUE(Holds(stored));

    // A refused addition leaves every stored resource where it was.
    EXPECT_EQ(OS_STS_FAILURE, Put("ONE-TOO-MANY", Bytes(10, 99)));
    EXPECT_TRUE(Holds(stored));

    // A full table still takes replacements and removals.
    ASSERT_EQ(OS_STS_SUCCESS, Put("R61", Bytes(9, 98)));
    stored[61].second = Bytes(9, 98);
    ASSERT_EQ(OS_STS_SUCCESS, Remove("R0"));
    stored.erase(stored.begin());
    ASSERT_EQ(OS_STS_SUCCESS, Put("LAST", Bytes(3, 97)));
    stored.push_back({"LAST", Bytes(3, 97)});
    EXPECT_TRUE(Holds(stored));
}

TEST_F(TrailerTest, NothingToRemoveLeavesTheFile)
{
    Prepare(Bytes(10000, 1));
    ASSERT_EQ(OS_STS_SUCCESS, Remove("NONE"));
    EXPECT_TRUE(Holds({})) << "no trailer is added for nothing";
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
    ASSERT_EQ(OS_STS_SUCCESS, Remove("NONE"));
    ASSERT_EQ(OS_STS_SUCCESS, Put("NONE", ""));
    EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}}));
    // Null data is a removal whatever size comes with it.
    ASSERT_EQ(OS_STS_SUCCESS, m_osresource.Update(m_strFile.c_str(), "A", OS_RESOURCETYPE_RCDATA, 100, nullptr, true));
    EXPECT_TRUE(Holds({}));
}

// Offsets, sizes and names come from the file: a trailer whose blocks do not
// follow one another from the end of the content up to the trailer, or whose
// name runs past its slot, is refused, and the file is left as it was.
TEST_F(TrailerTest, DamagedTrailersAreRefused)
{
    struct Case
    {
        const char* m_szWhat;
        size_t m_sizetSlot;
        uint64_t m_u64Offset;
        uint64_t m_u64Size;
        const char* m_szName;   // the slot's 32 name bytes when given
    };
    const uint64_t u64DataEnd = 10000 + 100 + 50;
    const Case acase[] = {
        {"offset past the data", 62, u64DataEnd + 1, 0, nullptr},
        {"block runs into the trailer", 62, 10000, 151, nullptr},
        {"offset with high bits", 62, (uint64_t(1) << 32) + 10000, 100, nullptr},
        {"sum wraps around", 62, ~uint64_t(0), 2, nullptr},
        {"second slot past the data", 61, 10100, 51, nullptr},
        {"blocks overlap", 61, 10050, 50, nullptr},
        {"gap between the blocks", 61, 10101, 49, nullptr},
        {"name without a terminator", 61, 10100, 50, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"},
    };
    for (const Case& c : acase)
    {
        Prepare(Bytes(10000, 1));
        ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
        ASSERT_EQ(OS_STS_SUCCESS, Put("B", Bytes(50, 3)));
        std::string strDamaged = ReadWhole(m_strFile);
        size_t sizetSlotAt = strDamaged.size() - TRAILER + SLOT * c.m_sizetSlot;
        PutLe64(strDamaged, sizetSlotAt + 32, c.m_u64Offset);
        PutLe64(strDamaged, sizetSlotAt + 40, c.m_u64Size);
        if (c.m_szName) strDamaged.replace(sizetSlotAt, 32, c.m_szName, 32);
        WriteWhole(m_strFile, strDamaged);

        EXPECT_EQ(OS_STS_FAILURE, Put("C", Bytes(10, 4))) << c.m_szWhat;
        EXPECT_EQ(OS_STS_FAILURE, Remove("A")) << c.m_szWhat;
        EXPECT_TRUE(SameBytes(strDamaged, ReadWhole(m_strFile))) << c.m_szWhat;
    }
}

// Bytes below the used run were never a resource: an update writes the block
// with the run alone, so that a garbage name next to the run cannot join it
// when the run grows, nor stay behind to join it later.
TEST_F(TrailerTest, BytesBelowTheRunNeverBecomeAResource)
{
    for (size_t sizetGarbageSlot : {size_t(60), size_t(59), size_t(1)})
    {
        Prepare(Bytes(10000, 1));
        ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
        ASSERT_EQ(OS_STS_SUCCESS, Put("B", Bytes(50, 3)));
        std::string strFile = ReadWhole(m_strFile);
        size_t sizetSlotAt = strFile.size() - TRAILER + SLOT * sizetGarbageSlot;
        strFile.replace(sizetSlotAt, SLOT, Bytes(SLOT - 1, 9) + std::string(1, '\0'));
        WriteWhole(m_strFile, strFile);

        // A slot right below the run reads as part of it only when it holds a name.
        if (sizetGarbageSlot != 60)
        {
            ASSERT_EQ(OS_STS_SUCCESS, Put("C", Bytes(30, 4))) << sizetGarbageSlot;
            EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}, {"B", Bytes(50, 3)}, {"C", Bytes(30, 4)}})) << sizetGarbageSlot;
            ASSERT_EQ(OS_STS_SUCCESS, Put("D", Bytes(20, 5))) << sizetGarbageSlot;
            EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}, {"B", Bytes(50, 3)}, {"C", Bytes(30, 4)}, {"D", Bytes(20, 5)}}))
                << sizetGarbageSlot;
        }
        else
        {
            // Slot 60 holding a name makes it part of the run, whose blocks then
            // no longer follow one another: refused, the file left as it was.
            EXPECT_EQ(OS_STS_FAILURE, Put("C", Bytes(30, 4)));
            EXPECT_TRUE(SameBytes(strFile, ReadWhole(m_strFile)));
        }
    }
}

// A trailer with the marker but no used slot holds no data: the content is
// everything before it, and none of it is cut away.
TEST_F(TrailerTest, EmptyTrailerKeepsTheContent)
{
    std::string strContent = Bytes(5000, 1);
    std::string strBlock(TRAILER, '\0');
    strBlock.replace(3528, 9, "@!@orb@!@");
    Prepare(strContent + strBlock);
    m_strContent = strContent;
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
    EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}}));
}

TEST_F(TrailerTest, ALockedFileIsLeftAlone)
{
    Prepare(Bytes(10000, 1));
    HANDLE hfile = CreateFileA(m_strFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hfile);
    EXPECT_EQ(OS_STS_FAILURE, Put("A", Bytes(100, 2)));
    CloseHandle(hfile);
    EXPECT_TRUE(Holds({}));
}

// Another updater's rename holds the file for a moment: an update that meets
// such a hold waits it out instead of failing.
TEST_F(TrailerTest, AShortHoldIsWaitedOut)
{
    Prepare(Bytes(10000, 1));
    HANDLE hfile = CreateFileA(m_strFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hfile);
    std::thread release([hfile] {
        Sleep(100);
        CloseHandle(hfile);
    });
    EXPECT_EQ(OS_STS_SUCCESS, Put("A", Bytes(100, 2)));
    release.join();
    EXPECT_TRUE(Holds({{"A", Bytes(100, 2)}}));
}

TEST_F(TrailerTest, UpdateStartsTheObjectAfresh)
{
    Prepare(Bytes(100, 1));
    char szName[64];
    ASSERT_EQ(OS_STS_SUCCESS, m_osresource.Get(nullptr, "VERSION", OS_RESOURCETYPE_RCDATA));
    ASSERT_EQ(OS_STS_SUCCESS, m_osresource.FindFirst(nullptr, szName, sizeof(szName)));
    ASSERT_EQ(OS_STS_SUCCESS, Put("A", Bytes(10, 2)));
    EXPECT_EQ(nullptr, m_osresource.GetData());
    EXPECT_EQ(OS_STS_FAILURE, m_osresource.FindNext(szName, sizeof(szName))) << "the enumeration is closed";
    EXPECT_EQ(OS_STS_SUCCESS, m_osresource.Get(nullptr, "VERSION", OS_RESOURCETYPE_RCDATA));
}

TEST(ResourceTrailer, NeedsTheMemoryManager)
{
    ASSERT_EQ(nullptr, g_posmem);
    ostest::TempFolder temp;
    std::string strFile = temp.Join("carrier.bin");
    WriteWhole(strFile, Bytes(100, 1));
    COsResource osresource;
    EXPECT_EQ(OS_STS_FAILURE, osresource.Update(strFile.c_str(), "A", OS_RESOURCETYPE_RCDATA, 3, "abc", true));
    EXPECT_EQ(Bytes(100, 1), ReadWhole(strFile));
}
