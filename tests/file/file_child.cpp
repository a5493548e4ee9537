// Helper program of the file tests: holds a file the way another process of
// a run would, until the test lets it go.
//   file_child lock <file> <ready event> <release event>   locks bytes 0-9
//   file_child exclusive <file> <ready event> <release event>   opens without sharing
#include "os_cosfile.h"

#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 5) return 2;
    COsFile file;
    bool bExclusive = strcmp(argv[1], "exclusive") == 0;
    if (file.Open(argv[2], OS_FILEOPEN_OPENALWAYS, OS_FILEACCESS_READWRITE,
                  bExclusive ? OS_FILESHARE_NONE : OS_FILESHARE_READWRITE) != OS_STS_SUCCESS)
        return 3;
    if (!bExclusive && file.LockRegion(0, 10, 0) != OS_STS_SUCCESS) return 4;
    HANDLE hready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE hrelease = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    if (!hready || !hrelease) return 5;
    SetEvent(hready);
    WaitForSingleObject(hrelease, 60000);
    return 0;
}
