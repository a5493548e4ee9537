// The generations the durability writers put into their files, and the checks.
#include "durability.h"

#include "os_coscfg_profile.h"
#include "os_cosresource.h"
#include "os_cosresource_trailer.h"
#include "os_testsupport.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace durability
{
namespace
{
// The 300 keys go 50 to a section, so ProfileKeyName puts them in Section0 to Section5; key 137
// becomes Key137 in Section2 (137 / 50 = 2).
const int PROFILE_KEYS = 300;
const int PROFILE_KEYSPERSECTION = 50;
const uint32_t TRAILER_BASESIZE = 200 * 1024;
const int TRAILER_RESOURCES = 3;
// Sizes by resource index: index i is stored under the name "r" followed by i, so r0 is 20 KB and
// r2 is 50 KB.
const uint32_t s_au32ResourceSize[TRAILER_RESOURCES] = {20 * 1024, 35 * 1024, 50 * 1024};

// The value depends only on key and generation, so a checker can take the generation from the
// value's head and rebuild the rest. Key 1, generation 7 gives "7|" followed by 130 letters,
// cycling from 'b' ("bcd…zab…").
std::string ProfileValue(int a_iKey, uint32_t a_u32Generation)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "%u|", static_cast<unsigned>(a_u32Generation));
    std::string str = sz;
    for (int i = 0; i < 130; ++i) str += static_cast<char>('a' + (a_iKey + i) % 26);
    return str;
}

// The pattern of the trailer file's own 200 KB, written by CreateTrailerBase and compared by
// CheckTrailer; offset 40 gives 280 % 251 = 29.
uint8_t BaseByte(uint32_t a_u32Offset)
{
    return static_cast<uint8_t>(a_u32Offset * 7 % 251);
}

uint8_t ResourceByte(int a_iResource, uint32_t a_u32Generation, uint32_t a_u32Offset)
{
    // Truncated to 8 bits, so it mixes generation, resource and offset cheaply: generation 1,
    // resource 2, offset 4 gives 31 + 34 + 4 = 69.
    return static_cast<uint8_t>(a_u32Generation * 31 + a_iResource * 17 + a_u32Offset);
}

std::vector<uint8_t> ResourceData(int a_iResource, uint32_t a_u32Generation)
{
    std::vector<uint8_t> ab(s_au32ResourceSize[a_iResource]);
    // The first four bytes hold the generation in the machine's byte order, and the pattern starts
    // at offset 4. CheckResource reads the generation back from there and rebuilds the whole
    // resource to compare.
    memcpy(ab.data(), &a_u32Generation, sizeof(a_u32Generation));
    for (uint32_t u = sizeof(a_u32Generation); u < ab.size(); ++u) ab[u] = ResourceByte(a_iResource, a_u32Generation, u);
    return ab;
}

std::string Failure(const char* a_szCall, EOSSTS a_eossts)
{
    // The status is printed as its integer value.
    return std::string(a_szCall) + " answered " + std::to_string(static_cast<int>(a_eossts));
}

bool WriteProfile(const std::string& a_strFile, uint32_t a_u32Generation, std::string* a_pstrFailure)
{
    // All 300 keys are set first, and the file is written once afterwards, so each OsProfileWrite
    // writes one generation. A failed set returns before any write.
    for (int iKey = 0; iKey < PROFILE_KEYS; ++iKey)
    {
        std::string strSection;
        std::string strKey;
        ProfileKeyName(iKey, &strSection, &strKey);
        EOSSTS eossts = OsProfileSet(a_strFile.c_str(), strSection.c_str(), strKey.c_str(),
                                     ProfileValue(iKey, a_u32Generation).c_str());
        if (eossts != OS_STS_SUCCESS)
        {
            if (a_pstrFailure) *a_pstrFailure = Failure("OsProfileSet", eossts);
            return false;
        }
    }
    EOSSTS eossts = OsProfileWrite(a_strFile.c_str());
    // a_pstrFailure is optional; it is filled only on failure.
    if (eossts != OS_STS_SUCCESS && a_pstrFailure) *a_pstrFailure = Failure("OsProfileWrite", eossts);
    return eossts == OS_STS_SUCCESS;
}

