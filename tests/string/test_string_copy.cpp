// Bounded copy and append (SStr, SMbs and SWcs sets) and SStrLength.
#include "os_cosstring.h"
#include "os_teststring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// The largest int32_t, passed as a capacity that must still work: the copy and append cases with
// it expect "abc" and "abcd".
const int32_t MAXCAP = 2147483647;

// Selects which member of a CopySet Apply calls; only OP_NCPY and OP_NCAT also pass m_sizetCount.
enum ECopyOp
{
    OP_CPY,
    OP_NCPY,
    OP_CAT,
    OP_NCAT
};

// One call on a 16-character buffer filled with '#'. m_pBefore is copied into
// it with its terminator first (null: the buffer holds no terminator at all).
// m_pAfter is the text expected afterwards; null means nothing may be written.
template <class TChar>
struct CopyCase
{
    const char* m_szName;
    ECopyOp m_eop;
    // The capacity handed to the call, in characters (16-bit units for wchar_t), not the real
    // 16-element buffer; in the tables every capacity of 0 or below expects nothing written.
    int32_t m_lCapacity;
    const TChar* m_pBefore;
    const TChar* m_pSource;
    // Read only for OP_NCPY and OP_NCAT; the other cases set it to 0.
    size_t m_sizetCount;
    const TChar* m_pAfter;
};

// Binds one family's four members so that one case table can run against several families, as both
// narrow sets do.
template <class TChar>
struct CopySet
{
    const char* m_szName;
    void (*m_pfnCpy)(TChar*, int32_t, const TChar*);
    void (*m_pfnNcpy)(TChar*, int32_t, const TChar*, size_t);
    void (*m_pfnCat)(TChar*, int32_t, const TChar*);
    void (*m_pfnNcat)(TChar*, int32_t, const TChar*, size_t);
};

// Real size of every case buffer; ExpectBuffer compares exactly this many characters, so an
// expected text may hold at most 15.
const size_t BUFFERSIZE = 16;

// Counts characters before the terminator for either char type; the text must be terminated.
template <class TChar>
size_t Length(const TChar* a_pText)
{
    size_t sizet = 0;
    while (a_pText[sizet]) ++sizet;
    return sizet;
}

template <class TChar>
void Apply(const CopySet<TChar>& a_set, const CopyCase<TChar>& a_case, TChar* a_pBuffer)
{
    // There is no default branch, so an op outside the four calls nothing.
    switch (a_case.m_eop)
    {
    case OP_CPY: a_set.m_pfnCpy(a_pBuffer, a_case.m_lCapacity, a_case.m_pSource); break;
    case OP_NCPY: a_set.m_pfnNcpy(a_pBuffer, a_case.m_lCapacity, a_case.m_pSource, a_case.m_sizetCount); break;
    case OP_CAT: a_set.m_pfnCat(a_pBuffer, a_case.m_lCapacity, a_case.m_pSource); break;
    case OP_NCAT: a_set.m_pfnNcat(a_pBuffer, a_case.m_lCapacity, a_case.m_pSource, a_case.m_sizetCount); break;
    }
}

// The buffer holds the expected text and its terminator, and nothing after
// the terminator changed; or, when no text is expected, nothing changed at all.
template <class TChar>
void ExpectBuffer(const TChar* a_pBefore, const TChar* a_pAfter, const TChar* a_pExpected)
{
    // Null expected text: all BUFFERSIZE characters must equal the snapshot taken before the call.
    if (!a_pExpected)
    {
        EXPECT_EQ(0, memcmp(a_pBefore, a_pAfter, BUFFERSIZE * sizeof(TChar))) << "the buffer was written";
        return;
    }
    size_t sizetLength = Length(a_pExpected);
    // Stops this check before the index and compare below could go past the buffer when a table's
    // expected text is too long.
    ASSERT_LT(sizetLength, BUFFERSIZE);
    EXPECT_EQ(std::basic_string<TChar>(a_pExpected), std::basic_string<TChar>(a_pAfter, sizetLength));
    EXPECT_EQ(0, a_pAfter[sizetLength]) << "no terminator after the text";
    // Compares the tail after the terminator: for "abc", positions 4 to 15, which must still hold
    // the '#' fill or what m_pBefore left there.
    EXPECT_EQ(0, memcmp(a_pBefore + sizetLength + 1, a_pAfter + sizetLength + 1,
                        (BUFFERSIZE - sizetLength - 1) * sizeof(TChar)))
        << "written past the terminator";
}

template <class TChar, size_t N>
void RunCases(const CopySet<TChar>& a_set, const CopyCase<TChar> (&a_acase)[N])
{
    for (const CopyCase<TChar>& copycase : a_acase)
    {
        // Names both the set and the case, since one table runs against several sets.
        SCOPED_TRACE(std::string(a_set.m_szName) + ": " + copycase.m_szName);
        TChar aBuffer[BUFFERSIZE];
        // The '#' fill means there is no terminator unless m_pBefore brings one; with a null
        // m_pBefore all 16 stay '#'.
        for (TChar& c : aBuffer) c = '#';
        // Length + 1 copies the terminator too: "abcdefghij" puts it at index 10, beyond a
        // capacity of 8.
        if (copycase.m_pBefore) memcpy(aBuffer, copycase.m_pBefore, (Length(copycase.m_pBefore) + 1) * sizeof(TChar));
        TChar aBefore[BUFFERSIZE];
        // The snapshot is taken after setup, so ExpectBuffer sees only what the call changed.
        memcpy(aBefore, aBuffer, sizeof(aBuffer));
        Apply(a_set, copycase, aBuffer);
        ExpectBuffer(aBefore, aBuffer, copycase.m_pAfter);
    }
}

