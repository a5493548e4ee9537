// Fixed-seed samples of the soaks (soak.h): several processes of the library
// at once, some killed at random moments, many of them while they hold the
// lock, and every promise of the subject checked after the run. soak_fuzz
// runs the same soaks at length.
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace
{
const uint32_t SAMPLE_SEED = 0x50a6ed01;

struct Sample
{
    soak::Subject m_subject;
    int m_iKills;
};

void PrintTo(const Sample& a_sample, std::ostream* a_pos)
{
    *a_pos << soak::SubjectName(a_sample.m_subject) << ", " << a_sample.m_iKills << " kills";
}

class SoakSample : public ::testing::TestWithParam<Sample>
{
};

TEST_P(SoakSample, EveryPromiseHoldsThroughTheKills)
{
    const Sample& sample = GetParam();
    soak::Tally tally =
        soak::RunSoak(sample.m_subject, sample.m_iKills, SAMPLE_SEED, ostest::SiblingProgram("soak_child.exe"));
    printf("%s soak, seed 0x%08x: %d processes, %d kills (%d holding), %lld operations, %d violations\n",
           soak::SubjectName(sample.m_subject), static_cast<unsigned>(SAMPLE_SEED), tally.m_iProcesses,
           tally.m_iKills, tally.m_iKillsHolding, tally.m_llOperations, tally.m_iViolations);
    EXPECT_EQ(sample.m_iKills, tally.m_iKills);
    EXPECT_GT(tally.m_llOperations, 0);
    EXPECT_EQ(0, tally.m_iViolations) << "first: " << tally.m_strFirstViolation;
}

INSTANTIATE_TEST_SUITE_P(Subjects, SoakSample,
                         ::testing::Values(Sample{soak::Subject::LOG, 6}, Sample{soak::Subject::GROUP, 8},
                                           Sample{soak::Subject::MUTEX, 8}, Sample{soak::Subject::PROFILE, 6}),
                         [](const ::testing::TestParamInfo<Sample>& a_info) {
                             return std::string(soak::SubjectName(a_info.param.m_subject));
                         });
}  // namespace
