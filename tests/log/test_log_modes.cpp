// The level value: which levels each mode lets through, and the bits that are
// latched and removed (append, flush, level 32, report).
#include "test_log.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using logtest::LogLine;
using logtest::LogTest;
using logtest::ScopedLog;

namespace
{
// Each value is logged once, at that same level, by LevelsWritten; the table in
// ModeBitsChooseTheLevelsWritten lists which of them each level value lets through.
const uint32_t s_au32Levels[] = {1, 4, 8, 32, 64, 256, 4352, 33024, 33280, 20};

// The levels written when every level of s_au32Levels is logged once.
std::vector<std::string> LevelsWritten(const std::string& a_strPath, int32_t a_lLevel)
{
    {
        // The inner scope deletes the logger before the file is read back, so every line is in the
        // file when Messages reads it.
        ScopedLog log(a_strPath, a_lLevel);
        // Echo is switched off so that only what reaches the file is compared.
        log->SetEcho(0);
        for (uint32_t u32Level : s_au32Levels) log->Print(OS_HERE, u32Level, "%u", u32Level);
    }
    // Messages keeps only ordinary lines, so the header lines never show in the result.
    return logtest::Messages(a_strPath);
}
}  // namespace

TEST_F(LogTest, ModeBitsChooseTheLevelsWritten)
{
    typedef std::vector<std::string> Levels;
    struct Case
    {
        int32_t m_lLevel;
        Levels m_astrWritten;
    };
    // Read against s_au32Levels: mode 0 writes all but 32, and 1024 adds 32; 16 narrows the list
    // to 1, 8 and 64, and 16|1024 adds 32 back; 64 writes 1, 64, 256, 4352, 33024 and 33280 but
    // not 4, 8 or 20; 64|16 gives the same list as 16 alone.
    const Case acase[] = {
        {0, {"1", "4", "8", "64", "256", "4352", "33024", "33280", "20"}},
        {1024, {"1", "4", "8", "32", "64", "256", "4352", "33024", "33280", "20"}},
        {16, {"1", "8", "64"}},
        {16 | 1024, {"1", "8", "32", "64"}},
        {64, {"1", "64", "256", "4352", "33024", "33280"}},
        {64 | 16, {"1", "8", "64"}},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_lLevel);
        EXPECT_EQ(c.m_astrWritten, LevelsWritten(m_strPath, c.m_lLevel));
    }
}

TEST_F(LogTest, Level32LatchAndReportRequestAreRemovedFromTheValue)
{
    // 1024|256|512|1 is 1793; bits 1024 and 256 are taken out and latched, so GetDebug reports 513
    // and both flags read 1.
    ScopedLog log(m_strPath, 1024 | 256 | 512 | 1);
    EXPECT_EQ(512 | 1, log->GetDebug());
    EXPECT_EQ(1, log->IsLevel32Enabled());
    EXPECT_EQ(1, log->IsReportRequested());

    ScopedLog plain(m_strPath, 0);
    EXPECT_EQ(0, plain->IsLevel32Enabled());
    // Configure strips the same two bits and also bit 2: 1024|256|2|1 is 1283, and only 1 is left
    // in the value.
    plain->Configure(nullptr, 1024 | 256 | 2 | 1, nullptr, nullptr);
    EXPECT_EQ(1, plain->GetDebug());
    EXPECT_EQ(1, plain->IsLevel32Enabled());
    EXPECT_EQ(1, plain->IsReportRequested());
}

// The flush bit is latched by the first line that passes both filters.
TEST_F(LogTest, FlushBitIsLatchedByTheFirstLineWritten)
{
    // Value 5 is 4|1, with a filter that matches no source file, so the debug line from
    // os_cosfile.cpp below is dropped.
    ScopedLog log(m_strPath, 4 | 1, "nomatch");
    log->Print(".\\os_cosfile.cpp", 1, OS_LOG_DEBUG, "filtered out");
    EXPECT_EQ(5, log->GetDebug()) << "a dropped line latches nothing";
    EXPECT_EQ(0, log.Impl().m_lFlushEveryLine);
    // An error line passes both filters, so bit 4 moves out of the value into m_lFlushEveryLine
    // and 5 becomes 1.
    log->Print(".\\os_cosfile.cpp", 2, OS_LOG_ERROR, "errors pass every filter");
    EXPECT_EQ(1, log->GetDebug());
    EXPECT_EQ(1, log.Impl().m_lFlushEveryLine);
}

