/*
 * Tests COsLocale: its language table as data, lookups from identifiers, names and TWAIN strings,
 * how SetLanguage settles on a supported language, and the text conversions between narrow, wide
 * and UTF-8 text. Conversions run through Conversion descriptors and ConvertGuarded, which plants
 * canary bytes right after the stated capacity, so one table of cases can check every function's
 * room and terminator rules. Most tests take a fresh locale from the Locale fixture, whose
 * constructor publishes it in g_poslocale and whose destructor clears it, so no two objects may be
 * alive at once. The last tests run the object-free conversions and several threads sharing the
 * staging buffers.
 */
#include "os_coslocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A fresh COsLocale for each test, gone (and unpublished) afterwards.
class Locale : public ::testing::Test
{
protected:
    // Each test gets its own object; creating it publishes it globally, which LocaleObject checks.
    void SetUp() override { m_poslocale = new COsLocale(); }
    // Deleting the object withdraws it from g_poslocale, so the object-free tests that assert a
    // null g_poslocale hold after any fixture test.
    void TearDown() override { delete m_poslocale; }

    COsLocale* m_poslocale = nullptr;
};

// Widens byte by byte with no code page, so it suits only ASCII text such as the room tests'
// sources.
std::wstring Widen(const std::string& a_strAscii)
{
    return std::wstring(a_strAscii.begin(), a_strAscii.end());
}

// Casts any integer, including out-of-range ones such as -1 or 1000, so bound checks can feed
// values no enumerator names.
EOSLANGUAGE Language(int a_iRow)
{
    return static_cast<EOSLANGUAGE>(a_iRow);
}
}  // namespace

// ---------------------------------------------------------------------------
// The table as data
// ---------------------------------------------------------------------------

TEST(LanguageTable, EveryRowIsCompleteAndOnlyTheLastEndsTheTable)
{
    // Walks every row including the terminating one at OS_LANGUAGE_END, which must be the only row
    // whose native value is END.
    for (int iRow = 0; iRow < OS_LANGUAGE_ROWS; ++iRow)
    {
        const OsLanguageLookup& row = s_oslanguagelookup[iRow];
        SCOPED_TRACE(iRow);
        EXPECT_NE(nullptr, row.szLanguage);
        EXPECT_NE(nullptr, row.szTwainCapLanguage);
        EXPECT_NE(nullptr, row.szLocale);
        EXPECT_NE(nullptr, row.szCountry);
        EXPECT_EQ(iRow == OS_LANGUAGE_END, row.eoslanguageNative == OS_LANGUAGE_END);
    }
}

TEST(LanguageTable, LanguageRowsHaveWellFormedNames)
{
    // Only real languages, FIRST through LAST, are checked; rows 0 and 1 (none and automatic) hold
    // placeholder names and zero identifiers.
    for (int iRow = OS_LANGUAGE_FIRST; iRow <= OS_LANGUAGE_LAST; ++iRow)
    {
        const OsLanguageLookup& row = s_oslanguagelookup[iRow];
        SCOPED_TRACE(iRow);
        // Names follow the eight-character shape seen in the spot checks, for example "L_EN_USA":
        // "L_", two letters, "_", three letters.
        ASSERT_EQ(8u, strlen(row.szLanguage));
        EXPECT_EQ(0, strncmp(row.szLanguage, "L_", 2));
        EXPECT_EQ('_', row.szLanguage[4]);
        EXPECT_EQ(0, strncmp(row.szTwainCapLanguage, "TWLG_", 5));
        EXPECT_GT(row.lCodePage, 0);
        EXPECT_GT(row.lLanguageId, 0);
    }
}

TEST(LanguageTable, SupportedRowsNameThemselvesAndEveryRowReachesOneInOneStep)
{
    // The eighteen rows that are their own native language; every other language row must point
    // straight at one of them.
    const std::set<int> aiSupported = {29, 34, 37, 40, 48, 49, 54, 59, 64, 72, 74, 77, 91, 92, 93, 97, 103, 112};
    std::set<int> aiSelfNamed;
    for (int iRow = OS_LANGUAGE_FIRST; iRow <= OS_LANGUAGE_LAST; ++iRow)
    {
        int iNative = s_oslanguagelookup[iRow].eoslanguageNative;
        if (iNative == iRow) aiSelfNamed.insert(iRow);
        // Because every native value is a self-naming row, following eoslanguageNative once always
        // ends on a supported language; there are no chains.
        EXPECT_EQ(1u, aiSupported.count(iNative)) << "row " << iRow << " points at " << iNative;
    }
    // Both directions: every supported row names itself and no unsupported row does.
    EXPECT_EQ(aiSupported, aiSelfNamed);
    // The two special rows map to themselves, as GetNativeLanguage and SetLanguage rely on.
    EXPECT_EQ(OS_LANGUAGE_NONE, s_oslanguagelookup[OS_LANGUAGE_NONE].eoslanguageNative);
    EXPECT_EQ(OS_LANGUAGE_AUTO, s_oslanguagelookup[OS_LANGUAGE_AUTO].eoslanguageNative);
}

