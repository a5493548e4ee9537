#include "language_table.h"

namespace
{
const char s_szEnglish[] = "ENU";

// Windows reports a language's primary identifier in the low ten bits.
const int s_iPrimaryLanguageMask = 0x3FF;
}  // namespace

LanguageTable::LanguageTable()
{
    // The order of the rows is part of the table: the first match wins.
    Add(0, s_szEnglish,
        {9, 1033, 2057, 3081, 4105, 6153, 5129, 7177, 8201, 9225, 10249, 11273, 13321, 12297});
    Add(1000, "NLD", {1043, 2067});
    Add(2000, "FRA", {1036, 3084, 2060, 5132, 4108, 6156});
    Add(3000, "DEU", {1031, 3079, 4103, 5127, 2055});
    Add(4000, "ITA", {1040, 2064});
    Add(5000, "JPN", {17, 1041});
    Add(6000, "PTB", {2070, 1046});
    Add(7000, "ESP", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346,
                      15370, 16394, 17418, 18442, 19466, 20490});
    Add(8000, "CHS", {2052, 4, 4100});
    Add(9000, "CHT", {1028, 3076});
    Add(9100, "CZE", {5});
    Add(9200, "KOR", {1042});
    Add(9300, "RUS", {25});
    Add(9400, "TUR", {31});
}

LanguageTable::~LanguageTable() = default;

void LanguageTable::Add(int a_iCode, const char* a_szAbbreviation, const std::vector<int>& a_aiLangIds)
{
    for (int iLangId : a_aiLangIds) m_aentries.push_back({iLangId, a_iCode, a_szAbbreviation});
}

// Exact identifiers first. Czech, Russian and Turkish are only listed under
// their bare primary numbers, which no system reports as its language, so an
// identifier without a row of its own falls back to the row of its primary
// language; only then is the language unknown.
const LanguageEntry* LanguageTable::Find(int a_iLangId) const
{
    for (const LanguageEntry& entry : m_aentries)
    {
        if (entry.langId == a_iLangId) return &entry;
    }
    const int iPrimary = a_iLangId & s_iPrimaryLanguageMask;
    for (const LanguageEntry& entry : m_aentries)
    {
        if (entry.langId == iPrimary) return &entry;
    }
    return nullptr;
}

int LanguageTable::GetLanguageCode(int a_iLangId) const
{
    const LanguageEntry* pentry = Find(a_iLangId);
    return pentry ? pentry->code : 0;
}

const char* LanguageTable::GetLanguageAbbreviation(int a_iLangId) const
{
    const LanguageEntry* pentry = Find(a_iLangId);
    return pentry ? pentry->abbreviation : s_szEnglish;
}
