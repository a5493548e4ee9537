#include "os_bench.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace osbench
{
double NowSeconds()
{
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
    if (a_adValues.size() % 2) return a_adValues[sizetMiddle];
    return (a_adValues[sizetMiddle - 1] + a_adValues[sizetMiddle]) / 2.0;
}

namespace
{
// Nanoseconds per operation of one batch.
double TimeBatch(const Side& a_side, int32_t a_lOperations)
{
    double dStart = NowSeconds();
    a_side.m_fnBatch(a_lOperations);
    double dSeconds = NowSeconds() - dStart;
    return dSeconds * 1e9 / a_lOperations;
}
}  // namespace

void Compare(const char* a_szCase, const Side& a_sideOurs, const Side& a_sidePeer, const Settings& a_settings)
{
    a_sideOurs.m_fnBatch(a_settings.m_lOperations);
    a_sidePeer.m_fnBatch(a_settings.m_lOperations);

    std::vector<double> adOurs;
    std::vector<double> adPeer;
    for (int32_t lRun = 0; lRun < a_settings.m_lRuns; ++lRun)
    {
        adOurs.push_back(TimeBatch(a_sideOurs, a_settings.m_lOperations));
        adPeer.push_back(TimeBatch(a_sidePeer, a_settings.m_lOperations));
    }
    double dOurs = Median(adOurs);
    double dPeer = Median(adPeer);
    printf("%-36s ours %-20s %9.1f ns/op   peer %-20s %9.1f ns/op   ratio %6.2f\n", a_szCase, a_sideOurs.m_szName,
           dOurs, a_sidePeer.m_szName, dPeer, dPeer > 0.0 ? dOurs / dPeer : 0.0);
    fflush(stdout);
}

void PrintHeader(const char* a_szTitle, const Settings& a_settings)
{
    printf("%s (%d-bit; median of %d runs of %d operations each side)\n", a_szTitle,
           static_cast<int>(sizeof(void*) * 8), static_cast<int>(a_settings.m_lRuns),
           static_cast<int>(a_settings.m_lOperations));
}
}  // namespace osbench
