// The tracked allocator against the sources it wraps: one allocation and its
// release, with a number of other blocks already live in the table (a table
// that had to be walked would make the live count matter). Each peer holds as
// many live blocks of its own, so both sides see a heap in the same state.
// The malloc method is held against plain malloc/free, which do not zero.
#include "os_bench.h"
#include "os_cosmem.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// One pair of calls of each source, and what it takes to hold live blocks.
struct Source
{
    const char* m_szOurs;
    EOSMEMMETHOD m_eosmemmethod;
    const char* m_szPeer;
    void* (*m_pfnPeerAlloc)(uint32_t a_u32Size);
    void (*m_pfnPeerFree)(void* a_pv);
};

void* MallocAlloc(uint32_t a_u32Size)
{
    return malloc(a_u32Size);
}
void MallocFree(void* a_pv)
{
    free(a_pv);
}
void* GlobalAllocAlloc(uint32_t a_u32Size)
{
    return GlobalAlloc(GMEM_ZEROINIT, a_u32Size);
}
void GlobalAllocFree(void* a_pv)
{
    GlobalFree(a_pv);
}

const Source s_asource[] = {
    {"OsMemAlloc/malloc", OS_MEM_METHOD_MALLOC, "malloc/free", MallocAlloc, MallocFree},
    {"OsMemAlloc/global", OS_MEM_METHOD_GLOBALALLOC, "GlobalAlloc/Free", GlobalAllocAlloc, GlobalAllocFree},
};

void RunCase(const Source& a_source, uint32_t a_u32Size, int32_t a_lLive, const osbench::Settings& a_settings)
{
    COsMem osmem(a_source.m_eosmemmethod, true);
    std::vector<void*> apvOurs;
    std::vector<void*> apvPeer;
    for (int32_t l = 0; l < a_lLive; ++l)
    {
        apvOurs.push_back(osmem.OsMemAlloc(a_u32Size, OS_HERE, OS_LOG_MEMORY, true, nullptr));
        apvPeer.push_back(a_source.m_pfnPeerAlloc(a_u32Size));
    }

    osbench::Side sideOurs = {a_source.m_szOurs, [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                  {
                                      void* pv = osmem.OsMemAlloc(a_u32Size, OS_HERE, OS_LOG_MEMORY, true, nullptr);
                                      osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
                                  }
                              }};
    osbench::Side sidePeer = {a_source.m_szPeer, [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                  {
                                      // Through a volatile pointer: the compiler may otherwise drop
                                      // a malloc that is freed unused, and time nothing.
                                      void* volatile pvBlock = a_source.m_pfnPeerAlloc(a_u32Size);
                                      a_source.m_pfnPeerFree(pvBlock);
                                  }
                              }};
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "alloc+free %5u B, %4d live", static_cast<unsigned>(a_u32Size),
             static_cast<int>(a_lLive));
    osbench::Compare(szCase, sideOurs, sidePeer, a_settings);

    for (void* pv : apvOurs) osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    for (void* pv : apvPeer) a_source.m_pfnPeerFree(pv);
}
}  // namespace

int main()
{
    // Rounds of about 0.1 to 1 ms: short enough that most run unpreempted on a busy machine.
    osbench::Settings settings;
    settings.m_lRuns = 41;
    settings.m_lOperations = 1000;
    osbench::PrintHeader("bench_mem: tracked allocation and release", settings);
    for (const Source& source : s_asource)
    {
        for (uint32_t u32Size : {16u, 256u, 4096u})
        {
            for (int32_t lLive : {1, 512, 1000})
            {
                RunCase(source, u32Size, lLive, settings);
            }
        }
    }
    return 0;
}
