// Runs the hostile-input generators for a chosen number of inputs per format
// and prints how many were tried and how fast.
//   hostile_fuzz [COUNT [SEED [FORMAT...]]]
#include "hostile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // The count is read in decimal, but the seed is read with base 0, so "0x" gives hex and a
    // leading 0 gives octal; text that is not a number reads as zero.
    uint64_t u64Count = argc > 1 ? strtoull(argv[1], nullptr, 10) : 100000;
    uint64_t u64Seed = argc > 2 ? strtoull(argv[2], nullptr, 0) : hostile::DEFAULT_SEED;
    hostile::ReportFaultsOfInputs();
    LARGE_INTEGER liFrequency;
    QueryPerformanceFrequency(&liFrequency);
    int iRun = 0;
    for (const hostile::Format& format : hostile::Formats())
    {
        // With no format names given, every format runs; otherwise a format runs only if one of
        // the arguments from the fourth on matches its name exactly.
        bool bChosen = argc <= 3;
        for (int i = 3; i < argc; ++i) bChosen = bChosen || strcmp(argv[i], format.m_szName) == 0;
        if (!bChosen) continue;
        LARGE_INTEGER liStart, liEnd;
        QueryPerformanceCounter(&liStart);
        hostile::Drive(format, u64Count, u64Seed);
        QueryPerformanceCounter(&liEnd);
        // Ticks divided by ticks per second; the rate below is printed as zero when no measurable
        // time passed.
        double dSeconds = static_cast<double>(liEnd.QuadPart - liStart.QuadPart) / liFrequency.QuadPart;
        printf("%-13s %10llu inputs  %8.1f s  %10.0f inputs/s\n", format.m_szName,
               static_cast<unsigned long long>(u64Count), dSeconds, dSeconds > 0 ? u64Count / dSeconds : 0.0);
        fflush(stdout);
        ++iRun;
    }
    // Names were given but none matched a format, so nothing ran.
    if (iRun == 0)
    {
        fprintf(stderr, "hostile_fuzz: no such format\n");
        return 2;
    }
    return 0;
}
