// A writer killed at random moments while it rewrites a profile or a file
// with stored resources: the file always reads back as one whole generation,
// and new versions left by killed writers do not pile up.
#include "durability.h"

#include "os_testsupport.h"

#include <gtest/gtest.h>

namespace
{
const int SAMPLE_KILLS = 20;
const uint32_t SAMPLE_SEED = 0x0d0ab1e5;

class KillSample : public ::testing::TestWithParam<durability::Writer>
{
};

TEST_P(KillSample, EveryKillLeavesOneWholeGeneration)
{
    durability::KillTally tally =
        durability::RunKills(GetParam(), SAMPLE_KILLS, SAMPLE_SEED, ostest::SiblingProgram("durability_child.exe"));
    EXPECT_EQ(SAMPLE_KILLS, tally.m_iKills);
    EXPECT_EQ(0, tally.m_iDamaged);
    EXPECT_EQ(0, tally.m_iPiledUp);
    EXPECT_EQ("", tally.m_strFirstFault);
}

INSTANTIATE_TEST_SUITE_P(Writers, KillSample,
                         ::testing::Values(durability::Writer::PROFILE, durability::Writer::TRAILER),
                         [](const ::testing::TestParamInfo<durability::Writer>& a_info) {
                             return std::string(durability::WriterName(a_info.param));
                         });
}  // namespace
