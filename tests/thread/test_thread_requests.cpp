// The hand-over between owner and worker: requests and the event.
#include "test_thread.h"

using namespace threadtest;

TEST(ThreadRequests, OwnerRequestsReachTheWorkerOneAtATime)
{
    COsThread osthread;
    EXPECT_EQ(OS_STS_FAILURE, osthread.PostRequest(7, true));   // no worker
    EXPECT_EQ(OS_THREADREQUEST_NONE, osthread.TakeRequest());

    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("requests", ProcCooperative, &probe));
    probe.WaitStarted();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.PostRequest(7, true));
    probe.WaitTaken();

    // Posted without the event: the worker sleeps on, and the next post finds it pending.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.PostRequest(8, false));
    EXPECT_EQ(OS_STS_BUSY, osthread.PostRequest(9, true));
    EXPECT_EQ(8, osthread.m_posthreadimpl->GetRequest());
    osthread.SignalEvent(1);
    probe.WaitTaken();
    // The event alone carries no request.
    osthread.SignalEvent(1);
    probe.WaitTaken();

    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
    EXPECT_EQ((std::vector<int32_t>{7, 8, OS_THREADREQUEST_NONE, OS_THREADREQUEST_STOP}), probe.m_alTaken);
}

TEST(ThreadRequests, StopWaitsForAPendingOwnRequestAndLeavesTheWorkerRunningWhenItIsNotTaken)
{
    const struct
    {
        int32_t m_lRequest;
        bool m_bStops;   // Stop replaces the request at once
    } acases[] = {{OS_THREADREQUEST_NOWAIT, true}, {7, false}};
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_lRequest);
        COsThread osthread;
        Probe probe;
        ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("pending", ProcCooperative, &probe));
        probe.WaitStarted();
        ASSERT_EQ(OS_STS_SUCCESS, osthread.PostRequest(c.m_lRequest, false));
        EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
        if (c.m_bStops)
        {
            EXPECT_EQ(OS_THREADSTATE_IDLE, osthread.GetState());
            EXPECT_EQ(std::vector<int32_t>{OS_THREADREQUEST_STOP}, probe.m_alTaken);
            continue;
        }
        // Not taken within the wait: the worker runs on with its request.
        EXPECT_EQ(OS_THREADSTATE_RUNNING, osthread.GetState());
        EXPECT_EQ(OS_THREAD_ALIVE, osthread.IsAlive());
        EXPECT_EQ(c.m_lRequest, osthread.m_posthreadimpl->GetRequest());
        osthread.SignalEvent(1);
        probe.WaitTaken();
        EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
        EXPECT_EQ(OS_THREADSTATE_IDLE, osthread.GetState());
        EXPECT_EQ((std::vector<int32_t>{c.m_lRequest, OS_THREADREQUEST_STOP}), probe.m_alTaken);
    }
}

TEST(ThreadRequests, WaitEventReportsASetEventOnceAndTimesOutOtherwise)
{
    COsThread osthread;
    EXPECT_EQ(OS_STS_FAILURE, osthread.WaitEvent(0));   // no worker, no event

    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("events", ProcExitWhenReleased, &probe));
    probe.WaitStarted();
    EXPECT_EQ(OS_STS_TIMEOUT, osthread.WaitEvent(0));
    osthread.SignalEvent(1);
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitEvent(0));
    EXPECT_EQ(OS_STS_TIMEOUT, osthread.WaitEvent(0));   // the wait reset it
    osthread.SignalEvent(1);
    osthread.SignalEvent(0);
    EXPECT_EQ(OS_STS_TIMEOUT, osthread.WaitEvent(10));

    probe.Go();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(s_dwLongMs));
    EXPECT_EQ(OS_STS_FAILURE, osthread.WaitEvent(0));
}
