// The module filter: words that the module name must contain, group words,
// the text shown in the header, and its limits.
#include "test_log.h"

#include <algorithm>
#include <string>
#include <vector>

using logtest::LogTest;
using logtest::ScopedLog;

namespace
{
// Logs one debug line per module path (the message is the path) and returns
// the messages written.
std::vector<std::string> WrittenModules(ScopedLog& a_log, const std::string& a_strPath,
                                        const std::vector<const char*>& a_aszModules)
{
    for (const char* szModule : a_aszModules) a_log->Print(szModule, 1, OS_LOG_DEBUG, "%s", szModule);
    return logtest::Messages(a_strPath);
}

std::string OpeningLine(const std::string& a_strPath)
{
    std::vector<logtest::LogLine> aheader = logtest::HeaderLines(a_strPath);
    return aheader.empty() ? "" : aheader[0].m_strMessage;
}
}  // namespace

TEST_F(LogTest, FilterWordsAndGroupsSelectModulesErrorsAlwaysPass)
{
    {
        ScopedLog log(m_strPath, 1);
        log->Configure(m_strPath.c_str(), 1, "TWAIN\tOS_COSFILE", nullptr);
        std::vector<std::string> astrWritten = WrittenModules(
            log, m_strPath, {".\\os_cosfile_path.cpp", ".\\OS_COSFILE.CPP", ".\\twain_entry.cpp", ".\\ds_caps.cpp",
                             ".\\os_cosmem.cpp", ".\\os_cosxml.cpp"});
        std::vector<std::string> astrExpected = {".\\os_cosfile_path.cpp", ".\\OS_COSFILE.CPP", ".\\twain_entry.cpp",
                                                 ".\\ds_caps.cpp"};
        EXPECT_EQ(astrExpected, astrWritten);
        log->Print(".\\os_cosmem.cpp", 2, OS_LOG_ERROR, "an error of a filtered module");
    }
    EXPECT_EQ("an error of a filtered module", logtest::Messages(m_strPath).back());
}

// The filter given at creation is taken as it is; Configure lowercases it.
TEST_F(LogTest, CreationFilterIsTakenAsGivenUntilConfigure)
{
    ScopedLog log(m_strPath, 1, "OS_COSFILE");
    EXPECT_TRUE(WrittenModules(log, m_strPath, {".\\os_cosfile.cpp"}).empty());
    log->Configure(nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(std::vector<std::string>{".\\os_cosfile.cpp"}, WrittenModules(log, m_strPath, {".\\os_cosfile.cpp"}));
}

TEST_F(LogTest, ConfiguredFilterExpandsGroupsAndEndsWithoutABlank)
{
    {
        ScopedLog log(m_strPath, 1);
        log->Configure(m_strPath.c_str(), 1, "wire XML", nullptr);
        std::vector<std::string> astrWritten =
            WrittenModules(log, m_strPath, {".\\os_cosxml_parse.cpp", ".\\os_cosfile.cpp", ".\\wire_usb.cpp"});
        std::vector<std::string> astrExpected = {".\\os_cosxml_parse.cpp", ".\\wire_usb.cpp"};
        EXPECT_EQ(astrExpected, astrWritten);
    }
    std::string strOpening = OpeningLine(m_strPath);
    size_t sizetStart = strOpening.find("DebugFilter=<");
    size_t sizetEnd = strOpening.find("> Version=~3.5.0.0");
    ASSERT_NE(std::string::npos, sizetStart);
    ASSERT_NE(std::string::npos, sizetEnd);
    std::string strFilter = strOpening.substr(sizetStart + 13, sizetEnd - sizetStart - 13);
    EXPECT_NE(std::string::npos, strFilter.find("os_cosxml"));
    EXPECT_NE(std::string::npos, (" " + strFilter + " ").find(" wire ")) << "the word and its group's list";
    EXPECT_EQ(std::string::npos, (" " + strFilter + " ").find(" xml ")) << "a group word stands for its list";
    EXPECT_NE(' ', strFilter.back());
    EXPECT_EQ(std::string::npos, strFilter.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

// The configured text holds 127 characters: a group's list makes the text
// longer than what was given, and a word that no longer fits is cut off,
// which the string function reports.
TEST_F(LogTest, FilterLongerThanItsTextIsCutAndReported)
{
    std::string strFilter = "TWAIN " + std::string(121, 'k');
    {
        ScopedLog log(m_strPath, 1);
        log->SetEcho(0);
        log->Configure(m_strPath.c_str(), 1, strFilter.c_str(), nullptr);
        std::string strConfigured = log.Impl().m_szConfiguredFilter;
        EXPECT_EQ(std::string::npos, strConfigured.find('k')) << "the cut word goes with the last blank";
        EXPECT_FALSE(strConfigured.empty());
        EXPECT_NE(' ', strConfigured.back());
        log->Print(".\\twain_entry.cpp", 1, OS_LOG_DEBUG, "passes");
    }
    std::vector<std::string> astrMessages = logtest::Messages(m_strPath);
    ASSERT_FALSE(astrMessages.empty());
    EXPECT_EQ(0u, astrMessages[0].find("SStrCat failed...<kkk")) << astrMessages[0];
    EXPECT_EQ("passes", astrMessages.back());
}

// The word table holds 31 words: further words are left out and the first of
// them is reported.
TEST_F(LogTest, FilterWordsBeyondTheTableAreLeftOutAndReported)
{
    // a0 ... a9, b0 ... d2: 33 words.
    std::string strFilter;
    for (int i = 0; i < 33; ++i) strFilter += std::string{static_cast<char>('a' + i / 10), static_cast<char>('0' + i % 10), ' '};
    {
        ScopedLog log(m_strPath, 1);
        log->SetEcho(0);
        log->Configure(m_strPath.c_str(), 1, strFilter.c_str(), nullptr);
        WrittenModules(log, m_strPath, {".\\d0.cpp", ".\\d1.cpp", ".\\d2.cpp"});
    }
    std::vector<std::string> astrMessages = logtest::Messages(m_strPath);
    std::vector<std::string> astrExpected = {"too many filter words, ignored...<d1>", ".\\d0.cpp"};
    EXPECT_EQ(astrExpected, astrMessages);
}
