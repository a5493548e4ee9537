// The memory report's analysis and text, fed with made-up working sets: the
// system's own list is not available under Wine.
#include "test_mem.h"
#include "os_cosfile.h"
#include "os_cosmem_dump.h"
#include "os_testsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Pads to two hex digits per pointer byte, so every address has one fixed width in upper case: on
// a 32-bit build Hex(0x40000) gives 00040000.
std::string Hex(uint64_t a_u64Value)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "%0*llX", static_cast<int>(sizeof(void*) * 2),
             static_cast<unsigned long long>(a_u64Value));
    return sz;
}

std::string Repeat(char a_ch, size_t a_sizetCount)
{
    return std::string(a_sizetCount, a_ch);
}

// Analysis cut-off for the sample working set: the entry for page 0x100000 lies above it and is
// left out of the ranges, although the page map still draws it.
const uint64_t LIMIT = 0x60000;

// Pages in no order, with attributes: three runs, a lone page that comes last
// in the list, a page above the limit and an unused entry.
std::vector<ULONG_PTR> SampleWorkingSet()
{
    // Each entry is a page address with attribute bits below 0x1000: 0x11105 is page 0x11000 with
    // the shared bit 0x100 and protection 5. Pages 0x10000 to 0x12000 form one run in scrambled
    // order and 0x20000 stands alone. The zero entry is skipped, as the page map shows page 0 as
    // free.
    std::vector<ULONG_PTR> auptr = {0x12001, 0x10004, 0x11105, 0x20002, 0x100111, 0};
    // Sixteen pages from 0x30000 to 0x3F000 with protection 4 make the largest run, 0x10000 bytes.
    for (ULONG_PTR uptr = 0x30000; uptr <= 0x3F000; uptr += 0x1000) auptr.push_back(uptr | 4);
    // Page 0x50000, shared with protection 16. It is the last entry, so the run it forms must
    // still be closed when the list ends.
    auptr.push_back(0x50110);
    return auptr;
}

// Hands the vector's storage to the snapshot by pointer, so the vector must outlive every use of
// the returned snapshot. OsMemAnalyzeWorkingSet then fills the counts and both range arrays from
// those entries.
OsMemSnapshot SnapshotOf(std::vector<ULONG_PTR>& a_auptr, uint64_t a_u64Limit)
{
    OsMemSnapshot snapshot = {};
    snapshot.m_puptrEntry = a_auptr.data();
    snapshot.m_sizetPages = a_auptr.size();
    OsMemAnalyzeWorkingSet(&snapshot, a_u64Limit);
    return snapshot;
}

// m_u64End is the address of the last page, not one past it, so a range's size is End - Start +
// 0x1000: 0x30000 to 0x3F000 is 0x10000 bytes.
void ExpectChunk(const OsMemChunk& a_oschunk, uint64_t a_u64Start, uint64_t a_u64End, uint64_t a_u64Size)
{
    EXPECT_EQ(a_u64Start, a_oschunk.m_u64Start);
    EXPECT_EQ(a_u64End, a_oschunk.m_u64End);
    EXPECT_EQ(a_u64Size, a_oschunk.m_u64Size);
}

// What the section writers put into a report file.
std::string Written(const std::function<void(COsMemReportFile&)>& a_write)
{
    // The inner scope ends the report writer and the file object before the text is read back.
    // Begin opens the file and Commit must succeed after the writer runs; the result holds the
    // text exactly as written, CRLF line ends included.
    ostest::TempFolder temp;
    std::string strPath = temp.Join("report.txt");
    {
        COsFileReplacement file;
        EXPECT_EQ(OS_STS_SUCCESS, file.Begin(strPath.c_str(), 0));
        COsMemReportFile report(file);
        a_write(report);
        EXPECT_EQ(OS_STS_SUCCESS, file.Commit());
    }
    return ostest::ReadFile(strPath);
}

// Stands in for the system's QueryWorkingSet, which Wine lacks: the first
// answer gives the count of s_auptrFake, the later ones s_uptrLaterCount.
std::vector<ULONG_PTR> s_auptrFake;
// Count put in the list's first word on every call after the first. Setting it above the fake's
// size checks that the caller cuts it down to its buffer.
ULONG_PTR s_uptrLaterCount = 0;
DWORD s_dwProbeError = 0;   // non-zero: the first question fails with this error
// Calls since the last Fake; call 0 is the probe.
int s_iFakeCalls = 0;

