// The memory report files in the log folder, the crash report of a failed
// allocation, the free-range query and the RAM clean-up, on the real process.
#include "test_mem_shared.h"
#include "os_coscfg.h"
#include "os_coscfg_services.h"

#include <psapi.h>

#include <cstring>
#include <string>

namespace
{
// Wine 8 has no QueryWorkingSet (error 87): the report stops where the working
// set is needed, and the free-range query fails.
const char* const NO_WORKINGSET = "Wine 8 has no QueryWorkingSet";

// Each test gets its own folder and start environment. m_environment is declared after m_folder,
// so m_folder's Path() is ready when m_environment is built.
class MemDumpFile : public ::testing::Test
{
protected:
    ostest::TempFolder m_folder;
    ostest::StartEnvironment m_environment{m_folder.Path()};
    std::string m_strLog;

    // Registers the application and starts the services, after which g_poscfg and g_posmem must
    // exist and the configured log folder must already be on disk.
    void SetUp() override
    {
        OsServicesSetRegistration("<uniquename>memdump</uniquename><entity>application</entity>");
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_poscfg);
        ASSERT_NE(nullptr, g_posmem);
        m_strLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
        ASSERT_TRUE(ostest::PathExists(m_strLog)) << m_strLog;
    }
    // Stops the services and clears the registration, so the next test starts the services again
    // from its own registration.
    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
};

// What every complete report holds, in this order.
void ExpectWholeReport(const std::string& a_strReport)
{
    // Each part is searched from the previous match, so the parts must appear in this order; the
    // heading must also start the text.
    const char* const aszParts[] = {"ORB Memory Dump (", "\r\nUsed Chunks:      ",
                                    "Top 16 Largest Contiguous Free Chunks in User-Space:\r\n",
                                    "Top 16 Largest Contiguous Used Chunks in User-Space:\r\n", "DLLs\r\n",
                                    "\r\nKey\r\n", "Memory Dump\r\n"};
    size_t sizetAt = 0;
    for (const char* szPart : aszParts)
    {
        size_t sizetFound = a_strReport.find(szPart, sizetAt);
        ASSERT_NE(std::string::npos, sizetFound) << szPart;
        sizetAt = sizetFound;
    }
    EXPECT_EQ(0u, a_strReport.find("ORB Memory Dump ("));
}
}  // namespace

TEST_F(MemDumpFile, TheReportReplacesAnOlderOneInTheLogFolder)
{
    std::string strDefault = m_strLog + "\\OrbMem.txt";
    // An older report, longer than the new one. The new report must replace it rather than write
    // over its start.
    memtest::WriteWholeFile(strDefault, std::string(100000, 'J'));
    // nullptr writes the default OrbMem.txt; a bare name is placed in the log folder.
    g_posmem->DumpSystem(nullptr);
    g_posmem->DumpSystem("Mine.txt");

    ASSERT_TRUE(ostest::PathExists(m_strLog + "\\Mine.txt"));
    std::string strReport = ostest::ReadFile(strDefault);
    EXPECT_EQ(std::string::npos, strReport.find('J')) << "nothing of the older, longer report is left";
    // Under Wine the file is still replaced, but left empty.
    if (ostest::RunningUnderWine())
    {
        EXPECT_EQ("", strReport) << "the report ends where the working set cannot be read";
        GTEST_SKIP() << NO_WORKINGSET;
    }
    ExpectWholeReport(strReport);
    ExpectWholeReport(ostest::ReadFile(m_strLog + "\\Mine.txt"));
}

TEST_F(MemDumpFile, NoReportIsWrittenOutsideTheLogFolder)
{
    ostest::TempFolder outside;
    std::string strAbsolute = outside.Join("absolute.txt");
    // A name that climbs out of the folder, one that names a subfolder and an absolute path are
    // each refused.
    const char* const aszNames[] = {"..\\escaped.txt", "sub\\inner.txt", strAbsolute.c_str()};
    for (const char* szName : aszNames) g_posmem->DumpSystem(szName);
    EXPECT_FALSE(ostest::PathExists(m_strLog + "\\..\\escaped.txt"));
    // The subfolder is not even created.
    EXPECT_FALSE(ostest::PathExists(m_strLog + "\\sub"));
    EXPECT_FALSE(ostest::PathExists(strAbsolute));

    // A log folder that cannot be written to gets nothing, and is not created.
    std::string strMissing = m_folder.Join("missing\\log");
    const char* szLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
    // Points the log folder two levels into a folder that does not exist, then sets it back after
    // one dump.
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, strMissing.c_str());
    g_posmem->DumpSystem(nullptr);
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, szLog);
    EXPECT_FALSE(ostest::PathExists(m_folder.Join("missing")));
}

