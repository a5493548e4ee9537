// The language table: which language code and abbreviation a Windows
// language identifier (LANGID) stands for.
#pragma once

#include <vector>

// One row: a LANGID (held zero-extended) and what it maps to.
struct LanguageEntry
{
    int langId;
    int code;
    const char* abbreviation;   // static text, three upper-case letters
};

class LanguageTable
{
public:
    LanguageTable();
    virtual ~LanguageTable();

    // Code of the identifier's language; 0 (English) when it has none.
    int GetLanguageCode(int a_iLangId) const;

    // Three-letter name of the identifier's language; "ENU" when it has none.
    const char* GetLanguageAbbreviation(int a_iLangId) const;

    // The rows in table order.
    const std::vector<LanguageEntry>& Entries() const { return m_aentries; }

private:
    const LanguageEntry* Find(int a_iLangId) const;
    void Add(int a_iCode, const char* a_szAbbreviation, const std::vector<int>& a_aiLangIds);

    std::vector<LanguageEntry> m_aentries;
};
