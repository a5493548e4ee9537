// Platform facts: the class table, the cache and its accessors.
#include "os_coscfg_platform.h"
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

// Each row gives platform, major, minor and product type, and the class and name
// OsPlatformClassify must return. The rows pin these cases: 6.2 workstation still classes as
// WinVista, and 6.1 server as Win2008 rather than Win7. Versions outside the table get class 1 and
// a name built from a two-digit major and minor, so 10.0 gives WinNT1000 and 3.51 gives WinNT0351;
// the non-NT platform gives WinXX0410.
TEST(PlatformClass, TableOfVersions)
{
    const BYTE WS = VER_NT_WORKSTATION;
    const BYTE SRV = VER_NT_SERVER;
    const struct
    {
        DWORD m_dwPlatform, m_dwMajor, m_dwMinor;
        BYTE m_byProduct;
        int32_t m_lClass;
        const char* m_szName;
    } acases[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, WS, 6, "WinNT"},     {VER_PLATFORM_WIN32_NT, 5, 0, SRV, 7, "Win2K"},
        {VER_PLATFORM_WIN32_NT, 5, 1, WS, 8, "WinXP"},     {VER_PLATFORM_WIN32_NT, 5, 2, SRV, 8, "WinXP"},
        {VER_PLATFORM_WIN32_NT, 6, 0, WS, 10, "WinVista"}, {VER_PLATFORM_WIN32_NT, 6, 2, WS, 10, "WinVista"},
        {VER_PLATFORM_WIN32_NT, 6, 0, SRV, 11, "Win2008"}, {VER_PLATFORM_WIN32_NT, 6, 3, SRV, 11, "Win2008"},
        {VER_PLATFORM_WIN32_NT, 6, 1, WS, 12, "Win7"},     {VER_PLATFORM_WIN32_NT, 6, 1, SRV, 11, "Win2008"},
        {VER_PLATFORM_WIN32_NT, 10, 0, WS, 1, "WinNT1000"}, {VER_PLATFORM_WIN32_NT, 3, 51, WS, 1, "WinNT0351"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, WS, 1, "WinXX0410"},
    };
    for (const auto& c : acases)
    {
        // The trace names the row by version and product type, so a failing case can be told from
        // the others.
        SCOPED_TRACE(testing::Message() << c.m_dwMajor << "." << c.m_dwMinor << " product " << int(c.m_byProduct));
        OsPlatformClass osclass = OsPlatformClassify(c.m_dwPlatform, c.m_dwMajor, c.m_dwMinor, c.m_byProduct);
        EXPECT_EQ(c.m_lClass, osclass.m_lClass);
        EXPECT_STREQ(c.m_szName, osclass.m_szName);
    }
}

// The arguments are class, platform and major version. Classes 6 and 7 are refused, while 8 and 12
// pass. For class 1, which the table gives to versions it does not know, the answer rests on
// platform and major version: NT 10 passes, while NT 3 and the non-NT platform do not.
TEST(PlatformClass, XpOrLaterIncludesVersionsTheTableDoesNotKnow)
{
    EXPECT_FALSE(OsPlatformIsXpOrLater(6, VER_PLATFORM_WIN32_NT, 4));
    EXPECT_FALSE(OsPlatformIsXpOrLater(7, VER_PLATFORM_WIN32_NT, 5));
    EXPECT_TRUE(OsPlatformIsXpOrLater(8, VER_PLATFORM_WIN32_NT, 5));
    EXPECT_TRUE(OsPlatformIsXpOrLater(12, VER_PLATFORM_WIN32_NT, 6));
    EXPECT_TRUE(OsPlatformIsXpOrLater(1, VER_PLATFORM_WIN32_NT, 10));    // Windows 10 and 11
    EXPECT_FALSE(OsPlatformIsXpOrLater(1, VER_PLATFORM_WIN32_NT, 3));    // NT 3.51
    EXPECT_FALSE(OsPlatformIsXpOrLater(1, VER_PLATFORM_WIN32_WINDOWS, 6));
    // Checked against the running system, so this test only passes on XP or later.
    EXPECT_TRUE(IsWindowsXpOrLater());
}