bool WriteTrailer(const std::string& a_strFile, uint32_t a_u32Generation, std::string* a_pstrFailure)
{
    COsResource osresource;
    // There are three separate updates, r0 first. A kill between them leaves r0 one generation
    // ahead of r1 or r2, which is what the order rule in CheckTrailer accepts.
    for (int i = 0; i < TRAILER_RESOURCES; ++i)
    {
        std::vector<uint8_t> ab = ResourceData(i, a_u32Generation);
        std::string strName = "r" + std::to_string(i);
        EOSSTS eossts = osresource.Update(a_strFile.c_str(), strName.c_str(), OS_RESOURCETYPE_RCDATA,
                                          static_cast<uint32_t>(ab.size()), ab.data(), true);
        if (eossts != OS_STS_SUCCESS)
        {
            if (a_pstrFailure) *a_pstrFailure = Failure(("the update of " + strName).c_str(), eossts);
            return false;
        }
    }
    return true;
}

std::string CheckProfile(const std::string& a_strText, Writers a_writers)
{
    int iKeys = 0;
    long lGeneration = -1;
    size_t sizetLine = 0;
    while (sizetLine < a_strText.size())
    {
        size_t sizetEnd = a_strText.find("\r\n", sizetLine);
        // A file cut off mid-line, or one whose last line lacks CRLF, fails here.
        if (sizetEnd == std::string::npos) return "the last line has no end";
        std::string strLine = a_strText.substr(sizetLine, sizetEnd - sizetLine);
        sizetLine = sizetEnd + 2;
        size_t sizetEqual = strLine.find('=');
        // Empty lines and section headers are skipped, so only key lines are counted and checked.
        if (strLine.empty() || strLine[0] == '[') continue;
        if (sizetEqual == std::string::npos) return "a line that is no key: " + strLine.substr(0, 40);
        // Skips the three letters "Key" that ProfileKeyName puts in front: "Key42=…" gives key 42.
        int iKey = atoi(strLine.c_str() + 3);
        unsigned uGeneration = 0;
        if (sscanf(strLine.c_str() + sizetEqual + 1, "%u|", &uGeneration) != 1) return "a value without generation";
        // The first value read fixes the generation; with one writer every later value must match
        // it.
        if (lGeneration < 0) lGeneration = static_cast<long>(uGeneration);
        if (a_writers == Writers::ONE && static_cast<long>(uGeneration) != lGeneration)
            return "two generations in one file";
        // Compares the whole value with the rebuilt one, so a truncated value or one with mixed
        // bytes is caught even when its head parses.
        if (strLine.substr(sizetEqual + 1) != ProfileValue(iKey, uGeneration)) return "a damaged value: " + strLine;
        ++iKeys;
    }
    // Catches lost keys; a key written twice counts twice.
    if (iKeys != PROFILE_KEYS) return std::to_string(iKeys) + " keys instead of " + std::to_string(PROFILE_KEYS);
    return "";
}

// The generation of one stored resource, or an explanation of the damage.
std::string CheckResource(const std::string& a_strBytes, const COsResourceTrailer& a_trailer, int a_iResource,
                          uint32_t* a_pu32Generation)
{
    // The check expects r0 in OS_RESOURCE_TOPSLOT, r1 one slot below and r2 two below.
    int32_t lSlot = OS_RESOURCE_TOPSLOT - a_iResource;
    std::string strName = "r" + std::to_string(a_iResource);
    if (strName != a_trailer.Name(lSlot)) return "slot " + std::to_string(lSlot) + " is not " + strName;
    uint64_t u64Offset = a_trailer.Offset(lSlot);
    uint64_t u64Size = a_trailer.Size(lSlot);
    // The offset and size are checked against the bytes read before memcpy and memcmp touch them.
    if (u64Size != s_au32ResourceSize[a_iResource] || u64Offset + u64Size > a_strBytes.size())
        return strName + " has the wrong place or size";
    memcpy(a_pu32Generation, a_strBytes.data() + u64Offset, sizeof(uint32_t));
    std::vector<uint8_t> ab = ResourceData(a_iResource, *a_pu32Generation);
    if (memcmp(ab.data(), a_strBytes.data() + u64Offset, ab.size()) != 0) return strName + " is damaged";
    return "";
}

