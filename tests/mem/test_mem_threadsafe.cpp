// Named thread-safe memory: one block per thread and name, grown with its
// contents kept, released by name and swept away once its thread has ended.
#include "test_mem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using memtest::CountersOf;
using memtest::ItemOf;
using memtest::SlotsInUse;

namespace
{
// Builds the name expected on a thread's entry, e.g. "work" and thread 0x1a2c give ":work:1a2c:".
std::string TagOf(const char* a_szName, DWORD a_dwThreadId)
{
    char szTag[64];
    snprintf(szTag, sizeof(szTag), ":%s:%lx:", a_szName, static_cast<unsigned long>(a_dwThreadId));
    return szTag;
}

// A thread that takes its block of a name and keeps running until it is let go.
class Holder
{
public:
    // The constructor waits for m_heventGot, so Block() and ThreadId() are set once it returns.
    // Both events are manual-reset and start unsignalled.
    Holder(COsMem& a_osmem, const char* a_szName)
        : m_heventGot(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_heventGo(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        // The thread reads a_szName only before it signals m_heventGot, while the constructor is
        // still waiting on that event.
        m_thread = std::thread([this, &a_osmem, a_szName]() {
            m_dwThreadId = GetCurrentThreadId();
            m_pvBlock = a_osmem.OsMemThreadSafeAlloc(a_szName, 100, OS_HERE, OS_LOG_MEMORY);
            SetEvent(m_heventGot);
            WaitForSingleObject(m_heventGo, INFINITE);
        });
        WaitForSingleObject(m_heventGot, INFINITE);
    }
    ~Holder()
    {
        End();
        CloseHandle(m_heventGot);
        CloseHandle(m_heventGo);
    }
    // End may run twice, once by hand and once from the destructor. The second call only sets the
    // event again and skips the join.
    void End()
    {
        SetEvent(m_heventGo);
        if (m_thread.joinable()) m_thread.join();
    }
    void* Block() const { return m_pvBlock; }
    DWORD ThreadId() const { return m_dwThreadId; }

private:
    HANDLE m_heventGot;
    HANDLE m_heventGo;
    void* m_pvBlock = nullptr;
    DWORD m_dwThreadId = 0;
    std::thread m_thread;
};

class MemThreadSafe : public ::testing::Test
{
protected:
    void* Alloc(const char* a_szName, uint64_t a_u64Bytes, uint32_t a_eoslogflag = OS_LOG_MEMORY)
    {
        return m_osmem.OsMemThreadSafeAlloc(a_szName, a_u64Bytes, OS_HERE, a_eoslogflag);
    }
    void Free(const char* a_szName) { m_osmem.OsMemThreadSafeFree(a_szName, OS_HERE, OS_LOG_MEMORY); }

    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
};
}  // namespace

TEST_F(MemThreadSafe, AskingAgainGivesTheSameBlockAndGrowingKeepsItsBytes)
{
    const memtest::Counters before = CountersOf(m_osmem);
    unsigned char* pbFirst = static_cast<unsigned char*>(Alloc("work", 100));
    ASSERT_NE(nullptr, pbFirst);
    EXPECT_EQ(pbFirst, Alloc("work", 100));
    ASSERT_NE(nullptr, ItemOf(m_osmem, pbFirst));
    EXPECT_EQ(TagOf("work", GetCurrentThreadId()), ItemOf(m_osmem, pbFirst)->m_szName);
    for (int i = 0; i < 100; ++i) pbFirst[i] = static_cast<unsigned char>(i + 1);

    // Growing returns a new block holding the old bytes and releases the old one. A later smaller
    // request returns the grown block unchanged.
    unsigned char* pbGrown = static_cast<unsigned char*>(Alloc("work", 5000));
    ASSERT_NE(nullptr, pbGrown);
    EXPECT_NE(pbFirst, pbGrown);
    EXPECT_EQ(nullptr, ItemOf(m_osmem, pbFirst));   // the old block is released
    for (int i = 0; i < 100; ++i) ASSERT_EQ(i + 1, pbGrown[i]) << i;
    EXPECT_EQ(TagOf("work", GetCurrentThreadId()), ItemOf(m_osmem, pbGrown)->m_szName);
    EXPECT_EQ(pbGrown, Alloc("work", 50));           // never shrinks
    // Only the grown block remains tracked after the growth.
    EXPECT_EQ(1, SlotsInUse(m_osmem));

    // The virtual flag gives virtual memory.
    void* pvVirtual = Alloc("pages", 10, OS_LOG_MEMORYVIRTUAL);
    ASSERT_NE(nullptr, pvVirtual);
    EXPECT_EQ(OS_MEMTYPE_VIRTUAL, ItemOf(m_osmem, pvVirtual)->m_eosmemtype);

    Free("work");
    Free("pages");
    EXPECT_EQ(0, SlotsInUse(m_osmem));
    // Releasing by name restores the block count and byte total taken before the test.
    EXPECT_EQ(before.m_lCurrent, CountersOf(m_osmem).m_lCurrent);
    EXPECT_EQ(before.m_u32Bytes, CountersOf(m_osmem).m_u32Bytes);
}

TEST_F(MemThreadSafe, EachThreadHasItsOwnBlockAndEndedThreadsAreSweptAway)
{
    void* pvMain = Alloc("work", 100);
    ASSERT_NE(nullptr, pvMain);
    void* pvOrdinary = m_osmem.OsMemAlloc(100, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    {
        Holder holder(m_osmem, "work");
        ASSERT_NE(nullptr, holder.Block());
        EXPECT_NE(pvMain, holder.Block());
        EXPECT_EQ(TagOf("work", holder.ThreadId()), ItemOf(m_osmem, holder.Block())->m_szName);

        // A sweep keeps the blocks of running threads.
        Free("");
        EXPECT_NE(nullptr, ItemOf(m_osmem, holder.Block()));

        void* pvHeld = holder.Block();
        // End joins the holder's thread, so its block now belongs to an ended thread, which the
        // null-name sweep releases.
        holder.End();
        Free(nullptr);
        EXPECT_EQ(nullptr, ItemOf(m_osmem, pvHeld));
    }
    // The sweep leaves both this running thread's tagged block and the untagged ordinary block.
    EXPECT_NE(nullptr, ItemOf(m_osmem, pvMain));
    EXPECT_NE(nullptr, ItemOf(m_osmem, pvOrdinary));
    m_osmem.OsMemFree(pvOrdinary, OS_HERE, OS_LOG_MEMORY, true);
    Free("work");
    EXPECT_EQ(0, SlotsInUse(m_osmem));
}

TEST_F(MemThreadSafe, ReleasingANameReleasesEveryThreadsBlockOfThatNameOnly)
{
    void* pvWork = Alloc("work", 100);
    void* pvOther = Alloc("other", 100);
    ASSERT_NE(nullptr, pvWork);
    ASSERT_NE(nullptr, pvOther);

    // The thread part of a tag is no name: releasing this thread's identifier as a name releases nothing.
    char szThread[16];
    // The name is this thread's identifier in the same hex form TagOf uses.
    snprintf(szThread, sizeof(szThread), "%lx", static_cast<unsigned long>(GetCurrentThreadId()));
    Free(szThread);
    EXPECT_NE(nullptr, ItemOf(m_osmem, pvWork));
    EXPECT_NE(nullptr, ItemOf(m_osmem, pvOther));
    // Nor does a name with a colon, or the tail of another name.
    Free("a:b");
    Free("ork");
    EXPECT_EQ(2, SlotsInUse(m_osmem));

    Holder holder(m_osmem, "work");
    ASSERT_NE(nullptr, holder.Block());
    // Releasing "work" takes the holder's block as well, though its thread is still running, and
    // leaves "other" alone.
    Free("work");
    EXPECT_EQ(nullptr, ItemOf(m_osmem, pvWork));
    EXPECT_EQ(nullptr, ItemOf(m_osmem, holder.Block()));
    EXPECT_NE(nullptr, ItemOf(m_osmem, pvOther));
    Free("other");
    EXPECT_EQ(0, SlotsInUse(m_osmem));
}

TEST_F(MemThreadSafe, RequestsThatCannotBeServedAreRefused)
{
    const std::string strLong(60, 'n');   // its tag would not fit
    const struct
    {
        const char* m_szName;
        uint64_t m_u64Bytes;
        uint32_t m_eoslogflag;
    } acases[] = {
        {nullptr, 100, OS_LOG_MEMORY},
        {"", 100, OS_LOG_MEMORY},
        {"work", 0, OS_LOG_MEMORY},
        {"work", 100, OS_LOG_MEMORY | OS_MEMFLAG_FOREIGN},
        {"work", 100, OS_LOG_ERROR},
        {"wo:rk", 100, OS_LOG_MEMORY},
        {strLong.c_str(), 100, OS_LOG_MEMORY},
        {"work", 0x100000000ull + 100, OS_LOG_MEMORY},   // would otherwise get 100 bytes
    };
    // Every refused request must leave the counters exactly as before, which the == comparison of
    // the whole Counters checks.
    const memtest::Counters before = CountersOf(m_osmem);
    for (const auto& c : acases)
    {
        EXPECT_EQ(nullptr, Alloc(c.m_szName, c.m_u64Bytes, c.m_eoslogflag))
            << (c.m_szName ? c.m_szName : "(null)") << " " << c.m_u64Bytes << " " << c.m_eoslogflag;
    }
    EXPECT_EQ(before, CountersOf(m_osmem));
    EXPECT_EQ(0, SlotsInUse(m_osmem));

    // Once its implementation has been deleted, the manager refuses a thread-safe allocation.
    COsMem osmemEmpty(OS_MEM_METHOD_GLOBALALLOC, true);
    OsMemDelete(OS_HERE, osmemEmpty.m_posmemimpl);
    EXPECT_EQ(nullptr, osmemEmpty.OsMemThreadSafeAlloc("work", 100, OS_HERE, OS_LOG_MEMORY));
}