TEST(Platform, OperatingSystemFacts)
{
    // These values hold only under Wine; on a real system the class and version depend on the
    // machine, so only the checks after this block apply everywhere.
    if (ostest::RunningUnderWine())
    {
        // Wine 8 presents itself as Windows 7 SP1 workstation.
        EXPECT_EQ(12, GetPlatformInt(OS_PLATFORM_CLASS, 0));
        EXPECT_STREQ("Win7", GetPlatformText(OS_PLATFORM_NAME, 0));
        EXPECT_STREQ("0601", GetPlatformText(OS_PLATFORM_VERSION, 0));
        EXPECT_STREQ("7601", GetPlatformText(OS_PLATFORM_BUILD, 0));
    }
    EXPECT_EQ(1, GetPlatformInt(OS_PLATFORM_ID, 0));
    for (int32_t lAlwaysZero : {4, 5, 28}) EXPECT_EQ(0, GetPlatformInt(lAlwaysZero, 0));
}

TEST(Platform, WordSizesOfProcessAndMachine)
{
    // The process word size follows this build's pointer size: 8 bytes gives 64, anything else 32.
    const int32_t lProcess = sizeof(void*) == 8 ? 64 : 32;
    EXPECT_EQ(lProcess, GetPlatformInt(OS_PLATFORM_PROCESSWORDSIZE, 0));
    BOOL bWow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &bWow64);
    // The machine is 64-bit if the process is, or if a 32-bit process runs under WOW64. bWow64
    // starts FALSE, so a 32-bit process the call does not report as WOW64 reads as being on a
    // 32-bit machine.
    EXPECT_EQ((lProcess == 64 || bWow64) ? 64 : 32, GetPlatformInt(OS_PLATFORM_MACHINEWORDSIZE, 0));
    if (ostest::RunningUnderWine()) { EXPECT_EQ(64, GetPlatformInt(OS_PLATFORM_MACHINEWORDSIZE, 0)); }
}

TEST(Platform, ProcessorRecords)
{
    int32_t lProcessors = GetProcessorCount();
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // The processor count must equal the system's own count from GetSystemInfo.
    EXPECT_EQ(static_cast<int32_t>(si.dwNumberOfProcessors), lProcessors);
    EXPECT_EQ(12u, strlen(GetPlatformText(OS_PLATFORM_VENDOR, 0)));
    // The first character of record 0's brand text must not be a blank, so leading blanks are
    // expected to be stripped from it.
    EXPECT_NE(' ', GetPlatformText(OS_PLATFORM_BRAND, 0)[0]) << "leading blanks removed";
    EXPECT_GT(GetPlatformInt(OS_PLATFORM_FAMILY, 0), 0);
    // Every x86 processor this code runs on has these.
    EXPECT_EQ(1, GetPlatformFlag(OS_PLATFORM_FPU, 0));
    EXPECT_EQ(1, GetPlatformFlag(OS_PLATFORM_SSE2, 0));
    // The 64-bit accessor also answers flag facts, with the same 1, while GetPlatformInt refuses
    // them.
    EXPECT_EQ(1, GetPlatformInt64(OS_PLATFORM_SSE2, 0));

    // Past the filled records: zeros and empty texts.
    for (int32_t lIndex : {OS_PLATFORM_PROCESSORRECORDS - 1, OS_PLATFORM_PROCESSORRECORDS, 1000, -1})
    {
        // Indices that hold a real record are skipped. With 8 processors and more than 8 records,
        // all four indices are checked; when the processors fill every record,
        // OS_PLATFORM_PROCESSORRECORDS - 1 is a real record and is skipped.
        if (lIndex >= 0 && lIndex < lProcessors) continue;
        SCOPED_TRACE(lIndex);
        EXPECT_EQ(0, GetPlatformInt(OS_PLATFORM_FAMILY, lIndex));
        EXPECT_EQ(0, GetPlatformInt(OS_PLATFORM_SPEED, lIndex));
        EXPECT_EQ(0, GetPlatformFlag(OS_PLATFORM_FPU, lIndex));
        // A record out of range gives an empty text, not null.
        EXPECT_STREQ("", GetPlatformText(OS_PLATFORM_VENDOR, lIndex));
    }
}

