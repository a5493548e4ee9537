// Bounded formatting: the runtime's printf conventions on both targets,
// truncation, capacities, appending and the last-error rules.
#include "os_cosstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
const int32_t MAXCAP = 2147483647;

int32_t CallVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
int32_t CallVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    int32_t lLength = SStrVprintf(a_szDest, a_lCapacity, a_szFormat, args);
    va_end(args);
    return lLength;
}
}  // namespace

// The three narrow formatting members must agree on every conversion.
#define EXPECT_NARROW_FORMAT(expected, ...)                                                 \
    do {                                                                                    \
        const int32_t lExpected = static_cast<int32_t>(strlen(expected));                  \
        char szResult[64];                                                                  \
        EXPECT_EQ(lExpected, SStrPrintf(szResult, sizeof(szResult), __VA_ARGS__));          \
        EXPECT_STREQ(expected, szResult) << "SStrPrintf";                                   \
        EXPECT_EQ(lExpected, SMbsPrintf(szResult, sizeof(szResult), __VA_ARGS__));          \
        EXPECT_STREQ(expected, szResult) << "SMbsPrintf";                                   \
        EXPECT_EQ(lExpected, CallVprintf(szResult, sizeof(szResult), __VA_ARGS__));         \
        EXPECT_STREQ(expected, szResult) << "SStrVprintf";                                  \
    } while (0)

TEST(StringFormat, NarrowMembersFollowTheWindowsRuntimeConventions)
{
    EXPECT_NARROW_FORMAT("-9223372036854775808", "%I64d", INT64_MIN);
    EXPECT_NARROW_FORMAT("18446744073709551615", "%I64u", UINT64_MAX);
    EXPECT_NARROW_FORMAT("1234567890abcdef", "%I64x", 0x1234567890ABCDEFULL);
    // GCC's ms_printf checker does not know "%hs", a valid runtime conversion:
    // the format is kept out of its sight.
    const char* szNarrowString = "[%hs]";
    EXPECT_NARROW_FORMAT("[narrow]", szNarrowString, "narrow");
    EXPECT_NARROW_FORMAT("[wide|wide]", "[%ls|%S]", L"wide", L"wide");
    EXPECT_NARROW_FORMAT("7 -00042 0x1f", "%u %06ld %#x", 7u, -42L, 31u);
}

// Inside the wide formatter "%s" is a wide string and "%hs" and "%S" narrow ones.
TEST(StringFormat, WideMemberFollowsTheWindowsRuntimeConventions)
{
    wchar_t wszResult[64];
    const std::wstring wstrExpected = L"中é\U0001F600|narrow|other|wide|-12345678901";
    EXPECT_EQ(static_cast<int32_t>(wstrExpected.size()),
              SWcsPrintf(wszResult, 64, L"%s|%hs|%S|%ls|%I64d", L"中é\U0001F600", "narrow", "other", L"wide",
                         -12345678901LL));
    EXPECT_EQ(wstrExpected, wszResult);
}

TEST(StringFormat, CutsAtCapacityMinusOneAndRefusesBadCapacities)
{
    struct
    {
        int32_t m_lCapacity;
        const char* m_szText;
        int32_t m_lResult;
        const char* m_szAfter;   // null: the buffer is untouched
    } const acase[] = {
        {6, "abcde", 5, "abcde"},        // exact fit
        {6, "abcdef", -1, "abcde"},      // one too long: the prefix stays
        {6, "abcdefghijk", -1, "abcde"},
        {1, "", 0, ""},
        {1, "a", -1, ""},
        {MAXCAP, "abc", 3, "abc"},
        {0, "abc", -1, nullptr},
        {-1, "abc", -1, nullptr},
    };
    for (const auto& formatcase : acase)
    {
        SCOPED_TRACE(testing::Message() << formatcase.m_szText << " in " << formatcase.m_lCapacity);
        char szNarrow[16];
        memset(szNarrow, '#', sizeof(szNarrow));
        EXPECT_EQ(formatcase.m_lResult, SStrPrintf(szNarrow, formatcase.m_lCapacity, "%s", formatcase.m_szText));
        char szMbs[16];
        memset(szMbs, '#', sizeof(szMbs));
        EXPECT_EQ(formatcase.m_lResult, SMbsPrintf(szMbs, formatcase.m_lCapacity, "%s", formatcase.m_szText));
        // The same case in UTF-16, with every character outside ASCII.
        std::wstring wstrText;
        for (const char* p = formatcase.m_szText; *p; ++p) wstrText += static_cast<wchar_t>(0x4E00 + *p);
        wchar_t wszWide[16];
        for (wchar_t& wc : wszWide) wc = L'#';
        EXPECT_EQ(formatcase.m_lResult, SWcsPrintf(wszWide, formatcase.m_lCapacity, L"%s", wstrText.c_str()));

        if (!formatcase.m_szAfter)
        {
            EXPECT_EQ(std::string(16, '#'), std::string(szNarrow, 16));
            EXPECT_EQ(std::string(16, '#'), std::string(szMbs, 16));
            EXPECT_EQ(std::wstring(16, L'#'), std::wstring(wszWide, 16));
            continue;
        }
        EXPECT_STREQ(formatcase.m_szAfter, szNarrow);
        EXPECT_STREQ(formatcase.m_szAfter, szMbs);
        std::wstring wstrAfter;
        for (const char* p = formatcase.m_szAfter; *p; ++p) wstrAfter += static_cast<wchar_t>(0x4E00 + *p);
        EXPECT_EQ(wstrAfter, wszWide);
    }
}

