// A small benchmark harness: a high-resolution clock, timed rounds of our
// code and of the peer it is held against, interleaved in the same process,
// and one table row per case with both medians, their spreads and the ratio.
//
// A program prints PrintHeader once (its title and the table's heading), then
// one row per Compare or Measure:
//   case | ours | median | spread | peer | median | spread | ours/peer
// Medians are per operation, in ns, us or ms as the size suits. The spread is
// the interquartile range of the rounds over their median: on a loaded
// machine it says how far to trust the median beside it. Many short rounds
// beat a few long ones there, since most short rounds run without being
// preempted and the median then shows the code, not the scheduler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace osbench
{
// Seconds from an arbitrary start, from the performance counter.
double NowSeconds();

// The middle value (the mean of the two middle ones for an even count).
double Median(std::vector<double> a_adValues);

// (third quartile - first quartile) / median of the values; 0 for fewer than two or a zero median.
double Spread(const std::vector<double>& a_adValues);

// One side of a case: a name and a batch that performs a_lOperations operations.
struct Side
{
    const char* m_szName;
    std::function<void(int32_t a_lOperations)> m_fnBatch;
};

const int32_t MIN_ROUNDS = 5;   // fewer rounds make a median that one hiccup moves

struct Settings
{
    int32_t m_lRuns = 9;             // timed rounds of each side (at least MIN_ROUNDS); the median is reported
    int32_t m_lOperations = 20000;   // operations per round
};

// Times both sides a_settings.m_lRuns times each, alternating them so that
// both see the same machine state, after one untimed warm-up round of each,
// and prints the row.
void Compare(const char* a_szCase, const Side& a_sideOurs, const Side& a_sidePeer, const Settings& a_settings);

// The same for a case that has no honest peer: the row shows our figure only.
void Measure(const char* a_szCase, const Side& a_sideOurs, const Settings& a_settings);

// A row from rounds the caller timed itself (nanoseconds per operation each),
// for cases the Compare loop cannot drive, such as several processes at once.
void PrintRounds(const char* a_szCase, const char* a_szOurs, const std::vector<double>& a_adOurs, const char* a_szPeer,
                 const std::vector<double>& a_adPeer);

// What a fresh page costs in this process: a region of a_sizetBytes is
// committed with VirtualAlloc and one byte is written per page, first on
// fresh pages (the system maps and zero-fills each on its first touch), then
// again on the same, now warm, pages. Microseconds per page, medians of
// a_lRounds regions.
struct PageCost
{
    double m_dFreshMicroseconds;
    double m_dWarmMicroseconds;
    size_t m_sizetPageBytes;
};
PageCost MeasurePageCost(size_t a_sizetBytes, int32_t a_lRounds);

// The line "page cost: ..." that says what the machine's memory costs, so that
// a reader can place every figure of the same run (scripts/run-bench shows it
// again above its final table).
void PrintPageCost();

// The table heading alone, under a title the program words itself.
void PrintTableHeading();

// The title of a program's output (what it measures, the target's bit width,
// rounds and operations) and the table heading.
void PrintHeader(const char* a_szTitle, const Settings& a_settings);
}  // namespace osbench