TEST(Platform, MemoryFigures)
{
    int64_t llTotal = GetPlatformInt64(OS_PLATFORM_PHYSICALTOTAL, 0);
    int64_t llAvailable = GetPlatformInt64(OS_PLATFORM_PHYSICALAVAILABLE, 0);
    EXPECT_GT(llTotal, 0);
    EXPECT_GT(llAvailable, 0);
    // Available physical memory must not exceed the total, and the load is read as a percentage
    // from 0 to 100.
    EXPECT_LE(llAvailable, llTotal);
    EXPECT_GT(GetPlatformInt64(OS_PLATFORM_VIRTUALTOTAL, 0), GetPlatformInt64(OS_PLATFORM_VIRTUALAVAILABLE, 0));
    int32_t lLoad = GetPlatformInt(OS_PLATFORM_MEMORYLOAD, 0);
    EXPECT_GE(lLoad, 0);
    EXPECT_LE(lLoad, 100);
}

TEST(Platform, UnsupportedFactsThroughEachAccessor)
{
    for (int32_t lFact : {0, 99, -1})
    {
        EXPECT_EQ(0, GetPlatformInt(lFact, 0));
        EXPECT_EQ(0, GetPlatformInt64(lFact, 0));
        EXPECT_EQ(0, GetPlatformFlag(lFact, 0));
        // Unknown fact numbers, negative ones included, give zero from each numeric accessor and
        // null from the text accessor, where a record out of range gave an empty text.
        EXPECT_EQ(nullptr, GetPlatformText(lFact, 0));
    }
    // Facts of another type are refused by the narrower accessors.
    EXPECT_EQ(0, GetPlatformInt(OS_PLATFORM_PHYSICALTOTAL, 0));
    // A flag fact is refused by GetPlatformInt even though GetPlatformInt64 accepts flags.
    // Likewise a 64-bit fact is refused by GetPlatformInt, and a text fact by GetPlatformInt64.
    EXPECT_EQ(0, GetPlatformInt(OS_PLATFORM_SSE3, 0));
    EXPECT_EQ(0, GetPlatformFlag(OS_PLATFORM_CLASS, 0));
    EXPECT_EQ(nullptr, GetPlatformText(OS_PLATFORM_CLASS, 0));
    EXPECT_EQ(0, GetPlatformInt64(OS_PLATFORM_BRAND, 0));
}

TEST(Platform, ResetCollectsAgain)
{
    int32_t lClass = GetPlatformInt(OS_PLATFORM_CLASS, 0);
    // After the reset the next query collects the facts again: the class must come out the same,
    // and the processor records must be filled again.
    OsPlatformReset();
    EXPECT_EQ(lClass, GetPlatformInt(OS_PLATFORM_CLASS, 0));
    EXPECT_GT(GetProcessorCount(), 0);
}

TEST(Platform, OneRecordWhenTheAffinityMaskHasOneProcessor)
{
    // The first line of the child's output, cut at the first CR or LF (the whole output if there
    // is none), must report one filled record. Its processor count must still be the machine's
    // full count from GetSystemInfo.
    ostest::ProcessResult result = ostest::RunProcess(ostest::SiblingProgram("platform_child.exe"));
    ASSERT_EQ(0u, result.m_dwExitCode);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_EQ("records=1 processors=" + std::to_string(si.dwNumberOfProcessors),
              result.m_strOutput.substr(0, result.m_strOutput.find_first_of("\r\n")));
}