TEST_F(MemDumpFile, AFailedAllocationWritesTheCrashReportAndReleasesTheLock)
{
    std::string strCrash = m_strLog + "\\OrbMemCrash.txt";
    // A request for 0xFFFFFFFF bytes fails, and the failure itself writes OrbMemCrash.txt.
    EXPECT_EQ(nullptr, g_posmem->OsMemAlloc(0xFFFFFFFFu, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    EXPECT_TRUE(ostest::PathExists(strCrash)) << "ordinary allocation";
    // Deleted so the shared allocation below is seen to write its own report.
    ASSERT_TRUE(DeleteFileA(strCrash.c_str()));

    std::string strMissing = m_folder.Join("no such block.dat");
    // Opening a shared block whose file does not exist fails in the same way.
    EXPECT_EQ(nullptr, g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strMissing.c_str(), 0, 0, 0,
                                                  OS_SHAREDLOCK_NONE, 0, OS_HERE));
    EXPECT_TRUE(ostest::PathExists(strCrash)) << "shared allocation";

    // The lock the failed calls held is free again.
    void* pv = g_posmem->OsMemAlloc(16, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    EXPECT_NE(nullptr, pv);
    g_posmem->OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
    if (ostest::RunningUnderWine()) GTEST_SKIP() << NO_WORKINGSET;
    ExpectWholeReport(ostest::ReadFile(strCrash));
}

TEST(MemFreeChunks, TheRecordHoldsTheSixteenLargestFreeRanges)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // A null record is refused at once.
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemGetFreeChunks(nullptr));

    OsMemFreeList osmemlist;
    // The 0xAB fill shows whether a failed query clears the record and whether a successful one
    // writes every slot.
    memset(&osmemlist, 0xAB, sizeof(osmemlist));
    EOSSTS sts = osmem.OsMemGetFreeChunks(&osmemlist);
    if (ostest::RunningUnderWine())
    {
        EXPECT_EQ(OS_STS_FAILURE, sts);
        EXPECT_TRUE(memtest::AllZero(&osmemlist, sizeof(osmemlist))) << "a failed query leaves a cleared record";
        GTEST_SKIP() << NO_WORKINGSET;
    }
    ASSERT_EQ(OS_STS_SUCCESS, sts);
    EXPECT_EQ(OS_MEM_CHUNKS, osmemlist.m_lCount);
    EXPECT_GT(osmemlist.m_au64Size[0], 0u);
    // Sizes run largest first and never rise.
    for (int32_t l = 1; l < OS_MEM_CHUNKS; ++l) EXPECT_LE(osmemlist.m_au64Size[l], osmemlist.m_au64Size[l - 1]);
}

TEST(MemDiagnostics, WithoutAnImplementationTheyDoNothing)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // With the implementation deleted, each diagnostic must return without using it; only the
    // free-range query reports a failure.
    OsMemDelete(OS_HERE, osmem.m_posmemimpl);
    OsMemFreeList osmemlist = {};
    EXPECT_EQ(OS_STS_FAILURE, osmem.OsMemGetFreeChunks(&osmemlist));
    osmem.OsMemList(nullptr);
    osmem.DumpSystem(nullptr);
    osmem.CleanRam();
}

TEST(MemCleanRam, TheWorkingSetIsTrimmed)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    // Make 32 MB resident so that trimming has something to remove.
    const SIZE_T sizetBytes = 32 * 1024 * 1024;
    char* pch = static_cast<char*>(VirtualAlloc(nullptr, sizetBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, pch);
    // Writes one byte in each 4096-byte page so every page is resident before the first measure.
    for (SIZE_T i = 0; i < sizetBytes; i += 4096) pch[i] = 1;
    PROCESS_MEMORY_COUNTERS before = {};
    PROCESS_MEMORY_COUNTERS after = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    osmem.CleanRam();
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    // Released only after the second measure, so the release does not count as trimming.
    VirtualFree(pch, 0, MEM_RELEASE);
    if (ostest::RunningUnderWine()) GTEST_SKIP() << "Wine 8 does not trim working sets";
    // Trimming must remove more than half of the 32 MB touched, that is, over 16 MB.
    EXPECT_LT(after.WorkingSetSize, before.WorkingSetSize - sizetBytes / 2);
}
