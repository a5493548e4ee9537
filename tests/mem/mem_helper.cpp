// Helper program of the memory tests, for what cannot happen inside the test
// process itself.
//   mem_helper write <first|last>            writes to a read-only virtual block
//   mem_helper write-restored <first|last>   the same after making it read/write again
//       prints "read ok" once the block has been read; ends with
//       EXCEPTION_ACCESS_VIOLATION when the write to that byte faulted, 0 when it did not
//   mem_helper heap                          damages two private heaps and prints
//       "failed=<n> first=<n>" (heaps failing validation, all and stopping at the first)
#include "os_cosmem.h"

#include <cstdio>
#include <cstring>

namespace
{
volatile char* s_pchTarget = nullptr;

LONG CALLBACK OnException(EXCEPTION_POINTERS* a_pexception)
{
    const EXCEPTION_RECORD* prec = a_pexception->ExceptionRecord;
    // Only a write to the chosen byte counts as the expected fault.
    bool bExpected = prec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && prec->NumberParameters >= 2 &&
                     prec->ExceptionInformation[0] == 1 &&
                     prec->ExceptionInformation[1] == reinterpret_cast<ULONG_PTR>(s_pchTarget);
    fflush(stdout);
    ExitProcess(bExpected ? EXCEPTION_ACCESS_VIOLATION : 3);
}

int WriteReadOnly(bool a_bRestore, const char* a_szWhere)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    char* pch = static_cast<char*>(osmem.OsMemAlloc(10000, OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr));
    if (!pch) return 2;
    MEMORY_BASIC_INFORMATION mbi = {};
    VirtualQuery(pch, &mbi, sizeof(mbi));
    s_pchTarget = strcmp(a_szWhere, "last") == 0 ? pch + mbi.RegionSize - 1 : pch;

    if (osmem.SetAccess(pch, OS_MEMACCESS_READONLY) != OS_STS_SUCCESS) return 2;
    if (a_bRestore && osmem.SetAccess(pch, OS_MEMACCESS_READWRITE) != OS_STS_SUCCESS) return 2;
    if (*s_pchTarget != 0) return 2;
    printf("read ok\n");
    fflush(stdout);

    AddVectoredExceptionHandler(1, OnException);
    *s_pchTarget = 'w';
    printf("write ok\n");
    return 0;
}

int DamageHeap()
{
    // Two private heaps, each with the bookkeeping just before a block overwritten.
    for (int i = 0; i < 2; ++i)
    {
        HANDLE hheap = HeapCreate(0, 0, 0);
        char* pch = hheap ? static_cast<char*>(HeapAlloc(hheap, 0, 64)) : nullptr;
        if (!pch) return 2;
        memset(pch - 16, 0xA5, 16);
    }
    int32_t lFailed = COsMemImpl::ValidateHeaps("damaged", OS_HERE, false);
    int32_t lFirst = COsMemImpl::ValidateHeaps("damaged", OS_HERE, true);
    printf("failed=%d first=%d\n", static_cast<int>(lFailed), static_cast<int>(lFirst));
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && strcmp(argv[1], "write") == 0) return WriteReadOnly(false, argv[2]);
    if (argc > 2 && strcmp(argv[1], "write-restored") == 0) return WriteReadOnly(true, argv[2]);
    if (argc > 1 && strcmp(argv[1], "heap") == 0) return DamageHeap();
    return 1;
}
