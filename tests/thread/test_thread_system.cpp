// Identifiers, the thread-exists and handle tests, the processor of a worker,
// and a thread object without its implementation.
#include "test_thread.h"

#include "os_coscfg_platform.h"
#include "os_costhread_internal.h"
#include "os_cosmem.h"
#include "os_testsupport.h"

using namespace threadtest;

namespace
{
DWORD WINAPI ReturnAtOnce(void*)
{
    return 0;
}

// Checks the worker's ideal processor as the system holds it (asking with
// MAXIMUM_PROCESSORS changes nothing). Wine accepts the setting but keeps
// none, so there the stored mask is all a test can see.
void ExpectIdealProcessor(DWORD a_dwProcessor, COsThread& a_osthread)
{
    if (ostest::RunningUnderWine()) return;
    EXPECT_EQ(a_dwProcessor, SetThreadIdealProcessor(a_osthread.m_posthreadimpl->pod.m_hThread, MAXIMUM_PROCESSORS));
}

// Sets the process-wide thread mask for one test.
class ThreadMaskScope
{
public:
    explicit ThreadMaskScope(uint64_t a_u64Mask) { SetThreadMask(a_u64Mask); }
    ~ThreadMaskScope() { SetThreadMask(0); }
};

uint64_t ProcessMask()
{
    DWORD_PTR dwptrProcess = 0;
    DWORD_PTR dwptrSystem = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &dwptrProcess, &dwptrSystem);
    return dwptrProcess;
}

DWORD LowestBit(uint64_t a_u64Mask)
{
    DWORD dw = 0;
    while (!(a_u64Mask >> dw & 1)) ++dw;
    return dw;
}
}  // namespace

TEST(ThreadSystem, ThreadExistsOnlyWhileTheThreadCanBeOpened)
{
    EXPECT_EQ(GetCurrentProcessId(), OsThreadGetProcessId());
    EXPECT_TRUE(OsThreadExists(OsThreadGetThreadId()));
    EXPECT_FALSE(OsThreadExists(0));

    DWORD dwThreadId = 0;
    HANDLE hthread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, &dwThreadId);
    ASSERT_NE(nullptr, hthread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hthread, s_dwLongMs));
    EXPECT_TRUE(OsThreadExists(dwThreadId));   // ended, but our handle keeps it
    CloseHandle(hthread);
    EXPECT_FALSE(OsThreadExists(dwThreadId));

    Handle hevent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    EXPECT_TRUE(OsThreadHandleBusy(hevent.Get()));
    SetEvent(hevent.Get());
    EXPECT_FALSE(OsThreadHandleBusy(hevent.Get()));

    // No debugger is attached: the break must not end the process.
    ASSERT_FALSE(IsDebuggerPresent());
    OsThreadDebugBreak();
}

TEST(ThreadSystem, IdealProcessorIsTheLowestProcessorOfTheWorkersMask)
{
    const struct
    {
        uint64_t m_u64Mask;
        DWORD m_dwProcessor;
    } acases[] = {{1, 0}, {2, 1}, {3, 0}, {6, 1}, {12, 2}, {0x80000000u, 31}, {uint64_t(1) << 63, 63}};
    for (const auto& c : acases) EXPECT_EQ(c.m_dwProcessor, OsThreadIdealProcessorOf(c.m_u64Mask)) << c.m_u64Mask;

    COsThread osthread;
    if (GetProcessorCount() <= 1)
    {
        EXPECT_EQ(1u, osthread.GetAffinity());
        EXPECT_EQ(OS_STS_SUCCESS, osthread.SetIdealProcessor(2));
        GTEST_SKIP() << "one processor: there is no ideal processor to choose";
    }
    const uint64_t u64Process = ProcessMask();
    ASSERT_NE(0u, u64Process);
    EXPECT_EQ(u64Process, osthread.GetAffinity());
    EXPECT_EQ(OS_STS_FAILURE, osthread.SetIdealProcessor(0));   // no worker to apply it to

    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("cpu", ProcExitWhenReleased, &probe));
    probe.WaitStarted();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.SetIdealProcessor(0));
    ExpectIdealProcessor(LowestBit(u64Process), osthread);
    EXPECT_EQ(u64Process, osthread.GetAffinity());
    // Masks of processors 1 and of 1 and 2 both select processor 1.
    for (uint64_t u64Mask : {uint64_t(2), uint64_t(6)})
    {
        EXPECT_EQ(OS_STS_SUCCESS, osthread.SetIdealProcessor(u64Mask));
        ExpectIdealProcessor(1, osthread);
        EXPECT_EQ(u64Mask, osthread.GetAffinity());
    }
    probe.Go();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(s_dwLongMs));
}

TEST(ThreadSystem, ThreadMaskSelectsTheIdealProcessorOfEveryNewWorker)
{
    if (GetProcessorCount() <= 1 || !(ProcessMask() & 2)) GTEST_SKIP() << "needs processor 1";
    // The worker reads the mask as it starts: keep it until the worker runs.
    ThreadMaskScope mask(2);
    COsThread osthread;
    Probe probe;
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Start("masked", ProcExitWhenReleased, &probe));
    probe.WaitStarted();
    EXPECT_EQ(2u, osthread.GetAffinity());
    ExpectIdealProcessor(1, osthread);
    probe.Go();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(s_dwLongMs));
}

TEST(ThreadSystem, ObjectWithoutImplementationFailsOrGivesNeutralValues)
{
    COsThread osthread;
    OsMemDelete(OS_HERE, osthread.m_posthreadimpl);
    Probe probe;
    EXPECT_EQ(OS_STS_FAILURE, osthread.Start("none", ProcExitWhenReleased, &probe));
    EXPECT_EQ(OS_STS_SUCCESS, osthread.Stop());
    osthread.Exit();
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitForEnd(0));
    EXPECT_EQ(OS_THREAD_NOTALIVE, osthread.IsAlive());
    EXPECT_EQ(nullptr, osthread.GetArg());
    EXPECT_EQ(OS_THREADREQUEST_NONE, osthread.TakeRequest());
    EXPECT_EQ(OS_STS_SUCCESS, osthread.PostRequest(OS_THREADREQUEST_STOP, true));
    osthread.SignalEvent(1);
    EXPECT_EQ(OS_STS_FAILURE, osthread.WaitEvent(0));
    EXPECT_EQ(0u, osthread.GetThreadId());
    EXPECT_EQ(OS_THREADSTATE_IDLE, osthread.GetState());
    osthread.SetUserValue(5);
    EXPECT_EQ(0, osthread.GetUserValue());
    EXPECT_EQ(0u, osthread.GetAffinity());
    EXPECT_EQ(OS_STS_FAILURE, osthread.SetIdealProcessor(1));
    EXPECT_EQ(OS_STS_FAILURE, osthread.Spawn(0, "thread_child.exe", "x", nullptr));
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitSpawn(0));
    EXPECT_FALSE(osthread.IsSpawnBusy());
    osthread.KillSpawn();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(probe.m_started.Get(), 0));   // never ran
}
