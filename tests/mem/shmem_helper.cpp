// Helper program of the shared-memory tests: the other process of a shared block.
//   shmem_helper open <file> <reply>
//       opens the block of <file> (size 0, whole view), prints
//       "size=<n> view=<n> text=<text at offset 0>", writes <reply> at offset
//       100 of the block, and releases it; exit 0, or 2 when the open failed
//   shmem_helper create-exit <file>
//       creates a page-file block behind <file> with a link document, prints
//       "created" and ends without releasing it
#include "os_cosmem.h"

#include <cstdio>
#include <cstring>

namespace
{
int OpenAndReply(const char* a_szFile, const char* a_szReply)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    char* pch = static_cast<char*>(
        osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, a_szFile, 0, 0, -1, OS_SHAREDLOCK_NONE, 0, OS_HERE));
    if (!pch)
    {
        printf("open failed\n");
        return 2;
    }
    OsMemSettings osmemsettings;
    if (osmem.OsMemGetSettings(pch, &osmemsettings, false) != OS_STS_SUCCESS) return 3;
    char szText[64] = {};
    strncpy(szText, pch, sizeof(szText) - 1);
    printf("size=%u view=%u text=%s\n", static_cast<unsigned>(osmemsettings.m_sizetSize),
           static_cast<unsigned>(osmemsettings.m_sizetView), szText);
    memcpy(pch + 100, a_szReply, strlen(a_szReply) + 1);
    osmem.OsMemFlush(pch);
    osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORY, true);
    return 0;
}

int CreateAndExit(const char* a_szFile)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
    char* pch = static_cast<char*>(
        osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, a_szFile, 4096, 0, 4096, OS_SHAREDLOCK_NONE, 0, OS_HERE));
    if (!pch) return 2;
    strcpy(pch, "alive");
    printf("created\n");
    fflush(stdout);
    // Ends holding the block: only the end of the process closes its handles.
    ExitProcess(0);
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 3 && strcmp(argv[1], "open") == 0) return OpenAndReply(argv[2], argv[3]);
    if (argc > 2 && strcmp(argv[1], "create-exit") == 0) return CreateAndExit(argv[2]);
    return 1;
}
