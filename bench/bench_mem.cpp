// The tracked allocator against the sources it wraps: one allocation and its
// release, with a number of other blocks already live in the table (a table
// that had to be walked would make the live count matter). Each peer holds as
// many live blocks of its own, so both sides see a heap in the same state.
//
// Both methods hand out zero-filled blocks (GlobalAlloc with GMEM_ZEROINIT,
// calloc) of the requested size plus 64 bytes of slack, so each is held
// against the zeroing call of its source first, the like-for-like peer, and
// then against the plain call beside it, which shows what zeroing costs.
// Every name says whether it zeroes.
#include "os_bench.h"
#include "os_cosmem.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// One peer: an allocation call and its release.
struct Peer
{
    const char* m_szName;
    void* (*m_pfnAlloc)(uint32_t a_u32Size);
    void (*m_pfnFree)(void* a_pv);
};

// One of our methods and the peers it is held against, the zeroing one first.
struct Source
{
    const char* m_szOurs;
    EOSMEMMETHOD m_eosmemmethod;
    Peer m_apeer[2];
};

void* GlobalAllocZeroed(uint32_t a_u32Size)
{
    return GlobalAlloc(GMEM_ZEROINIT, a_u32Size);
}
void* GlobalAllocPlain(uint32_t a_u32Size)
{
    return GlobalAlloc(GMEM_FIXED, a_u32Size);
}
void GlobalFreeBlock(void* a_pv)
{
    GlobalFree(a_pv);
}
void* CallocZeroed(uint32_t a_u32Size)
{
    return calloc(a_u32Size, 1);
}
void* MallocPlain(uint32_t a_u32Size)
{
    return malloc(a_u32Size);
}
void FreeBlock(void* a_pv)
{
    free(a_pv);
}

const Source s_asource[] = {
    {"OsMemAlloc global, zeroed",
     OS_MEM_METHOD_GLOBALALLOC,
     {{"GlobalAlloc ZEROINIT", GlobalAllocZeroed, GlobalFreeBlock},
      {"GlobalAlloc FIXED, no zero", GlobalAllocPlain, GlobalFreeBlock}}},
    {"OsMemAlloc malloc, zeroed",
     OS_MEM_METHOD_MALLOC,
     {{"calloc/free", CallocZeroed, FreeBlock}, {"malloc/free, no zero", MallocPlain, FreeBlock}}},
};

// Our pair and one peer's pair, a_lLive blocks of each side held meanwhile.
void RunCase(const Source& a_source, const Peer& a_peer, uint32_t a_u32Size, int32_t a_lLive,
             const osbench::Settings& a_settings)
{
    COsMem osmem(a_source.m_eosmemmethod, true);
    std::vector<void*> apvOurs;
    std::vector<void*> apvPeer;
    for (int32_t l = 0; l < a_lLive; ++l)
    {
        apvOurs.push_back(osmem.OsMemAlloc(a_u32Size, OS_HERE, OS_LOG_MEMORY, true, nullptr));
        apvPeer.push_back(a_peer.m_pfnAlloc(a_u32Size));
    }

    osbench::Side sideOurs = {a_source.m_szOurs, [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                  {
                                      void* pv = osmem.OsMemAlloc(a_u32Size, OS_HERE, OS_LOG_MEMORY, true, nullptr);
                                      osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
                                  }
                              }};
    osbench::Side sidePeer = {a_peer.m_szName, [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                  {
                                      // Through a volatile pointer: the compiler may otherwise drop
                                      // a malloc that is freed unused, and time nothing.
                                      void* volatile pvBlock = a_peer.m_pfnAlloc(a_u32Size);
                                      a_peer.m_pfnFree(pvBlock);
                                  }
                              }};
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "alloc+free %5u B, %4d live", static_cast<unsigned>(a_u32Size),
             static_cast<int>(a_lLive));
    osbench::Compare(szCase, sideOurs, sidePeer, a_settings);

    for (void* pv : apvOurs) osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    for (void* pv : apvPeer) a_peer.m_pfnFree(pv);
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
        for (const Peer& peer : source.m_apeer)
        {
            for (uint32_t u32Size : {16u, 256u, 4096u})
            {
                for (int32_t lLive : {1, 512, 1000})
                {
                    RunCase(source, peer, u32Size, lLive, settings);
                }
            }
        }
    }
    return 0;
}