TEST(LanguageTable, SpotChecks)
{
    // Expected contents of one table row, matching the OsLanguageLookup fields checked below.
    struct Row
    {
        int iRow, iNative;
        const char* szLanguage;
        int iId, iCodePage;
        const char *szTwain, *szLocale, *szCountry;
    };
    const Row aRows[] = {
        {0, 0, "", 0, 0, "0", "0", "0"},
        {1, 1, "", 0, 0, "0", "0", "0"},
        {2, 49, "L_AF_XXX", 54, 1252, "TWLG_AFRIKAANS", "???", "???"},
        {24, 49, "L_EU_ZZZ", 9999, 1252, "TWLG_BIHARI", "???", "???"},
        {27, 49, "L_XX_XXX", 35, 1251, "TWLG_BELARUSIAN", "???", "???"},
        {30, 34, "L_CH_HKG", 3076, 950, "TWLG_CHINESE_HONGKONG", "chinese-traditional", "twn"},
        {31, 29, "L_CH_CHN", 2052, 936, "TWLG_CHINESE_PRC", "chinese-simplified", "chn"},
        {42, 49, "L_EN_USA", 9, 1252, "TWLG_ENGLISH", "english", "???"},
        {49, 49, "L_EN_USA", 1033, 1252, "TWLG_ENGLISH_USA", "english", "usa"},
        {56, 54, "L_FR_CAN", 3084, 1252, "TWLG_FRENCH_CANADIAN", "french-canadian", "can"},
        {74, 74, "L_JA_JPN", 1041, 932, "TWLG_JAPANESE", "japanese", "jpn"},
        {78, 49, "L_KO_XXX", 1042, 1361, "TWLG_KOREAN_JOHAB", "korean", "???"},
        {92, 92, "L_PT_PRT", 2070, 1250, "TWLG_PORTUGUESE", "portuguese", "prt"},
        {110, 49, "L_TH_THA", 30, 874, "TWLG_THAI", "???", "???"},
        {113, 49, "L_UK_UKR", 34, 1251, "TWLG_UKRANIAN", "???", "???"},
        {115, 49, "L_EU_ZZZ", 42, 1252, "TWLG_VIETNAMESE", "???", "???"},
        {116, 116, "", 0, 0, "", "", ""},
    };
    for (const Row& expected : aRows)
    {
        const OsLanguageLookup& row = s_oslanguagelookup[expected.iRow];
        SCOPED_TRACE(expected.iRow);
        EXPECT_EQ(expected.iNative, row.eoslanguageNative);
        EXPECT_STREQ(expected.szLanguage, row.szLanguage);
        EXPECT_EQ(expected.iId, row.lLanguageId);
        EXPECT_EQ(expected.iCodePage, row.lCodePage);
        EXPECT_STREQ(expected.szTwain, row.szTwainCapLanguage);
        EXPECT_STREQ(expected.szLocale, row.szLocale);
        EXPECT_STREQ(expected.szCountry, row.szCountry);
    }
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

TEST(LanguageLookup, FromIdTakesTheFirstMatchingRow)
{
    // First match wins: identifier 9 sits in row 42 before row 49's 1033 is reached, 1042 in row
    // 77 before Korean Johab in row 78, and 0 in row 1; an unknown identifier such as 12345 gives
    // 0.
    const std::pair<int, int> aCases[] = {{0, 1},      {9999, 24}, {1042, 77}, {2052, 31},
                                          {1028, 34},  {1033, 49}, {9, 42},    {12345, 0}};
    for (const auto& c : aCases) EXPECT_EQ(c.second, COsLocale::GetLanguageFromId(c.first)) << c.first;
}

TEST(LanguageLookup, FromNameIgnoresCaseAndTakesTheFirstMatchingRow)
{
    // Comparison ignores case and the first row wins, so "l_en_usa" gives 42, not 49; the empty
    // name matches row 1, and a partial name, an unknown name or null gives 0.
    const std::pair<const char*, int> aCases[] = {{"l_en_usa", 42}, {"", 1},          {"L_CH_CHN", 29},
                                                  {"L_JA_JPN", 74}, {"l_xx_xxx", 27}, {"L_JP_JPN", 0},
                                                  {"L_EN_US", 0},   {nullptr, 0}};
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.second, COsLocale::GetLanguageFromName(c.first)) << (c.first ? c.first : "(null)");
    }
}

TEST(LanguageLookup, FromTwainMatchesCase)
{
    // Unlike the name lookup this one compares case-sensitively; "0" gives row 1 even though row 0
    // holds "0" too, and 0 is also the result for no match, empty text and null.
    const std::pair<const char*, int> aCases[] = {{"TWLG_ENGLISH_USA", 49},
                                                  {"twlg_english_usa", 0},
                                                  {"TWLG_KOREAN_JOHAB", 78},
                                                  {"TWLG_CHINESE_SIMPLIFIED", 32},
                                                  {"0", 1},
                                                  {"", 0},
                                                  {nullptr, 0}};
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.second, COsLocale::GetIdFromTWAIN(c.first)) << (c.first ? c.first : "(null)");
    }
}

