// The log header: the lines before the first line of a file and the identity
// lines, and the version texts the configuration gives it.
#include "test_log.h"
#include "os_coscfg.h"

#include <atomic>
#include <regex>
#include <thread>
#include <string>
#include <vector>

using logtest::LogLine;
using logtest::LogTest;
using logtest::ScopedLog;

namespace
{
// The full path of this process's executable file, which the appInfo and dllInfo header lines are
// expected to show; the buffer starts empty, so a failed call gives an empty string.
std::string ProgramPath()
{
    char szModule[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    return szModule;
}

// Uses regex_match rather than regex_search, so the pattern must cover the whole message, not just
// a part of it.
bool Matches(const std::string& a_strText, const char* a_szPattern)
{
    return std::regex_match(a_strText, std::regex(a_szPattern));
}

// Removes only trailing blanks, so a padded 24-character module column such as "os_coslog_header"
// plus eight blanks compares equal to the bare name.
std::string TrimRight(std::string a_str)
{
    while (!a_str.empty() && a_str.back() == ' ') a_str.pop_back();
    return a_str;
}

// Counts the messages that begin with the prefix: compare returns 0 only when the first
// prefix-length characters match, and each bool adds 0 or 1.
size_t CountPrefix(const std::vector<LogLine>& a_alines, const std::string& a_strPrefix)
{
    size_t sizetCount = 0;
    for (const LogLine& line : a_alines) sizetCount += line.m_strMessage.compare(0, a_strPrefix.size(), a_strPrefix) == 0;
    return sizetCount;
}
}  // namespace

TEST_F(LogTest, FirstLineFollowsFiveHeaderLines)
{
    {
        // Level 0 leaves debug off, which the opening line reports as Debug=0.
        ScopedLog log(m_strPath, 0);
        // The last error is set before the first line is printed, so the test can check that the
        // header lines carry 0 while the caller's own line keeps this value.
        SetLastError(ERROR_FILE_NOT_FOUND);
        log->Print(OS_HERE, OS_LOG_ERROR, "first");
        log->Print(OS_HERE, OS_LOG_ERROR, "second");
    }
    std::vector<std::string> astrLines = logtest::ReadLines(m_strPath);
    // Seven lines: the five header lines, then "first" and "second".
    ASSERT_EQ(7u, astrLines.size());
    std::vector<LogLine> alines(astrLines.size());
    for (size_t i = 0; i < astrLines.size(); ++i)
    {
        ASSERT_TRUE(logtest::ParseLine(astrLines[i], &alines[i])) << astrLines[i];
        char szCounter[8];
        snprintf(szCounter, sizeof(szCounter), "%05d", static_cast<int>(i));
        EXPECT_EQ(szCounter, alines[i].m_strCounter);
    }
    // The header is the library's: its lines name the log header as their
    // source, not the caller whose line happened to come first.
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ("os_coslog_header", TrimRight(alines[i].m_strModule)) << i;
        // A header line must not take the line number of the Print call that caused the header to
        // be written.
        EXPECT_NE(alines[5].m_iLine, alines[i].m_iLine) << i;
        EXPECT_EQ(0, alines[i].m_lLastError) << i;
    }
    EXPECT_EQ("test_log_header", TrimRight(alines[5].m_strModule));
    EXPECT_EQ(static_cast<long>(ERROR_FILE_NOT_FOUND), alines[5].m_lLastError) << "the caller's own line keeps its error";
    EXPECT_TRUE(Matches(alines[0].m_strMessage, "### \\(\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\) "
                                                "Debug=0 DebugFilter=<> Version=~3\\.5\\.0\\.0"))
        << alines[0].m_strMessage;
    EXPECT_TRUE(Matches(alines[1].m_strMessage,
                        "### systemInfo <arch:\\d+ ps:\\d+ pmask:0x[0-9a-f]{8} ncpu:\\d+ cputype:\\d+ cpulevel:\\d+ "
                        "cpurev:\\d+ bits:proc-\\d+/mach-\\d+ spd:~\\d+ pmem:\\d+/\\d+ vmem:\\d+/\\d+ memload:\\d+ "
                        "proc-affinity:0x[0-9a-f]{8} sys-affinity:0x[0-9a-f]{8}>"))
        << alines[1].m_strMessage;
    // The process bits follow the test build's pointer width: "bits:proc-64/" on a 64-bit build
    // and "bits:proc-32/" on a 32-bit one.
    std::string strBits = "bits:proc-" + std::to_string(sizeof(void*) * 8) + "/";
    EXPECT_NE(std::string::npos, alines[1].m_strMessage.find(strBits)) << alines[1].m_strMessage;

    std::smatch match;
    // Group 1 captures the decimal build number and group 2 the eight hex digits that follow it.
    std::regex regexOs("### osInfo <Os:windows Major:\\d+ Minor:\\d+ Build:(\\d+)/0x([0-9a-f]{8}) Platform:2 Info:\\[.*\\]>");
    ASSERT_TRUE(std::regex_match(alines[2].m_strMessage, match, regexOs)) << alines[2].m_strMessage;
    // Both groups must hold the same number; for example, Build:10 goes with 0x0000000a.
    EXPECT_EQ(std::stoul(match.str(1)), std::stoul(match.str(2), nullptr, 16));

