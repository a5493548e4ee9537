// Every reader of outside data, fed a fixed-seed sample of truncated and
// mutated documents placed right before an inaccessible page: each input must
// end in a status or a clean load. A crash, a trap of the checked build or a
// read past the input ends the program with the input kept beside it; a hang
// ends in the test's time-out.
#include "hostile.h"

#include "os_cosmem.h"
#include "os_cosxml.h"

#include <gtest/gtest.h>

namespace
{
class Hostile : public testing::TestWithParam<size_t>
{
protected:
    static void SetUpTestSuite() { hostile::ReportFaultsOfInputs(); }
};

TEST_P(Hostile, EveryGeneratedInputEndsInAStatus)
{
    const hostile::Format& format = hostile::Formats()[GetParam()];
    hostile::Drive(format, format.m_u64SampleCount, hostile::DEFAULT_SEED);
    SUCCEED() << format.m_u64SampleCount << " inputs of " << format.m_szName;
}

TEST(HostileGenerator, SequencesAreDeterministicAndStartWithEveryTruncation)
{
    const hostile::Format& format = hostile::Formats()[0];
    hostile::Rng rngA(hostile::DEFAULT_SEED), rngB(hostile::DEFAULT_SEED);
    for (uint64_t u64 = 0; u64 < 200; ++u64)
    {
        std::string strA = hostile::Generate(format, u64, rngA);
        ASSERT_EQ(strA, hostile::Generate(format, u64, rngB)) << u64;
        if (u64 % 2 == 0)
        {
            EXPECT_EQ(format.m_astrSeeds[0].substr(0, u64 / 2), strA) << u64;
        }
    }
}

// Mutations of a document the reader rejects as a whole test little more
// than the first check: the documents the generators start from must load.
TEST(HostileGenerator, TheXmlSeedsLoad)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    for (const hostile::Format& format : hostile::Formats())
    {
        bool bTemplate = std::string(format.m_szName) == "template";
        if (!bTemplate && std::string(format.m_szName) != "xml") continue;
        for (const std::string& strSeed : format.m_astrSeeds)
        {
            COsXml osxml;
            int32_t lLength = static_cast<int32_t>(strSeed.size());
            EXPECT_EQ(OS_STS_SUCCESS,
                      bTemplate ? osxml.DispatchLoad(strSeed.data(), lLength) : osxml.DocumentLoad(strSeed.data(), lLength))
                << strSeed;
        }
    }
}

TEST(HostileGenerator, GuardedBytesFaultOnTheFirstByteAfterTheInput)
{
    hostile::GuardedBytes guarded;
    const char* pch = guarded.PlaceTerminated("abc");
    ASSERT_NE(nullptr, pch);
    EXPECT_STREQ("abc", pch);
    MEMORY_BASIC_INFORMATION mbi;
    ASSERT_NE(0u, VirtualQuery(pch + 4, &mbi, sizeof(mbi)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_NOACCESS), mbi.Protect);
    ASSERT_NE(0u, VirtualQuery(pch + 3, &mbi, sizeof(mbi)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), mbi.Protect);
}

std::string FormatName(const testing::TestParamInfo<size_t>& a_info)
{
    return hostile::Formats()[a_info.param].m_szName;
}

INSTANTIATE_TEST_SUITE_P(Readers, Hostile, testing::Range<size_t>(0, hostile::Formats().size()), FormatName);
}  // namespace
