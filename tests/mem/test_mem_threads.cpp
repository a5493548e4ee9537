// Many threads allocating and releasing through one manager at once.
#include "test_mem.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace
{
const int s_iThreads = 4;
const int s_iRounds = 10000;
const size_t s_sizetHeld = 24;   // per thread: all threads together stay well inside the table

struct Held
{
    void* m_pvBlock;      // what the allocation returned
    uint32_t m_u32Size;
    bool m_bHandle;       // a movable block: lock it to reach its memory
};

unsigned char* Reach(COsMem* a_posmem, const Held& a_held)
{
    return static_cast<unsigned char*>(a_held.m_bHandle ? a_posmem->OsMemLock(a_held.m_pvBlock) : a_held.m_pvBlock);
}

bool ReleaseChecked(COsMem* a_posmem, const Held& a_held, unsigned char a_bMark)
{
    unsigned char* pb = Reach(a_posmem, a_held);
    bool bIntact = pb != nullptr;
    for (uint32_t u = 0; bIntact && u < a_held.m_u32Size; ++u) bIntact = pb[u] == a_bMark;
    if (a_held.m_bHandle) a_posmem->OsMemUnlock(a_held.m_pvBlock);
    a_posmem->OsMemFree(a_held.m_pvBlock, OS_HERE, OS_LOG_MEMORY, true);
    return bIntact;
}

// One thread's work: allocations of varied sizes and kinds, each filled with
// the thread's own byte and checked before its release, so that a block given
// to two threads, or released while another thread holds it, shows.
bool Churn(COsMem* a_posmem, unsigned char a_bMark)
{
    std::deque<Held> aheld;
    uint32_t u32Seed = a_bMark * 2654435761u;
    bool bIntact = true;
    for (int iRound = 0; iRound < s_iRounds; ++iRound)
    {
        u32Seed = u32Seed * 1664525u + 1013904223u;
        uint32_t u32Size = (u32Seed >> 8) % 3000;
        uint32_t u32Flags = OS_LOG_MEMORY;
        if ((u32Seed & 15) == 2) u32Flags = OS_LOG_MEMORYVIRTUAL;
        if ((u32Seed & 3) == 1) u32Flags |= OS_MEMFLAG_MOVEABLE;

        void* pv = a_posmem->OsMemAlloc(u32Size, OS_HERE, u32Flags, true, nullptr);
        if (!pv) return false;
        // Only global blocks are movable; the run-time heap ignores the flag.
        Held held = {pv, u32Size, false};
        held.m_bHandle = (u32Flags & OS_MEMFLAG_MOVEABLE) && (u32Flags & OS_MEMFLAG_LOGMASK) == OS_LOG_MEMORY &&
                         a_posmem->m_posmemimpl->pod.m_eosmemmethod == OS_MEM_METHOD_GLOBALALLOC;
        unsigned char* pb = Reach(a_posmem, held);
        if (!pb) return false;
        memset(pb, a_bMark, u32Size);
        if (held.m_bHandle) a_posmem->OsMemUnlock(pv);
        aheld.push_back(held);

        if (aheld.size() > s_sizetHeld)
        {
            bIntact = ReleaseChecked(a_posmem, aheld.front(), a_bMark) && bIntact;
            aheld.pop_front();
        }
    }
    for (const Held& held : aheld) bIntact = ReleaseChecked(a_posmem, held, a_bMark) && bIntact;
    return bIntact;
}

class MemThreads : public memtest::MemMethod
{
};
MEMTEST_BOTH_METHODS(MemThreads);
}  // namespace