// Only rows AUTO through LAST have names: NONE, END and anything outside the table give null, and
// AUTO gives its empty name.
TEST(LanguageLookup, NameFromLanguageAtItsBounds)
{
    EXPECT_EQ(nullptr, COsLocale::GetNameFromLanguage(Language(-1)));
    EXPECT_EQ(nullptr, COsLocale::GetNameFromLanguage(OS_LANGUAGE_NONE));
    EXPECT_STREQ("", COsLocale::GetNameFromLanguage(OS_LANGUAGE_AUTO));
    EXPECT_STREQ("L_AF_XXX", COsLocale::GetNameFromLanguage(OS_LANGUAGE_FIRST));
    EXPECT_STREQ("L_EU_ZZZ", COsLocale::GetNameFromLanguage(OS_LANGUAGE_LAST));
    EXPECT_EQ(nullptr, COsLocale::GetNameFromLanguage(OS_LANGUAGE_END));
    EXPECT_EQ(nullptr, COsLocale::GetNameFromLanguage(Language(1000)));
}

TEST(LanguageLookup, NativeLanguageFollowsTheTableAndRejectsOtherValues)
{
    // Values inside the table follow eoslanguageNative (43 to 48, 78 to 49, 30 to 34), the special
    // rows 0, 1 and 116 map to themselves, and -1 or 117 give 0.
    const std::pair<int, int> aCases[] = {{43, 48}, {49, 49}, {78, 49},  {30, 34}, {0, 0},
                                          {1, 1},   {116, 116}, {-1, 0}, {117, 0}};
    for (const auto& c : aCases) EXPECT_EQ(c.second, COsLocale::GetNativeLanguage(Language(c.first))) << c.first;
}

// ---------------------------------------------------------------------------
// The choice from the user's language identifier
// ---------------------------------------------------------------------------

TEST(LanguageChoice, TwoPassesThenTheSupportedLanguage)
{
    // One user language identifier with the row FindLanguageRow finds and the language
    // ChooseLanguage settles on.
    struct Case
    {
        int iLanguageId;
        int iRow;        // row taken; 0 when both passes fail and English is the fall-back
        int iLanguage;
    };
    // The first pass matches the whole identifier; the second compares only its low byte with the
    // rows, for example 5124 is 0x1404 with low byte 4 and lands on row 29, 1039 is 0x040F and
    // 9999 is 0x270F so both have low byte 15, and 1045 is 0x0415 whose low byte 21 row 91 holds;
    // 0x1000 has low byte 0, which row 1 holds, yet the result is row 0 and English.
    const Case aCases[] = {
        {1033, 49, 49},   // exact
        {2057, 48, 48},
        {3081, 43, 48},   // English (Australia) stands in as English (UK)
        {1042, 77, 77},   // Korean, not Korean Johab further down
        {2052, 31, 29},
        {3076, 30, 34},
        {5124, 29, 29},   // Chinese (Macao): pass 2 on low byte 4
        {8201, 42, 49},   // English (Jamaica): pass 2 on low byte 9
        {1039, 24, 49},   // Icelandic: low byte 15 first matches 9999
        {1045, 91, 91},   // Polish holds 21 in the table: pass 2
        {1029, 37, 37},
        {1069, 22, 49},   // Basque: pass 2, no fall-back
        {1079, 0, 49},    // Georgian: fall-back
        {0x1000, 0, 49},  // a locale without its own identifier must not land on "automatic"
        {0, 0, 49},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.iLanguageId);
        // The row found may be unsupported (row 43 for 3081); ChooseLanguage then takes that row's
        // native language (48).
        EXPECT_EQ(c.iRow, COsLocale::FindLanguageRow(c.iLanguageId));
        EXPECT_EQ(c.iLanguage, COsLocale::ChooseLanguage(c.iLanguageId));
    }
}

// ---------------------------------------------------------------------------
// The object and SetLanguage
// ---------------------------------------------------------------------------

TEST(LocaleObject, StartsInEnglishAndPublishesItselfWhileItLives)
{
    // The object must be the only one alive, or the published pointer would not change hands as
    // checked here.
    ASSERT_EQ(nullptr, g_poslocale);
    COsLocale* poslocale = new COsLocale();
    EXPECT_EQ(poslocale, g_poslocale);
    // A new object starts in English USA with its table values: code page 1252, name, identifier
    // 1033 and TWAIN string.
    EXPECT_EQ(OS_LANGUAGE_ENGLISH_USA, poslocale->GetLanguage());
    EXPECT_EQ(1252, poslocale->GetCodePage());
    EXPECT_STREQ("L_EN_USA", poslocale->GetLanguageName());
    EXPECT_EQ(1033, poslocale->GetLanguageId());
    EXPECT_STREQ("TWLG_ENGLISH_USA", poslocale->GetTwainCapLanguage());
    delete poslocale;
    EXPECT_EQ(nullptr, g_poslocale);
}

TEST_F(Locale, SetLanguageByIndexSettlesOnTheSupportedLanguage)
{
    // Japanese is supported, so every accessor follows its own row.
    ASSERT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(OS_LANGUAGE_JAPANESE));
    EXPECT_EQ(OS_LANGUAGE_JAPANESE, m_poslocale->GetLanguage());
    EXPECT_EQ(932, m_poslocale->GetCodePage());
    EXPECT_STREQ("L_JA_JPN", m_poslocale->GetLanguageName());
    EXPECT_EQ(1041, m_poslocale->GetLanguageId());
    EXPECT_STREQ("TWLG_JAPANESE", m_poslocale->GetTwainCapLanguage());

    // Row 43 is unsupported and settles on its native row, English UK; OS_LANGUAGE_FIRST
    // (Afrikaans, row 2) settles on English USA.
    EXPECT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(Language(43)));
    EXPECT_EQ(OS_LANGUAGE_ENGLISH_UK, m_poslocale->GetLanguage());
    EXPECT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(OS_LANGUAGE_FIRST));
    EXPECT_EQ(OS_LANGUAGE_ENGLISH_USA, m_poslocale->GetLanguage());
}