    // Without a configuration the build and package texts are empty.
    EXPECT_EQ("### appInfo <" + ProgramPath() + "> internal=1.2.3.4 build= package=", alines[3].m_strMessage);
    EXPECT_EQ("### dllInfo <" + ProgramPath() + "> internal=1.2.3.4 build= package=", alines[4].m_strMessage);
    EXPECT_EQ("first", alines[5].m_strMessage);
    EXPECT_EQ("second", alines[6].m_strMessage);
}

// With a configuration the header shows the build text of the version tags
// and the package text of the program's "VERSION" resource.
TEST_F(LogTest, ConfigurationGivesBuildAndPackageTexts)
{
    // Points ORB_SHGETFOLDERPATH at the temporary folder while folders is alive.
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", m_temp.Path().c_str());
    const OsCfgVersion aszVersion = {};
    // A configuration without an entity resolves no folders: nothing but its store.
    COsCfg oscfg("logtest", OS_CFGENTITY_NONE, nullptr, aszVersion);
    // Creating the configuration makes it g_poscfg, and the header reads its build and package
    // texts from there.
    ASSERT_EQ(&oscfg, g_poscfg);
    // The four tags become two digits each: "03", "0x5", "08" and "9" give 03, 05, 08, 09. "08"
    // reads as decimal eight, not as an octal number.
    oscfg.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MAJORNUM, "03");
    oscfg.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MINORNUM, "0x5");
    oscfg.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_PATCHNUM, "08");
    oscfg.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_BUILDNUM, "9");
    EXPECT_STREQ("03050809", oscfg.GetBuild()) << "two-digit tags read as decimal";
    // The package and version texts do not follow the tags set above: the patch tag is 8, yet they
    // show 2.
    EXPECT_STREQ("3050200", oscfg.GetPackage());
    EXPECT_STREQ("3050200", oscfg.GetVersionText(false));
    EXPECT_STREQ("3.5.2", oscfg.GetVersionText(true));
    {
        ScopedLog log(m_strPath, 1);
        // GetPackage is called while a logger is live; Suspend(0) returns the previous switch, and
        // 0 proves the call did not leave the log suspended.
        oscfg.GetPackage();
        EXPECT_EQ(0, log->Suspend(0)) << "GetPackage gives the log back as it was";
        log->Print(OS_HERE, OS_LOG_ERROR, "line");
    }
    std::vector<LogLine> aheader = logtest::HeaderLines(m_strPath);
    // There are exactly five header lines, since no identity was set.
    ASSERT_EQ(5u, aheader.size());
    EXPECT_EQ("### appInfo <" + ProgramPath() + "> internal=1.2.3.4 build=03050809 package=3050200",
              aheader[3].m_strMessage);
    // Debug is on, yet the resource object's creation and deletion are not traced.
    std::vector<std::string> astrMessages = logtest::Messages(m_strPath);
    ASSERT_FALSE(astrMessages.empty());
    EXPECT_EQ("line", astrMessages[0]);
    for (const std::string& strMessage : astrMessages) EXPECT_EQ(std::string::npos, strMessage.find("COsResource"));
}

// The package query keeps only its own thread's lines out of the log: other
// threads write on meanwhile, and two threads querying at once leave the log
// on. It runs inside the writer while the header is written, and on its own.
TEST_F(LogTest, PackageQueryQuietsOnlyItsOwnThread)
{
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", m_temp.Path().c_str());
    const OsCfgVersion aszVersion = {};
    COsCfg oscfg("logtest", OS_CFGENTITY_NONE, nullptr, aszVersion);
    // The writer prints many lines so that the two query threads overlap a good number of its
    // writes.
    const int LINES = 1500;
    {
        ScopedLog log(m_strPath, 0);
        // QuietThread returns the previous setting. While this thread is quiet, the other thread's
        // line is still written and this thread's own line is dropped.
        EXPECT_FALSE(log->QuietThread(true));
        std::thread other([&log] { log->Print(OS_HERE, OS_LOG_ERROR, "other thread"); });
        other.join();
        log->Print(OS_HERE, OS_LOG_ERROR, "quiet thread");
        EXPECT_TRUE(log->QuietThread(false));
        log->Print(OS_HERE, OS_LOG_ERROR, "quiet no more");

        std::atomic<bool> bDone(false);
        // Each query thread calls GetPackage repeatedly until the writer is done, so quiet periods
        // on two threads can overlap and interleave with the writer.
        auto query = [&oscfg, &bDone] {
            while (!bDone) oscfg.GetPackage();
        };
        std::thread query1(query);
        std::thread query2(query);
        for (int i = 1; i <= LINES; ++i) log->Print(OS_HERE, OS_LOG_ERROR, "n%d", i);
        bDone = true;
        query1.join();
        query2.join();
        log->Print(OS_HERE, OS_LOG_ERROR, "after the queries");
    }
    std::vector<std::string> astrMessages = logtest::Messages(m_strPath);
    // 1503 messages: "other thread", "quiet no more", n1 to n1500, and "after the queries". "quiet
    // thread" is the one line that is missing.
    ASSERT_EQ(static_cast<size_t>(LINES + 3), astrMessages.size()) << "lines were dropped";
    EXPECT_EQ("other thread", astrMessages[0]);
    EXPECT_EQ("quiet no more", astrMessages[1]);
    EXPECT_EQ("n1", astrMessages[2]);
    EXPECT_EQ("after the queries", astrMessages.back());
}

