// Blocks handed to another party, and the memory entry points of a data source
// manager installed as callbacks (stood in for by four counting functions).
#include "test_mem.h"

#include <cstring>

using memtest::Counters;
using memtest::CountersOf;
using memtest::ItemOf;
using memtest::SlotsInUse;

namespace
{
// The stand-in data source manager keeps its blocks on the global heap, as the real one does.
struct DsmCalls
{
    // Calls counted per callback; m_iOther counts the four Other functions together.
    int m_iAlloc, m_iFree, m_iLock, m_iUnlock, m_iOther;
    // Makes DsmAlloc return null while still counting the call.
    bool m_bFailAlloc;
};
// Reset by each MemDsm test before the callbacks are installed.
DsmCalls s_dsmcalls;

HANDLE WINAPI DsmAlloc(DWORD a_dwSize)
{
    ++s_dsmcalls.m_iAlloc;
    // GHND gives a moveable, zero-filled block, and the handle itself is returned, not a locked
    // pointer.
    return s_dsmcalls.m_bFailAlloc ? nullptr : GlobalAlloc(GHND, a_dwSize);
}
void WINAPI DsmFree(HANDLE a_handle)
{
    ++s_dsmcalls.m_iFree;
    GlobalFree(a_handle);
}
void* WINAPI DsmLock(HANDLE a_handle)
{
    ++s_dsmcalls.m_iLock;
    return GlobalLock(a_handle);
}
void WINAPI DsmUnlock(HANDLE a_handle)
{
    ++s_dsmcalls.m_iUnlock;
    GlobalUnlock(a_handle);
}
// The Other functions only count, so a call routed to them shows in m_iOther and allocates or
// frees nothing.
HANDLE WINAPI OtherAlloc(DWORD)
{
    ++s_dsmcalls.m_iOther;
    return nullptr;
}
void WINAPI OtherFree(HANDLE)
{
    ++s_dsmcalls.m_iOther;
}
void* WINAPI OtherLock(HANDLE)
{
    ++s_dsmcalls.m_iOther;
    return nullptr;
}
void WINAPI OtherUnlock(HANDLE)
{
    ++s_dsmcalls.m_iOther;
}

class MemDsm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are cleared before installing, so each test starts from zero calls.
        s_dsmcalls = DsmCalls();
        ASSERT_EQ(OS_STS_SUCCESS, m_osmem.OsMemSetCallbacks(DsmAlloc, DsmFree, DsmLock, DsmUnlock));
    }
    // Built with the fixture, before SetUp installs the callbacks into it.
    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
};

class MemForeign : public memtest::MemMethod
{
};
// Runs every MemForeign test under both allocation methods.
MEMTEST_BOTH_METHODS(MemForeign);
}  // namespace

TEST_P(MemForeign, WithoutCallbacksTheBlockIsAGlobalBlockTheTableForgets)
{
    COsMem osmem(GetParam(), true);
    // One tracked block is held across the loop, so a slot count of 1 shows that a foreign block
    // takes no slot.
    void* pvHeld = osmem.OsMemAlloc(10, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    // Plain, virtual and moveable requests all give a global block when marked foreign.
    const uint32_t au32Flags[] = {OS_LOG_MEMORY, OS_LOG_MEMORYVIRTUAL, OS_LOG_MEMORY | OS_MEMFLAG_MOVEABLE};
    for (uint32_t u32Flags : au32Flags)
    {
        SCOPED_TRACE(u32Flags);
        Counters before = CountersOf(osmem);
        void* pv = osmem.OsMemAlloc(300, OS_HERE, u32Flags | OS_MEMFLAG_FOREIGN, true, "handed over");
        ASSERT_NE(nullptr, pv);

        // Counted as allocated and released at once; the table is as it was.
        Counters after = CountersOf(osmem);
        EXPECT_EQ(before.m_lAlloc + 1, after.m_lAlloc);
        EXPECT_EQ(before.m_lFree + 1, after.m_lFree);
        EXPECT_EQ(before.m_lCurrent, after.m_lCurrent);
        EXPECT_EQ(before.m_u32Bytes, after.m_u32Bytes);
        EXPECT_EQ(1, SlotsInUse(osmem));
        EXPECT_EQ(nullptr, ItemOf(osmem, pv));

        // The receiving party releases it with GlobalFree, whatever the method.
        EXPECT_LE(300u + OS_MEM_SLACK, GlobalSize(pv));
        void* pvMemory = GlobalLock(pv);
        ASSERT_NE(nullptr, pvMemory);
        EXPECT_TRUE(memtest::AllZero(pvMemory, 300));
        GlobalUnlock(pv);
        osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true);
        EXPECT_EQ(after, CountersOf(osmem)) << "a foreign release touches neither counters nor table";
        EXPECT_EQ(1, SlotsInUse(osmem));
    }
    osmem.OsMemFree(pvHeld, OS_HERE, OS_LOG_MEMORY, true);
}

