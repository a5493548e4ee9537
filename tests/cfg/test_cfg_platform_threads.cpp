// Platform facts asked for by several threads at once while the cache is unset.
#include "os_coscfg_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// One thread's view of the facts. Equality compares every field, so a fact missing or half-filled
// in a racing query makes the answer differ from the single-threaded one.
struct PlatformAnswer
{
    std::string m_strVendor;
    std::string m_strBrand;
    std::string m_strName;
    int32_t m_lFamily = 0;
    int32_t m_lProcessors = 0;
    int32_t m_lClass = 0;

    bool operator==(const PlatformAnswer& a_other) const
    {
        return m_strVendor == a_other.m_strVendor && m_strBrand == a_other.m_strBrand &&
               m_strName == a_other.m_strName && m_lFamily == a_other.m_lFamily &&
               m_lProcessors == a_other.m_lProcessors && m_lClass == a_other.m_lClass;
    }
};

// A null text becomes the marker "<null>", because building a std::string from a null pointer is
// undefined. The marker then fails the comparison with the expected answer.
std::string Text(int32_t a_lFact)
{
    const char* sz = GetPlatformText(a_lFact, 0);
    return sz ? sz : "<null>";
}

// Each accessor starts a collection of its own when it sees the cache unset.
PlatformAnswer Ask()
{
    PlatformAnswer answer;
    answer.m_strVendor = Text(OS_PLATFORM_VENDOR);
    answer.m_strBrand = Text(OS_PLATFORM_BRAND);
    answer.m_lFamily = GetPlatformInt(OS_PLATFORM_FAMILY, 0);
    answer.m_lProcessors = GetProcessorCount();
    answer.m_strName = Text(OS_PLATFORM_NAME);
    answer.m_lClass = GetPlatformInt(OS_PLATFORM_CLASS, 0);
    return answer;
}
}  // namespace

TEST(PlatformThreads, ConcurrentFirstQueriesAllGetCompleteAnswers)
{
    OsPlatformForget();
    // Collected by one thread after a forget; every racing answer must equal this reference.
    const PlatformAnswer expected = Ask();
    ASSERT_EQ(12u, expected.m_strVendor.size());
    ASSERT_GT(expected.m_lProcessors, 0);

    const int ROUNDS = 100;
    const int THREADS = 4;
    int iIncomplete = 0;
    for (int iRound = 0; iRound < ROUNDS; ++iRound)
    {
        // Forgotten, not only reset: each round collects the facts in full,
        // which is where a half-published record once showed.
        OsPlatformForget();
        // A manual-reset event that starts unsignalled holds every thread until SetEvent, so all
        // four first queries start together on an empty cache.
        HANDLE hgo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::vector<PlatformAnswer> aanswers(THREADS);
        std::vector<std::thread> athreads;
        for (int i = 0; i < THREADS; ++i)
        {
            // Each thread writes only its own slot, and all joins come before any slot is read, so
            // no lock is needed.
            athreads.emplace_back([hgo, &aanswers, i] {
                WaitForSingleObject(hgo, INFINITE);
                aanswers[i] = Ask();
            });
        }
        SetEvent(hgo);
        for (std::thread& thread : athreads) thread.join();
        CloseHandle(hgo);
        for (const PlatformAnswer& answer : aanswers)
        {
            if (answer == expected) continue;
            ++iIncomplete;
            ADD_FAILURE() << "round " << iRound << ": vendor <" << answer.m_strVendor << "> brand <"
                          << answer.m_strBrand << "> family " << answer.m_lFamily << " processors "
                          << answer.m_lProcessors << " name <" << answer.m_strName << ">";
        }
    }
    EXPECT_EQ(0, iIncomplete) << "of " << ROUNDS * THREADS << " answers";
}
