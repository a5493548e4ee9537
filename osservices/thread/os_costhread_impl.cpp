// COsThreadImpl: creation and destruction, the start of a worker and its
// own end through Exit.
#include "os_costhread_internal.h"
#include "os_cosmem.h"
#include "os_cosstring.h"

#include <process.h>

#include <cstring>

namespace
{
// Entry of every worker: a clean last error, the process-wide thread mask,
// then the caller's procedure.
unsigned WINAPI OsThreadRun(void* a_pvThread)
{
    SetLastError(0);
    COsThread* posthread = static_cast<COsThread*>(a_pvThread);
    COsThreadImpl* posthreadimpl = posthread->m_posthreadimpl;
    OsThreadApplyMask(posthreadimpl);
    return posthreadimpl->pod.m_osthreadproc(posthread);
}
}  // namespace

COsThreadImpl::COsThreadImpl()
{
    memset(&pod, 0, sizeof(pod));
    pod.m_lState = OS_THREADSTATE_IDLE;
    pod.m_lRequest = OS_THREADREQUEST_NONE;
}

COsThreadImpl::~COsThreadImpl()
{
    OsThreadCloseHandle(OsThreadTakeHandle(&pod.m_hEvent));
    OsThreadCloseHandle(OsThreadTakeHandle(&pod.m_hThread));
    ReleaseChild();
    // The buffer is in the manager's table; without a manager it cannot be released.
    if (pod.m_szCommandLine && g_posmem) g_posmem->OsMemFree(pod.m_szCommandLine, OS_HERE, OS_LOG_MEMORY, true);
    pod.m_szCommandLine = nullptr;
}

int32_t COsThreadImpl::GetState()
{
    LONG lState = OsThreadRead(&pod.m_lState);
    return lState ? static_cast<int32_t>(lState) : static_cast<int32_t>(OS_THREADSTATE_IDLE);
}

int32_t COsThreadImpl::GetRequest()
{
    return OsThreadRead(&pod.m_lRequest);
}

bool COsThreadImpl::OnWorker()
{
    DWORD dwThreadId = pod.m_dwThreadId;
    return dwThreadId != 0 && dwThreadId == GetCurrentThreadId();
}

void COsThreadImpl::ResetToIdle()
{
    OsThreadCloseHandle(OsThreadTakeHandle(&pod.m_hEvent));
    OsThreadCloseHandle(OsThreadTakeHandle(&pod.m_hThread));
    pod.m_pvArg = nullptr;
    pod.m_dwThreadId = 0;
    InterlockedExchange(&pod.m_lRequest, OS_THREADREQUEST_NONE);
    InterlockedExchange(&pod.m_lState, OS_THREADSTATE_IDLE);
}

EOSSTS COsThreadImpl::Start(COsThread* a_posthread, const char* a_szName, OsThreadProc a_osthreadproc,
                            void* a_pvArg)
{
    const char* szName = a_szName ? a_szName : "noname";
    try
    {
        if (!a_osthreadproc)
        {
            OSLOG(OS_LOG_ERROR, "thr>>> a_osthreadproc is NULL...<%s>", szName);
            return OS_STS_BADARGUMENT;
        }
        if (GetState() != OS_THREADSTATE_IDLE)
        {
            OSLOG(OS_LOG_WARNING, "thr>>> you're already running this thread...<%s>", szName);
            return OS_STS_FAILURE;
        }
        if (a_szName)
        {
            OSLOG_DEBUG("thr>>> starting <%s>", a_szName);
        }
        else
        {
            OSLOG_DEBUG("thr>>> starting <noname>");
        }
        SStrNcpy(pod.m_szName, sizeof(pod.m_szName), szName, sizeof(pod.m_szName) - 1);

        HANDLE hevent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!hevent)
        {
            OSLOG(OS_LOG_ERROR, "thr>>> createEvent failed...<%s>", pod.m_szName);
            return OS_STS_FAILURE;
        }
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&pod.m_hEvent), hevent);
        pod.m_pvArg = a_pvArg;
        pod.m_osthreadproc = a_osthreadproc;
        InterlockedExchange(&pod.m_lRequest, OS_THREADREQUEST_NONE);
        InterlockedExchange(&pod.m_lState, OS_THREADSTATE_RUNNING);

        // The worker is created suspended and let go only once its handle and
        // identifier are stored: a worker that calls Exit at once must find itself.
        unsigned uThreadId = 0;
        HANDLE hthread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, OsThreadRun, a_posthread, CREATE_SUSPENDED, &uThreadId));
        if (hthread)
        {
            pod.m_dwThreadId = uThreadId;
            InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&pod.m_hThread), hthread);
            OSLOG_DEBUG("thr>>> id:%d handle:%d name:<%s>", static_cast<int>(uThreadId),
                        static_cast<int>(reinterpret_cast<intptr_t>(hthread)), pod.m_szName);
            if (ResumeThread(hthread) != static_cast<DWORD>(-1)) return OS_STS_SUCCESS;
            // A worker that cannot be let go never ran: drop it.
            TerminateThread(hthread, 0);
        }
        OSLOG(OS_LOG_ERROR, "thr>>> _beginthreadex failed...<%s>", pod.m_szName);
        ResetToIdle();
        return OS_STS_FAILURE;
    }
    catch (...)
    {
        OSLOG(OS_LOG_ERROR, "thr>>> exception thrown...<%s>", szName);
        ResetToIdle();
        return OS_STS_FAILURE;
    }
}

void COsThreadImpl::Exit()
{
    OSLOG_DEBUG("thr>>> Exiting...<%s>", pod.m_szName);
    if (!OnWorker())
    {
        OSLOG(OS_LOG_ERROR, "thr>>> bad exit attempt...<%s> %d %d", pod.m_szName,
              static_cast<int>(GetCurrentThreadId()), static_cast<int>(pod.m_dwThreadId));
        return;
    }
    // The handles are taken before the object turns idle: once it is idle the
    // owner may start it again, and the new worker's handles are not ours.
    HANDLE hevent = OsThreadTakeHandle(&pod.m_hEvent);
    HANDLE hthread = OsThreadTakeHandle(&pod.m_hThread);
    pod.m_pvArg = nullptr;
    pod.m_dwThreadId = 0;
    InterlockedExchange(&pod.m_lRequest, OS_THREADREQUEST_NONE);
    InterlockedExchange(&pod.m_lState, OS_THREADSTATE_IDLE);
    OsThreadCloseHandle(hevent);
    OsThreadCloseHandle(hthread);
    _endthreadex(0);
}
