// The periodic timer on its own worker thread.
#include "os_costime.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// Shared between the timer's thread and the test. The counter is reset in SetUp, while the last
// data value is overwritten by each call.
volatile LONG s_lCalls = 0;
volatile LONG s_lLastData = 0;
// An auto-reset event, so each successful wait uses up one signal from the callback.
HANDLE s_hcalled = nullptr;

void CountCall(uint32_t a_u32Data)
{
    InterlockedIncrement(&s_lCalls);
    InterlockedExchange(&s_lLastData, static_cast<LONG>(a_u32Data));
    SetEvent(s_hcalled);
}

// Sets the event before throwing, so the test knows the callback ran even though the timer then
// ends.
void Throw(uint32_t)
{
    SetEvent(s_hcalled);
    throw std::runtime_error("callback failed");
}

void Other(uint32_t)
{
}

// Polls at most 500 times at 20 ms, about ten seconds, while the timer is alive. Returns true only
// when IsTimerRunning reports 1, the value an unstarted timer also reports.
bool WaitUntilStopped(COsTime& a_ostime)
{
    for (int i = 0; i < 500 && a_ostime.IsTimerRunning() == OS_THREAD_ALIVE; ++i) Sleep(20);
    return a_ostime.IsTimerRunning() == 1;
}

class Timer : public testing::Test
{
protected:
    void SetUp() override
    {
        s_lCalls = 0;
        s_hcalled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override { CloseHandle(s_hcalled); }
};
}  // namespace

TEST_F(Timer, CallsBackUntilStoppedAndStartsAgain)
{
    COsTime ostime;
    // A timer that was never started reports 1, not OS_THREAD_ALIVE.
    EXPECT_EQ(1, ostime.IsTimerRunning());
    ASSERT_EQ(OS_STS_SUCCESS, ostime.StartTimer(10, CountCall, 77));
    EXPECT_EQ(OS_THREAD_ALIVE, ostime.IsTimerRunning());
    // Three waits on the auto-reset event require at least three separate signals, so the period
    // keeps repeating.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_hcalled, 30000));
    EXPECT_EQ(77, s_lLastData);
    EXPECT_EQ(CountCall, ostime.GetTimerCallback());
    EXPECT_EQ(77u, ostime.GetTimerData());

    // A second start is refused and does not touch the running timer.
    EXPECT_EQ(OS_STS_FAILURE, ostime.StartTimer(10, Other, 5));
    EXPECT_EQ(CountCall, ostime.GetTimerCallback());
    EXPECT_EQ(77u, ostime.GetTimerData());

    EXPECT_EQ(OS_STS_SUCCESS, ostime.StopTimer());
    ASSERT_TRUE(WaitUntilStopped(ostime));
    EXPECT_EQ(nullptr, ostime.GetTimerCallback()) << "the ended timer forgets its settings";
    EXPECT_EQ(0u, ostime.GetTimerData());
    // The count is taken after the timer has ended, so any later change would come from a call
    // after the stop.
    LONG lCalls = s_lCalls;
    Sleep(100);
    EXPECT_EQ(lCalls, s_lCalls) << "no call after the stop";

    // A call that came between the last wait and the stop left the event set.
    ResetEvent(s_hcalled);
    ASSERT_EQ(OS_STS_SUCCESS, ostime.StartTimer(10, CountCall, 3));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_hcalled, 30000));
    EXPECT_EQ(3, s_lLastData);
}

TEST_F(Timer, RefusesNonPositivePeriodsAndNoCallback)
{
    COsTime ostime;
    EXPECT_EQ(OS_STS_FAILURE, ostime.StartTimer(0, CountCall, 1));
    EXPECT_EQ(OS_STS_FAILURE, ostime.StartTimer(-5, CountCall, 1));
    EXPECT_EQ(OS_STS_FAILURE, ostime.StartTimer(10, nullptr, 1));
    EXPECT_EQ(1, ostime.IsTimerRunning());
    EXPECT_EQ(OS_STS_SUCCESS, ostime.StopTimer()) << "stopping an idle timer is harmless";
}

TEST_F(Timer, DestroyingARunningTimerStopsIt)
{
    {
        COsTime ostime;
        ASSERT_EQ(OS_STS_SUCCESS, ostime.StartTimer(5, CountCall, 1));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_hcalled, 30000));
    }
    LONG lCalls = s_lCalls;
    Sleep(100);
    // Destroying the object inside the scope must have stopped the callbacks, so the count stays
    // the same over 100 ms.
    EXPECT_EQ(lCalls, s_lCalls);
}

TEST_F(Timer, ACallbackThatThrowsEndsTheTimerWhichCanStartAgain)
{
    COsTime ostime;
    ASSERT_EQ(OS_STS_SUCCESS, ostime.StartTimer(5, Throw, 1));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_hcalled, 30000));
    // The throw ends the timer's thread, and a new StartTimer with new data must then work.
    ASSERT_TRUE(WaitUntilStopped(ostime));
    ASSERT_EQ(OS_STS_SUCCESS, ostime.StartTimer(5, CountCall, 9));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_hcalled, 30000));
    EXPECT_EQ(9, s_lLastData);
}
