// The language table as data: its rows in order, and the lookups over them.
#include "language_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct LanguageRows
{
    int m_iCode;
    const char* m_szAbbreviation;
    std::vector<int> m_aiLangIds;   // in table order
};

const std::vector<LanguageRows> s_aexpected = {
    {0, "ENU", {9, 1033, 2057, 3081, 4105, 6153, 5129, 7177, 8201, 9225, 10249, 11273, 13321, 12297}},
    {1000, "NLD", {1043, 2067}},
    {2000, "FRA", {1036, 3084, 2060, 5132, 4108, 6156}},
    {3000, "DEU", {1031, 3079, 4103, 5127, 2055}},
    {4000, "ITA", {1040, 2064}},
    {5000, "JPN", {17, 1041}},
    {6000, "PTB", {2070, 1046}},
    {7000, "ESP", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346, 15370,
                   16394, 17418, 18442, 19466, 20490}},
    {8000, "CHS", {2052, 4, 4100}},
    {9000, "CHT", {1028, 3076}},
    {9100, "CZE", {5}},
    {9200, "KOR", {1042}},
    {9300, "RUS", {25}},
    {9400, "TUR", {31}},
};
}  // namespace

TEST(LanguageTable, HoldsTheRowsInOrder)
{
    const LanguageTable table;
    const std::vector<LanguageEntry>& aentries = table.Entries();
    size_t sizetRow = 0;
    for (const LanguageRows& rows : s_aexpected)
    {
        for (int iLangId : rows.m_aiLangIds)
        {
            ASSERT_LT(sizetRow, aentries.size());
            const LanguageEntry& entry = aentries[sizetRow++];
            EXPECT_EQ(iLangId, entry.langId) << "row " << sizetRow;
            EXPECT_EQ(rows.m_iCode, entry.code) << "row " << sizetRow;
            EXPECT_STREQ(rows.m_szAbbreviation, entry.abbreviation) << "row " << sizetRow;
        }
    }
    EXPECT_EQ(62u, sizetRow);
    EXPECT_EQ(sizetRow, aentries.size());
}

// Every listed identifier finds its own row: the traditional Chinese ones
// (1028, 3076) must not be taken for simplified Chinese through their primary 4.
TEST(LanguageTable, EveryIdentifierGivesItsCodeAndAbbreviation)
{
    const LanguageTable table;
    for (const LanguageRows& rows : s_aexpected)
    {
        for (int iLangId : rows.m_aiLangIds)
        {
            EXPECT_EQ(rows.m_iCode, table.GetLanguageCode(iLangId)) << iLangId;
            EXPECT_STREQ(rows.m_szAbbreviation, table.GetLanguageAbbreviation(iLangId)) << iLangId;
        }
    }
}

// Identifiers without a row of their own take the row of their primary
// language; those whose primary language is not listed either are English.
TEST(LanguageTable, UnlistedIdentifiersFallBackToTheirPrimaryLanguage)
{
    struct Case
    {
        int m_iLangId;
        int m_iCode;
        const char* m_szAbbreviation;
    };
    const Case acases[] = {
        {1029, 9100, "CZE"},   // Czech, Czech Republic
        {1049, 9300, "RUS"},   // Russian, Russia
        {1055, 9400, "TUR"},   // Turkish, Turkey
        {5124, 8000, "CHS"},   // Chinese, Macao
        {1045, 0, "ENU"},      // Polish
        {18, 0, "ENU"},        // bare Korean: only 1042 is listed
        {1024, 0, "ENU"},      // neutral language, default sublanguage
    };
    const LanguageTable table;
    for (const Case& c : acases)
    {
        EXPECT_EQ(c.m_iCode, table.GetLanguageCode(c.m_iLangId)) << c.m_iLangId;
        EXPECT_STREQ(c.m_szAbbreviation, table.GetLanguageAbbreviation(c.m_iLangId)) << c.m_iLangId;
    }
}
