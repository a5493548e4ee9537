// Helper program of the durability tests: rewrites a file one generation
// after the other until it is killed.
//   durability_child profile|trailer <file> <first generation> once
//       writes one generation; exit 0
//   durability_child profile|trailer <file> <first generation> loop <event>
//       writes generations from the first on, sets the inherited event
//       <event> (a handle value) after the first, and goes on until killed
// Exit codes: 2 a write failed, 3 bad arguments.
#include "durability.h"

#include "os_cosmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 5) return 3;
    durability::Writer writer =
        strcmp(argv[1], "profile") == 0 ? durability::Writer::PROFILE : durability::Writer::TRAILER;
    std::string strFile = argv[2];
    uint32_t u32Generation = static_cast<uint32_t>(strtoul(argv[3], nullptr, 10));
    bool bLoop = strcmp(argv[4], "loop") == 0;
    HANDLE hwritten = bLoop && argc > 5 ? reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(argv[5], nullptr, 10)))
                                        : nullptr;
    // The trailer update takes its file copy from the tracked allocator.
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    do
    {
        if (!durability::WriteGeneration(writer, strFile, u32Generation))
        {
            fprintf(stderr, "durability_child: generation %u of %s failed\n", static_cast<unsigned>(u32Generation),
                    strFile.c_str());
            return 2;
        }
        ++u32Generation;
        if (hwritten) SetEvent(hwritten);
    } while (bLoop);
    return 0;
}
