// Numbers to text and back, and the dotted version text.
#include "os_cosstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// Each case gives a value, a radix, a capacity and the expected text. The capacity counts the
// terminator, so 12345 needs 5 + 1 = 6.
TEST(StringNumber, FromNumWritesTheRadixTextOrEmptiesTheBuffer)
{
    struct
    {
        int32_t m_lValue;
        int32_t m_lRadix;
        int32_t m_lCapacity;
        const char* m_szExpected;
    } const acase[] = {
        {0, 10, 12, "0"},
        {-255, 10, 12, "-255"},
        {255, 16, 12, "ff"},
        {-255, 16, 12, "ffffff01"},   // other radixes show the 32-bit pattern
        {5, 2, 12, "101"},
        {35, 36, 12, "z"},
        {INT32_MIN, 10, 12, "-2147483648"},
        {12345, 10, 6, "12345"},      // exact fit
        {12345, 10, 5, ""},           // no room for the terminator
        {-5, 10, 2, ""},              // no room for the sign
        {INT32_MIN, 10, 11, ""},
        {1, 1, 12, ""},
        {1, 37, 12, ""},
    };
    // Both functions must pass the same table.
    for (auto* pfnFromNum : {SStrFromNum, SMbsFromNum})
    {
        for (const auto& numbercase : acase)
        {
            SCOPED_TRACE(testing::Message() << numbercase.m_lValue << " radix " << numbercase.m_lRadix << " in "
                                            << numbercase.m_lCapacity);
            // The buffer starts as "junk", so an expected "" proves that a failed conversion wrote
            // an empty string.
            char szBuffer[16] = "junk";
            // The buffer is returned whether the conversion succeeds or fails.
            EXPECT_EQ(szBuffer, pfnFromNum(numbercase.m_lValue, szBuffer, numbercase.m_lCapacity, numbercase.m_lRadix));
            EXPECT_STREQ(numbercase.m_szExpected, szBuffer);
        }
        // With a capacity of 0 there is no room even for a terminator, so the buffer must keep its
        // old text.
        char szUntouched[4] = "abc";
        pfnFromNum(7, szUntouched, 0, 10);
        EXPECT_STREQ("abc", szUntouched);
    }
}

TEST(StringNumber, FromNum64CoversTheWholeRange)
{
    // INT64_MIN needs 20 characters plus a terminator, so 21 fits and 20 fails. With radix 2, -1
    // gives 64 ones and needs 65 bytes.
    struct
    {
        int64_t m_llValue;
        int32_t m_lRadix;
        int32_t m_lCapacity;
        std::string m_strExpected;
    } const acase[] = {
        {INT64_MIN, 10, 21, "-9223372036854775808"},
        {INT64_MAX, 36, 32, "1y2p0ij32e8e7"},
        {-1, 16, 32, "ffffffffffffffff"},
        {-1, 2, 65, std::string(64, '1')},
        {-1, 2, 64, ""},
        {INT64_MIN, 10, 20, ""},
    };
    for (const auto& numbercase : acase)
    {
        SCOPED_TRACE(testing::Message() << numbercase.m_llValue << " radix " << numbercase.m_lRadix);
        char szBuffer[80] = "junk";
        EXPECT_EQ(szBuffer, SStrFromNum64(numbercase.m_llValue, szBuffer, numbercase.m_lCapacity, numbercase.m_lRadix));
        EXPECT_EQ(numbercase.m_strExpected, szBuffer);
    }
}

