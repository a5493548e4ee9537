// Helper program of the platform tests: restricts its affinity to the first
// processor before its first query and prints "records=<n> processors=<n>".
#include "os_coscfg_platform.h"

#include <cstdio>

int main()
{
    if (!SetProcessAffinityMask(GetCurrentProcess(), 1)) return 2;
    QueryPlatform();
    int iRecords = 0;
    for (int i = 0; i < OS_PLATFORM_PROCESSORRECORDS; ++i)
        if (GetPlatformText(OS_PLATFORM_VENDOR, i)[0]) ++iRecords;
    printf("records=%d processors=%d\n", iRecords, static_cast<int>(GetPlatformInt(OS_PLATFORM_PROCESSORS, 0)));
    return 0;
}
