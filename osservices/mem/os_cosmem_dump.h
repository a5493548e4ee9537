/// @file
/// The memory report and the free-range query: the process's working set read
/// through psapi, its analysis into free and used address ranges, and the
/// sections of the report file.
///
/// Everything here runs while a failed allocation holds the manager's lock, so
/// it takes its memory from the stack and the system global heap, never from
/// the tracked allocator (nor from COsFile::Printf, which uses it).
#pragma once

#include "os_cosmem.h"
#include "os_costime.h"

class COsFileReplacement;

/// The page size the report counts in.
const uint32_t OS_MEM_PAGESIZE = 4096;
const uint32_t OS_MEM_MAPREGION = 64 * OS_MEM_PAGESIZE;   ///< address range of one page-map line
const int32_t OS_MEM_MODULES = 256;                       ///< modules the report lists at most
/// Length of one module line of the report.
const int32_t OS_MEM_MODULELINESIZE = 512;

/// psapi.dll, loaded from the system folder for one report or query. One thread uses an object.
class COsMemPsapi
{
public:
    /// psapi's QueryWorkingSet.
    typedef BOOL(WINAPI* QueryWorkingSetProc)(HANDLE, PVOID, DWORD);
    /// psapi's EnumProcessModules.
    typedef BOOL(WINAPI* EnumProcessModulesProc)(HANDLE, HMODULE*, DWORD, LPDWORD);
    /// psapi's GetModuleInformation.
    typedef BOOL(WINAPI* GetModuleInformationProc)(HANDLE, HMODULE, PVOID, DWORD);

    COsMemPsapi();
    ~COsMemPsapi();
    COsMemPsapi(const COsMemPsapi&) = delete;
    COsMemPsapi& operator=(const COsMemPsapi&) = delete;

    /// Loads the library and looks up QueryWorkingSet and, for the report, the
    /// two module functions; false (logged) when any of them is missing. A library loaded before is released
    /// first; the destructor releases it too.
    /// @param a_bModules true also looks up EnumProcessModules and GetModuleInformation (the report needs them).
    /// @return true loaded with every function asked for; false (nothing kept loaded) otherwise.
    bool Load(bool a_bModules);
    /// Releases psapi.
    void Unload();

    /// QueryWorkingSet, or null.
    QueryWorkingSetProc m_pfnQueryWorkingSet;
    /// EnumProcessModules, or null.
    EnumProcessModulesProc m_pfnEnumProcessModules;
    /// GetModuleInformation, or null.
    GetModuleInformationProc m_pfnGetModuleInformation;

private:
    HMODULE m_hmodule;
};

/// An address range. Addresses are those of the first and the last page in it.
struct OsMemChunk
{
    /// First address of the range.
    uint64_t m_u64Start;
    /// First address after it.
    uint64_t m_u64End;
    uint64_t m_u64Size;   ///< bytes
};

/// What the report and the free-range query know about the process's memory.
struct OsMemSnapshot
{
    /// The system's memory status.
    MEMORYSTATUSEX m_memorystatus;
    ULONG_PTR* m_puptrEntry;                  ///< working-set entries: page address | attributes
    /// Pages in the working set.
    size_t m_sizetPages;
    OsMemChunk m_aoschunkFree[OS_MEM_CHUNKS]; ///< the largest ranges, smallest first; unused records zero
    /// The used ranges.
    OsMemChunk m_aoschunkUsed[OS_MEM_CHUNKS];
    int32_t m_lFreeChunks;                    ///< every range found, not only the 16 kept
    /// How many used ranges.
    int32_t m_lUsedChunks;
};

/// The working-set list as the system fills it, held in the global heap.
class COsMemWorkingSet
{
public:
    COsMemWorkingSet();
    ~COsMemWorkingSet();
    COsMemWorkingSet(const COsMemWorkingSet&) = delete;
    COsMemWorkingSet& operator=(const COsMemWorkingSet&) = delete;

    /// Reads the memory status and the working set into the snapshot (whose
    /// entries point into this object); false after a logged failure. The snapshot is zeroed first; a list that
    /// grew past the room taken is cut (an error line). Under Wine 8 QueryWorkingSet fails.
    /// @param a_psapi a library loaded with its QueryWorkingSet.
    /// @param a_possnapshot receives the status and the entries, valid while this object lives and queries no
    /// more; must not be null.
    /// @return true filled; false when the query or the global heap failed.
    bool Query(const COsMemPsapi& a_psapi, OsMemSnapshot* a_possnapshot);

private:
    ULONG_PTR* m_puptrList;   ///< count, then the entries
};

