// Ordinary blocks: creation of the manager, counters, table, limits, movable
// blocks, adopted blocks and a manager without implementation.
#include "os_testsupport.h"
#include "test_mem.h"

#include <cstring>
#include <vector>

using memtest::Counters;
using memtest::CountersOf;
using memtest::ItemOf;
using memtest::SlotsInUse;

// A manager publishes itself in g_posmem for as long as it lives, so the test first insists that
// no other manager is alive; otherwise a leftover from an earlier test could make the check after
// the scope pass.
TEST(MemManager, CreationPublishesItAndDestructionClearsIt)
{
    ASSERT_EQ(nullptr, g_posmem);
    {
        COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
        EXPECT_EQ(&osmem, g_posmem);
        ASSERT_NE(nullptr, osmem.m_posmemimpl);
        // A fresh manager starts with all five counters at zero and no slot of the table in use.
        EXPECT_EQ(Counters({0, 0, 0, 0, 0}), CountersOf(osmem));
        EXPECT_EQ(0, SlotsInUse(osmem));
        SYSTEM_INFO si = {};
        GetSystemInfo(&si);
        // With an implementation present, the granularity is the system's allocation granularity;
        // a manager whose implementation was deleted reports 1 instead (see the last test).
        EXPECT_EQ(si.dwAllocationGranularity, osmem.OsMemGetGranularity());
    }
    // Leaving the scope destroys the manager, and the destructor clears the global again.
    EXPECT_EQ(nullptr, g_posmem);
}

// MEMTEST_BOTH_METHODS runs every TEST_P of this fixture twice, once for each method, with the
// names "malloc" and "globalalloc".
class MemAlloc : public memtest::MemMethod
{
};
MEMTEST_BOTH_METHODS(MemAlloc);

TEST_P(MemAlloc, AllocationAndReleaseMoveTheCountersAndTheTable)
{
    COsMem osmem(GetParam(), true);
    for (uint32_t u32Size : {0u, 1u, 100u, 4096u, 100000u, static_cast<uint32_t>(memtest::LARGE_BLOCK)})
    {
        SCOPED_TRACE(u32Size);
        Counters before = CountersOf(osmem);
        char* pch = static_cast<char*>(osmem.OsMemAlloc(u32Size, OS_HERE, OS_LOG_MEMORY, true, "counted"));
        ASSERT_NE(nullptr, pch);

        const OsMemItem* posmemitem = ItemOf(osmem, pch);
        ASSERT_NE(nullptr, posmemitem);
        EXPECT_EQ(memtest::KindOf(GetParam()), posmemitem->m_eosmemtype);
        if (GetParam() == OS_MEM_METHOD_MALLOC)
            EXPECT_EQ(u32Size + OS_MEM_SLACK, posmemitem->m_sizetSize);
        else
            EXPECT_EQ(GlobalSize(pch), posmemitem->m_sizetSize) << "the size the system reports";
        EXPECT_LE(u32Size + OS_MEM_SLACK, posmemitem->m_sizetSize);
        EXPECT_EQ(posmemitem->m_sizetSize, posmemitem->m_sizetView);
        EXPECT_EQ(0u, posmemitem->m_sizetOffset);
        EXPECT_STREQ("", posmemitem->m_szName) << "the trace name is not the entry's name";
        // The block arrives zeroed over its full length, slack included, and the memset then
        // proves the slack can be written.
        EXPECT_TRUE(memtest::AllZero(pch, u32Size + OS_MEM_SLACK));
        memset(pch, 0x5A, u32Size + OS_MEM_SLACK);   // the slack belongs to the block too

        Counters held = CountersOf(osmem);
        EXPECT_EQ(before.m_lAlloc + 1, held.m_lAlloc);
        EXPECT_EQ(before.m_lCurrent + 1, held.m_lCurrent);
        EXPECT_EQ(before.m_lFree, held.m_lFree);
        // Bytes held rise by the size recorded in the entry, not by the size asked for, so for a
        // global block it is GlobalSize that counts.
        EXPECT_EQ(before.m_u32Bytes + posmemitem->m_sizetSize, held.m_u32Bytes);
        EXPECT_EQ(held.m_u32Bytes, held.m_u32Peak);

        osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORY, true);
        Counters after = CountersOf(osmem);
        EXPECT_EQ(held.m_lAlloc, after.m_lAlloc);
        EXPECT_EQ(before.m_lCurrent, after.m_lCurrent);
        EXPECT_EQ(before.m_lFree + 1, after.m_lFree);
        EXPECT_EQ(before.m_u32Bytes, after.m_u32Bytes);
        // A release lowers the bytes held but never the peak.
        EXPECT_EQ(held.m_u32Peak, after.m_u32Peak);
        EXPECT_EQ(nullptr, ItemOf(osmem, pch));
        EXPECT_EQ(0, SlotsInUse(osmem));
        // Only a block of LARGE_BLOCK bytes is sure to be given back to the system on release, so
        // only then can the test see its address space become free.
        if (u32Size == memtest::LARGE_BLOCK)
        {
            EXPECT_TRUE(memtest::AddressSpaceFree(pch)) << "really released";
        }
    }
}

