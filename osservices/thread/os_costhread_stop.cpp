// The stop protocol: ask the worker, wait for it, terminate it when it does
// not end in time. The waits poll with short sleeps rather than block, so
// that a stop always comes back within its bounds.
#include "os_costhread_internal.h"

namespace
{
const DWORD s_dwRequestPollMs = 100;
const DWORD s_dwEndPollMs = 10;
}  // namespace

bool COsThreadImpl::WorkerEnded()
{
    if (GetState() == OS_THREADSTATE_IDLE) return true;
    HANDLE hthread = OsThreadPeekHandle(&pod.m_hThread);
    // Running without a handle: the worker is inside Exit and turns idle next.
    if (!hthread) return false;
    return WaitForSingleObject(hthread, 0) != WAIT_TIMEOUT;
}

int32_t COsThreadImpl::IsAlive()
{
    HANDLE hthread = OsThreadPeekHandle(&pod.m_hThread);
    return hthread && WaitForSingleObject(hthread, 0) == WAIT_TIMEOUT ? OS_THREAD_ALIVE : OS_THREAD_NOTALIVE;
}

// A worker whose procedure returned without Exit leaves the object running
// with its handles open; the owner finishes its clean-up once it has ended.
void COsThreadImpl::CleanUpEnded()
{
    if (GetState() != OS_THREADSTATE_RUNNING) return;
    HANDLE hthread = OsThreadTakeHandle(&pod.m_hThread);
    if (!hthread) return;   // the worker is inside Exit and cleans up itself
    CloseHandle(hthread);
    ResetToIdle();
}

// Waits for the worker to take an owner's request; false when it did not in time.
bool COsThreadImpl::WaitForRequestTaken()
{
    uint64_t u64Start = GetTickCount64();
    for (;;)
    {
        if (GetRequest() == OS_THREADREQUEST_NONE) return true;
        if (OsThreadElapsed(u64Start) >= OS_THREAD_REQUESTWAITMS) return false;
        Sleep(s_dwRequestPollMs);
    }
}

// Replaces "no request" by the stop request and wakes the worker; false when
// an owner's own request is still pending.
bool COsThreadImpl::AskToStop()
{
    for (;;)
    {
        LONG lRequest = GetRequest();
        if (lRequest != OS_THREADREQUEST_NONE && lRequest != OS_THREADREQUEST_NOWAIT) return false;
        if (InterlockedCompareExchange(&pod.m_lRequest, OS_THREADREQUEST_STOP, lRequest) == lRequest) break;
    }
    HANDLE hevent = OsThreadPeekHandle(&pod.m_hEvent);
    if (hevent) SetEvent(hevent);
    return true;
}

void COsThreadImpl::Terminate()
{
    OSLOG(OS_LOG_ERROR,
          "thr>>> something is wrong, a thread we asked to stop isn't terminating, so we're terminating it...<%s>",
          pod.m_szName);
    HANDLE hthread = OsThreadTakeHandle(&pod.m_hThread);
    if (hthread)
    {
        TerminateThread(hthread, 0);
        // Termination completes asynchronously; the object may be deleted right after the stop.
        WaitForSingleObject(hthread, OS_THREAD_STOPWAITMS);
        CloseHandle(hthread);
    }
    pod.m_szName[0] = 0;
    ResetToIdle();
}

EOSSTS COsThreadImpl::Stop()
{
    if (GetState() == OS_THREADSTATE_IDLE) return OS_STS_SUCCESS;
    // A worker that has already ended takes no request any more, whatever is pending.
    if (WorkerEnded())
    {
        CleanUpEnded();
        return OS_STS_SUCCESS;
    }
    if (GetRequest() == OS_THREADREQUEST_STOP) return OS_STS_SUCCESS;
    OSLOG_DEBUG("thr>>> stopping...<%s>", pod.m_szName);
    if (OnWorker())
    {
        Exit();
        return OS_STS_SUCCESS;
    }

    LONG lRequest = GetRequest();
    if (lRequest != OS_THREADREQUEST_NONE && lRequest != OS_THREADREQUEST_NOWAIT) WaitForRequestTaken();
    if (!AskToStop()) return OS_STS_SUCCESS;

    uint64_t u64Start = GetTickCount64();
    while (!WorkerEnded())
    {
        if (OsThreadElapsed(u64Start) >= OS_THREAD_STOPWAITMS)
        {
            Terminate();
            return OS_STS_SUCCESS;
        }
        Sleep(s_dwEndPollMs);
    }
    CleanUpEnded();
    return OS_STS_SUCCESS;
}

EOSSTS COsThreadImpl::WaitForEnd(DWORD a_dwMilliseconds)
{
    if (GetState() == OS_THREADSTATE_IDLE) return OS_STS_SUCCESS;
    uint64_t u64Start = GetTickCount64();
    while (!WorkerEnded())
    {
        if (OsThreadElapsed(u64Start) >= a_dwMilliseconds) return OS_STS_TIMEOUT;
        Sleep(s_dwEndPollMs);
    }
    // The worker has ended: what is left of the stop is its clean-up.
    CleanUpEnded();
    return OS_STS_SUCCESS;
}
