// Every reader of outside data, fed a fixed-seed sample of truncated and
// mutated documents placed right before an inaccessible page: each input must
// end in a status or a clean load. A crash, a trap of the checked build or a
// read past the input ends the program with the input kept beside it; a hang
// ends in the test's time-out.
#include "hostile.h"

#include "os_coscfg_env.h"
#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_cosxml.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

namespace
{
class Hostile : public testing::TestWithParam<size_t>
{
protected:
    static void SetUpTestSuite() { hostile::ReportFaultsOfInputs(); }
};

TEST_P(Hostile, EveryGeneratedInputEndsInAStatus)
{
    const hostile::Format& format = hostile::Formats()[GetParam()];
    hostile::Drive(format, format.m_u64SampleCount, hostile::DEFAULT_SEED);
    SUCCEED() << format.m_u64SampleCount << " inputs of " << format.m_szName;
}

TEST(HostileGenerator, SequencesAreDeterministicAndStartWithEveryTruncation)
{
    const hostile::Format& format = hostile::Formats()[0];
    hostile::Rng rngA(hostile::DEFAULT_SEED), rngB(hostile::DEFAULT_SEED);
    for (uint64_t u64 = 0; u64 < 200; ++u64)
    {
        std::string strA = hostile::Generate(format, u64, rngA);
        ASSERT_EQ(strA, hostile::Generate(format, u64, rngB)) << u64;
        if (u64 % 2 == 0)
        {
            EXPECT_EQ(format.m_astrSeeds[0].substr(0, u64 / 2), strA) << u64;
        }
    }
}

// Mutations of a document the reader rejects as a whole test little more
// than the first check: the documents the generators start from must load.
TEST(HostileGenerator, TheXmlSeedsLoad)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    for (const hostile::Format& format : hostile::Formats())
    {
        bool bTemplate = std::string(format.m_szName) == "template";
        if (!bTemplate && std::string(format.m_szName) != "xml") continue;
        for (const std::string& strSeed : format.m_astrSeeds)
        {
            COsXml osxml;
            int32_t lLength = static_cast<int32_t>(strSeed.size());
            EXPECT_EQ(OS_STS_SUCCESS,
                      bTemplate ? osxml.DispatchLoad(strSeed.data(), lLength) : osxml.DocumentLoad(strSeed.data(), lLength))
                << strSeed;
        }
    }
}

TEST(HostileGenerator, GuardedBytesFaultOnTheFirstByteAfterTheInput)
{
    hostile::GuardedBytes guarded;
    const char* pch = guarded.PlaceTerminated("abc");
    ASSERT_NE(nullptr, pch);
    EXPECT_STREQ("abc", pch);
    MEMORY_BASIC_INFORMATION mbi;
    ASSERT_NE(0u, VirtualQuery(pch + 4, &mbi, sizeof(mbi)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_NOACCESS), mbi.Protect);
    ASSERT_NE(0u, VirtualQuery(pch + 3, &mbi, sizeof(mbi)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), mbi.Protect);
}

// Inputs the generators found faults with, kept as they are.

// The UTF-16 service-arguments variable is read back as UTF-8 into the
// arguments buffer. A document of fewer units than the buffer has bytes may
// need more bytes than that once converted; the conversion was given one byte
// more room than the buffer has, and wrote there.
TEST(HostileFound, TheUtf16ArgumentsVariableIsReadWithinItsBuffer)
{
    const std::wstring wstrOpen = L"<arguments><logpath>";     // 20 units
    const std::wstring wstrClose = L"</logpath></arguments>";  // 22 units
    const struct
    {
        const char* m_szCase;
        size_t m_sizetAscii;   // filler units of one UTF-8 byte...
        size_t m_sizetTwo;     // ...and of two
        bool m_bFits;
    } acases[] = {
        {"text and terminator fill the buffer", 1, 1002, true},
        {"the terminator one past the buffer", 0, 1003, false},
        {"longer than the buffer", 0, 1100, false},
    };
    hostile::GuardedBytes guarded;
    for (const auto& c : acases)
    {
        std::wstring wstr =
            wstrOpen + std::wstring(c.m_sizetAscii, L'a') + std::wstring(c.m_sizetTwo, L'\u00e9') + wstrClose;
        SetEnvironmentVariableW(L"ORB_OSSERVICESARGUMENTSUNICODE", wstr.c_str());
        char* szValue = guarded.Tail(OS_SERVICES_ARGUMENTSSIZE);
        EOSSTS sts = GetEnv("ORB_OSSERVICESARGUMENTSUNICODE", nullptr, OS_SERVICES_ARGUMENTSSIZE, szValue, true);
        EXPECT_EQ(c.m_bFits ? OS_STS_SUCCESS : OS_STS_NOMEMORY, sts) << c.m_szCase;
        EXPECT_EQ(c.m_bFits ? OS_SERVICES_ARGUMENTSSIZE - 1 : 0, static_cast<int>(strlen(szValue))) << c.m_szCase;
    }
    SetEnvironmentVariableW(L"ORB_OSSERVICESARGUMENTSUNICODE", nullptr);
}

// A utility makes its log folder of the inherited log path and its unique
// name. An empty log path made that "\\name": a folder and a log file at the
// root of the current drive (under Wine, possibly the host's root).
TEST(HostileFound, AnEmptyInheritedLogPathGivesAUtilityNoLogFile)
{
    ostest::TempFolder temp;
    char szFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(szFolder), szFolder);
    SetCurrentDirectoryA(temp.Path().c_str());
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope isisis("ORB_ISISIS", nullptr);
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS",
                               "<arguments>\n\t<logpath></logpath>\n\t<loglevel>0</loglevel>\n\t"
                               "<callersuniquename>hostileparent</callersuniquename>\n</arguments>");
    OsServicesSetRegistration("<uniquename>hostileroot</uniquename><entity>utility</entity>");
    OsServicesStart(nullptr);
    std::string strLogFile = OsServicesGetStartInfo().m_szLogFile;
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    SetCurrentDirectoryA(szFolder);
    std::string strAtTheRoot = temp.Path().substr(0, 2) + "\\hostileroot";
    bool bAtTheRoot = ostest::PathExists(strAtTheRoot);
    ostest::RemoveTree(strAtTheRoot);
    EXPECT_EQ("", strLogFile);
    EXPECT_FALSE(bAtTheRoot);
}

std::string FormatName(const testing::TestParamInfo<size_t>& a_info)
{
    return hostile::Formats()[a_info.param].m_szName;
}

INSTANTIATE_TEST_SUITE_P(Readers, Hostile, testing::Range<size_t>(0, hostile::Formats().size()), FormatName);
}  // namespace