// An identity line follows each change once; the data source's only with a
// product family, the application's only while the state byte is above 2.
TEST_F(LogTest, IdentityLinesFollowEachChangeOnce)
{
    // A state of 2 holds back the application identity line until the byte is raised above 2.
    uint8_t byState = 2;
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "no identity yet");
        // The non-empty family "Scanners" lets the identity line be written once, ahead of the
        // next ordinary line.
        log->SetDsIdentity("Orb", "Scanners", "S-100", 3, 5, 2, 1, "info", 2, 4, 0x20000003);
        log->Print(OS_HERE, OS_LOG_ERROR, "after the data source");
        log->Print(OS_HERE, OS_LOG_ERROR, "not repeated");
        // With an empty family no identity line follows, yet the stored fields are still replaced,
        // as GetDsIdentity shows below.
        log->SetDsIdentity("Orb", "", "S-100", 3, 5, 2, 1, nullptr, 2, 4, 1);
        log->Print(OS_HERE, OS_LOG_ERROR, "no family, no line");

        const char* szFamily = nullptr;
        const char* szInfo = nullptr;
        uint32_t u32Groups = 0;
        int32_t lMinor = 0;
        // Null pointers skip the fields the test does not read.
        log->GetDsIdentity(nullptr, &szFamily, nullptr, nullptr, &lMinor, nullptr, nullptr, &szInfo, nullptr, nullptr,
                           &u32Groups);
        EXPECT_STREQ("", szFamily);
        EXPECT_STREQ("", szInfo) << "a null text is stored empty";
        EXPECT_EQ(5, lMinor);
        EXPECT_EQ(1u, u32Groups);

        log->SetStatePointer(&byState);
        log->SetAppIdentity("Acme", "Apps", "Viewer", 1, 0, 2, 1, "app", 2, 4, 3);
        log->Print(OS_HERE, OS_LOG_ERROR, "state 2");
        byState = 3;
        log->Print(OS_HERE, OS_LOG_ERROR, "state 3");
        log->Print(OS_HERE, OS_LOG_ERROR, "state 3 again");
    }
    std::vector<LogLine> aheader = logtest::HeaderLines(m_strPath);
    // Each identity line appears once, even though later lines follow the change.
    EXPECT_EQ(1u, CountPrefix(aheader, "### dsIdentity <"));
    EXPECT_EQ(1u, CountPrefix(aheader, "### appIdentity <"));
    std::vector<std::string> astrLines = logtest::ReadLines(m_strPath);
    std::vector<std::string> astrTail;
    // Starts at index 6, which skips the five header lines and "no identity yet".
    for (size_t i = 6; i < astrLines.size(); ++i)
    {
        LogLine line;
        ASSERT_TRUE(logtest::ParseLine(astrLines[i], &line));
        astrTail.push_back(line.m_strMessage);
    }
    // Grps is printed in hex without padding: 0x20000003 as it is, 3 as 0x3.
    std::vector<std::string> astrExpected = {
        "### dsIdentity <Mnft:'Orb'  Prdfm:'Scanners'  Prdnm:'S-100'  v3.5  Lang:2  Ctry:1  Info:'info'  "
        "TWAIN:2.4  Grps:0x20000003>",
        "after the data source",
        "not repeated",
        "no family, no line",
        "state 2",
        "### appIdentity <Mnft:'Acme'  Prdfm:'Apps'  Prdnm:'Viewer'  v1.0  Lang:2  Ctry:1  Info:'app'  "
        "TWAIN:2.4  Grps:0x3>",
        "state 3",
        "state 3 again",
    };
    EXPECT_EQ(astrExpected, astrTail);
}

// With the own state byte (9) the application identity follows at once.
TEST_F(LogTest, ApplicationIdentityFollowsAtOnceWithTheOwnStateByte)
{
    {
        ScopedLog log(m_strPath, 0);
        // No state pointer is set, so the logger's own state byte, 9, is already above 2; the
        // application identity therefore becomes the sixth header line, at index 5, ahead of
        // "line".
        log->SetAppIdentity("Acme", "Apps", "Viewer", 1, 0, 2, 1, "app", 2, 4, 3);
        log->Print(OS_HERE, OS_LOG_ERROR, "line");
    }
    std::vector<LogLine> aheader = logtest::HeaderLines(m_strPath);
    ASSERT_EQ(6u, aheader.size());
    EXPECT_EQ(0u, aheader[5].m_strMessage.find("### appIdentity <Mnft:'Acme'"));
}