TEST_P(MemAlloc, PeakKeepsTheMostBytesHeld)
{
    COsMem osmem(GetParam(), true);
    void* pvA = osmem.OsMemAlloc(1000, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    void* pvB = osmem.OsMemAlloc(3000, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    // The peak comes from A (1000) and B (3000) held together. After A goes, B plus C (10) hold
    // fewer bytes, so the peak must stay at u32Both; it must also stay once everything is freed.
    uint32_t u32Both = CountersOf(osmem).m_u32Bytes;
    osmem.OsMemFree(pvA, OS_HERE, OS_LOG_MEMORY, true);
    void* pvC = osmem.OsMemAlloc(10, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    EXPECT_EQ(u32Both, CountersOf(osmem).m_u32Peak);
    osmem.OsMemFree(pvB, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(pvC, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(0u, CountersOf(osmem).m_u32Bytes);
    EXPECT_EQ(u32Both, CountersOf(osmem).m_u32Peak);
}

TEST_P(MemAlloc, TheBlockBeyondTheTableIsUntrackedAndNeverReleased)
{
    COsMem osmem(GetParam(), true);
    std::vector<void*> apv;
    // Fills every one of the OS_MEM_ITEMS slots, so the next request finds no free entry.
    for (int32_t l = 0; l < OS_MEM_ITEMS; ++l)
    {
        apv.push_back(osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr));
        ASSERT_NE(nullptr, apv.back());
    }
    EXPECT_EQ(OS_MEM_ITEMS, SlotsInUse(osmem));

    // Still handed out, so the caller goes on, but not entered anywhere.
    char* pchExtra = static_cast<char*>(osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    ASSERT_NE(nullptr, pchExtra);
    EXPECT_EQ(nullptr, ItemOf(osmem, pchExtra));
    // AC counts every block handed out, the untracked one included; the test relies on a fresh
    // manager, so AC started at zero.
    EXPECT_EQ(OS_MEM_ITEMS + 1, CountersOf(osmem).m_lAlloc);

    // Its release is refused ("Can't find managed item"): no counter moves, the block stays usable.
    Counters before = CountersOf(osmem);
    osmem.OsMemFree(pchExtra, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(before, CountersOf(osmem));
    memset(pchExtra, 0x33, 16 + OS_MEM_SLACK);
    // The manager will not release the untracked block, so the test hands it back itself with free
    // or GlobalFree, whichever matches the method.
    memtest::ReleaseUntracked(GetParam(), pchExtra);

    for (void* pv : apv) osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(0, SlotsInUse(osmem));
    // FC grows by OS_MEM_ITEMS only; the refused release of the extra block did not count.
    EXPECT_EQ(before.m_lFree + OS_MEM_ITEMS, CountersOf(osmem).m_lFree);

    // The table takes blocks again once there is room.
    void* pv = osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    // Once the table is empty the new block takes entry 0, so the search for a free slot starts at
    // the front.
    EXPECT_EQ(&osmem.m_posmemimpl->pod.m_aosmemitem[0], ItemOf(osmem, pv));
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
}

TEST_P(MemAlloc, ReleasingTwiceOrReleasingNullChangesNothing)
{
    COsMem osmem(GetParam(), true);
    // pvKeep stays tracked, so the test can check that the refused releases below remove no other
    // entry by mistake.
    void* pvKeep = osmem.OsMemAlloc(32, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    void* pv = osmem.OsMemAlloc(32, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    Counters after = CountersOf(osmem);

    // pv's slot was cleared by the first release, so its second release is looked up and not
    // found, just like the null pointer and null handle after it.
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(nullptr, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFreeHandle(nullptr, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(after, CountersOf(osmem));
    EXPECT_NE(nullptr, ItemOf(osmem, pvKeep));
    osmem.OsMemFree(pvKeep, OS_HERE, OS_LOG_MEMORY, true);
}

// A release trusts nothing it reads at or behind the address it is given:
// a byte-for-byte copy of a tracked block (its slack included) and a pointer
// into a tracked block are refused like any address the manager never gave out.
TEST_P(MemAlloc, CopiesOfTrackedBlocksAndPointersIntoThemAreRefused)
{
    COsMem osmem(GetParam(), true);
    std::vector<char*> apch;
    for (int32_t l = 0; l < 3; ++l)
    {
        apch.push_back(static_cast<char*>(osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr)));
        ASSERT_NE(nullptr, apch.back());
        memset(apch.back(), 'a' + l, 16);
    }
    // achForged copies block 1 and its slack byte for byte into memory the manager never handed
    // out, so anything stored in the block or its slack reads the same at the forged address.
    std::vector<char> achForged(apch[1], apch[1] + 16 + OS_MEM_SLACK);
    Counters before = CountersOf(osmem);

    // Three addresses to refuse: the forged copy, the first slack byte just past block 1's 16
    // bytes, and the middle of block 2.
    for (char* pch : {achForged.data(), apch[1] + 16, apch[2] + 8})
    {
        osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORY, true);
        EXPECT_EQ(before, CountersOf(osmem));
    }
    EXPECT_EQ(3, SlotsInUse(osmem));
    for (int32_t l = 0; l < 3; ++l)
    {
        // Each block still sits in entry l, the slot it took in allocation order, with its fill of
        // 'a'+l untouched.
        EXPECT_EQ(&osmem.m_posmemimpl->pod.m_aosmemitem[l], ItemOf(osmem, apch[l]));
        EXPECT_EQ(std::string(16, static_cast<char>('a' + l)), std::string(apch[l], 16)) << "left as it was";
        osmem.OsMemFree(apch[l], OS_HERE, OS_LOG_MEMORY, true);
    }
    EXPECT_EQ(0, SlotsInUse(osmem));
}

TEST_P(MemAlloc, RequestsTooLargeForTheSlackGiveNothing)
{
    // Size plus slack would wrap around 32 bits into a tiny block.
    COsMem osmem(GetParam(), true);
    // Worked: 0xFFFFFFFF plus OS_MEM_SLACK wraps to OS_MEM_SLACK-1, and 0xFFFFFFFF-OS_MEM_SLACK+1
    // plus OS_MEM_SLACK wraps to 0; both must be refused for ordinary and for virtual blocks.
    for (uint32_t u32Size : {0xFFFFFFFFu, 0xFFFFFFFFu - OS_MEM_SLACK + 1})
    {
        SCOPED_TRACE(u32Size);
        EXPECT_EQ(nullptr, osmem.OsMemAlloc(u32Size, OS_HERE, OS_LOG_MEMORY, true, nullptr));
        EXPECT_EQ(nullptr, osmem.OsMemAlloc(u32Size, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr));
    }
    EXPECT_EQ(0, SlotsInUse(osmem));
    EXPECT_EQ(0u, CountersOf(osmem).m_u32Bytes);
}

TEST(MemAllocMethod, AnUnknownMethodGivesNoOrdinaryBlock)
{
    // 7 is neither of the two methods.
    COsMem osmem(static_cast<EOSMEMMETHOD>(7), true);
    EXPECT_EQ(nullptr, osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    EXPECT_EQ(0, SlotsInUse(osmem));
    EXPECT_EQ(0u, CountersOf(osmem).m_u32Bytes);
    // Virtual memory does not depend on the method.
    void* pv = osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr);
    ASSERT_NE(nullptr, pv);
    EXPECT_EQ(OS_MEMTYPE_VIRTUAL, ItemOf(osmem, pv)->m_eosmemtype);
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
}

TEST_P(MemAlloc, MovableBlocksAreLockedAndUnlocked)
{
    COsMem osmem(GetParam(), true);
    void* pv = osmem.OsMemAlloc(200, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_MOVEABLE, true, nullptr);
    ASSERT_NE(nullptr, pv);
    const OsMemItem* posmemitem = ItemOf(osmem, pv);
    ASSERT_NE(nullptr, posmemitem);
    if (GetParam() == OS_MEM_METHOD_MALLOC)
    {
        // The flag means nothing to the run-time heap: a plain block that cannot be locked.
        EXPECT_EQ(OS_MEMTYPE_MALLOC, posmemitem->m_eosmemtype);
        // Locking a run-time block returns null rather than the block itself.
        EXPECT_EQ(nullptr, osmem.OsMemLock(pv));
    }
    else
    {
        EXPECT_EQ(OS_MEMTYPE_GLOBALALLOC, posmemitem->m_eosmemtype);
        // A new movable block has a lock count of zero; each lock raises it by one and each unlock
        // lowers it again.
        EXPECT_EQ(0u, GlobalFlags(pv) & GMEM_LOCKCOUNT);
        char* pch = static_cast<char*>(osmem.OsMemLock(pv));
        ASSERT_NE(nullptr, pch);
        EXPECT_NE(pv, static_cast<void*>(pch)) << "a movable block is a handle, not its memory";
        EXPECT_EQ(1u, GlobalFlags(pv) & GMEM_LOCKCOUNT);
        EXPECT_TRUE(memtest::AllZero(pch, 200));
        memset(pch, 0x11, 200);
        // Unlocking before OsMemFree brings the lock count back to zero, and the release is then
        // made through the handle pv.
        osmem.OsMemUnlock(pv);
        EXPECT_EQ(0u, GlobalFlags(pv) & GMEM_LOCKCOUNT);
    }
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(0, SlotsInUse(osmem));
}

TEST(MemLock, UntrackedHandlesGoToTheGlobalHeapAndNullIsRefused)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // A null handle is refused by OsMemLock, and OsMemUnlock on null must return without fault.
    EXPECT_EQ(nullptr, osmem.OsMemLock(nullptr));
    osmem.OsMemUnlock(nullptr);

    HGLOBAL hglobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(nullptr, hglobal);
    // A handle the manager never allocated is still locked and unlocked through the global heap.
    EXPECT_NE(nullptr, osmem.OsMemLock(hglobal));
    EXPECT_EQ(1u, GlobalFlags(hglobal) & GMEM_LOCKCOUNT);
    osmem.OsMemUnlock(hglobal);
    EXPECT_EQ(0u, GlobalFlags(hglobal) & GMEM_LOCKCOUNT);
    GlobalFree(hglobal);

    // A virtual block is tracked but is no global block.
    void* pv = osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr);
    EXPECT_EQ(nullptr, osmem.OsMemLock(pv));
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
}

TEST(MemExternal, AdoptedBlocksAreCountedButNeverReleased)
{
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    char achOwn[100];
    memset(achOwn, 'k', sizeof(achOwn));
    Counters before = CountersOf(osmem);

    ASSERT_EQ(OS_STS_SUCCESS, osmem.OsMemAddExternal(achOwn, sizeof(achOwn)));
    const OsMemItem* posmemitem = ItemOf(osmem, achOwn);
    ASSERT_NE(nullptr, posmemitem);
    EXPECT_EQ(OS_MEMTYPE_EXTERNAL, posmemitem->m_eosmemtype);
    // An adopted block is recorded at exactly the size given, with no slack added.
    EXPECT_EQ(sizeof(achOwn), posmemitem->m_sizetSize);
    Counters held = CountersOf(osmem);
    EXPECT_EQ(before.m_lAlloc + 1, held.m_lAlloc);
    EXPECT_EQ(before.m_lCurrent + 1, held.m_lCurrent);
    EXPECT_EQ(before.m_u32Bytes + sizeof(achOwn), held.m_u32Bytes);
    EXPECT_EQ(before.m_u32Peak, held.m_u32Peak) << "adopted blocks do not raise the peak";

    // Releasing a stack buffer for real would crash; it only leaves the table.
    osmem.OsMemFree(achOwn, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(nullptr, ItemOf(osmem, achOwn));
    EXPECT_EQ(before.m_u32Bytes, CountersOf(osmem).m_u32Bytes);
    EXPECT_EQ(before.m_lCurrent, CountersOf(osmem).m_lCurrent);
    EXPECT_EQ('k', achOwn[99]);

    // A refused adoption holds nothing: CC stays as it was.
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemAddExternal(nullptr, 10));
    EXPECT_EQ(before.m_lCurrent, CountersOf(osmem).m_lCurrent);
}

TEST(MemExternal, AFullTableRefusesTheAdoption)
{
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    std::vector<void*> apv;
    for (int32_t l = 0; l < OS_MEM_ITEMS; ++l)
    {
        apv.push_back(osmem.OsMemAlloc(8, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    }
    char achOwn[8];
    Counters full = CountersOf(osmem);
    // With every slot taken the adoption fails, yet AC counts the attempt while CC stays the same.
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemAddExternal(achOwn, sizeof(achOwn)));
    EXPECT_EQ(nullptr, ItemOf(osmem, achOwn));
    EXPECT_EQ(full.m_lAlloc + 1, CountersOf(osmem).m_lAlloc) << "the attempt is counted";
    EXPECT_EQ(full.m_lCurrent, CountersOf(osmem).m_lCurrent) << "but nothing is held";
    for (void* pv : apv) osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
}

TEST(MemHeapCheck, HealthyHeapsPass)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // With false, ValidateHeaps walks every heap and returns how many failed; a healthy process
    // gives 0.
    EXPECT_EQ(0, COsMemImpl::ValidateHeaps("test", OS_HERE, false));
    EXPECT_EQ(OS_STS_SUCCESS, osmem.OsMemHeapCheck(OS_HERE));
}

TEST(MemHeapCheck, DamagedHeapsAreFound)
{
    // mem_helper damages two heaps of its own and validates all heaps, then stops at the first failure.
    ostest::ProcessResult result = ostest::RunProcess("\"" + ostest::SiblingProgram("mem_helper.exe") + "\" heap");
    ASSERT_TRUE(result.m_bStarted);
    EXPECT_EQ(0u, result.m_dwExitCode);
    // Two damaged heaps give 2 when every heap is checked, and 1 when the walk stops at the first
    // failure; only the first line of output is compared.
    EXPECT_EQ("failed=2 first=1", result.m_strOutput.substr(0, result.m_strOutput.find_first_of("\r\n")));
}

TEST(MemNoImplementation, EveryOperationFailsQuietly)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // Once the implementation is deleted, every call below must fail or do nothing. achBuffer
    // lives on the stack and was never allocated, so no call may release or change its access.
    OsMemDelete(OS_HERE, osmem.m_posmemimpl);
    char achBuffer[16];
    EXPECT_EQ(nullptr, osmem.OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    osmem.OsMemFree(achBuffer, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFreeHandle(achBuffer, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(nullptr, osmem.OsMemLock(achBuffer));
    osmem.OsMemUnlock(achBuffer);
    EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(achBuffer, OS_MEMACCESS_READONLY));
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemSetCallbacks(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemAddExternal(achBuffer, sizeof(achBuffer)));
    // Without an implementation the granularity falls back to 1.
    EXPECT_EQ(1u, osmem.OsMemGetGranularity());
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemHeapCheck(OS_HERE));
    EXPECT_EQ(nullptr, osmem.OsMemReserve(4096));
    osmem.OsMemRelease(achBuffer);
}