TEST_F(Locale, SetLanguageRejectsValuesOutsideTheLanguages)
{
    // Russian is set first so a rejected call shows it left the previous language in place.
    ASSERT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(OS_LANGUAGE_RUSSIAN));
    // -1 and 100000 lie outside the table, 116 is the END row and 117 is past it; all four are
    // rejected without change.
    for (int iValue : {-1, 116, 117, 100000})
    {
        EXPECT_EQ(OS_STS_BADARGUMENT, m_poslocale->SetLanguage(Language(iValue))) << iValue;
        EXPECT_EQ(OS_LANGUAGE_RUSSIAN, m_poslocale->GetLanguage()) << iValue;
    }
}

TEST_F(Locale, SetLanguageAutomaticFollowsTheUserLanguage)
{
    // The expected result is computed from this machine's user language, so the test holds on any
    // locale.
    EOSLANGUAGE eoslanguageUser = COsLocale::ChooseLanguage(GetUserDefaultLangID());
    for (EOSLANGUAGE eoslanguage : {OS_LANGUAGE_NONE, OS_LANGUAGE_AUTO})
    {
        // Start from a language other than the expected one, so a call that changed nothing could
        // not pass.
        m_poslocale->SetLanguage(eoslanguageUser == OS_LANGUAGE_RUSSIAN ? OS_LANGUAGE_GREEK : OS_LANGUAGE_RUSSIAN);
        // Both NONE and AUTO mean "follow the user language".
        EXPECT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(eoslanguage));
        EXPECT_EQ(eoslanguageUser, m_poslocale->GetLanguage());
    }
}

TEST_F(Locale, SetLanguageByName)
{
    // One name handed to SetLanguage, the status it returns and the language afterwards.
    struct Case
    {
        const char* szName;
        EOSSTS eossts;
        int iLanguage;   // after the call; 97 (set before) when unchanged
    };
    // The name is taken without the "L_" prefix and matched without regard to case, though
    // "jp_jpn" is accepted while "JP_JPN" is not; "AUTO" fails because it is looked up as the name
    // L_AUTO, and empty, overlong or unknown names fail leaving Russian (97) in place; only null
    // is a bad argument.
    const Case aCases[] = {
        {"jp_jpn", OS_STS_SUCCESS, 74},
        {"ja_jpn", OS_STS_SUCCESS, 74},
        {"de_che", OS_STS_SUCCESS, 59},
        {"De_ChE", OS_STS_SUCCESS, 59},
        {"xx_xxx", OS_STS_SUCCESS, 49},   // row 27, no native support
        {"en_usa", OS_STS_SUCCESS, 49},   // row 42
        {"fr_can", OS_STS_SUCCESS, 54},
        {"pt_prt", OS_STS_SUCCESS, 92},
        {"AUTO", OS_STS_FAILURE, 97},     // looked up as L_AUTO
        {"JP_JPN", OS_STS_FAILURE, 97},
        {"", OS_STS_FAILURE, 97},
        {"en_usa_and_a_good_deal_more_than_fits", OS_STS_FAILURE, 97},
        {nullptr, OS_STS_BADARGUMENT, 97},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName ? c.szName : "(null)");
        // Reset to Russian before each case so a failure can be seen as no change.
        ASSERT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(OS_LANGUAGE_RUSSIAN));
        EXPECT_EQ(c.eossts, m_poslocale->SetLanguage(c.szName));
        EXPECT_EQ(c.iLanguage, m_poslocale->GetLanguage());
    }

    // Lowercase "auto" must give the same language as SetLanguage(OS_LANGUAGE_AUTO), unlike the
    // failing "AUTO" above.
    m_poslocale->SetLanguage(OS_LANGUAGE_RUSSIAN);
    m_poslocale->SetLanguage(OS_LANGUAGE_AUTO);
    EOSLANGUAGE eoslanguageAuto = m_poslocale->GetLanguage();
    m_poslocale->SetLanguage(OS_LANGUAGE_RUSSIAN);
    EXPECT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage("auto"));
    EXPECT_EQ(eoslanguageAuto, m_poslocale->GetLanguage());
}

// ---------------------------------------------------------------------------
// Conversions through the code pages of the supported languages
// ---------------------------------------------------------------------------

