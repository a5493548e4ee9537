// The worker's life: start, its own end through Exit, the stop protocol with
// its forced termination, and destruction of a running object.
#include "test_thread.h"

#include <string>

using namespace threadtest;

namespace threadtest
{
// Reports what the worker sees, then waits for the test's go before calling Exit. Its parameter is
// the thread object itself, while GetArg returns the pointer given to Start. The test expects exit
// code 0 and an unchanged m_lAfterExit, so the statements after Exit serve only as markers that
// must never run.
uint32_t ProcExitWhenReleased(void* a_pvThread)
{
    COsThread* posthread = static_cast<COsThread*>(a_pvThread);
    Probe& probe = ProbeOf(a_pvThread);
    probe.m_pvArg = posthread->GetArg();
    probe.m_u32ThreadId = OsThreadGetThreadId();
    // The name is read from the object's own storage, so the test can compare it with the stored
    // form: "noname" for a null name, or a long name cut to 259 characters.
    probe.m_strName = posthread->m_posthreadimpl->pod.m_szName;
    SetEvent(probe.m_started.Get());
    // The wait is bounded by s_dwLongMs, so if a test fails before calling Go the worker still
    // reaches Exit and the thread ends.
    WaitForSingleObject(probe.m_go.Get(), s_dwLongMs);
    posthread->Exit();
    InterlockedExchange(&probe.m_lAfterExit, 1);
    return 9;
}

// Waits on the object's event and takes one request per wake, recording each request in the probe.
// Only the stop request ends the worker, through Exit. Returning 1 happens only when WaitEvent
// reports anything other than success, such as a timeout.
uint32_t ProcCooperative(void* a_pvThread)
{
    COsThread* posthread = static_cast<COsThread*>(a_pvThread);
    Probe& probe = ProbeOf(a_pvThread);
    SetEvent(probe.m_started.Get());
    while (posthread->WaitEvent(s_dwLongMs) == OS_STS_SUCCESS)
    {
        int32_t lRequest = posthread->TakeRequest();
        // The owner reads m_alTaken only after this thread has ended, so the push here is not
        // concurrent with those reads.
        probe.m_alTaken.push_back(lRequest);
        SetEvent(probe.m_taken.Get());
        // Any other request, for example 7, is recorded and the loop waits again.
        if (lRequest == OS_THREADREQUEST_STOP)
        {
            // This is set before Exit, so an owner that checks it right after Stop returns can
            // tell that the worker took the stop request itself.
            InterlockedExchange(&probe.m_lSawStop, 1);
            posthread->Exit();
            InterlockedExchange(&probe.m_lAfterExit, 1);
            return 2;
        }
    }
    return 1;
}

// Never reads its event and never returns, so Stop can only end this worker by terminating it.
uint32_t ProcIgnoring(void* a_pvThread)
{
    SetEvent(ProbeOf(a_pvThread).m_started.Get());
    for (;;) Sleep(20);
}

// Ends by returning 5 without calling Exit, which leaves the object's bookkeeping for Stop or
// WaitForEnd to clear.
uint32_t ProcReturns(void* a_pvThread)
{
    Probe& probe = ProbeOf(a_pvThread);
    SetEvent(probe.m_started.Get());
    WaitForSingleObject(probe.m_go.Get(), s_dwLongMs);
    return 5;
}

// Calls Stop from inside the worker. The test expects this to end the thread at that point, so
// m_lAfterExit stays 0.
uint32_t ProcStopsItself(void* a_pvThread)
{
    Probe& probe = ProbeOf(a_pvThread);
    SetEvent(probe.m_started.Get());
    static_cast<COsThread*>(a_pvThread)->Stop();
    InterlockedExchange(&probe.m_lAfterExit, 1);
    return 6;
}

// Copies the worker handle with wait and query rights only. The test can then wait on the thread
// and read its exit code after the object has cleared m_hThread. If DuplicateHandle fails, nullptr
// is returned.
HANDLE DuplicateWorkerHandle(COsThread& a_osthread)
{
    HANDLE hcopy = nullptr;
    DuplicateHandle(GetCurrentProcess(), a_osthread.m_posthreadimpl->pod.m_hThread, GetCurrentProcess(), &hcopy,
                    SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
    return hcopy;
}
}  // namespace threadtest

namespace
{
// The full idle state: not alive, thread id 0, no argument, and both handles cleared.
void ExpectIdle(COsThread& a_osthread)
{
    EXPECT_EQ(OS_THREADSTATE_IDLE, a_osthread.GetState());
    EXPECT_EQ(OS_THREAD_NOTALIVE, a_osthread.IsAlive());
    EXPECT_EQ(0u, a_osthread.GetThreadId());
    EXPECT_EQ(nullptr, a_osthread.GetArg());
    EXPECT_EQ(nullptr, a_osthread.m_posthreadimpl->pod.m_hThread);
    EXPECT_EQ(nullptr, a_osthread.m_posthreadimpl->pod.m_hEvent);
}

// Waits for the thread to end and records a failure if it does not, without stopping the test. If
// GetExitCodeThread fails, 0xFFFFFFFF remains and cannot match the expected 0 or 5.
DWORD ExitCodeOnceEnded(HANDLE a_hthread)
{
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(a_hthread, s_dwLongMs));
    DWORD dwExitCode = 0xFFFFFFFF;
    GetExitCodeThread(a_hthread, &dwExitCode);
    return dwExitCode;
}
}  // namespace

