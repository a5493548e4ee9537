// COsThread: the worker-thread facade. Operations that need the
// implementation log and fail without one; the others return their neutral value.
#include "os_costhread_internal.h"

#include <cstdarg>

// Logged by the operations that find no implementation.
#define OSTHREAD_NOIMPL "m_posthreadimpl is null..."

COsThread::COsThread() : m_posthreadimpl(nullptr)
{
    m_posthreadimpl = OsMemNew<COsThreadImpl>(OS_HERE, "COsThreadImpl");
}

COsThread::~COsThread()
{
    if (!m_posthreadimpl) return;
    m_posthreadimpl->Stop();
    // A worker that never took an owner's request is still running and would
    // be left with a deleted object: drop the request and stop it for good.
    if (m_posthreadimpl->GetState() == OS_THREADSTATE_RUNNING && !m_posthreadimpl->OnWorker())
    {
        m_posthreadimpl->TakeRequest();
        m_posthreadimpl->Stop();
    }
    OsMemDelete(OS_HERE, m_posthreadimpl);
}

EOSSTS COsThread::Start(const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg)
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posthreadimpl->Start(this, a_szName, a_osthreadproc, a_pvArg);
}

EOSSTS COsThread::Stop()
{
    return m_posthreadimpl ? m_posthreadimpl->Stop() : OS_STS_SUCCESS;
}

void COsThread::Exit()
{
    if (m_posthreadimpl) m_posthreadimpl->Exit();
}

EOSSTS COsThread::WaitForEnd(DWORD a_dwMilliseconds)
{
    return m_posthreadimpl ? m_posthreadimpl->WaitForEnd(a_dwMilliseconds) : OS_STS_SUCCESS;
}

int32_t COsThread::IsAlive()
{
    return m_posthreadimpl ? m_posthreadimpl->IsAlive() : OS_THREAD_NOTALIVE;
}

void* COsThread::GetArg()
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return nullptr;
    }
    return m_posthreadimpl->pod.m_pvArg;
}

int32_t COsThread::TakeRequest()
{
    return m_posthreadimpl ? m_posthreadimpl->TakeRequest() : OS_THREADREQUEST_NONE;
}

EOSSTS COsThread::PostRequest(int32_t a_lRequest, bool a_bSetEvent)
{
    return m_posthreadimpl ? m_posthreadimpl->PostRequest(a_lRequest, a_bSetEvent) : OS_STS_SUCCESS;
}

void COsThread::SignalEvent(int32_t a_lFlag)
{
    if (m_posthreadimpl) m_posthreadimpl->SignalEvent(a_lFlag);
}

EOSSTS COsThread::WaitEvent(DWORD a_dwMilliseconds)
{
    // Failure, not success: a worker must not read a missing event as set.
    return m_posthreadimpl ? m_posthreadimpl->WaitEvent(a_dwMilliseconds) : OS_STS_FAILURE;
}

uint32_t COsThread::GetThreadId()
{
    return m_posthreadimpl ? m_posthreadimpl->pod.m_dwThreadId : 0;
}

int32_t COsThread::GetState()
{
    return m_posthreadimpl ? m_posthreadimpl->GetState() : OS_THREADSTATE_IDLE;
}

int32_t COsThread::GetUserValue()
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return 0;
    }
    return m_posthreadimpl->pod.m_lUserValue;
}

void COsThread::SetUserValue(int32_t a_lValue)
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return;
    }
    m_posthreadimpl->pod.m_lUserValue = a_lValue;
}

uint64_t COsThread::GetAffinity()
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return 0;
    }
    return m_posthreadimpl->GetAffinity();
}

EOSSTS COsThread::SetIdealProcessor(uint64_t a_u64Value)
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, OSTHREAD_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posthreadimpl->SetIdealProcessor(a_u64Value);
}

EOSSTS COsThread::Spawn(uint32_t a_u32Flags, const char* a_szProgram, const char* a_szArg0, ...)
{
    if (!m_posthreadimpl)
    {
        OSLOG(OS_LOG_WARNING, "m_posthreadimpl is NULL...");
        return OS_STS_FAILURE;
    }
    // The further arguments up to the first null; more than the maximum are not
    // read. A null a_szArg0 may itself be the end of the list: nothing follows it.
    const char* aszArgs[OS_SPAWN_MAXARGUMENTS] = {};
    int32_t lArgs = 0;
    va_list args;
    va_start(args, a_szArg0);
    while (a_szArg0 && lArgs < OS_SPAWN_MAXARGUMENTS)
    {
        const char* szArg = va_arg(args, const char*);
        if (!szArg) break;
        aszArgs[lArgs++] = szArg;
    }
    va_end(args);
    return m_posthreadimpl->Spawn(a_u32Flags, a_szProgram, a_szArg0, aszArgs, lArgs);
}

HANDLE COsThread::IsSpawnRunning()
{
    return m_posthreadimpl ? m_posthreadimpl->IsSpawnRunning() : nullptr;
}

EOSSTS COsThread::GetSpawnExitCode(DWORD* a_pdwExitCode)
{
    if (m_posthreadimpl) return m_posthreadimpl->GetSpawnExitCode(a_pdwExitCode);
    if (a_pdwExitCode) *a_pdwExitCode = 0;
    return a_pdwExitCode ? OS_STS_FAILURE : OS_STS_BADARGUMENT;
}

EOSSTS COsThread::WaitSpawn(DWORD a_dwMilliseconds)
{
    return m_posthreadimpl ? m_posthreadimpl->WaitSpawn(a_dwMilliseconds) : OS_STS_SUCCESS;
}

bool COsThread::IsSpawnBusy()
{
    return m_posthreadimpl && m_posthreadimpl->IsSpawnBusy();
}

void COsThread::KillSpawn()
{
    if (m_posthreadimpl) m_posthreadimpl->KillSpawn();
}