// A wide character that the narrow conversion of the runtime's "C" locale
// cannot represent makes the runtime give up part-way: what it left in the
// buffer is not text, so the destination comes back empty.
TEST(StringFormat, RuntimeFormattingErrorLeavesAnEmptyDestination)
{
    char szResult[16];
    memset(szResult, '#', sizeof(szResult));
    EXPECT_EQ(-1, SStrPrintf(szResult, sizeof(szResult), "a%lsb", L"中"));
    EXPECT_STREQ("", szResult);

    char szAppended[16] = "ab";
    EXPECT_EQ(-1, SStrCatf(szAppended, sizeof(szAppended), "c%lsd", L"中"));
    EXPECT_STREQ("ab", szAppended);
}

TEST(StringFormat, NullFormatEmptiesTheDestination)
{
    const char* szNoFormat = nullptr;
    char szResult[8] = "abc";
    OS_FORMAT_CHECK_OFF   // clang flags a format that is not a literal; a null one is the point here
    EXPECT_EQ(-1, CallVprintf(szResult, sizeof(szResult), szNoFormat));
    OS_FORMAT_CHECK_ON
    EXPECT_STREQ("", szResult);
}

TEST(StringFormat, CatfAppendsIntoTheRoomLeft)
{
    struct
    {
        const char* m_szBefore;   // null: the buffer holds no terminator
        int32_t m_lCapacity;
        int32_t m_lResult;
        const char* m_szAfter;
    } const acase[] = {
        {"ab", 8, 5, "ab123"},
        {"ab", 6, 5, "ab123"},     // exact fit
        {"ab", 5, -1, "ab12"},     // the prefix of the appended text stays
        {"", 8, 3, "123"},
        {"abcdefg", 8, -1, "abcdefg"},
        {nullptr, 8, -1, nullptr},
        {"ab", 0, -1, "ab"},
    };
    for (const auto& catfcase : acase)
    {
        SCOPED_TRACE(testing::Message() << (catfcase.m_szBefore ? catfcase.m_szBefore : "(none)") << " in "
                                        << catfcase.m_lCapacity);
        char szBuffer[16];
        memset(szBuffer, '#', sizeof(szBuffer));
        if (catfcase.m_szBefore) memcpy(szBuffer, catfcase.m_szBefore, strlen(catfcase.m_szBefore) + 1);
        EXPECT_EQ(catfcase.m_lResult, SStrCatf(szBuffer, catfcase.m_lCapacity, "%d", 123));
        if (catfcase.m_szAfter)
        {
            EXPECT_STREQ(catfcase.m_szAfter, szBuffer);
        }
        else
        {
            EXPECT_EQ(std::string(16, '#'), std::string(szBuffer, 16));
        }
    }
}

TEST(StringFormat, OnlySStrPrintfClearsTheLastError)
{
    char szNarrow[16];
    wchar_t wszWide[16];

    SetLastError(1234);
    EXPECT_EQ(2, SStrPrintf(szNarrow, sizeof(szNarrow), "%d", 42));
    EXPECT_EQ(0u, GetLastError());

    SetLastError(1234);
    EXPECT_EQ(2, SMbsPrintf(szNarrow, sizeof(szNarrow), "%d", 42));
    EXPECT_EQ(1234u, GetLastError());
    EXPECT_EQ(-1, SMbsPrintf(szNarrow, 2, "%d", 42));
    EXPECT_EQ(1234u, GetLastError());

    SetLastError(1234);
    EXPECT_EQ(2, SWcsPrintf(wszWide, 16, L"%d", 42));
    EXPECT_EQ(1234u, GetLastError());
    EXPECT_EQ(-1, SWcsPrintf(wszWide, 2, L"%d", 42));
    EXPECT_EQ(1234u, GetLastError());
}