// All three name cases run on one object, so each later Start also proves that Exit returned the
// object to idle.
TEST(ThreadWorker, StartRunsTheProcedureOnItsOwnThreadAndExitMakesTheObjectIdleForANewStart)
{
    COsThread osthread;
    ASSERT_NE(nullptr, osthread.m_posthreadimpl);
    ExpectIdle(osthread);

    // A 300-character name; the test expects only its first 259 characters to be kept.
    const std::string strLong(300, 'n');
    const struct
    {
        const char* m_szName;
        const char* m_szExpected;
    } acases[] = {{nullptr, "noname"}, {"Worker", "Worker"}, {strLong.c_str(), nullptr}};
    for (const auto& c : acases)
    {
        const std::string strExpected = c.m_szExpected ? c.m_szExpected : strLong.substr(0, 259);
        // Only the first 10 characters are traced, so the long name does not flood the failure
        // output.
        SCOPED_TRACE(strExpected.substr(0, 10));
        Probe probe;
        ASSERT_EQ(OS_STS_SUCCESS, osthread.Start(c.m_szName, ProcExitWhenReleased, &probe));
        probe.WaitStarted();
        EXPECT_EQ(&probe, probe.m_pvArg);
        EXPECT_EQ(strExpected, probe.m_strName);
        EXPECT_EQ(osthread.GetThreadId(), probe.m_u32ThreadId);
        // A thread id different from the caller's shows that the procedure runs on a new thread.
        EXPECT_NE(OsThreadGetThreadId(), probe.m_u32ThreadId);
        EXPECT_TRUE(OsThreadExists(probe.m_u32ThreadId));
        EXPECT_EQ(OS_THREADSTATE_RUNNING, osthread.GetState());
        EXPECT_EQ(OS_THREAD_ALIVE, osthread.IsAlive());

        // One worker per object; a missing procedure is the argument error first.
        EXPECT_EQ(OS_STS_FAILURE, osthread.Start("again", ProcExitWhenReleased, &probe));
        EXPECT_EQ(OS_STS_BADARGUMENT, osthread.Start("again", nullptr, &probe));
        // The worker is held on m_go, so a 20 ms wait must time out and leave the object running.
        EXPECT_EQ(OS_STS_TIMEOUT, osthread.WaitForEnd(20));

        // Duplicated before Go, because once the worker exits the object no longer holds its
        // handle.
        Handle hworker(DuplicateWorkerHandle(osthread));
        probe.Go();
        EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(s_dwLongMs));
        ExpectIdle(osthread);
        // Exit ended the thread with 0, not with the procedure's value, and did not return.
        EXPECT_EQ(0u, ExitCodeOnceEnded(hworker.Get()));
        // ExitCodeOnceEnded has already waited for the thread, so a 0 here means the statements
        // after Exit never ran.
        EXPECT_EQ(0, probe.m_lAfterExit);
    }
}

TEST(ThreadWorker, StopWakesAWorkerWaitingOnItsEventAndTheWorkerEndsItself)
{
    COsThread osthread;
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());   // idle: nothing to do
    ExpectIdle(osthread);

    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("waiter", ProcCooperative, &probe));
    probe.WaitStarted();
    Handle hworker(DuplicateWorkerHandle(osthread));
    // Stop must wake the waiting worker and wait for it. m_lSawStop being 1 as soon as Stop
    // returns shows that it did.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
    EXPECT_EQ(1, probe.m_lSawStop);
    ExpectIdle(osthread);
    EXPECT_EQ(0u, ExitCodeOnceEnded(hworker.Get()));
    // A second Stop on the now idle object also succeeds.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
}

