// The worker's processor: its affinity value, the ideal processor and the
// process-wide thread mask that every new worker applies.
//
// The value is a processor mask throughout (GetAffinity gives the process
// affinity mask, the thread mask is ANDed into it); the ideal processor it
// selects is the lowest processor of the mask.
#include "os_costhread_internal.h"
#include "os_coscfg_platform.h"

namespace
{
volatile LONG64 s_llThreadMask = 0;
}  // namespace

DWORD OsThreadIdealProcessorOf(uint64_t a_u64Mask)
{
    DWORD dwProcessor = 0;
    while (dwProcessor < 63 && !((a_u64Mask >> dwProcessor) & 1)) ++dwProcessor;
    return dwProcessor;
}

void SetThreadMask(uint64_t a_u64Mask)
{
    InterlockedExchange64(&s_llThreadMask, static_cast<LONG64>(a_u64Mask));
}

uint64_t COsThreadImpl::GetAffinity()
{
    if (GetProcessorCount() <= 1) return 1;
    if (pod.m_u64IdealProcessor == 0)
    {
        DWORD_PTR dwptrProcess = 0;
        DWORD_PTR dwptrSystem = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &dwptrProcess, &dwptrSystem);
        pod.m_u64IdealProcessor = dwptrProcess ? dwptrProcess : dwptrSystem;
    }
    return pod.m_u64IdealProcessor;
}

EOSSTS COsThreadImpl::SetIdealProcessor(uint64_t a_u64Value)
{
    if (GetProcessorCount() <= 1) return OS_STS_SUCCESS;
    uint64_t u64Mask = a_u64Value ? a_u64Value : GetAffinity();
    HANDLE hthread = OsThreadPeekHandle(&pod.m_hThread);
    if (!u64Mask || !hthread ||
        SetThreadIdealProcessor(hthread, OsThreadIdealProcessorOf(u64Mask)) == static_cast<DWORD>(-1))
    {
        OSLOG(OS_LOG_WARNING, "SetThreadIdealProcessor failed...%d", static_cast<int>(a_u64Value & 0xFFFFFFFFu));
        return OS_STS_FAILURE;
    }
    pod.m_u64IdealProcessor = u64Mask;
    Sleep(0);
    return OS_STS_SUCCESS;
}

void OsThreadApplyMask(COsThreadImpl* a_posthreadimpl)
{
    uint64_t u64ThreadMask = static_cast<uint64_t>(InterlockedCompareExchange64(&s_llThreadMask, 0, 0));
    if (!u64ThreadMask || GetProcessorCount() <= 1) return;
    uint64_t u64Value = a_posthreadimpl->GetAffinity() & u64ThreadMask;
    if (u64Value) a_posthreadimpl->SetIdealProcessor(u64Value);
}
