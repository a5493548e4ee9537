// A small benchmark harness: a high-resolution clock, several timed runs of our
// code and of the peer it is held against, interleaved in the same process,
// and one printed line per case with both medians and their ratio.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace osbench
{
// Seconds from an arbitrary start, from the performance counter.
double NowSeconds();

// The middle value (the mean of the two middle ones for an even count).
double Median(std::vector<double> a_adValues);

// One side of a case: a name and a batch that performs a_lOperations operations.
struct Side
{
    const char* m_szName;
    std::function<void(int32_t a_lOperations)> m_fnBatch;
};

struct Settings
{
    int32_t m_lRuns = 9;             // timed runs of each side; the median is reported
    int32_t m_lOperations = 20000;   // operations per run
};

// Times both sides a_settings.m_lRuns times each, alternating them so that
// both see the same machine state, after one untimed warm-up run of each.
// Prints: "<case>  ours <name> <ns> ns/op  peer <name> <ns> ns/op  ratio <ours/peer>".
void Compare(const char* a_szCase, const Side& a_sideOurs, const Side& a_sidePeer, const Settings& a_settings);

// The header line of a program's output: what it measures and how.
void PrintHeader(const char* a_szTitle, const Settings& a_settings);
}  // namespace osbench