namespace
{
// Counts the indices whose vendor text is non-empty. It reads the first character directly, so it
// relies on records past the filled ones giving an empty string rather than null. On an empty
// cache the first query also makes a collection.
int FilledProcessorRecords()
{
    int iRecords = 0;
    for (int i = 0; i < OS_PLATFORM_PROCESSORRECORDS; ++i)
        if (GetPlatformText(OS_PLATFORM_VENDOR, i)[0]) ++iRecords;
    return iRecords;
}

// Narrows the process to its first processor while it lives.
class FirstProcessorOnly
{
public:
    // Saves the process and system affinity masks; only the process mask is used again, by the
    // destructor.
    FirstProcessorOnly() { GetProcessAffinityMask(GetCurrentProcess(), &m_dwpMask, &m_dwpSystem); }
    // Restores the saved mask whether or not Narrow was called or succeeded.
    ~FirstProcessorOnly() { SetProcessAffinityMask(GetCurrentProcess(), m_dwpMask); }
    // Mask 1 is bit 0 alone, the first processor; the result says whether the system accepted it.
    bool Narrow() { return SetProcessAffinityMask(GetCurrentProcess(), 1) != FALSE; }

private:
    DWORD_PTR m_dwpMask = 0;
    DWORD_PTR m_dwpSystem = 0;
};
}  // namespace

// The facts of the process's first collection outlive the stop: the next start
// fills the cache from them without asking the system again. A collection
// makes one processor record per processor of the affinity mask, so records
// for every processor while the mask holds one show the kept facts; forgetting
// them makes the next query ask again.
TEST(Platform, FactsAreKeptAcrossAStopAndTheNextStart)
{
    // Forgetting first makes the count below a fresh collection under the whole machine's mask, so
    // iAll is the record count the kept facts must show.
    OsPlatformForget();
    const int iAll = FilledProcessorRecords();
    if (iAll < 2) GTEST_SKIP() << "one processor: a kept record and a new one look alike";
    const int32_t lClass = GetPlatformInt(OS_PLATFORM_CLASS, 0);

    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope debug("ORB_DEBUG", nullptr);
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    // The mask is narrowed only after the facts were collected, so any collection from here on
    // would fill a single record.
    FirstProcessorOnly affinity;
    ASSERT_TRUE(affinity.Narrow());
    OsServicesSetRegistration("<arguments><uniquename>platform</uniquename><entity>application</entity></arguments>");
    // Two runs show that the kept facts survive a second start and a second stop, not just one
    // cycle.
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        OsServicesStart(nullptr);
        EXPECT_EQ(iAll, FilledProcessorRecords()) << "start " << iRun;
        EXPECT_EQ(lClass, GetPlatformInt(OS_PLATFORM_CLASS, 0));
        EXPECT_GT(GetPlatformInt64(OS_PLATFORM_PHYSICALTOTAL, 0), 0);
        OsServicesStop();
        EXPECT_EQ(iAll, FilledProcessorRecords()) << "after stop " << iRun;
    }
    // Clears the registration so later tests do not start with it.
    OsServicesSetRegistration(nullptr);

    OsPlatformForget();
    // A collection made now runs under the one-processor mask and fills one record, which shows
    // that the counts of iAll inside the loop came from kept facts.
    EXPECT_EQ(1, FilledProcessorRecords()) << "asked again under the narrowed mask";
    OsPlatformForget();   // later tests see the whole machine again, once the mask is restored
}

// The start reads the system's version but leaves the processor records to
// the first query that needs one: the records then follow the affinity mask
// of that moment, not the mask the start ran under.
TEST(Platform, ProcessorRecordsWaitForTheirFirstQuery)
{
    // The first forget and count check that there are at least two processors; the second forget
    // empties the cache so the start below begins from nothing.
    OsPlatformForget();
    if (FilledProcessorRecords() < 2) GTEST_SKIP() << "one processor: a record now and one at the start look alike";
    OsPlatformForget();

    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope debug("ORB_DEBUG", nullptr);
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    OsServicesSetRegistration("<arguments><uniquename>platform</uniquename><entity>application</entity></arguments>");
    // The start runs under the full mask. Had it collected the processor records, the count below
    // would show all of them instead of one.
    OsServicesStart(nullptr);
    {
        // The block ends the affinity object before the stop, so the mask is restored while
        // services still run.
        FirstProcessorOnly affinity;
        ASSERT_TRUE(affinity.Narrow());
        EXPECT_EQ(1, FilledProcessorRecords());
    }
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    // Drops the record collected under the narrowed mask, so later tests see the whole machine.
    OsPlatformForget();
}