TEST_F(Locale, ConversionsUseTheCurrentLanguagesCodePage)
{
    // One supported language, its code page, and one text given narrow in that code page, as
    // UTF-16 and as UTF-8.
    struct Case
    {
        EOSLANGUAGE eoslanguage;
        int iCodePage;
        const char* szNarrow;
        const wchar_t* wszUnicode;
        const char* szUtf8;
    };
    // Each row holds the same text in three encodings, so every conversion can be checked against
    // the other two columns.
    const Case aCases[] = {
        {OS_LANGUAGE_ENGLISH_USA, 1252, "caf\xE9", L"caf\u00E9", "caf\xC3\xA9"},
        {OS_LANGUAGE_JAPANESE, 932, "\x93\xFA\x96\x7B", L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {OS_LANGUAGE_CHINESE_SIMPLIFIED, 936, "\xD6\xD0\xCE\xC4", L"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {OS_LANGUAGE_KOREAN, 949, "\xC7\xD1\xB1\xB9", L"\uD55C\uAD6D", "\xED\x95\x9C\xEA\xB5\xAD"},
        {OS_LANGUAGE_RUSSIAN, 1251, "\xCC\xE8\xF0", L"\u041C\u0438\u0440", "\xD0\x9C\xD0\xB8\xD1\x80"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.iCodePage);
        ASSERT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(c.eoslanguage));
        ASSERT_EQ(c.iCodePage, m_poslocale->GetCodePage());
        // Expected counts include the terminator, in units of the destination: bytes for narrow
        // and UTF-8, wide characters for UTF-16.
        const int32_t lNarrow = static_cast<int32_t>(strlen(c.szNarrow)) + 1;
        const int32_t lUnicode = static_cast<int32_t>(wcslen(c.wszUnicode)) + 1;
        const int32_t lUtf8 = static_cast<int32_t>(strlen(c.szUtf8)) + 1;
        wchar_t wsz[64];
        char sz[64];

        EXPECT_EQ(lUnicode, m_poslocale->CopyUnicodeFromString(wsz, 64, c.szNarrow));
        EXPECT_STREQ(c.wszUnicode, wsz);
        // CopyUnicodeFromMultibyte takes its capacity in bytes, so it gets sizeof(wsz) instead of
        // the 64 units the others get.
        EXPECT_EQ(lUnicode, m_poslocale->CopyUnicodeFromMultibyte(wsz, sizeof(wsz), c.szNarrow));
        EXPECT_STREQ(c.wszUnicode, wsz);
        EXPECT_EQ(lNarrow, m_poslocale->CopyStringFromUnicode(sz, 64, c.wszUnicode));
        EXPECT_STREQ(c.szNarrow, sz);
        EXPECT_EQ(lNarrow, m_poslocale->CopyMultibyteFromUnicode(sz, 64, c.wszUnicode));
        EXPECT_STREQ(c.szNarrow, sz);
        EXPECT_EQ(lUtf8, m_poslocale->CopyUtf8FromMultibyte(sz, 64, c.szNarrow));
        EXPECT_STREQ(c.szUtf8, sz);
        EXPECT_EQ(lNarrow, m_poslocale->CopyMultibyteFromUtf8(sz, 64, c.szUtf8));
        EXPECT_STREQ(c.szNarrow, sz);
        // UTF-8 <-> UTF-16 does not depend on the language.
        EXPECT_EQ(lUnicode, COsLocale::CopyStringFromUtf8(wsz, 64, c.szUtf8));
        EXPECT_STREQ(c.wszUnicode, wsz);
        EXPECT_EQ(lUtf8, COsLocale::CopyUtf8FromUnicode(sz, 64, c.wszUnicode));
        EXPECT_STREQ(c.szUtf8, sz);
    }
}

// ---------------------------------------------------------------------------
// Room: how much of the capacity each conversion may fill
// ---------------------------------------------------------------------------

namespace
{
// One conversion called with an ASCII source of a given length.
struct Conversion
{
    // Name used by the cases to pick the conversion through Find.
    const char* szName;
    // Whether the destination holds wchar_t units, which sets both the buffer size and how the
    // result is read back.
    bool bWideDest;
    bool bCapacityInBytes;   // else in destination units
    // Wraps the call so every conversion takes an untyped buffer, a capacity and an ASCII source.
    std::function<int32_t(void*, int32_t, const std::string&)> convert;
};

// Only CopyUnicodeFromMultibyte measures its capacity in bytes; the lambdas hold a pointer to the
// locale, so the list must not outlive it.
std::vector<Conversion> Conversions(const COsLocale& a_oslocale)
{
    auto wide = [](void* pv) { return static_cast<wchar_t*>(pv); };
    auto narrow = [](void* pv) { return static_cast<char*>(pv); };
    const COsLocale* p = &a_oslocale;
    return {
        {"CopyUnicodeFromString", true, false,
         [=](void* pv, int32_t l, const std::string& s) { return p->CopyUnicodeFromString(wide(pv), l, s.c_str()); }},
        {"CopyStringFromUnicode", false, false,
         [=](void* pv, int32_t l, const std::string& s) {
             // Wide-source conversions get the ASCII source widened first; the temporary lives
             // until the call returns.
             return p->CopyStringFromUnicode(narrow(pv), l, Widen(s).c_str());
         }},
        {"CopyMultibyteFromUnicode", false, false,
         [=](void* pv, int32_t l, const std::string& s) {
             return p->CopyMultibyteFromUnicode(narrow(pv), l, Widen(s).c_str());
         }},
        {"CopyUnicodeFromMultibyte", true, true,
         [=](void* pv, int32_t l, const std::string& s) {
             return p->CopyUnicodeFromMultibyte(wide(pv), l, s.c_str());
         }},
        {"CopyStringFromUtf8", true, false,
         [=](void* pv, int32_t l, const std::string& s) {
             return COsLocale::CopyStringFromUtf8(wide(pv), l, s.c_str());
         }},
        {"CopyUtf8FromUnicode", false, false,
         [=](void* pv, int32_t l, const std::string& s) {
             return COsLocale::CopyUtf8FromUnicode(narrow(pv), l, Widen(s).c_str());
         }},
        {"CopyUtf8FromMultibyte", false, false,
         [=](void* pv, int32_t l, const std::string& s) { return p->CopyUtf8FromMultibyte(narrow(pv), l, s.c_str()); }},
        {"CopyMultibyteFromUtf8", false, false,
         [=](void* pv, int32_t l, const std::string& s) { return p->CopyMultibyteFromUtf8(narrow(pv), l, s.c_str()); }},
        {"CopyMultibyteFromString", false, false,
         [=](void* pv, int32_t l, const std::string& s) {
             // The two pass-through copies are static and use no code page.
             return COsLocale::CopyMultibyteFromString(narrow(pv), l, s.c_str());
         }},
        {"CopyStringFromString", false, false,
         [=](void* pv, int32_t l, const std::string& s) {
             return COsLocale::CopyStringFromString(narrow(pv), l, s.c_str());
         }},
    };
}

// Throws when a case names no known conversion; the failure then names it.
const Conversion& Find(const std::vector<Conversion>& a_aconversion, const char* a_szName)
{
    for (const Conversion& conversion : a_aconversion)
    {
        if (strcmp(conversion.szName, a_szName) == 0) return conversion;
    }
    // gtest reports the uncaught exception as a failure of the running test.
    throw std::runtime_error(a_szName);
}

// Fill value for the bytes past the capacity; any other value there afterwards means an overrun.
const unsigned char OS_TEST_CANARY = 0xCD;
const size_t OS_TEST_CANARYBYTES = 64;

// Runs one conversion into a buffer that has canary bytes right past the
// capacity; returns the count and checks that no canary byte changed.
int32_t ConvertGuarded(const Conversion& a_conversion, int32_t a_lCapacity, const std::string& a_strSource,
                       std::string* a_pstrResult)
{
    // Capacity in bytes: units times the unit size, or the capacity itself when it is already in
    // bytes; zero or negative gives no room, for example 10 wide units with a 2-byte wchar_t are
    // 20 bytes.
    size_t sizetUnit = a_conversion.bWideDest ? sizeof(wchar_t) : 1;
    size_t sizetCapacityBytes =
        a_lCapacity <= 0 ? 0 : (a_conversion.bCapacityInBytes ? a_lCapacity : a_lCapacity * sizetUnit);
    // The whole buffer starts as canary, so both the room and the guard area past it can be
    // checked; the extra wchar_t covers a wide unit straddling an odd byte capacity.
    std::vector<unsigned char> abBuffer(sizetCapacityBytes + OS_TEST_CANARYBYTES + sizeof(wchar_t), OS_TEST_CANARY);
    int32_t lCount = a_conversion.convert(abBuffer.data(), a_lCapacity, a_strSource);
    // Checks only from the capacity onward; the conversion may write anywhere within its room.
    for (size_t sizet = sizetCapacityBytes; sizet < abBuffer.size(); ++sizet)
    {
        EXPECT_EQ(OS_TEST_CANARY, abBuffer[sizet]) << "written past the capacity at byte " << sizet;
    }
    // A zero count means failure, and nothing is read back.
    if (a_pstrResult && lCount > 0)
    {
        // The sources are ASCII, so every unit of the result is one character.
        const wchar_t* pwc = reinterpret_cast<const wchar_t*>(abBuffer.data());
        a_pstrResult->clear();
        // The count includes the terminator, so lCount - 1 units are text.
        for (int32_t l = 0; l < lCount - 1; ++l)
        {
            a_pstrResult->push_back(static_cast<char>(a_conversion.bWideDest ? pwc[l] : abBuffer[l]));
        }
    }
    return lCount;
}
}  // namespace

TEST_F(Locale, EachConversionFillsExactlyItsRoom)
{
    struct Case
    {
        // Conversion under test, looked up in the Conversions list.
        const char* szName;
        int32_t lCapacity;
        // Longest text that still converts; equal to the capacity minus one when the whole room
        // may be used, minus two when one unit is held back.
        int32_t lLongest;   // longest text that still converts
    };
    // Capacity 10 with 9 uses the whole room, 8 holds one unit back; 520 bytes are 260 units and
    // 21 bytes round down to 10, giving 259 and 9; past staging size the limit depends on the
    // staging buffers, not the capacity.
    const Case aCases[] = {
        {"CopyUnicodeFromString", 10, 9},
        {"CopyStringFromUnicode", 10, 9},
        {"CopyMultibyteFromUnicode", 10, 8},
        {"CopyUnicodeFromMultibyte", 520, 259},   // 520 bytes hold 260 units
        {"CopyUnicodeFromMultibyte", 21, 9},      // an odd byte is no unit
        {"CopyStringFromUtf8", 260, 259},         // a full path buffer: 259 characters and the terminator
        {"CopyStringFromUtf8", 10, 9},
        {"CopyUtf8FromUnicode", 260, 259},        // and back
        {"CopyUtf8FromUnicode", 10, 9},
        {"CopyUtf8FromMultibyte", 10, 8},
        {"CopyMultibyteFromUtf8", 10, 8},
        // The staging buffers bound the intermediate text whatever the capacity.
        {"CopyUtf8FromMultibyte", 20000, OS_LOCALE_STAGINGSIZE - 1},
        {"CopyMultibyteFromUtf8", 20000, OS_LOCALE_STAGINGSIZE - 2},
    };
    std::vector<Conversion> aconversion = Conversions(*m_poslocale);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.szName) + " capacity " + std::to_string(c.lCapacity));
        const Conversion& conversion = Find(aconversion, c.szName);
        // The text ends in 'z' so a copy cut one character short would differ from it.
        std::string strFits(c.lLongest, 'a');
        strFits.back() = 'z';
        std::string strResult;
        // A fitting text comes back whole with its terminator counted.
        EXPECT_EQ(c.lLongest + 1, ConvertGuarded(conversion, c.lCapacity, strFits, &strResult));
        EXPECT_EQ(strFits, strResult);
        // One more character must fail with 0 rather than be cut, and still write nothing past the
        // capacity.
        EXPECT_EQ(0, ConvertGuarded(conversion, c.lCapacity, strFits + "b", nullptr));
    }
}