// The return value counts the digits written. Eight digits and a terminator need 9 bytes, so a
// capacity of 8 gives 0 and an empty string.
TEST(StringNumber, HexFromLongWritesEightDigitsOrNothing)
{
    char szBuffer[16] = "junk";
    EXPECT_EQ(8, SStrHexFromLong(szBuffer, 9, 255));
    EXPECT_STREQ("000000ff", szBuffer);
    EXPECT_EQ(8, SStrHexFromLong(szBuffer, sizeof(szBuffer), 0xDEADBEEF));
    EXPECT_STREQ("deadbeef", szBuffer);

    EXPECT_EQ(0, SStrHexFromLong(szBuffer, 8, 255));
    EXPECT_STREQ("", szBuffer);

    char szUntouched[4] = "abc";
    // A capacity of zero or less writes nothing at all.
    EXPECT_EQ(0, SStrHexFromLong(szUntouched, 0, 255));
    EXPECT_EQ(0, SStrHexFromLong(szUntouched, -1, 255));
    EXPECT_STREQ("abc", szUntouched);
    EXPECT_EQ(0, SStrHexFromLong(nullptr, 9, 255));
}

// Digits beyond eight shift the oldest out of the 32-bit result. A leading space is not skipped,
// so " 1f" reads as 0.
TEST(StringNumber, HexToLongReadsDigitsAfterAnOptionalPrefix)
{
    struct
    {
        const char* m_szText;
        uint32_t m_ulExpected;
    } const acase[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"1f", 31},
        {"ffz9", 0xFF},                // stops at the first other character
        {"123456789", 0x23456789},     // nine digits keep the last eight
        {"FFFFFFFF", 0xFFFFFFFF},
        {"0x", 0},
        {"", 0},
        {"xyz", 0},
        {" 1f", 0},
        {nullptr, 0},
    };
    for (const auto& hexcase : acase)
    {
        SCOPED_TRACE(hexcase.m_szText ? hexcase.m_szText : "(null)");
        EXPECT_EQ(hexcase.m_ulExpected, SStrHexToLong(hexcase.m_szText));
    }
}

TEST(StringNumber, HexToLongNCountsDigitsOnly)
{
    // The limit counts digits after the prefix: "0x12345678" read with 4 gives 0x1234. Reading
    // stops at the terminator before the limit.
    EXPECT_EQ(0x1234u, SStrHexToLongN("0x12345678", 4));
    EXPECT_EQ(0xABCu, SStrHexToLongN("abc", 10));
    EXPECT_EQ(0u, SStrHexToLongN("abc", 0));
    EXPECT_EQ(0u, SStrHexToLongN("abc", -1));
}

// The number is cut into two-digit parts from the right under the leading part: "3050201" becomes
// 3|05|02|01 and reads 3.5.2.1. Zero parts at the end are dropped, but two parts are always kept.
// The return value is the length.
TEST(StringNumber, VersionTextDropsZeroTrailingParts)
{
    struct
    {
        const char* m_szNumber;
        const char* m_szExpected;
    } const acase[] = {
        {"3050000", "3.5"},
        {"3050200", "3.5.2"},
        {"3050201", "3.5.2.1"},
        {"3000001", "3.0.0.1"},
        {"12345678", "12.34.56.78"},
        {"3050000 build", "3.5"},      // leading digits only
        {"0", "0.0"},
        {"", "0.0"},
        {"v3", "0.0"},
        {nullptr, "0.0"},
        {"99999999999", "2147.48.36.47"},   // beyond 32 bits the number stays at its largest value
    };
    for (const auto& versioncase : acase)
    {
        SCOPED_TRACE(versioncase.m_szNumber ? versioncase.m_szNumber : "(null)");
        char szVersion[32] = "junk";
        // The expected length is taken from the expected text, so each case checks the return
        // value against the text.
        EXPECT_EQ(static_cast<int32_t>(strlen(versioncase.m_szExpected)),
                  SStrVersionFromNum(szVersion, sizeof(szVersion), versioncase.m_szNumber));
        EXPECT_STREQ(versioncase.m_szExpected, szVersion);
    }

    char szShort[4];
    // A 4-byte buffer holds "3.5" and its terminator. The parts that do not fit make the call
    // return -1, while the text that fitted stays in the buffer.
    EXPECT_EQ(-1, SStrVersionFromNum(szShort, sizeof(szShort), "3050201"));
    EXPECT_STREQ("3.5", szShort);
}