// Writes the count into the buffer's first word and the entries after it. When the room after the
// count word is smaller than the fake list, it fails with ERROR_BAD_LENGTH but has already written
// the count, which is how the probe learns the size. Only the entries of s_auptrFake are ever
// copied, whatever count was reported.
BOOL WINAPI FakeQueryWorkingSet(HANDLE, PVOID a_pv, DWORD a_dwBytes)
{
    ULONG_PTR* puptrList = static_cast<ULONG_PTR*>(a_pv);
    bool bFirst = s_iFakeCalls++ == 0;
    if (bFirst && s_dwProbeError)
    {
        SetLastError(s_dwProbeError);
        return FALSE;
    }
    puptrList[0] = bFirst ? s_auptrFake.size() : s_uptrLaterCount;
    if (a_dwBytes / sizeof(ULONG_PTR) - 1 < s_auptrFake.size())
    {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    std::copy(s_auptrFake.begin(), s_auptrFake.end(), puptrList + 1);
    return TRUE;
}

// Makes the module listing fail, so the report can be seen to stop at that step.
BOOL WINAPI FailingEnumProcessModules(HANDLE, HMODULE*, DWORD, LPDWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// Also resets the call count, so the next Query starts again with a probe; call it before every
// Query.
void Fake(const std::vector<ULONG_PTR>& a_auptr, ULONG_PTR a_uptrLaterCount, DWORD a_dwProbeError)
{
    s_auptrFake = a_auptr;
    s_uptrLaterCount = a_uptrLaterCount;
    s_dwProbeError = a_dwProbeError;
    s_iFakeCalls = 0;
}
}  // namespace

TEST(MemDumpAnalysis, RunsOfPagesAreUsedRangesAndTheGapsBeforeThemFreeRanges)
{
    std::vector<ULONG_PTR> auptr = SampleWorkingSet();
    OsMemSnapshot snapshot = SnapshotOf(auptr, LIMIT);

    EXPECT_EQ(4, snapshot.m_lUsedChunks) << "the lone last page counts; the page above the limit does not";
    // The four gaps lie before 0x10000, 0x20000, 0x30000 and 0x50000. The space between page
    // 0x50000 and LIMIT makes no free range.
    EXPECT_EQ(4, snapshot.m_lFreeChunks);
    // Largest last; of two equal ranges the one found first stays nearer the top.
    ExpectChunk(snapshot.m_aoschunkUsed[15], 0x30000, 0x3F000, 0x10000);
    ExpectChunk(snapshot.m_aoschunkUsed[14], 0x10000, 0x12000, 0x3000);
    ExpectChunk(snapshot.m_aoschunkUsed[13], 0x20000, 0x20000, 0x1000);
    ExpectChunk(snapshot.m_aoschunkUsed[12], 0x50000, 0x50000, 0x1000);
    // Slots are filled from index 15 downward, so with four ranges slot 11 and every slot below it
    // stay zero.
    ExpectChunk(snapshot.m_aoschunkUsed[11], 0, 0, 0);
    // Free ranges are the true gaps: from the page after one run to the page before the next.
    ExpectChunk(snapshot.m_aoschunkFree[15], 0, 0xF000, 0x10000);
    ExpectChunk(snapshot.m_aoschunkFree[14], 0x40000, 0x4F000, 0x10000);
    ExpectChunk(snapshot.m_aoschunkFree[13], 0x21000, 0x2F000, 0xF000);
    // 0x13000 to 0x1F000 is 13 pages, 0xD000 bytes. It is the smallest gap, so it sits lowest of
    // the four.
    ExpectChunk(snapshot.m_aoschunkFree[12], 0x13000, 0x1F000, 0xD000);
    ExpectChunk(snapshot.m_aoschunkFree[11], 0, 0, 0);

    OsMemFreeList osmemlist;
    // The 0xAB fill makes any field that the fill leaves unwritten show up as a mismatch.
    memset(&osmemlist, 0xAB, sizeof(osmemlist));
    OsMemFillFreeList(snapshot, &osmemlist);
    // The count is the full 16 slots, not the four real gaps.
    EXPECT_EQ(16, osmemlist.m_lCount);
    // The list runs largest first, the reverse of the snapshot's arrays. The twelve entries not
    // named here are zero, so the fill must clear the unused slots.
    const uint64_t au64Expected[OS_MEM_CHUNKS] = {0x10000, 0x10000, 0xF000, 0xD000};
    for (int32_t l = 0; l < OS_MEM_CHUNKS; ++l) EXPECT_EQ(au64Expected[l], osmemlist.m_au64Size[l]) << l;
}

TEST(MemDumpAnalysis, OnlyTheSixteenLargestRangesAreKept)
{
    // Runs of 1 to 20 pages, offered in mixed order, each followed by a gap of one page.
    const int aiPages[] = {7, 20, 1, 13, 2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 8, 14, 9, 12, 10, 11};
    std::vector<ULONG_PTR> auptr;
    // Starting at 0x1000 leaves page 0 as a one-page gap before the first run. That gives 20 gaps
    // in all, each 0x1000 bytes, and none after the last run.
    ULONG_PTR uptrPage = 0x1000;
    for (int iPages : aiPages)
    {
        for (int i = 0; i < iPages; ++i, uptrPage += 0x1000) auptr.push_back(uptrPage);
        uptrPage += 0x1000;
    }
    // UINT64_MAX keeps every page under the limit.
    OsMemSnapshot snapshot = SnapshotOf(auptr, UINT64_MAX);
    // The counts cover all 20 ranges even though only 16 of each are kept.
    EXPECT_EQ(20, snapshot.m_lUsedChunks);
    EXPECT_EQ(20, snapshot.m_lFreeChunks);
    // The kept used ranges rise from 5 pages in slot 0 to 20 pages in slot 15; the runs of 1 to 4
    // pages are dropped.
    for (int32_t l = 0; l < OS_MEM_CHUNKS; ++l)
        EXPECT_EQ(static_cast<uint64_t>(5 + l) * 0x1000, snapshot.m_aoschunkUsed[l].m_u64Size) << l;
    for (const OsMemChunk& oschunk : snapshot.m_aoschunkFree) EXPECT_EQ(0x1000u, oschunk.m_u64Size);
}

TEST(MemDumpAnalysis, AnEmptyWorkingSetHasNoRanges)
{
    std::vector<ULONG_PTR> auptr;
    OsMemSnapshot snapshot = SnapshotOf(auptr, LIMIT);
    EXPECT_EQ(0, snapshot.m_lUsedChunks);
    EXPECT_EQ(0, snapshot.m_lFreeChunks);
    ExpectChunk(snapshot.m_aoschunkUsed[15], 0, 0, 0);
}

TEST(MemDumpPageMap, LettersFollowTheProtectionAndUpperCaseMarksSharedPages)
{
    // Protection values run from 0 to 31. Below 16 the letter depends on the low three bits alone,
    // so 1 and 9 both give 'r'. From 16 up, every value except 16 and 24 gives 'g'.
    const struct
    {
        std::vector<int> m_aiProtection;
        char m_chLetter;
    } arows[] = {
        {{0, 8, 16, 24}, '?'},
        {{1, 9}, 'r'},
        {{4, 12}, 'w'},
        {{2, 3, 6, 7, 10, 11, 14, 15}, 'x'},
        {{5, 13}, 'c'},
        {{17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31}, 'g'},
    };
    for (const auto& row : arows)
    {
        for (int iProtection : row.m_aiProtection)
        {
            // 0x7000 is only a page address; the protection sits in the low five bits.
            ULONG_PTR uptrEntry = 0x7000 | static_cast<ULONG_PTR>(iProtection);
            EXPECT_EQ(row.m_chLetter, OsMemPageLetter(uptrEntry)) << iProtection;
            // The share count alone does not make a page shared; the shared bit does.
            EXPECT_EQ(row.m_chLetter, OsMemPageLetter(uptrEntry | 0xE0)) << iProtection;
            // Upper case marks a shared page, except '?', which stays as it is.
            char chShared = row.m_chLetter == '?' ? '?' : static_cast<char>(row.m_chLetter - 'a' + 'A');
            EXPECT_EQ(chShared, OsMemPageLetter(uptrEntry | 0x100)) << iProtection;
        }
    }
}

TEST(MemDumpPageMap, OneLinePerRegionWithResidentPagesAndABlankLineBeforeEachJump)
{
    std::vector<ULONG_PTR> auptr = SampleWorkingSet();
    OsMemSnapshot snapshot = SnapshotOf(auptr, LIMIT);
    std::string strMap = Written([&](COsMemReportFile& a_report) { OsMemWritePageMap(a_report, snapshot); });

    // Each header rule is 73 tildes.
    std::string strRule = Repeat('~', 73);
    // Each line covers 64 pages, 0x40000 bytes. Page 0x10000 has protection 4 and gives 'w';
    // 0x11000 is shared with protection 5 and gives 'C'; 0x12000 has protection 1 and gives 'r'.
    // Then 0x20000 gives 'x' and 0x30000 to 0x3F000 give sixteen 'w'.
    std::string strRegion0 = Repeat('.', 16) + "wCr" + Repeat('.', 13) + "x" + Repeat('.', 15) + Repeat('w', 16);
    // Page 0x50000 is the 17th page of the line at 0x40000; although shared, protection 16 still
    // shows as '?'.
    std::string strRegion1 = Repeat('.', 16) + "?" + Repeat('.', 47);
    // 0x100111 is shared with protection 17, so it shows as 'G', drawn even though it lies above
    // LIMIT.
    std::string strRegion4 = "G" + Repeat('.', 63);
    // Lines with no resident page are left out. The jump from 0x40000 to 0x100000 therefore gets a
    // blank line, while 0x0 followed by 0x40000 does not.
    EXPECT_EQ("Memory Dump\r\n" + strRule + "\r\n\r\n" + Hex(0) + " " + strRegion0 + "\r\n" + Hex(0x40000) + " " +
                  strRegion1 + "\r\n\r\n" + Hex(0x100000) + " " + strRegion4 + "\r\n",
              strMap);
}

TEST(MemDumpReport, SummaryAndRangesOfAContiguousWorkingSet)
{
    // Three pages in one run from 0x10000 to 0x12000, which leaves a single gap from page 0.
    std::vector<ULONG_PTR> auptr = {0x11004, 0x10004, 0x12004};
    OsMemSnapshot snapshot = SnapshotOf(auptr, LIMIT);
    snapshot.m_memorystatus.dwMemoryLoad = 42;
    snapshot.m_memorystatus.ullTotalPhys = 3000000000ull;
    snapshot.m_memorystatus.ullTotalVirtual = 0x7FFE0000ull;
    snapshot.m_memorystatus.ullTotalPageFile = 6000000000ull;
    snapshot.m_memorystatus.ullAvailPhys = 1500000000ull;
    snapshot.m_memorystatus.ullAvailVirtual = 1000000000ull;
    snapshot.m_memorystatus.ullAvailPageFile = 4250000000ull;
    snapshot.m_memorystatus.ullAvailExtendedVirtual = 0;
    // Every value except the third, 2, appears in the report heading.
    OsTimeRecord timerecord = {2024, 3, 2, 5, 7, 8, 9, 45};

    std::string strReport = Written([&](COsMemReportFile& a_report) {
        OsMemWriteSummary(a_report, snapshot, timerecord, "C:\\app\\scan.exe", "C:\\app\\driver.dll");
        OsMemWriteChunks(a_report, snapshot);
    });

    // An empty slot still prints a line with a zero start and end, so each range list always has
    // 16 lines.
    std::string strZero = "  " + Hex(0) + ":" + Hex(0) + "        0.000 MB\r\n";
    // Sizes are shown in decimal megabytes, bytes / 1,000,000 to three places. For example,
    // 0x7FFE0000 is 2147352576 bytes, shown as 2147.353, and the three pages are 12288 bytes,
    // shown as 0.012.
    std::string strExpected = "ORB Memory Dump (2024/03/05 07:08:09.045)\r\n\r\n"
                              "Application:          C:\\app\\scan.exe\r\n"
                              "Module:               C:\\app\\driver.dll\r\n\r\n"
                              "Memory Load:          42% in use\r\n"
                              "Total Physical:   " "    3000.000" " MB\r\n"
                              "Total Virtual:    " "    2147.353" " MB\r\n"
                              "Total Pagefile:   " "    6000.000" " MB\r\n"
                              "Avail Physical:   " "    1500.000" " MB\r\n"
                              "Avail Virtual:    " "    1000.000" " MB\r\n"
                              "Avail Pagefile:   " "    4250.000" " MB\r\n"
                              "Avail Extended:   " "       0.000" " MB\r\n\r\n"
                              "Bytes:            " "       0.012" " MB\r\n"
                              "Pages:            " "           3" "\r\n"
                              "Free Chunks:      " "           1" "\r\n"
                              "Used Chunks:      " "           1" "\r\n\r\n"
                              "Top 16 Largest Contiguous Free Chunks in User-Space:\r\n";
    // The gap from 0 to 0xF000 is 65536 bytes, which rounds to 0.066.
    strExpected += "  " + Hex(0) + ":" + Hex(0xF000) + "        0.066 MB\r\n";
    for (int i = 0; i < 15; ++i) strExpected += strZero;
    strExpected += "\r\nTop 16 Largest Contiguous Used Chunks in User-Space:\r\n";
    strExpected += "  " + Hex(0x10000) + ":" + Hex(0x12000) + "        0.012 MB\r\n";
    for (int i = 0; i < 15; ++i) strExpected += strZero;
    strExpected += "\r\n";
    EXPECT_EQ(strExpected, strReport);
}

TEST(MemDumpReport, TheKeyExplainsTheLetters)
{
    std::string strKey = Written([](COsMemReportFile& a_report) { OsMemWriteKey(a_report); });
    EXPECT_EQ("\r\nKey\r\n" + Repeat('~', 73) +
                  "\r\n\r\nr - readonly          w - read/write       x - executable\r\n"
                  "c - copy-on-write     g - guard page       ? - not accessed\r\n"
                  ". - free              (uppercase means it's shared)\r\n\r\n",
              strKey);
}

TEST(MemDumpReport, ModulesAreListedByAddress)
{
    COsMemPsapi psapi;
    ASSERT_TRUE(psapi.Load(true));
    bool bWritten = false;
    std::string strModules =
        Written([&](COsMemReportFile& a_report) { bWritten = OsMemWriteModules(a_report, psapi); });
    ASSERT_TRUE(bWritten);

    std::string strHead = "DLLs\r\nAddress    Size     Filename\r\n" + Repeat('~', 73) + "\r\n";
    ASSERT_EQ(0u, strModules.find(strHead));
    std::vector<std::string> astrLines;
    // Splits the rest into lines without their CRLF; each line is one module.
    for (size_t sizetAt = strHead.size(); sizetAt < strModules.size();)
    {
        size_t sizetEnd = strModules.find("\r\n", sizetAt);
        ASSERT_NE(std::string::npos, sizetEnd);
        astrLines.push_back(strModules.substr(sizetAt, sizetEnd - sizetAt));
        sizetAt = sizetEnd + 2;
    }
    ASSERT_GE(astrLines.size(), 2u) << "at least the program and ntdll";
    // Each line starts with a fixed-width upper-case hex address, so plain string order of the
    // lines is address order.
    for (size_t i = 1; i < astrLines.size(); ++i) EXPECT_LT(astrLines[i - 1], astrLines[i]);

    char szProgram[MAX_PATH];
    GetModuleFileNameA(nullptr, szProgram, MAX_PATH);
    HMODULE hprogram = GetModuleHandleA(nullptr);
    // The program's image size comes from its PE headers: the DOS header's e_lfanew gives the
    // offset of the NT headers.
    const IMAGE_NT_HEADERS* pntheaders = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        reinterpret_cast<const char*>(hprogram) + reinterpret_cast<const IMAGE_DOS_HEADER*>(hprogram)->e_lfanew);
    char szSize[16];
    // A module line is the address, a space, the size right-aligned in ten columns, a space, then
    // the full path.
    snprintf(szSize, sizeof(szSize), " %10d ", static_cast<int>(pntheaders->OptionalHeader.SizeOfImage));
    std::string strProgram = Hex(reinterpret_cast<uintptr_t>(hprogram)) + szSize + szProgram;
    EXPECT_NE(astrLines.end(), std::find(astrLines.begin(), astrLines.end(), strProgram)) << strModules;
}