// Unlike the conversions, the pass-through copies cut an overlong source to capacity minus one and
// still return the full capacity.
TEST_F(Locale, PassThroughCopiesCutToTheCapacity)
{
    std::vector<Conversion> aconversion = Conversions(*m_poslocale);
    for (const char* szName : {"CopyMultibyteFromString", "CopyStringFromString"})
    {
        SCOPED_TRACE(szName);
        const Conversion& conversion = Find(aconversion, szName);
        std::string strResult;
        // Nine characters and the terminator fill ten exactly.
        EXPECT_EQ(10, ConvertGuarded(conversion, 10, "abcdefghi", &strResult));
        EXPECT_EQ("abcdefghi", strResult);
        // Sixteen characters are cut to the first nine; the count is still 10.
        EXPECT_EQ(10, ConvertGuarded(conversion, 10, "abcdefghijklmnop", &strResult));
        EXPECT_EQ("abcdefghi", strResult);
        // Capacity 1 leaves room only for the terminator, so the count is 1 and the text empty.
        EXPECT_EQ(1, ConvertGuarded(conversion, 1, "abc", &strResult));
    }
}

TEST_F(Locale, NoRoomIsAFailureNotASizeQuery)
{
    // With no room at all the Windows calls only report the size they would
    // need; that must not come back as a successful conversion.
    std::vector<Conversion> aconversion = Conversions(*m_poslocale);
    // Zero or negative capacity must fail for every conversion, even for empty text.
    for (const Conversion& conversion : aconversion)
    {
        SCOPED_TRACE(conversion.szName);
        for (int32_t lCapacity : {-7, -1, 0}) EXPECT_EQ(0, ConvertGuarded(conversion, lCapacity, "", nullptr));
    }
    // These four hold one unit back, so capacity 1 has no room even for the empty text.
    for (const char* szName : {"CopyMultibyteFromUnicode", "CopyUnicodeFromMultibyte", "CopyUtf8FromMultibyte",
                               "CopyMultibyteFromUtf8"})
    {
        SCOPED_TRACE(szName);
        EXPECT_EQ(0, ConvertGuarded(Find(aconversion, szName), 1, "", nullptr));
    }
    // The path pair gives the whole capacity: one unit holds the empty text.
    for (const char* szName : {"CopyStringFromUtf8", "CopyUtf8FromUnicode"})
    {
        SCOPED_TRACE(szName);
        // Capacity 1 holds the empty text and its terminator, but not one character more.
        EXPECT_EQ(1, ConvertGuarded(Find(aconversion, szName), 1, "", nullptr));
        EXPECT_EQ(0, ConvertGuarded(Find(aconversion, szName), 1, "a", nullptr));
    }
}

