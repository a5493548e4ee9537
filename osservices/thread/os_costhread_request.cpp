// The hand-over between owner and worker: the request word and the event.
// The request word is changed only by atomic operations, so a request posted
// while the worker takes the previous one is never lost.
#include "os_costhread_internal.h"

int32_t COsThreadImpl::TakeRequest()
{
    return InterlockedExchange(&pod.m_lRequest, OS_THREADREQUEST_NONE);
}

EOSSTS COsThreadImpl::PostRequest(int32_t a_lRequest, bool a_bSetEvent)
{
    if (GetState() == OS_THREADSTATE_IDLE) return OS_STS_FAILURE;
    // Stored only over "no request"; any other pending request, or one that
    // another thread posted meanwhile, refuses it.
    if (InterlockedCompareExchange(&pod.m_lRequest, a_lRequest, OS_THREADREQUEST_NONE) != OS_THREADREQUEST_NONE)
    {
        return OS_STS_BUSY;
    }
    if (a_bSetEvent) SignalEvent(1);
    return OS_STS_SUCCESS;
}

void COsThreadImpl::SignalEvent(int32_t a_lFlag)
{
    OSLOG_DEBUG("thr>>> setevent %d <%s>", static_cast<int>(a_lFlag), pod.m_szName);
    HANDLE hevent = OsThreadPeekHandle(&pod.m_hEvent);
    if (!hevent) return;
    if (a_lFlag)
    {
        SetEvent(hevent);
    }
    else
    {
        ResetEvent(hevent);
    }
}

EOSSTS COsThreadImpl::WaitEvent(DWORD a_dwMilliseconds)
{
    HANDLE hevent = OsThreadPeekHandle(&pod.m_hEvent);
    if (!hevent)
    {
        OSLOG(OS_LOG_ERROR, "thr>>> m_posthreadimpl->pod.m_hEvent is NULL...");
        return OS_STS_FAILURE;
    }
    DWORD dwResult = WaitForSingleObject(hevent, a_dwMilliseconds);
    switch (dwResult)
    {
        case WAIT_OBJECT_0:
            ResetEvent(hevent);
            return OS_STS_SUCCESS;
        case WAIT_TIMEOUT:
            return OS_STS_TIMEOUT;
        case WAIT_ABANDONED:
            OSLOG(OS_LOG_ERROR, "thr>>> unexpected thread termination, we lost the event handle...<%s>",
                  pod.m_szName);
            return OS_STS_FAILURE;
        default:
            OSLOG(OS_LOG_ERROR, "thr>>> unexpected status, assuming the thread is dead...%d <%s>",
                  static_cast<int>(dwResult), pod.m_szName);
            return OS_STS_FAILURE;
    }
}