TEST(MemDumpWorkingSet, TheListIsAskedForTwiceAndNeverReadPastItsBuffer)
{
    COsMemPsapi psapi;
    psapi.m_pfnQueryWorkingSet = FakeQueryWorkingSet;
    std::vector<ULONG_PTR> auptr = {0x30004, 0x10004, 0x20004};
    COsMemWorkingSet workingset;
    OsMemSnapshot snapshot;

    // A probe that fails with any error other than ERROR_BAD_LENGTH makes Query fail.
    Fake(auptr, 3, ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(workingset.Query(psapi, &snapshot)) << "only a list too long for the probe may fail it";

    Fake(auptr, 3, 0);
    ASSERT_TRUE(workingset.Query(psapi, &snapshot));
    // The list is asked for twice: a probe for the count, then the read itself.
    EXPECT_EQ(2, s_iFakeCalls);
    // Query also fills the memory status, so the total physical memory is not zero.
    EXPECT_NE(0u, snapshot.m_memorystatus.ullTotalPhys);
    ASSERT_EQ(3u, snapshot.m_sizetPages);
    EXPECT_TRUE(std::equal(auptr.begin(), auptr.end(), snapshot.m_puptrEntry));

    // A count beyond the room given is cut to the room: 3 * 4 + 4096 entries.
    Fake(auptr, 1000000, 0);
    ASSERT_TRUE(workingset.Query(psapi, &snapshot));
    EXPECT_EQ(4108u, snapshot.m_sizetPages);
    // Past the three copied entries the buffer reads zero, and the analysis treats such entries as
    // unused.
    EXPECT_EQ(0u, snapshot.m_puptrEntry[4107]);
}

TEST(MemDumpWorkingSet, TheReportOfAWorkingSetEndsWhereAStepFails)
{
    COsMemPsapi psapi;
    ASSERT_TRUE(psapi.Load(true));
    psapi.m_pfnQueryWorkingSet = FakeQueryWorkingSet;
    // Pages 0x10000 to 0x12000 form one run, and 0x40000 with protection 2 stands alone. That
    // gives two used ranges and two gaps, 0 to 0xF000 and 0x13000 to 0x3F000.
    std::vector<ULONG_PTR> auptr = {0x10004, 0x11004, 0x12004, 0x40002};

    Fake(auptr, auptr.size(), 0);
    std::string strReport = Written([&](COsMemReportFile& a_report) { OsMemWriteReport(a_report, psapi); });
    char szProgram[MAX_PATH];
    GetModuleFileNameA(nullptr, szProgram, MAX_PATH);
    // Each part is searched from where the previous one began, so the parts must appear in this
    // order. The program path is found twice: under Application and among the DLLs.
    const std::string astrParts[] = {
        "ORB Memory Dump (", std::string("\r\nApplication:          ") + szProgram + "\r\n",
        "Pages:                       4\r\nFree Chunks:                 2\r\nUsed Chunks:                 2\r\n",
        "Top 16 Largest Contiguous Used Chunks in User-Space:\r\n  " + Hex(0x10000) + ":" + Hex(0x12000),
        "DLLs\r\n", szProgram, "\r\nKey\r\n",
        "Memory Dump\r\n" + Repeat('~', 73) + "\r\n\r\n" + Hex(0) + " " + Repeat('.', 16) + "www" + Repeat('.', 45) +
            "\r\n" + Hex(0x40000) + " x" + Repeat('.', 63) + "\r\n"};
    size_t sizetAt = 0;
    for (const std::string& strPart : astrParts)
    {
        size_t sizetFound = strReport.find(strPart, sizetAt);
        ASSERT_NE(std::string::npos, sizetFound) << strPart << "\n" << strReport;
        sizetAt = sizetFound;
    }
    EXPECT_EQ(0u, strReport.find("ORB Memory Dump ("));
    EXPECT_EQ(strReport.size(), sizetAt + astrParts[7].size()) << "the page map ends the report";

    // Without the module list the report stops after the used ranges.
    psapi.m_pfnEnumProcessModules = FailingEnumProcessModules;
    Fake(auptr, auptr.size(), 0);
    strReport = Written([&](COsMemReportFile& a_report) { OsMemWriteReport(a_report, psapi); });
    size_t sizetUsed = strReport.find("Top 16 Largest Contiguous Used Chunks in User-Space:\r\n");
    ASSERT_NE(std::string::npos, sizetUsed);
    std::string strRest = strReport.substr(sizetUsed);
    EXPECT_EQ(18, std::count(strRest.begin(), strRest.end(), '\n')) << "title, 16 ranges, empty line";
    // Only two used ranges exist, so the text ends with the zero line of slot 16 and then the
    // blank line.
    EXPECT_EQ("        0.000 MB\r\n\r\n", strRest.substr(strRest.size() - 20));

    // Without the working set there is no report at all.
    Fake(auptr, auptr.size(), ERROR_INVALID_PARAMETER);
    // When the probe fails nothing at all is written, not even the heading.
    EXPECT_EQ("", Written([&](COsMemReportFile& a_report) { OsMemWriteReport(a_report, psapi); }));
}