TEST_F(Locale, NullArgumentsFail)
{
    // Capacities within the buffers, so any failure comes from the null arguments alone.
    wchar_t wsz[16];
    char sz[16];
    EXPECT_EQ(0, m_poslocale->CopyUnicodeFromString(nullptr, 16, "a"));
    EXPECT_EQ(0, m_poslocale->CopyUnicodeFromString(wsz, 16, nullptr));
    EXPECT_EQ(0, m_poslocale->CopyStringFromUnicode(nullptr, 16, L"a"));
    EXPECT_EQ(0, m_poslocale->CopyStringFromUnicode(sz, 16, nullptr));
    EXPECT_EQ(0, m_poslocale->CopyMultibyteFromUnicode(sz, 16, nullptr));
    // Capacity 32 is in bytes here, matching the 16 wide units of wsz.
    EXPECT_EQ(0, m_poslocale->CopyUnicodeFromMultibyte(wsz, 32, nullptr));
    EXPECT_EQ(0, m_poslocale->CopyUtf8FromMultibyte(nullptr, 16, "a"));
    EXPECT_EQ(0, m_poslocale->CopyUtf8FromMultibyte(sz, 16, nullptr));
    EXPECT_EQ(0, m_poslocale->CopyMultibyteFromUtf8(nullptr, 16, "a"));
    EXPECT_EQ(0, m_poslocale->CopyMultibyteFromUtf8(sz, 16, nullptr));
    EXPECT_EQ(0, COsLocale::CopyStringFromUtf8(wsz, 16, nullptr));
    EXPECT_EQ(0, COsLocale::CopyUtf8FromUnicode(nullptr, 16, L"a"));
    // The pass-through copies fail on null too instead of copying nothing.
    EXPECT_EQ(0, COsLocale::CopyStringFromString(nullptr, 16, "a"));
    EXPECT_EQ(0, COsLocale::CopyMultibyteFromString(sz, 16, nullptr));
}

