// Resources stored behind a trailer: named blocks of bytes appended to any
// file, then found again by reading the trailer block at the file's end.
#include "example.h"
#include "os_cosfile.h"
#include "os_cosresource.h"
#include "os_cosresource_trailer.h"

#include <cstring>
#include <vector>

namespace
{
// Reads the resource a_szName from behind the trailer of a_szFile; empty when there is none.
std::vector<char> ReadTrailerResource(const char* a_szFile, const char* a_szName)
{
    COsFile osfile;
    if (osfile.Open(a_szFile, OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READ) != OS_STS_SUCCESS)
        return {};
    uint32_t u32Size = 0;
    osfile.GetSize(&u32Size);
    COsResourceTrailer trailer;
    uint32_t u32Read = 0;
    if (u32Size < OS_RESOURCE_TRAILERSIZE ||
        osfile.SetPosition(OS_FILEPOINTER_BEGIN, static_cast<int32_t>(u32Size - OS_RESOURCE_TRAILERSIZE)) ||
        osfile.Read(trailer.m_abBlock, OS_RESOURCE_TRAILERSIZE, &u32Read) || !trailer.HasMarker())
        return {};
    int32_t lSlot = trailer.Find(a_szName);
    if (lSlot == 0) return {};
    std::vector<char> data(static_cast<size_t>(trailer.Size(lSlot)));
    osfile.SetPosition(OS_FILEPOINTER_BEGIN, static_cast<int32_t>(trailer.Offset(lSlot)));
    osfile.Read(data.data(), static_cast<uint32_t>(data.size()), &u32Read);
    return data;
}
}  // namespace

int main()
{
    if (!ExampleStart("example_trailer")) return ExampleFailed("the services did not start");

    // Any file will do: here a small document in the application's folder.
    std::string strFile = std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_USERDIRECTORY)) + "\\scan.txt";
    {
        COsFile osfile;
        osfile.Open(strFile.c_str(), OS_FILEOPEN_CREATEALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_NONE);
        osfile.Printf("the file's own content\r\n");
    }

    const char szCalibration[] = "gain=1.25;offset=-3";
    COsResource osresource;
    // true: behind the trailer of any file (false updates the Windows resources of an executable).
    EOSSTS eossts = osresource.Update(strFile.c_str(), "CALIBRATION", OS_RESOURCETYPE_RCDATA, sizeof(szCalibration),
                                      szCalibration, true);
    if (eossts != OS_STS_SUCCESS) return ExampleFailed(OsStatusText("resource", eossts));

    std::vector<char> stored = ReadTrailerResource(strFile.c_str(), "calibration");   // names ignore case
    bool bFound = stored.size() == sizeof(szCalibration) && memcmp(stored.data(), szCalibration, stored.size()) == 0;
    printf("CALIBRATION: %s\n", bFound ? stored.data() : "(missing)");

    // Null data removes it; the file keeps its own content.
    osresource.Update(strFile.c_str(), "CALIBRATION", OS_RESOURCETYPE_RCDATA, 0, nullptr, true);
    bool bRemoved = ReadTrailerResource(strFile.c_str(), "CALIBRATION").empty();
    OsFileDelete(strFile.c_str(), OS_FILEKIND_FILE, false);
    OsServicesStop();
    return bFound && bRemoved ? 0 : 1;
}
