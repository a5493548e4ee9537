// Bounded substring search, wildcard match, white-space scanning and the
// UTF-16 length of UTF-8 text.
#include "os_cosstring.h"
#include "os_teststring.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(StringSearch, NstrFindsTheFirstOccurrenceWithinTheLimit)
{
    struct
    {
        const char* m_szText;
        const char* m_szPattern;
        int32_t m_lLimit;
        int m_iExpected;   // offset in the text, -1 for null
    } const acase[] = {
        {"aab", "ab", 3, 1},             // the character that breaks a partial match starts the next one
        {"ababac", "abac", 6, 2},
        {"abcabd", "abd", 6, 3},
        {"hello world", "world", 11, 6},
        {"hello world", "world", 100, 6},   // the terminator ends the search before the limit
        {"hello world", "world", 10, -1},   // the occurrence ends past the limit
        {"hello world", "o", 5, 4},
        {"hello world", "o", 4, -1},
        {"abc", "abc", 3, 0},
        {"abc", "abcd", 10, -1},
        {"ABC", "b", 3, -1},             // case-sensitive
        {"abc", "c", 0, -1},
        {"abc", "c", -1, -1},
        {"", "", 1, 0},                  // an empty pattern is found only in an empty text
        {"", "", 0, -1},
        {"abc", "", 3, -1},
        {"", "a", 5, -1},
    };
    for (const auto& nstrcase : acase)
    {
        SCOPED_TRACE(testing::Message() << '"' << nstrcase.m_szPattern << "\" in \"" << nstrcase.m_szText
                                        << "\" limit " << nstrcase.m_lLimit);
        const char* szFound = SStrNstr(nstrcase.m_szText, nstrcase.m_szPattern, nstrcase.m_lLimit);
        if (nstrcase.m_iExpected < 0)
        {
            EXPECT_EQ(nullptr, szFound);
        }
        else
        {
            EXPECT_EQ(nstrcase.m_szText + nstrcase.m_iExpected, szFound);
        }
    }
    EXPECT_EQ(nullptr, SStrNstr(static_cast<const char*>(nullptr), "a", 5));
    EXPECT_EQ(nullptr, SStrNstr("a", nullptr, 5));
}

// The text may be a buffer without terminator: the limit alone bounds the reads.
TEST(StringSearch, NstrReadsNoFurtherThanTheLimit)
{
    ostest::GuardedBytes guarded("abcd", 4);
    ASSERT_NE(nullptr, guarded.Chars());
    EXPECT_EQ(guarded.Chars() + 2, SStrNstr(guarded.Chars(), "cd", 4));
    EXPECT_EQ(guarded.Chars() + 3, SStrNstr(guarded.Chars(), "d", 4));
    EXPECT_EQ(nullptr, SStrNstr(guarded.Chars(), "de", 4));
    EXPECT_EQ(nullptr, SStrNstr(guarded.Chars(), "x", 4));
}

TEST(StringSearch, WildcardMatchesTheWholeText)
{
    struct
    {
        const char* m_szPattern;
        const char* m_szText;
        bool m_bMatch;
    } const acase[] = {
        {"*.ini", "config.ini", true},
        {"*.ini", ".ini", true},
        {"*.ini", "config.ini.bak", false},
        {"*.ini", "config.INI", false},      // case-sensitive
        {"a?c", "abc", true},
        {"a?c", "abcd", false},              // the whole text must match
        {"a?c", "ac", false},
        {"a*b*c", "axxbyyc", true},
        {"*ab", "aab", true},                // backtracking after a partial match
        {"a*abc", "aabcabc", true},
        {"*a*b", "xaybzb", true},
        {"*a*b", "xaybzc", false},
        {"**a", "ba", true},
        {"a*", "a", true},
        {"a**", "abc", true},                // trailing stars match any rest
        {"abc*", "ab", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*?", "", false},
        {"abc", "abd", false},
    };
    for (const auto& wildcardcase : acase)
    {
        SCOPED_TRACE(testing::Message() << '"' << wildcardcase.m_szPattern << "\" on \"" << wildcardcase.m_szText << '"');
        int32_t lResult = SStrWildcardMatch(wildcardcase.m_szPattern, wildcardcase.m_szText);
        if (wildcardcase.m_bMatch)
        {
            EXPECT_EQ(0, lResult);
        }
        else
        {
            EXPECT_NE(0, lResult);
        }
    }
    EXPECT_NE(0, SStrWildcardMatch(nullptr, "a"));
    EXPECT_NE(0, SStrWildcardMatch("*", nullptr));
}

TEST(StringSearch, SkipSpaceAndSkipToSpace)
{
    struct
    {
        const char* m_szText;
        int m_iSkipSpace;
        int m_iSkipToSpace;
    } const acase[] = {
        {" \t\r\n\v\fabc def", 6, 0},
        {"abc def", 0, 3},
        {"ab\tc", 0, 2},
        {"abc", 0, 3},
        {"   ", 3, 0},
        {"", 0, 0},
        {"\xE9t\xE9 x", 0, 3},   // bytes above 127 are not white space
    };
    for (const auto& spacecase : acase)
    {
        SCOPED_TRACE(spacecase.m_szText);
        EXPECT_EQ(spacecase.m_szText + spacecase.m_iSkipSpace, SStrSkipSpace(spacecase.m_szText));
        EXPECT_EQ(spacecase.m_szText + spacecase.m_iSkipToSpace, SStrSkipToSpace(spacecase.m_szText));
    }
    EXPECT_EQ(nullptr, SStrSkipSpace(static_cast<const char*>(nullptr)));
    EXPECT_EQ(nullptr, SStrSkipToSpace(static_cast<const char*>(nullptr)));
}

TEST(StringSearch, Utf8LengthCountsUtf16Units)
{
    struct
    {
        const char* m_szText;
        int32_t m_lExpected;
    } const acase[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},                       // two bytes, one unit
        {"\xE4\xB8\xAD\xE6\x96\x87", 2},       // three bytes each
        {"a\xC3\xA9\xF0\x9F\x98\x80", 4},      // four bytes make a surrogate pair
        {"\xFF", 0},                           // invalid byte
        {"ab\xC3", 0},                         // sequence cut short
        {"\xC0\xAF", 0},                       // overlong form
        {"\xED\xA0\x80", 0},                   // encoded surrogate
        {nullptr, 0},
    };
    for (const auto& utf8case : acase)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&utf8case - acase));
        EXPECT_EQ(utf8case.m_lExpected, SStrUtf8Length(utf8case.m_szText));
    }
}
