// The shared helpers of the common header: the spin lock and guarded object creation.
#include "os_cosbase.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

TEST(SpinLock, TryLockTellsFreeFromHeld)
{
    OsSpinWord lWord = 0;
    EXPECT_EQ(OS_STS_SUCCESS, OsSpinTryLock(&lWord));
    EXPECT_EQ(1, lWord);
    EXPECT_EQ(OS_STS_BUSY, OsSpinTryLock(&lWord)) << "not re-entrant";
    OsSpinUnlock(&lWord);
    EXPECT_EQ(0, lWord);
    OsSpinLock(&lWord);
    EXPECT_EQ(OS_STS_BUSY, OsSpinTryLock(&lWord));
    OsSpinUnlock(&lWord);
}

TEST(SpinLock, ExcludesOtherThreads)
{
    OsSpinWord lWord = 0;
    // A read-modify-write that is not atomic loses updates unless the lock holds.
    volatile long lCounter = 0;
    const int iThreads = 4;
    const int iRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < iThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < iRounds; ++i)
            {
                OsSpinLock(&lWord);
                long l = lCounter;
                if ((i & 255) == 0) Sleep(0);
                lCounter = l + 1;
                OsSpinUnlock(&lWord);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(iThreads * iRounds, lCounter);
    EXPECT_EQ(0, lWord);
}

namespace
{
struct Sample
{
    explicit Sample(int a_i) : m_i(a_i) {}
    int m_i;
};

struct Throwing
{
    Throwing() { throw std::bad_alloc(); }
};

// More than the address space of the process can hold.
struct Huge
{
    char m_ach[sizeof(void*) == 8 ? (static_cast<size_t>(1) << 46) : static_cast<size_t>(0x7FFFFFF0)];
};
}  // namespace

TEST(ObjectCreation, NewPassesArgumentsAndDeleteClearsThePointer)
{
    Sample* psample = OsMemNew<Sample>(OS_HERE, "Sample", 42);
    ASSERT_NE(nullptr, psample);
    EXPECT_EQ(42, psample->m_i);
    OsMemDelete(OS_HERE, psample);
    EXPECT_EQ(nullptr, psample);
    OsMemDelete(OS_HERE, psample);   // deleting null does nothing
}

TEST(ObjectCreation, FailuresGiveNullNeverAnException)
{
    EXPECT_EQ(nullptr, OsMemNew<Throwing>(OS_HERE, "Throwing"));
    EXPECT_EQ(nullptr, OsMemNew<Huge>(OS_HERE, "Huge"));
}
