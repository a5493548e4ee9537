// LoadLocalizedString against the string tables of this program
// (test_language_strings.rc). CTest runs the program once per user language
// (set through the Unix locale) and names that language in OSTEST_USER_LANGID.
// Where a run sets the system locale to English, the ANSI code page is 1252,
// so Japanese or Chinese bytes can only come from the language's own code page.
#include "language_strings.h"
#include "test_language_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
struct StringCase
{
    unsigned short m_usId;
    int m_iCapacity;
    std::string m_strExpected;
};

const std::string s_strHello = "Hello, world";
const std::string s_strShiftJis = "\x93\xFA\x96\x7B\x8C\xEA";   // the Japanese text in code page 932
const std::string s_strBig5 = "\xA4\xA4\xA4\xE5";                // the Chinese text in code page 950
const std::string s_strGbk = "\xD6\xD0\xCE\xC4";                 // the same text in code page 936
const std::string s_strPortuguese = "A\xE7\xE3o";                // code page 1252

// What each user language reads. Id 37 is entry 5 of block 3 and id 21
// entry 5 of block 2; a text that does not fit whole comes from LoadStringA,
// cut to the buffer, in the language the system picks (English here).
const std::map<int, std::vector<StringCase>> s_acases = {
    {1033,   // English (United States): its own block
     {{37, 64, s_strHello},
      {21, 64, "block 2, entry 5"},
      {38, 64, "Only in English"},
      {39, 64, ""},                                  // empty entry
      {37, static_cast<int>(s_strHello.size()) + 1, s_strHello},   // fits exactly
      {37, static_cast<int>(s_strHello.size()), "Hello, worl"},    // one byte short
      {37, 1, ""}}},
    {1041,   // Japanese
     {{37, 64, s_strShiftJis}, {37, 7, s_strShiftJis}, {38, 64, ""}}},
    {3076,   // Chinese (Hong Kong): the traditional block, not the English one LoadStringA would pick
     {{37, 64, s_strBig5}, {37, 5, s_strBig5}, {37, 4, "Hel"}, {38, 64, ""}, {21, 64, "block 2, entry 5"}}},
    {4100,   // Chinese (Singapore): the simplified block under 2052
     {{37, 64, s_strGbk}, {38, 64, ""}}},
    {2070,   // Portuguese (Portugal): the block under 1046
     {{37, 64, s_strPortuguese}, {38, 64, ""}}},
    {1042,   // Korean: no block of its own, so LoadStringA gives the English text
     {{37, 64, s_strHello}, {38, 64, "Only in English"}}},
};

const char s_chUnused = '\x7F';
const int s_iBufferSize = 64;
}  // namespace

TEST(LocalizedString, RunsUnderTheRequestedUserLanguage)
{
    ASSERT_EQ(ostest::ExpectedNumber("OSTEST_USER_LANGID"), static_cast<int>(GetUserDefaultLangID()))
        << "the locale of this run did not reach Wine";
}

TEST(LocalizedString, ReadsTheUserLanguageWithItsCodePage)
{
    const int iLangId = GetUserDefaultLangID();
    auto it = s_acases.find(iLangId);
    ASSERT_NE(s_acases.end(), it) << "no string cases for user language " << iLangId;
    for (const StringCase& c : it->second)
    {
        char achBuffer[s_iBufferSize];
        std::memset(achBuffer, s_chUnused, sizeof(achBuffer));
        EXPECT_EQ(achBuffer, LoadLocalizedString(c.m_usId, achBuffer, c.m_iCapacity));
        EXPECT_EQ(c.m_strExpected, std::string(achBuffer)) << "id " << c.m_usId << ", capacity " << c.m_iCapacity;
        for (int i = c.m_iCapacity; i < s_iBufferSize; ++i)
        {
            ASSERT_EQ(s_chUnused, achBuffer[i]) << "written past the capacity: id " << c.m_usId << ", capacity "
                                                << c.m_iCapacity << ", byte " << i;
        }
    }
}

TEST(LocalizedString, LeavesTheBufferAloneWithoutRoom)
{
    for (int iCapacity : {0, -1})
    {
        char achBuffer[4] = {'a', 'b', 'c', '\0'};
        EXPECT_EQ(achBuffer, LoadLocalizedString(37, achBuffer, iCapacity));
        EXPECT_STREQ("abc", achBuffer) << "capacity " << iCapacity;
    }
    EXPECT_EQ(nullptr, LoadLocalizedString(37, nullptr, s_iBufferSize));
}