// ---------------------------------------------------------------------------
// Without a locale object, and from several threads
// ---------------------------------------------------------------------------

TEST(LocaleFree, PathConversionsAndCopiesWorkWithoutTheObject)
{
    // These functions must work without any locale object alive.
    ASSERT_EQ(nullptr, g_poslocale);
    // The same path in UTF-8 and as UTF-16, with non-ASCII characters in it.
    const char szPath[] = "C:\\ProgramData\\soci\xC3\xA9t\xC3\xA9\\\xE6\x97\xA5\\log";
    const wchar_t wszPath[] = L"C:\\ProgramData\\soci\u00E9t\u00E9\\\u65E5\\log";
    wchar_t wsz[OS_PATH_SIZE];
    char sz[OS_PATH_SIZE];
    // The count is in wide units including the terminator.
    EXPECT_EQ(static_cast<int32_t>(wcslen(wszPath)) + 1, COsLocale::CopyStringFromUtf8(wsz, OS_PATH_SIZE, szPath));
    EXPECT_STREQ(wszPath, wsz);
    // sizeof includes the terminator, so it equals the UTF-8 byte count plus one.
    EXPECT_EQ(static_cast<int32_t>(sizeof(szPath)), COsLocale::CopyUtf8FromUnicode(sz, OS_PATH_SIZE, wszPath));
    EXPECT_STREQ(szPath, sz);
    // Seven characters and the terminator give 8.
    EXPECT_EQ(8, COsLocale::CopyMultibyteFromString(sz, OS_PATH_SIZE, "OsProc1"));
    EXPECT_STREQ("OsProc1", sz);
    EXPECT_EQ(5, COsLocale::CopyStringFromString(sz, 256, "text"));
    EXPECT_STREQ("text", sz);
}

TEST_F(Locale, StagedConversionsFromSeveralThreadsAtOnce)
{
    // Each thread converts its own text both ways through the shared staging
    // buffers; any interleaving inside a buffer shows up as a foreign result.
    ASSERT_EQ(OS_STS_SUCCESS, m_poslocale->SetLanguage(OS_LANGUAGE_JAPANESE));
    // Four threads of twenty thousand rounds each, two conversions per round.
    const int iThreads = 4;
    const int iRounds = 20000;
    // One counter per thread; each thread writes only its own element, so the counters need no
    // lock.
    std::vector<int> aiFailures(iThreads, 0);
    // Counts threads ready to start; each spins until all have arrived, so the conversions
    // overlap.
    std::atomic<int> iReady(0);
    std::vector<std::thread> athread;
    for (int iThread = 0; iThread < iThreads; ++iThread)
    {
        // Captures this to reach the fixture's locale; the texts and buffer are per thread, only
        // the locale and its staging buffers are shared.
        athread.emplace_back([this, iThread, &aiFailures, &iReady] {
            // Thread n: n + 1 times "日本" followed by its own number, in Shift-JIS and in UTF-8.
            std::string strNarrow;
            std::string strUtf8;
            // Thread n repeats the pair n * 40 + 1 times, so lengths differ between threads:
            // thread 3 builds 485 narrow and 727 UTF-8 bytes, within the 1024-byte buffer.
            for (int i = 0; i <= iThread * 40; ++i)
            {
                strNarrow += "\x93\xFA\x96\x7B";
                strUtf8 += "\xE6\x97\xA5\xE6\x9C\xAC";
            }
            // The thread's own number ends the text, so a result taken from another thread cannot
            // match.
            strNarrow += std::to_string(iThread);
            strUtf8 += std::to_string(iThread);
            std::vector<char> achBuffer(1024);
            // All threads start converting together.
            ++iReady;
            while (iReady.load() < iThreads) std::this_thread::yield();
            for (int iRound = 0; iRound < iRounds; ++iRound)
            {
                int32_t lBytes = m_poslocale->CopyUtf8FromMultibyte(achBuffer.data(), 1024, strNarrow.c_str());
                // A good round gives the exact count with terminator and this thread's own text.
                bool bGood = lBytes == static_cast<int32_t>(strUtf8.size()) + 1 && strUtf8 == achBuffer.data();
                lBytes = m_poslocale->CopyMultibyteFromUtf8(achBuffer.data(), 1024, strUtf8.c_str());
                // The way back must also give the exact count and this thread's original narrow
                // text.
                bGood = bGood && lBytes == static_cast<int32_t>(strNarrow.size()) + 1 && strNarrow == achBuffer.data();
                if (!bGood) ++aiFailures[iThread];
            }
        });
    }
    // Join before reading the counters, so all writes to them are done.
    for (std::thread& thread : athread) thread.join();
    for (int iThread = 0; iThread < iThreads; ++iThread) EXPECT_EQ(0, aiFailures[iThread]) << "thread " << iThread;
}
