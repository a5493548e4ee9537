// Heap validation: the optional check around every allocation and release,
// and the explicit check OsMemHeapCheck.
#include "os_cosmem_internal.h"

bool OsMemHeapCheckingOn()
{
    // Heap checking follows bit 512 of the log's level value.
    return (OsLogLevel() & OS_LOGLEVEL_HEAPCHECK) != 0;
}

int32_t COsMemImpl::ValidateHeaps(const char* a_szFailure, const char* a_szModule, int a_iLine, bool a_bStopAtFirst)
{
    HANDLE ahheap[OS_MEM_MAXHEAPS];
    DWORD dwHeaps = GetProcessHeaps(OS_MEM_MAXHEAPS, ahheap);
    // A process with more heaps reports their number but fills only the table.
    if (dwHeaps > static_cast<DWORD>(OS_MEM_MAXHEAPS)) dwHeaps = OS_MEM_MAXHEAPS;

    int32_t lFailed = 0;
    for (DWORD dwHeap = 0; dwHeap < dwHeaps; ++dwHeap)
    {
        if (HeapValidate(ahheap[dwHeap], 0, nullptr)) continue;
        ++lFailed;
        OSLOG(OS_LOG_WARNING, "%s", a_szFailure);
        OSMEMLOG_CALLER(a_szModule, a_iLine);
        if (a_bStopAtFirst) break;
    }
    return lFailed;
}

EOSSTS COsMemImpl::OsMemHeapCheck(const char* a_szModule, int a_iLine)
{
    // The result says whether a heap failed, so that a caller can act on it.
    if (!OsMemHeapCheckingOn()) return OS_STS_SUCCESS;
    return ValidateHeaps("mem>>> HeapValidate failed...", a_szModule, a_iLine, true) ? OS_STS_FAILURE
                                                                                       : OS_STS_SUCCESS;
}
