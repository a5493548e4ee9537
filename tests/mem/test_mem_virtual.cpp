// Virtual blocks, their page protection, and reservations of address space.
#include "os_testsupport.h"
#include "test_mem.h"

#include <string>

using memtest::CountersOf;
using memtest::ItemOf;
using memtest::SlotsInUse;

namespace
{
// If VirtualQuery fails, the zero-initialised structure is returned, so every field then reads as
// zero.
MEMORY_BASIC_INFORMATION Query(const void* a_pv)
{
    MEMORY_BASIC_INFORMATION mbi = {};
    VirtualQuery(a_pv, &mbi, sizeof(mbi));
    return mbi;
}

DWORD PageSize()
{
    SYSTEM_INFO si = {};
    GetSystemInfo(&si);
    return si.dwPageSize;
}

class MemVirtual : public memtest::MemMethod
{
};
MEMTEST_BOTH_METHODS(MemVirtual);
}  // namespace

TEST_P(MemVirtual, TheBlockIsItsWholeCommittedRegion)
{
    COsMem osmem(GetParam(), true);
    const uint32_t u32Page = PageSize();
    // Expected size is the request plus OS_MEM_SLACK, rounded up to whole pages. With 4096-byte
    // pages, 4096 - OS_MEM_SLACK fills one page exactly and one byte more needs two.
    for (uint32_t u32Size : {0u, 100u, u32Page - OS_MEM_SLACK, u32Page - OS_MEM_SLACK + 1, 100000u})
    {
        SCOPED_TRACE(u32Size);
        uint32_t u32Before = CountersOf(osmem).m_u32Bytes;
        void* pv = osmem.OsMemAlloc(u32Size, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr);
        ASSERT_NE(nullptr, pv);
        const OsMemItem* posmemitem = ItemOf(osmem, pv);
        ASSERT_NE(nullptr, posmemitem);
        EXPECT_EQ(OS_MEMTYPE_VIRTUAL, posmemitem->m_eosmemtype) << "whatever the method";

        MEMORY_BASIC_INFORMATION mbi = Query(pv);
        EXPECT_EQ(pv, mbi.BaseAddress);
        EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), mbi.State);
        EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), mbi.Protect);
        // One region starting at pv with the tracked size shows the block is exactly its committed
        // region.
        EXPECT_EQ(mbi.RegionSize, posmemitem->m_sizetSize);
        EXPECT_EQ(0u, posmemitem->m_sizetSize % u32Page);
        EXPECT_EQ((u32Size + OS_MEM_SLACK + u32Page - 1) / u32Page * u32Page, posmemitem->m_sizetSize);
        // The byte counter grows by the whole committed size, not by the size asked for.
        EXPECT_EQ(u32Before + posmemitem->m_sizetSize, CountersOf(osmem).m_u32Bytes);

        // Released with the normal-memory flag, as callers do.
        osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
        EXPECT_EQ(u32Before, CountersOf(osmem).m_u32Bytes);
        // The release frees the address space itself, not only the commitment.
        EXPECT_TRUE(memtest::AddressSpaceFree(pv));
    }
}

TEST(MemSetAccess, ProtectsTheWholeRegion)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // The request plus slack rounds up to at least three pages, so the size is read back from the
    // entry.
    char* pch = static_cast<char*>(osmem.OsMemAlloc(3 * PageSize(), OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr));
    ASSERT_NE(nullptr, pch);
    const uint32_t u32Size = ItemOf(osmem, pch)->m_sizetSize;
    // The last byte is written while still writable, so it can be read back after protection
    // changes.
    pch[u32Size - 1] = 'z';

    ASSERT_EQ(OS_STS_SUCCESS, osmem.SetAccess(pch, OS_MEMACCESS_READONLY));
    MEMORY_BASIC_INFORMATION mbi = Query(pch);
    EXPECT_EQ(static_cast<DWORD>(PAGE_READONLY), mbi.Protect);
    // VirtualQuery splits a region where protection changes, so one region of the full size means
    // every page was changed.
    EXPECT_EQ(u32Size, mbi.RegionSize) << "one region: every page changed";
    EXPECT_EQ(static_cast<DWORD>(PAGE_READONLY), Query(pch + u32Size - 1).Protect);
    EXPECT_EQ('z', pch[u32Size - 1]);

    // Access values 0 and 3 are refused, and the earlier protection stays in place.
    for (int32_t l : {0, 3})
    {
        EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(pch, static_cast<EOSMEMACCESS>(l)));
    }
    EXPECT_EQ(static_cast<DWORD>(PAGE_READONLY), Query(pch).Protect);

    ASSERT_EQ(OS_STS_SUCCESS, osmem.SetAccess(pch, OS_MEMACCESS_READWRITE));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), Query(pch).Protect);
    EXPECT_EQ(u32Size, Query(pch).RegionSize);

    // A read-only block is released all the same.
    ASSERT_EQ(OS_STS_SUCCESS, osmem.SetAccess(pch, OS_MEMACCESS_READONLY));
    // A block still read-only is released, and afterwards its address space is free.
    osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
    EXPECT_TRUE(memtest::AddressSpaceFree(pch));
}