TEST(MemForeignRelease, WithoutCallbacksAnyGlobalBlockIsReleased)
{
    // Another module's block, never seen by the manager.
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    // A global block from outside the manager. A foreign release returns it to the global heap,
    // which AddressSpaceFree checks.
    HGLOBAL hglobal = GlobalAlloc(GMEM_FIXED, memtest::LARGE_BLOCK);
    ASSERT_NE(nullptr, hglobal);
    Counters before = CountersOf(osmem);
    osmem.OsMemFree(hglobal, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true);
    EXPECT_EQ(before, CountersOf(osmem));
    EXPECT_TRUE(memtest::AddressSpaceFree(hglobal));
}

TEST_F(MemDsm, ForeignBlocksComeFromTheAllocateCallbackAndAreNotReleasedByTheManager)
{
    Counters before = CountersOf(m_osmem);
    // The size goes to DsmAlloc as asked and nothing enters the table, yet the counters still
    // record one allocation and one release.
    HANDLE handle = m_osmem.OsMemAlloc(500, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true, nullptr);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1, s_dsmcalls.m_iAlloc);
    EXPECT_EQ(500u, GlobalSize(handle)) << "the requested size only, no slack";
    EXPECT_EQ(0, SlotsInUse(m_osmem));
    Counters after = CountersOf(m_osmem);
    EXPECT_EQ(before.m_lAlloc + 1, after.m_lAlloc);
    EXPECT_EQ(before.m_lFree + 1, after.m_lFree);
    EXPECT_EQ(before.m_u32Bytes, after.m_u32Bytes);

    // Lock and unlock go to the data source manager.
    EXPECT_NE(nullptr, m_osmem.OsMemLock(handle));
    m_osmem.OsMemUnlock(handle);
    EXPECT_EQ(1, s_dsmcalls.m_iLock);
    EXPECT_EQ(1, s_dsmcalls.m_iUnlock);

    // A foreign release of an untracked block is refused; the manager never frees it.
    m_osmem.OsMemFree(handle, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true);
    EXPECT_EQ(0, s_dsmcalls.m_iFree);
    EXPECT_EQ(after, CountersOf(m_osmem));

    // Its owner gives it back as a handle.
    m_osmem.OsMemFreeHandle(handle, OS_HERE, OS_LOG_MEMORY, true);
    // OsMemFreeHandle passes the handle to DsmFree and leaves the counters as they were.
    EXPECT_EQ(1, s_dsmcalls.m_iFree);
    EXPECT_EQ(after, CountersOf(m_osmem));
}

TEST_F(MemDsm, AForeignReleaseOfATrackedBlockOnlyForgetsIt)
{
    // A tracked block from the global-alloc method, made without any callback.
    void* pv = m_osmem.OsMemAlloc(64, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    Counters before = CountersOf(m_osmem);
    m_osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true);
    EXPECT_EQ(0, s_dsmcalls.m_iFree);
    EXPECT_EQ(nullptr, ItemOf(m_osmem, pv));
    EXPECT_EQ(before.m_lFree + 1, CountersOf(m_osmem).m_lFree);
    // Its bytes leave the count, yet the memory stays, so the test frees it itself.
    EXPECT_EQ(0u, CountersOf(m_osmem).m_u32Bytes);
    EXPECT_LE(64u, GlobalSize(pv)) << "not released";
    GlobalFree(pv);
}