/// Sorts the snapshot's entries by page and finds the runs of consecutive pages
/// (used ranges) and the gaps before them (free ranges), up to the first page
/// above a_u64Limit. Any thread: it works on the caller's snapshot only.
/// @param a_possnapshot the snapshot: its entries are sorted in place and its range records and counts
/// rewritten; must not be null.
/// @param a_u64Limit the highest address that counts (the virtual total).
void OsMemAnalyzeWorkingSet(OsMemSnapshot* a_possnapshot, uint64_t a_u64Limit);
/// Keeps the 16 largest chunks, smallest first: a chunk larger than the
/// smallest kept one takes its place in size order.
/// @param a_aoschunk the kept ranges, smallest first; zero records are free places.
/// @param a_oschunk the range offered.
void OsMemOfferChunk(OsMemChunk (&a_aoschunk)[OS_MEM_CHUNKS], const OsMemChunk& a_oschunk);
/// The free-range record: count 16 and the free sizes, largest first.
/// @param a_snapshot an analysed snapshot.
/// @param a_posmemlist receives the record; must not be null.
void OsMemFillFreeList(const OsMemSnapshot& a_snapshot, OsMemFreeList* a_posmemlist);
/// The page-map letter of a working-set entry.
/// @param a_uptrEntry the entry: page address and attribute bits.
/// @return by its protection '?' (not accessed), 'r', 'w', 'x', 'c' (copy-on-write) or 'g' (guard); upper case
/// for a page that may be shared.
char OsMemPageLetter(ULONG_PTR a_uptrEntry);

/// Writes the report's text into the new version of its file; a failed write
/// is reported by the commit.
class COsMemReportFile
{
public:
    /// Writes into the new version of the report's file.
    /// @param a_file the file, begun and not yet committed; it must outlive this object.
    explicit COsMemReportFile(COsFileReplacement& a_file) : m_file(a_file) {}
    /// Writes a text.
    /// @param a_szText the text, as it stands.
    void Text(const char* a_szText);
    /// Writes printf-formatted text.
    /// @param a_szFormat the format (Windows runtime conventions).
    /// @param ... the values the format names.
    void Format(const char* a_szFormat, ...) OS_PRINTF_FORMAT(2, 3);
    void Rule();   ///< 73 tildes and a line end

private:
    COsFileReplacement& m_file;
};

/// The whole report into an open file, through a loaded library. A failing
/// step ends the report where it stands; what was written stays.
/// @param a_report the report's file.
/// @param a_psapi a library loaded with the module functions.
void OsMemWriteReport(COsMemReportFile& a_report, const COsMemPsapi& a_psapi);

/// The sections of the report, in the order they are written. This one: the time, the programs and the memory
/// figures.
/// @param a_report the report's file.
/// @param a_snapshot the analysed snapshot.
/// @param a_timerecord the report's local time.
/// @param a_szApplication the program's path.
/// @param a_szModule the application module's path.
void OsMemWriteSummary(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot, const OsTimeRecord& a_timerecord,
                       const char* a_szApplication, const char* a_szModule);
/// Writes the used and free ranges section.
/// @param a_report the report's file.
/// @param a_snapshot the analysed snapshot.
void OsMemWriteChunks(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot);
/// Writes the modules section (at most OS_MEM_MODULES, in address order).
/// @param a_report the report's file.
/// @param a_psapi a library loaded with the module functions.
/// @return false when the modules cannot be enumerated: the report ends there; true otherwise.
bool OsMemWriteModules(COsMemReportFile& a_report, const COsMemPsapi& a_psapi);
/// Writes the key of the report's symbols.
/// @param a_report the report's file.
void OsMemWriteKey(COsMemReportFile& a_report);
/// Writes the page map: one line of 64 page letters per 256 KB that holds a resident page. The snapshot's
/// entries must be sorted (OsMemAnalyzeWorkingSet sorts them).
/// @param a_report the report's file.
/// @param a_snapshot the analysed snapshot.
void OsMemWritePageMap(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot);
