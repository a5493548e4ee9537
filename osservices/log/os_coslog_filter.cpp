// Which lines are written: the level filter (the mode bits of the level
// value) and the module filter (words that the module name must contain).
#include "os_coslog_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const char s_szFilterSeparators[] = " \t";

// Group words of a filter and the module-name prefixes they stand for, each
// followed by a blank.
struct OsLogFilterGroup
{
    const char* m_szWord;
    const char* m_szModules;
};

const OsLogFilterGroup s_aoslogfiltergroup[] = {
    {"TWAIN", "twain ds_ dsm_ "},   // the TWAIN layer: entry points, data source, source manager
    {"WIRE", "wire usb_ "},         // the device protocol and its transport
    {"XML", "os_cosxml dlg_ "},     // the XML reader and the dialogs built on it
};

const char* GroupModules(const char* a_szWord)
{
    for (const OsLogFilterGroup& group : s_aoslogfiltergroup)
    {
        if (_stricmp(a_szWord, group.m_szWord) == 0) return group.m_szModules;
    }
    return nullptr;
}

bool IsMemoryTrace(uint32_t a_eoslogflag)
{
    return a_eoslogflag == OS_LOG_MEMORY || a_eoslogflag == OS_LOG_MEMORYVIRTUAL ||
           a_eoslogflag == OS_LOG_MEMORYTRACE2 || a_eoslogflag == OS_LOG_MEMORYTRACE3;
}
}  // namespace

bool COsLogImpl::PassesLevel(uint32_t a_eoslogflag) const
{
    if (a_eoslogflag == OS_LOG_SPECIAL32) return m_lLevel32 != 0;
    if (a_eoslogflag == OS_LOG_ERROR || a_eoslogflag == OS_LOG_WARNING) return true;
    int32_t lLevel = m_lLevel;
    if (lLevel & OS_LOGMODE_LEVEL8ONLY) return a_eoslogflag == OS_LOG_SPECIAL8;
    if (lLevel & OS_LOGMODE_MEMORYONLY) return IsMemoryTrace(a_eoslogflag);
    return true;
}

bool COsLogImpl::PassesModuleFilter(const char* a_szModule) const
{
    if (!m_apszFilterWord[0]) return true;
    for (int i = 0; m_apszFilterWord[i]; ++i)
    {
        if (strstr(a_szModule, m_apszFilterWord[i])) return true;
    }
    return false;
}

// Splits the filter text in place into the word table. The table holds 31
// words: further words are left out, and the first one left out is logged as
// an error (which no filter holds back) so that a filter which lets fewer
// modules through than meant is noticed.
void COsLogImpl::SplitFilterWords()
{
    int iWords = 0;
    const char* szIgnored = nullptr;
    char* pszContext = nullptr;
    for (char* pszWord = SStrTok(m_szFilter, s_szFilterSeparators, &pszContext); pszWord;
         pszWord = SStrTok(nullptr, s_szFilterSeparators, &pszContext))
    {
        if (iWords == OS_LOG_FILTERWORDS - 1)
        {
            szIgnored = pszWord;
            break;
        }
        m_apszFilterWord[iWords++] = pszWord;
    }
    m_apszFilterWord[iWords] = nullptr;
    if (szIgnored) OSLOG(OS_LOG_ERROR, "too many filter words, ignored...<%s>", szIgnored);
}

void COsLogImpl::LowerFilterWords()
{
    for (int i = 0; m_apszFilterWord[i]; ++i) OsLogLowerAscii(m_apszFilterWord[i]);
}

// The configured filter text: group words expanded, other words kept, joined
// by blanks and lowercased; the working words are split from a copy of it.
void COsLogImpl::BuildConfiguredFilter(const char* a_szFilter)
{
    char szScratch[OS_LOG_FILTERSIZE];
    SStrNcpy(szScratch, sizeof(szScratch), a_szFilter, OS_LOG_FILTERSIZE - 1);
    m_szConfiguredFilter[0] = 0;
    char* pszContext = nullptr;
    for (char* pszWord = SStrTok(szScratch, s_szFilterSeparators, &pszContext); pszWord;
         pszWord = SStrTok(nullptr, s_szFilterSeparators, &pszContext))
    {
        const char* szModules = GroupModules(pszWord);
        if (szModules)
        {
            SStrCat(m_szConfiguredFilter, sizeof(m_szConfiguredFilter), szModules);
        }
        else
        {
            SStrCat(m_szConfiguredFilter, sizeof(m_szConfiguredFilter), pszWord);
            SStrCat(m_szConfiguredFilter, sizeof(m_szConfiguredFilter), " ");
        }
    }
    char* pszBlank = strrchr(m_szConfiguredFilter, ' ');
    if (pszBlank) *pszBlank = 0;
    OsLogLowerAscii(m_szConfiguredFilter);
    SStrCpy(m_szFilter, sizeof(m_szFilter), m_szConfiguredFilter);
    SplitFilterWords();
}