TEST_P(MemVirtual, SetAccessRefusesEverythingButVirtualBlocks)
{
    COsMem osmem(GetParam(), true);
    void* pvHeap = osmem.OsMemAlloc(64, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    char achOwn[64];
    ASSERT_EQ(OS_STS_SUCCESS, osmem.OsMemAddExternal(achOwn, sizeof(achOwn)));
    // Virtual memory obtained directly from the system is not in the table, so SetAccess must not
    // touch it.
    void* pvVirtual = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);

    EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(pvHeap, OS_MEMACCESS_READONLY)) << "heap block";
    EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(achOwn, OS_MEMACCESS_READONLY)) << "adopted block";
    EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(pvVirtual, OS_MEMACCESS_READONLY)) << "untracked";
    EXPECT_EQ(OS_STS_FAILURE, osmem.SetAccess(nullptr, OS_MEMACCESS_READONLY));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), Query(pvVirtual).Protect);
    static_cast<char*>(pvHeap)[0] = 1;   // still writable

    VirtualFree(pvVirtual, 0, MEM_RELEASE);
    osmem.OsMemFree(achOwn, OS_HERE, OS_LOG_MEMORY, true);
    osmem.OsMemFree(pvHeap, OS_HERE, OS_LOG_MEMORY, true);
}

TEST(MemSetAccess, AWriteToAReadOnlyBlockFaults)
{
    // mem_helper writes to one byte of a read-only block and reports the fault as its exit code.
    const struct
    {
        const char* m_szArguments;
        DWORD m_dwExitCode;
    } acases[] = {
        {"write first", static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
        {"write last", static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
        {"write-restored last", 0},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szArguments);
        // The path is quoted so spaces in it survive the command line. The faulting cases end with
        // the access violation code, and the restored case ends with 0.
        std::string strCommand = "\"" + ostest::SiblingProgram("mem_helper.exe") + "\" " + c.m_szArguments;
        ostest::ProcessResult result = ostest::RunProcess(strCommand);
        ASSERT_TRUE(result.m_bStarted);
        EXPECT_EQ(c.m_dwExitCode, result.m_dwExitCode);
        // Each run must report a successful read, so reading a read-only block never faults.
        EXPECT_NE(std::string::npos, result.m_strOutput.find("read ok")) << result.m_strOutput;
    }
}

TEST(MemReserve, ReservesUncommittedUntrackedAddressSpace)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // A zero size reserves nothing and returns null.
    EXPECT_EQ(nullptr, osmem.OsMemReserve(0));

    const SIZE_T sizetSize = 16 * 1024 * 1024;
    void* pv = osmem.OsMemReserve(sizetSize);
    ASSERT_NE(nullptr, pv);
    MEMORY_BASIC_INFORMATION mbi = Query(pv);
    EXPECT_EQ(static_cast<DWORD>(MEM_RESERVE), mbi.State);
    EXPECT_EQ(static_cast<DWORD>(PAGE_EXECUTE_READWRITE), mbi.AllocationProtect);
    EXPECT_EQ(sizetSize, mbi.RegionSize);
    // A reservation takes no table slot and counts no allocation.
    EXPECT_EQ(0, SlotsInUse(osmem));
    EXPECT_EQ(0, CountersOf(osmem).m_lAlloc);

    osmem.OsMemRelease(pv);
    EXPECT_TRUE(memtest::AddressSpaceFree(pv));
    // Releasing null is accepted without effect.
    osmem.OsMemRelease(nullptr);
}

TEST(MemReserve, SizesBeyondTheAddressSpaceAreRefusedNotTruncated)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // 4 GB and one page: on a 32-bit target it would truncate to one page.
    const uint64_t u64Size = 0x100001000ull;
    void* pv = osmem.OsMemReserve(u64Size);
    // On a 32-bit target the size is refused, and the test ends before the 64-bit checks of the
    // region.
    if constexpr (sizeof(void*) == 4)
    {
        EXPECT_EQ(nullptr, pv);
        return;
    }
    ASSERT_NE(nullptr, pv);
    EXPECT_EQ(u64Size, Query(pv).RegionSize);
    osmem.OsMemRelease(pv);
}