TEST(ThreadWorker, StopTerminatesAWorkerThatDoesNotEndWithinFiveSeconds)
{
    COsThread osthread;
    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("stubborn", ProcIgnoring, &probe));
    probe.WaitStarted();
    Handle hworker(DuplicateWorkerHandle(osthread));
    // ProcIgnoring never ends on its own, so Stop returns only after the forced termination that
    // the test name places at five seconds.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
    ExpectIdle(osthread);
    // The forced end also clears the stored name to an empty string.
    EXPECT_STREQ("", osthread.m_posthreadimpl->pod.m_szName);
    // The terminated thread reports exit code 0 too.
    EXPECT_EQ(0u, ExitCodeOnceEnded(hworker.Get()));
}

TEST(ThreadWorker, WorkerThatReturnsWithoutExitCountsAsRunningUntilStopOrWaitForEnd)
{
    for (bool bStop : {true, false})
    {
        SCOPED_TRACE(bStop ? "Stop" : "WaitForEnd");
        COsThread osthread;
        Probe probe;
        ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("returner", ProcReturns, &probe));
        probe.WaitStarted();
        Handle hworker(DuplicateWorkerHandle(osthread));
        probe.Go();
        // The procedure's own return value becomes the exit code, because Exit was never called.
        EXPECT_EQ(5u, ExitCodeOnceEnded(hworker.Get()));

        // The object still reports RUNNING even though the thread is gone, and IsAlive shows the
        // difference. Start keeps refusing until the object is cleaned up.
        EXPECT_EQ(OS_THREADSTATE_RUNNING, osthread.GetState());
        EXPECT_EQ(OS_THREAD_NOTALIVE, osthread.IsAlive());
        EXPECT_EQ(OS_STS_FAILURE, osthread.Start("returner", ProcReturns, &probe));

        // Either Stop or WaitForEnd clears the ended worker and returns the object to idle.
        EXPECT_EQ(OS_STS_SUCCESS, bStop ? osthread.Stop() : osthread.WaitForEnd(s_dwLongMs));
        ExpectIdle(osthread);
        // The object can run a worker again.
        Probe probeNext;
        // A cooperative worker that starts and stops normally proves the cleanup was complete.
        ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("next", ProcCooperative, &probeNext));
        probeNext.WaitStarted();
        EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
        EXPECT_EQ(1, probeNext.m_lSawStop);
    }
}

TEST(ThreadWorker, StopOnTheWorkerEndsItThereAndExitFromTheOwnerChangesNothing)
{
    COsThread osthread;
    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("self", ProcStopsItself, &probe));
    probe.WaitStarted();
    // Stop called on the worker already ended the thread, so WaitForEnd succeeds at once.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(s_dwLongMs));
    ExpectIdle(osthread);
    EXPECT_EQ(0, probe.m_lAfterExit);

    Probe probeOwner;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("owner", ProcCooperative, &probeOwner));
    probeOwner.WaitStarted();
    osthread.Exit();   // not the worker: only logged
    EXPECT_EQ(OS_THREADSTATE_RUNNING, osthread.GetState());
    EXPECT_EQ(OS_THREAD_ALIVE, osthread.IsAlive());
    // Exit from the owner's thread leaves the stored argument in place as well.
    EXPECT_EQ(&probeOwner, osthread.GetArg());
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
    EXPECT_EQ(1, probeOwner.m_lSawStop);
}

TEST(ThreadWorker, DestructionStopsTheWorkerEvenWithARequestItNeverTook)
{
    // Runs once with no request left and once with request 7 posted but never taken.
    for (bool bPending : {false, true})
    {
        SCOPED_TRACE(bPending ? "request pending" : "no request");
        Probe probe;
        // Declared outside the inner scope, so the ended thread can still be checked after the
        // object is destroyed.
        Handle hworker;
        {
            COsThread osthread;
            ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("doomed", ProcCooperative, &probe));
            probe.WaitStarted();
            hworker.Reset(DuplicateWorkerHandle(osthread));
            // Posted without waking the worker: it never takes it.
            if (bPending)
            {
                ASSERT_EQ(OS_STS_SUCCESS, osthread.PostRequest(7, false));
            }
        }
        // The worker ended through its own Exit before the object went away.
        EXPECT_EQ(0u, ExitCodeOnceEnded(hworker.Get()));
        // The destructor delivered a stop that the worker took, so it ended through its own Exit
        // and did not need forced termination.
        EXPECT_EQ(1, probe.m_lSawStop);
        ASSERT_FALSE(probe.m_alTaken.empty());
        // The last request taken is the stop, so the pending 7 did not keep the destructor's stop
        // from being taken last.
        EXPECT_EQ(OS_THREADREQUEST_STOP, probe.m_alTaken.back());
    }
}