// With capacity 8 at most 7 characters and a terminator are written: "123456789" leaves "1234567".
// Counts up to 2147483646 just limit the read, while 2147483647 and above empty the destination
// for copy and leave it untouched for append. An append whose existing terminator lies at or
// beyond the capacity writes nothing.
const CopyCase<char> s_acopycaseNarrow[] = {
    {"copy fits", OP_CPY, 8, "", "abc", 0, "abc"},
    {"copy exact fit", OP_CPY, 8, "", "1234567", 0, "1234567"},
    {"copy cut at capacity - 1", OP_CPY, 8, "", "123456789", 0, "1234567"},
    {"copy into capacity 1", OP_CPY, 1, "x", "abc", 0, ""},
    {"copy over a buffer without terminator", OP_CPY, 8, nullptr, "abc", 0, "abc"},
    {"copy with the largest capacity", OP_CPY, MAXCAP, "", "abc", 0, "abc"},
    {"copy with capacity 0", OP_CPY, 0, "xy", "abc", 0, nullptr},
    {"copy with negative capacity", OP_CPY, -1, "xy", "abc", 0, nullptr},
    {"copy of a null source empties", OP_CPY, 8, "xy", nullptr, 0, ""},

    {"ncopy count below the source", OP_NCPY, 8, "xy", "abcdef", 2, "ab"},
    {"ncopy count 0", OP_NCPY, 8, "xy", "abc", 0, ""},
    {"ncopy source ends first", OP_NCPY, 8, "", "abc", 10, "abc"},
    {"ncopy count fills the capacity", OP_NCPY, 8, "", "abcdefghij", 7, "abcdefg"},
    {"ncopy cut at capacity - 1", OP_NCPY, 8, "", "abcdefghij", 9, "abcdefg"},
    {"ncopy count 2147483646 is valid", OP_NCPY, 8, "", "abc", 2147483646, "abc"},
    {"ncopy count 2147483647 empties", OP_NCPY, 8, "xyz", "abc", 2147483647, ""},
    {"ncopy larger count empties", OP_NCPY, 8, "xyz", "abc", SIZE_MAX, ""},
    {"ncopy with capacity 0", OP_NCPY, 0, "xy", "abc", 2, nullptr},

    {"append fits", OP_CAT, 8, "ab", "cd", 0, "abcd"},
    {"append exact fit", OP_CAT, 8, "abc", "defg", 0, "abcdefg"},
    {"append cut at capacity - 1", OP_CAT, 8, "abc", "defghij", 0, "abcdefg"},
    {"append to a full text", OP_CAT, 8, "abcdefg", "h", 0, "abcdefg"},
    {"append an empty source", OP_CAT, 8, "ab", "", 0, "ab"},
    {"append, terminator beyond the capacity", OP_CAT, 8, "abcdefghij", "x", 0, nullptr},
    {"append, no terminator at all", OP_CAT, 8, nullptr, "x", 0, nullptr},
    {"append with the largest capacity", OP_CAT, MAXCAP, "ab", "cd", 0, "abcd"},
    {"append with capacity 0", OP_CAT, 0, "", "x", 0, nullptr},
    {"append with negative capacity", OP_CAT, -3, "", "x", 0, nullptr},
    {"append of a null source", OP_CAT, 8, "ab", nullptr, 0, nullptr},

    {"nappend count below the source", OP_NCAT, 8, "ab", "cdef", 2, "abcd"},
    {"nappend source ends first", OP_NCAT, 8, "ab", "cd", 10, "abcd"},
    {"nappend cut at capacity - 1", OP_NCAT, 6, "ab", "cdefgh", 5, "abcde"},
    {"nappend count 2147483647 writes nothing", OP_NCAT, 8, "ab", "cd", 2147483647, nullptr},
    {"nappend, no terminator at all", OP_NCAT, 8, nullptr, "cd", 2, nullptr},
};