std::string CheckTrailer(const std::string& a_strBytes, Writers a_writers)
{
    // Anything shorter cannot hold both the base content and the trailer block.
    if (a_strBytes.size() < TRAILER_BASESIZE + OS_RESOURCE_TRAILERSIZE)
        return "the file is " + std::to_string(a_strBytes.size()) + " bytes long";
    for (uint32_t u = 0; u < TRAILER_BASESIZE; ++u)
        if (static_cast<uint8_t>(a_strBytes[u]) != BaseByte(u)) return "the file's own content is damaged";
    COsResourceTrailer trailer;
    // The trailer block is the file's last OS_RESOURCE_TRAILERSIZE bytes.
    memcpy(trailer.m_abBlock, a_strBytes.data() + a_strBytes.size() - OS_RESOURCE_TRAILERSIZE, OS_RESOURCE_TRAILERSIZE);
    if (!trailer.HasMarker()) return "no trailer";
    if (trailer.UsedCount() != TRAILER_RESOURCES) return std::to_string(trailer.UsedCount()) + " resources";
    uint32_t au32Generation[TRAILER_RESOURCES] = {};
    for (int i = 0; i < TRAILER_RESOURCES; ++i)
    {
        std::string strFault = CheckResource(a_strBytes, trailer, i, &au32Generation[i]);
        if (!strFault.empty()) return strFault;
    }
    // One update after the other, r0 first: r0 >= r1 >= r2 >= r0 - 1.
    if (a_writers == Writers::ONE &&
        (au32Generation[0] < au32Generation[1] || au32Generation[1] < au32Generation[2] ||
         au32Generation[0] > au32Generation[2] + 1))
        return "the resources' generations do not follow one another";
    return "";
}
}  // namespace

const char* WriterName(Writer a_writer)
{
    return a_writer == Writer::PROFILE ? "profile" : "trailer";
}

std::string TargetOf(Writer a_writer, const std::string& a_strFolder)
{
    // The file is joined to the folder with a backslash, as the Windows paths elsewhere are.
    return a_strFolder + (a_writer == Writer::PROFILE ? "\\settings.ini" : "\\carrier.bin");
}

bool WriteGeneration(Writer a_writer, const std::string& a_strFile, uint32_t a_u32Generation,
                     std::string* a_pstrFailure)
{
    return a_writer == Writer::PROFILE ? WriteProfile(a_strFile, a_u32Generation, a_pstrFailure)
                                       : WriteTrailer(a_strFile, a_u32Generation, a_pstrFailure);
}

void CreateTrailerBase(const std::string& a_strFile)
{
    // This must run before the first trailer update, because CheckTrailer expects these 200 KB at
    // the start of the file.
    std::string strBase(TRAILER_BASESIZE, '\0');
    for (uint32_t u = 0; u < TRAILER_BASESIZE; ++u) strBase[u] = static_cast<char>(BaseByte(u));
    ostest::WriteFile(a_strFile, strBase);
}

std::string CheckFile(Writer a_writer, const std::string& a_strFile, Writers a_writers)
{
    // A missing file is reported as such, not as a damaged empty read.
    if (!ostest::PathExists(a_strFile)) return "the file is gone";
    return CheckBytes(a_writer, ostest::ReadFile(a_strFile), a_writers);
}

std::string CheckBytes(Writer a_writer, const std::string& a_strBytes, Writers a_writers)
{
    return a_writer == Writer::PROFILE ? CheckProfile(a_strBytes, a_writers) : CheckTrailer(a_strBytes, a_writers);
}

void ProfileKeyName(int a_iKey, std::string* a_pstrSection, std::string* a_pstrKey)
{
    *a_pstrSection = "Section" + std::to_string(a_iKey / PROFILE_KEYSPERSECTION);
    *a_pstrKey = "Key" + std::to_string(a_iKey);
}

std::string CheckProfileValue(int a_iKey, const std::string& a_strValue)
{
    unsigned uGeneration = 0;
    // This is the same test CheckProfile applies to a line, for one value read through the engine.
    // sscanf stops at '|', so a value with no leading number fails here.
    if (sscanf(a_strValue.c_str(), "%u|", &uGeneration) != 1) return "a value without generation: \"" + a_strValue + "\"";
    if (a_strValue != ProfileValue(a_iKey, uGeneration)) return "a damaged value: \"" + a_strValue + "\"";
    return "";
}

int CountBeside(const std::string& a_strFile)
{
    std::string strFolder = a_strFile.substr(0, a_strFile.find_last_of('\\'));
    WIN32_FIND_DATAA data;
    // Every entry counts except ".", ".." and the target (compared case-insensitively), including
    // subfolders and the "mounted" mark. A folder that cannot be listed counts 0.
    HANDLE hfind = FindFirstFileA((strFolder + "\\*").c_str(), &data);
    if (hfind == INVALID_HANDLE_VALUE) return 0;
    std::string strName = a_strFile.substr(a_strFile.find_last_of('\\') + 1);
    int iBeside = 0;
    do
    {
        std::string strEntry = data.cFileName;
        if (strEntry != "." && strEntry != ".." && _stricmp(strEntry.c_str(), strName.c_str()) != 0) ++iBeside;
    } while (FindNextFileA(hfind, &data));
    FindClose(hfind);
    return iBeside;
}
}  // namespace durability
