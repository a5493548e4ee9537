/*
 * Times pairs of batch functions and prints one Markdown table row per case. Compare runs an
 * untimed warm-up batch of each side, then alternates timed rounds between them. Each round
 * becomes nanoseconds per operation, and a row shows each side's median, its spread, and the ratio
 * of the two medians. PrintHeader prints the title and column heading before the rows; PrintRow
 * shares its column format with that heading. Page-cost measurement is separate: it times writes
 * to freshly committed pages against already-touched ones.
 */
#include "os_bench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace osbench
{
double NowSeconds()
{
    // The counter frequency is read once, on first use, and then reused on every call.
    static const double s_dFrequency = [] {
        LARGE_INTEGER li;
        QueryPerformanceFrequency(&li);
        return static_cast<double>(li.QuadPart);
    }();
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return static_cast<double>(li.QuadPart) / s_dFrequency;
}

double Median(std::vector<double> a_adValues)
{
    if (a_adValues.empty()) return 0.0;
    std::sort(a_adValues.begin(), a_adValues.end());
    size_t sizetMiddle = a_adValues.size() / 2;
    // For an odd count this is the middle value; otherwise the mean of the two middle ones. For
    // example, {4, 1, 3, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
    if (a_adValues.size() % 2) return a_adValues[sizetMiddle];
    return (a_adValues[sizetMiddle - 1] + a_adValues[sizetMiddle]) / 2.0;
}

namespace
{
// The value below which a_dFraction of the sorted values lie, interpolated between neighbours.
double Quantile(const std::vector<double>& a_adSorted, double a_dFraction)
{
    // The position runs from 0 to size - 1. For 4 values and 0.25 it is 0.75, giving 0.25 of the
    // first value plus 0.75 of the second.
    double dPosition = a_dFraction * static_cast<double>(a_adSorted.size() - 1);
    size_t sizetBelow = static_cast<size_t>(dPosition);
    // At fraction 1.0 there is no upper neighbour, so the last value is returned as is.
    if (sizetBelow + 1 >= a_adSorted.size()) return a_adSorted.back();
    double dWeight = dPosition - static_cast<double>(sizetBelow);
    return a_adSorted[sizetBelow] * (1.0 - dWeight) + a_adSorted[sizetBelow + 1] * dWeight;
}
}  // namespace

double Spread(const std::vector<double>& a_adValues)
{
    // Fewer than two rounds give no spread.
    if (a_adValues.size() < 2) return 0.0;
    std::vector<double> adSorted = a_adValues;
    std::sort(adSorted.begin(), adSorted.end());
    double dMedian = Quantile(adSorted, 0.5);
    if (dMedian <= 0.0) return 0.0;
    // The interquartile range relative to the median. Sorted {10, 11, 12, 13, 20} gives (13 - 11)
    // / 12, about 17%, so a single outlier barely moves it. A zero median returns 0 instead of
    // dividing.
    return (Quantile(adSorted, 0.75) - Quantile(adSorted, 0.25)) / dMedian;
}

namespace
{
// Eight columns: case, then name, median and spread for each side, then the ratio. The heading is
// printed through the same format, so both stay aligned.
const char s_szRowFormat[] = "| %-34s | %-26s | %10s | %6s | %-26s | %10s | %6s | %9s |\n";

// Nanoseconds per operation of one batch.
double TimeBatch(const Side& a_side, int32_t a_lOperations)
{
    double dStart = NowSeconds();
    a_side.m_fnBatch(a_lOperations);
    double dSeconds = NowSeconds() - dStart;
    // For example, 0.002 s over 4 operations gives 500000 ns per operation.
    return dSeconds * 1e9 / a_lOperations;
}

int32_t RoundsOf(const Settings& a_settings)
{
    // Settings can ask for fewer rounds, but never get fewer than MIN_ROUNDS.
    return std::max(a_settings.m_lRuns, MIN_ROUNDS);
}

// A duration in nanoseconds with the unit that keeps it readable: "812.4 ns", "57.3 us", "201.0 ms".
void FormatDuration(double a_dNanoseconds, char* a_szOut, size_t a_sizetOut)
{
    // The switch happens at 10000 of the smaller unit, so 57300 ns prints as "57.3 us" and 9999 ns
    // stays "9999.0 ns".
    if (a_dNanoseconds < 10e3)
        snprintf(a_szOut, a_sizetOut, "%.1f ns", a_dNanoseconds);
    else if (a_dNanoseconds < 10e6)
        snprintf(a_szOut, a_sizetOut, "%.1f us", a_dNanoseconds / 1e3);
    else
        snprintf(a_szOut, a_sizetOut, "%.1f ms", a_dNanoseconds / 1e6);
}

void FormatPercent(double a_dFraction, char* a_szOut, size_t a_sizetOut)
{
    snprintf(a_szOut, a_sizetOut, "%.0f%%", a_dFraction * 100.0);
}

void PrintRow(const char* a_szCase, const char* a_szOurs, const std::vector<double>& a_adOurs, const char* a_szPeer,
              const std::vector<double>* a_padPeer)
{
    // Peer columns default to "-" for single-sided rows.
    char szOurs[32], szOursSpread[16], szPeer[32] = "-", szPeerSpread[16] = "-", szRatio[16] = "-";
    FormatDuration(Median(a_adOurs), szOurs, sizeof(szOurs));
    FormatPercent(Spread(a_adOurs), szOursSpread, sizeof(szOursSpread));
    if (a_padPeer)
    {
        double dPeer = Median(*a_padPeer);
        FormatDuration(dPeer, szPeer, sizeof(szPeer));
        FormatPercent(Spread(*a_padPeer), szPeerSpread, sizeof(szPeerSpread));
        // The ratio is printed only when the peer median is positive; above 1 means ours took
        // longer.
        if (dPeer > 0.0) snprintf(szRatio, sizeof(szRatio), "%.2f", Median(a_adOurs) / dPeer);
    }
    printf(s_szRowFormat, a_szCase, a_szOurs, szOurs, szOursSpread, a_szPeer, szPeer, szPeerSpread, szRatio);
    // Flushing after each row makes it appear as soon as it is measured.
    fflush(stdout);
}
}  // namespace

void Compare(const char* a_szCase, const Side& a_sideOurs, const Side& a_sidePeer, const Settings& a_settings)
{
    // The warm-up batches are left untimed, so first-use costs such as page faults and lazy setup
    // stay out of the medians.
    a_sideOurs.m_fnBatch(a_settings.m_lOperations);
    a_sidePeer.m_fnBatch(a_settings.m_lOperations);

    std::vector<double> adOurs;
    std::vector<double> adPeer;
    for (int32_t lRound = 0; lRound < RoundsOf(a_settings); ++lRound)
    {
        // Alternating ours and peer within each round spreads drift in machine state over both
        // sides alike.
        adOurs.push_back(TimeBatch(a_sideOurs, a_settings.m_lOperations));
        adPeer.push_back(TimeBatch(a_sidePeer, a_settings.m_lOperations));
    }
    PrintRow(a_szCase, a_sideOurs.m_szName, adOurs, a_sidePeer.m_szName, &adPeer);
}

void Measure(const char* a_szCase, const Side& a_sideOurs, const Settings& a_settings)
{
    // Same warm-up and rounds as Compare, but for one side only. PrintRow gets no peer values, so
    // those columns stay "-".
    a_sideOurs.m_fnBatch(a_settings.m_lOperations);
    std::vector<double> adOurs;
    for (int32_t lRound = 0; lRound < RoundsOf(a_settings); ++lRound)
    {
        adOurs.push_back(TimeBatch(a_sideOurs, a_settings.m_lOperations));
    }
    PrintRow(a_szCase, a_sideOurs.m_szName, adOurs, "(none)", nullptr);
}

void PrintRounds(const char* a_szCase, const char* a_szOurs, const std::vector<double>& a_adOurs, const char* a_szPeer,
                 const std::vector<double>& a_adPeer)
{
    // Prints rounds that the caller timed itself, through the same row layout.
    PrintRow(a_szCase, a_szOurs, a_adOurs, a_szPeer, &a_adPeer);
}

PageCost MeasurePageCost(size_t a_sizetBytes, int32_t a_lRounds)
{
    SYSTEM_INFO systeminfo;
    GetSystemInfo(&systeminfo);
    PageCost pagecost = {0.0, 0.0, systeminfo.dwPageSize};
    // The region is rounded down to whole pages. For example, 64 MB with 4096-byte pages is 16384
    // pages.
    size_t sizetPages = a_sizetBytes / pagecost.m_sizetPageBytes;
    std::vector<double> adFresh, adWarm;
    for (int32_t lRound = 0; lRound < a_lRounds; ++lRound)
    {
        // volatile keeps each one-byte write, so every page is really touched.
        volatile char* pch = static_cast<volatile char*>(
            VirtualAlloc(nullptr, sizetPages * pagecost.m_sizetPageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        // If an allocation fails, the rounds stop early. Median returns 0 for a list that never
        // received a value.
        if (!pch) break;
        // Both passes write the same region. The first pass meets each committed page for the
        // first time; the second finds it already touched.
        for (std::vector<double>* padRound : {&adFresh, &adWarm})
        {
            double dStart = NowSeconds();
            for (size_t sizet = 0; sizet < sizetPages; ++sizet) pch[sizet * pagecost.m_sizetPageBytes] = 1;
            // Microseconds per page for this pass.
            padRound->push_back((NowSeconds() - dStart) * 1e6 / static_cast<double>(sizetPages));
        }
        VirtualFree(const_cast<char*>(pch), 0, MEM_RELEASE);
    }
    pagecost.m_dFreshMicroseconds = Median(adFresh);
    pagecost.m_dWarmMicroseconds = Median(adWarm);
    return pagecost;
}

void PrintPageCost()
{
    const size_t sizetRegion = 64 * 1024 * 1024;
    const int32_t lRounds = 5;
    PageCost pagecost = MeasurePageCost(sizetRegion, lRounds);
    printf("page cost: first touch of a fresh page %.2f us, a warm page %.3f us (%d-bit process; VirtualAlloc of %d MB, "
           "one byte written per %d-byte page, median of %d rounds)\n",
           pagecost.m_dFreshMicroseconds, pagecost.m_dWarmMicroseconds, static_cast<int>(sizeof(void*) * 8),
           static_cast<int>(sizetRegion >> 20), static_cast<int>(pagecost.m_sizetPageBytes), static_cast<int>(lRounds));
    fflush(stdout);
}

void PrintHeader(const char* a_szTitle, const Settings& a_settings)
{
    printf("%s (%d-bit; median of %d rounds of %d operations each side, interleaved)\n", a_szTitle,
           static_cast<int>(sizeof(void*) * 8), static_cast<int>(RoundsOf(a_settings)),
           static_cast<int>(a_settings.m_lOperations));
    PrintTableHeading();
}

void PrintTableHeading()
{
    printf(s_szRowFormat, "case", "ours", "median", "spread", "peer", "median", "spread", "ours/peer");
    // Colons at the right of the dash cells right-align the numeric columns in Markdown.
    printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", "------------------------------------", "----------------------------",
           "-----------:", "-------:", "----------------------------", "-----------:", "-------:", "----------:");
    fflush(stdout);
}
}  // namespace osbench