// Capacities and counts are 16-bit units: a surrogate pair takes two.
const CopyCase<wchar_t> s_acopycaseWide[] = {
    {"copy fits", OP_CPY, 8, L"", L"中文é", 0, L"中文é"},
    {"copy exact fit with a surrogate pair", OP_CPY, 5, L"", L"é中\U0001F600", 0, L"é中\U0001F600"},
    {"copy cut at capacity - 1 units", OP_CPY, 4, L"", L"é中\U0001F600", 0, L"é中\xD83D"},
    {"copy with capacity 0", OP_CPY, 0, L"x", L"中", 0, nullptr},
    {"ncopy counts units", OP_NCPY, 8, L"", L"\U0001F600x", 2, L"\U0001F600"},
    {"ncopy count 2147483647 empties", OP_NCPY, 8, L"中", L"文", 2147483647, L""},
    {"append fits", OP_CAT, 8, L"ü", L"中文", 0, L"ü中文"},
    {"append cut at capacity - 1", OP_CAT, 3, L"ü", L"中文", 0, L"ü中"},
    {"append, no terminator at all", OP_CAT, 8, nullptr, L"中", 0, nullptr},
    {"nappend count below the source", OP_NCAT, 8, L"ü", L"中文字", 2, L"ü中文"},
    {"nappend count 2147483647 writes nothing", OP_NCAT, 8, L"ü", L"中", 2147483647, nullptr},
};

// Both narrow families must give identical results for every narrow case.
const CopySet<char> s_acopysetNarrow[] = {
    {"SStr", SStrCpy, SStrNcpy, SStrCat, SStrNcat},
    {"SMbs", SMbsCpy, SMbsNcpy, SMbsCat, SMbsNcat},
};
// The wide family runs its own table, whose capacities and counts are in 16-bit units.
const CopySet<wchar_t> s_copysetWide = {"SWcs", SWcsCpy, SWcsNcpy, SWcsCat, SWcsNcat};
}  // namespace

TEST(StringCopy, NarrowMembersCutAtCapacityAndWriteNothingOnBadArguments)
{
    for (const CopySet<char>& copyset : s_acopysetNarrow) RunCases(copyset, s_acopycaseNarrow);
}

TEST(StringCopy, WideMembersCountSixteenBitUnits)
{
    RunCases(s_copysetWide, s_acopycaseWide);
}

TEST(StringCopy, FullPathBufferTakes259Characters)
{
    char szPath[OS_PATH_SIZE];
    std::string str259(259, 'p');
    SStrCpy(szPath, sizeof(szPath), str259.c_str());
    EXPECT_EQ(str259, szPath);
    // The 260-character source must be cut at capacity - 1, leaving the same 259 characters as the
    // exact fit.
    SStrCpy(szPath, sizeof(szPath), (str259 + "q").c_str());
    EXPECT_EQ(str259, szPath);
}

// Texts that end exactly at an inaccessible page: reading past the capacity
// or the count faults.
TEST(StringCopy, NeverReadsPastCapacityOrCount)
{
    // Four unterminated bytes end at the no-access page, so any read of a fifth byte faults.
    ostest::GuardedBytes guardedDest("abcd", 4);
    ASSERT_NE(nullptr, guardedDest.Chars());
    // Capacity 4 leaves no room for a terminator, so the append must change nothing and read no
    // further than the fourth byte.
    SStrCat(guardedDest.Chars(), 4, "x");
    EXPECT_EQ(0, memcmp(guardedDest.Chars(), "abcd", 4));
    EXPECT_EQ(-1, SStrLength(guardedDest.Chars(), 4));

    char szDest[16] = "ab";
    // The count 4 bounds the read of the unterminated source: "ab" plus "abcd" gives "ababcd".
    SStrNcat(szDest, sizeof(szDest), guardedDest.Chars(), 4);
    EXPECT_STREQ("ababcd", szDest);
    SStrNcpy(szDest, sizeof(szDest), guardedDest.Chars(), 4);
    EXPECT_STREQ("abcd", szDest);

    // Two wide characters, again unterminated, end at the page boundary.
    ostest::GuardedBytes guardedWide(L"中文", 2 * sizeof(wchar_t));
    ASSERT_NE(nullptr, guardedWide.WideChars());
    wchar_t wszDest[8];
    SWcsNcpy(wszDest, 8, guardedWide.WideChars(), 2);
    EXPECT_EQ(std::wstring(L"中文"), wszDest);
    // As with the narrow bytes, capacity 2 finds no terminator, so the append must leave both
    // units unchanged.
    SWcsCat(guardedWide.WideChars(), 2, L"x");
    EXPECT_EQ(0, memcmp(guardedWide.WideChars(), L"中文", 2 * sizeof(wchar_t)));
}

TEST(StringCopy, LengthNeedsTheTerminatorWithinTheCapacity)
{
    struct
    {
        const char* m_szText;
        int32_t m_lCapacity;
        int32_t m_lExpected;
    } const acase[] = {
        {"abc", 4, 3}, {"abc", 3, -1}, {"abc", MAXCAP, 3}, {"", 1, 0},
        {"abc", 0, -1}, {"abc", -1, -1}, {nullptr, 10, -1},
    };
    // The expected value is the length only when the terminator lies inside the capacity: "abc"
    // needs 4, because at 3 its terminator at index 3 falls outside. Null text and capacities of 0
    // or below give -1.
    for (const auto& lengthcase : acase)
    {
        SCOPED_TRACE(testing::Message() << (lengthcase.m_szText ? lengthcase.m_szText : "(null)") << " in "
                                        << lengthcase.m_lCapacity);
        EXPECT_EQ(lengthcase.m_lExpected, SStrLength(lengthcase.m_szText, lengthcase.m_lCapacity));
    }
}