TEST_P(MemThreads, CountersAndTableAgreeAfterwards)
{
    COsMem osmem(GetParam(), true);
    std::vector<std::thread> athread;
    bool abIntact[s_iThreads] = {};
    std::atomic<int> iWaiting(s_iThreads);   // all threads start together, for the most overlap
    for (int i = 0; i < s_iThreads; ++i)
    {
        unsigned char bMark = static_cast<unsigned char>(i + 1);
        athread.emplace_back([&osmem, &abIntact, &iWaiting, i, bMark] {
            --iWaiting;
            while (iWaiting > 0) std::this_thread::yield();
            abIntact[i] = Churn(&osmem, bMark);
        });
    }
    for (std::thread& thread : athread) thread.join();

    for (int i = 0; i < s_iThreads; ++i) EXPECT_TRUE(abIntact[i]) << "thread " << i;
    memtest::Counters counters = memtest::CountersOf(osmem);
    EXPECT_EQ(s_iThreads * s_iRounds, counters.m_lAlloc);
    EXPECT_EQ(s_iThreads * s_iRounds, counters.m_lFree);
    EXPECT_EQ(0, counters.m_lCurrent);
    EXPECT_EQ(0u, counters.m_u32Bytes);
    EXPECT_LT(0u, counters.m_u32Peak);
    EXPECT_EQ(0, memtest::SlotsInUse(osmem));
}

namespace
{
// Runs a_fnCall on another thread while this thread holds the manager's lock:
// true when the call finished before the lock was given back.
bool FinishesWhileLocked(COsMem& a_osmem, const std::function<void()>& a_fnCall, DWORD a_dwWaitMs)
{
    OsSpinWord* plLock = &a_osmem.m_posmemimpl->pod.m_lLock;
    OsSpinLock(plLock);
    std::atomic<bool> bDone(false);
    std::thread thread([&] {
        a_fnCall();
        bDone = true;
    });
    for (DWORD dwWaited = 0; !bDone && dwWaited < a_dwWaitMs; dwWaited += 10) Sleep(10);
    bool bFinished = bDone;
    OsSpinUnlock(plLock);
    thread.join();
    return bFinished;
}
}  // namespace

TEST(MemLocking, OperationsWaitForTheManagersLockExactlyWhenTheyTakeIt)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    void* pvMovable = osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_MOVEABLE, true, nullptr);
    void* pvVirtual = osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr);
    void* pvHeld = nullptr;   // allocated by the first case, released by the second
    char achOwn[16];
    const struct
    {
        const char* m_szName;
        bool m_bTakesLock;
        std::function<void()> m_fnCall;
    } acases[] = {
        {"OsMemAlloc", true, [&] { pvHeld = osmem.OsMemAlloc(8, OS_HERE, OS_LOG_MEMORY, true, nullptr); }},
        {"OsMemFree", true, [&] { osmem.OsMemFree(pvHeld, OS_HERE, OS_LOG_MEMORY, true); }},
        {"OsMemFreeHandle", true,
         [&] { osmem.OsMemFreeHandle(GlobalAlloc(GMEM_FIXED, 8), OS_HERE, OS_LOG_MEMORY, true); }},
        {"OsMemLock", true, [&] { osmem.OsMemLock(pvMovable); }},
        {"OsMemUnlock", true, [&] { osmem.OsMemUnlock(pvMovable); }},
        {"SetAccess", true, [&] { osmem.SetAccess(pvVirtual, OS_MEMACCESS_READWRITE); }},
        {"OsMemAddExternal", true, [&] { osmem.OsMemAddExternal(achOwn, sizeof(achOwn)); }},
        // The memory module's own operations run with the lock held and pass false.
        {"OsMemAlloc and OsMemFree without lock", false,
         [&] {
             void* pv = osmem.OsMemAlloc(8, OS_HERE, OS_LOG_MEMORY, false, nullptr);
             osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, false);
         }},
        {"OsMemGetGranularity", false, [&] { osmem.OsMemGetGranularity(); }},
        {"OsMemHeapCheck", false, [&] { osmem.OsMemHeapCheck(OS_HERE); }},
        {"OsMemReserve", false, [&] { osmem.OsMemRelease(osmem.OsMemReserve(65536)); }},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szName);
        // A call that must wait is given a while to show it does; one that must not, ample time.
        EXPECT_EQ(!c.m_bTakesLock, FinishesWhileLocked(osmem, c.m_fnCall, c.m_bTakesLock ? 200 : 10000));
    }
    osmem.OsMemFree(achOwn, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(pvVirtual, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(pvMovable, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(0, memtest::SlotsInUse(osmem));
}