TEST_F(LogTest, ZeroFieldsModeShowsZeroCounterTimeAndLastError)
{
    {
        // Value 33 is 32|1; printing must leave it unchanged, which the check below confirms.
        ScopedLog log(m_strPath, 33);
        // Setting the last error to 5 first shows that the lines print 0 instead of the real
        // value, while the thread's own value stays 5.
        SetLastError(5);
        log->Print(OS_HERE, OS_LOG_ERROR, "first");
        log->Print(OS_HERE, OS_LOG_ERROR, "second");
        EXPECT_EQ(5u, GetLastError()) << "only the line shows 0";
        EXPECT_EQ(33, log->GetDebug()) << "the mode stays";
    }
    // (Debug is on: the logger's deletion is traced after them.)
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_LE(2u, alines.size());
    // Only the first two lines are checked, because the deletion trace follows them.
    alines.resize(2);
    for (const LogLine& line : alines)
    {
        EXPECT_EQ("00000", line.m_strCounter);
        EXPECT_EQ("000000000", line.m_strTime);
        EXPECT_EQ(0, line.m_lLastError);
    }
}

// Bit 2 keeps the file's old lines at the opening line, but only once
// Configure has latched it; at creation it stays in the value.
TEST_F(LogTest, AppendBitTakesEffectThroughConfigure)
{
    struct Case
    {
        int32_t m_lCreateLevel;
        bool m_bConfigure;   // Configure with the current level value
        bool m_bOldKept;
        int32_t m_lDebugAfter;
    };
    // Creating with 2 alone truncates the file and leaves 2 in the value; creating with 2 and then
    // calling Configure keeps the old line and takes 2 out; creating with 0 and then calling
    // Configure truncates.
    const Case acase[] = {
        {0, false, false, 0},
        {2, false, false, 2},
        {2, true, true, 0},
        {0, true, false, 0},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(testing::Message() << c.m_lCreateLevel << " configure " << c.m_bConfigure);
        // Each case rewrites the file with a single old line, so whether it survives shows at
        // index 0.
        std::ofstream(m_strPath, std::ios::binary) << "old line\r\n";
        {
            ScopedLog log(m_strPath, c.m_lCreateLevel);
            // Configure is given the value the log already has, so the cases differ only in
            // whether Configure runs.
            if (c.m_bConfigure) log->Configure(m_strPath.c_str(), log->GetDebug(), nullptr, nullptr);
            log->Print(OS_HERE, OS_LOG_ERROR, "new line");
            EXPECT_EQ(c.m_lDebugAfter, log->GetDebug());
        }
        std::vector<std::string> astrLines = logtest::ReadLines(m_strPath);
        ASSERT_FALSE(astrLines.empty());
        EXPECT_EQ(c.m_bOldKept, astrLines[0] == "old line");
        EXPECT_NE(astrLines.end(), std::find_if(astrLines.begin(), astrLines.end(), [](const std::string& str) {
                      return str.find(" new line") != std::string::npos;
                  }));
    }
}

// The opening line comes back for each new file; the other header sections
// are written once for the life of the logger.
TEST_F(LogTest, ConfigureToAnotherFileWritesTheOpeningLineThere)
{
    std::string strOther = m_temp.Join("other.log");
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "in the first file");
        // From here on, lines go to strOther, which gets its own opening line at counter 00000;
        // the next line there is therefore 00001.
        log->Configure(strOther.c_str(), 3, nullptr, nullptr);
        log->Print(OS_HERE, OS_LOG_ERROR, "in the second file");
        // A null path with level 0 keeps the current file, so the next line still lands in
        // strOther.
        log->Configure(nullptr, 0, nullptr, nullptr);
        log->Print(OS_HERE, OS_LOG_ERROR, "still the second file");
    }
    EXPECT_EQ(std::vector<std::string>{"in the first file"}, logtest::Messages(m_strPath));
    std::vector<LogLine> aheader = logtest::HeaderLines(strOther);
    ASSERT_EQ(1u, aheader.size());
    EXPECT_EQ("00000", aheader[0].m_strCounter);
    EXPECT_NE(std::string::npos, aheader[0].m_strMessage.find(" Debug=3 DebugFilter=<> "));
    std::vector<LogLine> alines = logtest::OrdinaryLines(strOther);
    ASSERT_EQ(2u, alines.size());
    EXPECT_EQ("in the second file", alines[0].m_strMessage);
    EXPECT_EQ("00001", alines[0].m_strCounter);
    EXPECT_EQ("still the second file", alines[1].m_strMessage);
}

TEST_F(LogTest, EmptyPathKeepsTheLogOffUntilConfigureGivesOne)
{
    // An empty path leaves the log off, and Configure with a null path does not change that; only
    // a real path given through Configure turns it on.
    ScopedLog log("", 0);
    log->Print(OS_HERE, OS_LOG_ERROR, "nowhere");
    log->Configure(nullptr, 0, nullptr, nullptr);
    log->Print(OS_HERE, OS_LOG_ERROR, "still nowhere");
    EXPECT_EQ(1, log->Suspend(1)) << "the log is off";
    log->Configure(m_strPath.c_str(), 0, nullptr, nullptr);
    log->Print(OS_HERE, OS_LOG_ERROR, "written");
    EXPECT_EQ(std::vector<std::string>{"written"}, logtest::Messages(m_strPath));
}