TEST_F(MemDsm, AFailingAllocateCallbackGivesNothing)
{
    s_dsmcalls.m_bFailAlloc = true;
    Counters before = CountersOf(m_osmem);
    // DsmAlloc is called once and its null is passed on; neither the byte count nor the current
    // count changes.
    EXPECT_EQ(nullptr, m_osmem.OsMemAlloc(500, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN, true, nullptr));
    EXPECT_EQ(1, s_dsmcalls.m_iAlloc);
    EXPECT_EQ(0, SlotsInUse(m_osmem));
    EXPECT_EQ(before.m_u32Bytes, CountersOf(m_osmem).m_u32Bytes);
    EXPECT_EQ(before.m_lCurrent, CountersOf(m_osmem).m_lCurrent);
}

TEST_F(MemDsm, OrdinaryBlocksAndTheirLocksDoNotUseTheCallbacks)
{
    // Moveable but not foreign, so the global-alloc method handles the block and its lock without
    // the callbacks.
    void* pv = m_osmem.OsMemAlloc(64, OS_HERE, OS_LOG_MEMORY | OS_MEMFLAG_MOVEABLE, true, nullptr);
    ASSERT_NE(nullptr, pv);
    EXPECT_NE(nullptr, m_osmem.OsMemLock(pv));
    m_osmem.OsMemUnlock(pv);
    m_osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(0, s_dsmcalls.m_iAlloc + s_dsmcalls.m_iFree + s_dsmcalls.m_iLock + s_dsmcalls.m_iUnlock);
}

TEST_F(MemDsm, CallbacksAreReplacedOnlyAllFourAtOnce)
{
    const struct
    {
        OsMemAllocProc m_pfnalloc;
        OsMemFreeProc m_pfnfree;
        OsMemLockProc m_pfnlock;
        OsMemUnlockProc m_pfnunlock;
    } acases[] = {
        {nullptr, OtherFree, OtherLock, OtherUnlock},
        {OtherAlloc, nullptr, OtherLock, OtherUnlock},
        {OtherAlloc, OtherFree, nullptr, OtherUnlock},
        {OtherAlloc, OtherFree, OtherLock, nullptr},
    };
    for (const auto& c : acases)
    {
        EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemSetCallbacks(c.m_pfnalloc, c.m_pfnfree, c.m_pfnlock, c.m_pfnunlock));
    }
    const COsMemImpl::Pod& pod = m_osmem.m_posmemimpl->pod;
    EXPECT_EQ(DsmAlloc, pod.m_pfnalloc);
    EXPECT_EQ(DsmFree, pod.m_pfnfree);
    EXPECT_EQ(DsmLock, pod.m_pfnlock);
    EXPECT_EQ(DsmUnlock, pod.m_pfnunlock);

    // A full set is accepted. OsMemFreeHandle then goes to OtherFree, which frees nothing, so the
    // test frees hglobal itself.
    ASSERT_EQ(OS_STS_SUCCESS, m_osmem.OsMemSetCallbacks(OtherAlloc, OtherFree, OtherLock, OtherUnlock));
    HANDLE hglobal = GlobalAlloc(GMEM_MOVEABLE, 16);
    m_osmem.OsMemFreeHandle(hglobal, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(1, s_dsmcalls.m_iOther);
    EXPECT_EQ(0, s_dsmcalls.m_iFree);
    GlobalFree(hglobal);
}

TEST(MemFreeHandle, WithoutCallbacksTheHandleGoesToTheGlobalHeap)
{
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    // Without callbacks, OsMemFreeHandle gives the handle to the global heap and leaves the
    // counters alone.
    HGLOBAL hglobal = GlobalAlloc(GMEM_FIXED, memtest::LARGE_BLOCK);
    ASSERT_NE(nullptr, hglobal);
    Counters before = CountersOf(osmem);
    osmem.OsMemFreeHandle(hglobal, OS_HERE, OS_LOG_MEMORY, true);
    EXPECT_EQ(before, CountersOf(osmem));
    EXPECT_TRUE(memtest::AddressSpaceFree(hglobal));
}
