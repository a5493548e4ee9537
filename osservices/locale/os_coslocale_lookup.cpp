// Searches of the language table and the choice of a language from the
// user's Windows language identifier.
#include "os_coslocale.h"

#include <cstring>

namespace
{
// Searches walk from row 1 (row 0 is never searched) to the end marker.
const int32_t OS_LOCALE_FIRSTROW = 1;

bool IsEnd(int32_t a_lRow)
{
    return s_oslanguagelookup[a_lRow].eoslanguageNative == OS_LANGUAGE_END;
}

bool IsRow(EOSLANGUAGE a_eoslanguage)
{
    return a_eoslanguage >= OS_LANGUAGE_NONE && a_eoslanguage <= OS_LANGUAGE_END;
}

void LogRow(int32_t a_lRow, int32_t a_lLanguageId)
{
    OSLOG_DEBUG("s_oslanguagelookup[%d]: lLanguageId=0x%x szTwainCapLanguage=<%s>", static_cast<int>(a_lRow),
                static_cast<unsigned>(a_lLanguageId), s_oslanguagelookup[a_lRow].szTwainCapLanguage);
}

// The choice starts at the first language row: row 1 (identifier 0) stands for
// "automatic", and taking it would leave the process with no language at all.
// Windows reports 0x1000 (low byte 0) for locales without an identifier of their
// own, which pass 2 would otherwise match to row 1.
EOSLANGUAGE FindExact(int32_t a_lLanguageId)
{
    for (int32_t lRow = OS_LANGUAGE_FIRST; !IsEnd(lRow); ++lRow)
    {
        LogRow(lRow, s_oslanguagelookup[lRow].lLanguageId);
        if (s_oslanguagelookup[lRow].lLanguageId == a_lLanguageId) return static_cast<EOSLANGUAGE>(lRow);
    }
    return OS_LANGUAGE_NONE;
}

// Compares the low 8 bits, which is not quite the 10-bit primary language:
// that is how identifiers such as 9999 (low byte 15) come to match.
EOSLANGUAGE FindLowByte(int32_t a_lLanguageId)
{
    for (int32_t lRow = OS_LANGUAGE_FIRST; !IsEnd(lRow); ++lRow)
    {
        int32_t lLowByte = s_oslanguagelookup[lRow].lLanguageId & 0xFF;
        LogRow(lRow, lLowByte);
        if (lLowByte == (a_lLanguageId & 0xFF)) return static_cast<EOSLANGUAGE>(lRow);
    }
    return OS_LANGUAGE_NONE;
}
}  // namespace

EOSLANGUAGE COsLocale::GetNativeLanguage(EOSLANGUAGE a_eoslanguage)
{
    if (!IsRow(a_eoslanguage))
    {
        OSLOG(OS_LOG_ERROR, "GetNativeLanguage bad arg...%d", static_cast<int>(a_eoslanguage));
        return OS_LANGUAGE_NONE;
    }
    // Every row reaches a supported one in a step; the bound only guards the walk.
    EOSLANGUAGE eoslanguage = a_eoslanguage;
    for (int32_t lStep = 0; lStep < OS_LANGUAGE_ROWS; ++lStep)
    {
        EOSLANGUAGE eoslanguageNative = s_oslanguagelookup[eoslanguage].eoslanguageNative;
        if (eoslanguageNative == eoslanguage) break;
        eoslanguage = eoslanguageNative;
    }
    return eoslanguage;
}

EOSLANGUAGE COsLocale::GetLanguageFromId(int32_t a_lLanguageId)
{
    for (int32_t lRow = OS_LOCALE_FIRSTROW; !IsEnd(lRow); ++lRow)
    {
        if (s_oslanguagelookup[lRow].lLanguageId == a_lLanguageId) return static_cast<EOSLANGUAGE>(lRow);
    }
    return OS_LANGUAGE_NONE;
}

EOSLANGUAGE COsLocale::GetLanguageFromName(const char* a_szName)
{
    if (!a_szName)
    {
        OSLOG(OS_LOG_ERROR, "GetLanguageFromName bad arg...");
        return OS_LANGUAGE_NONE;
    }
    for (int32_t lRow = OS_LOCALE_FIRSTROW; !IsEnd(lRow); ++lRow)
    {
        if (_stricmp(s_oslanguagelookup[lRow].szLanguage, a_szName) == 0) return static_cast<EOSLANGUAGE>(lRow);
    }
    return OS_LANGUAGE_NONE;
}

EOSLANGUAGE COsLocale::GetIdFromTWAIN(const char* a_szTwainName)
{
    if (!a_szTwainName)
    {
        OSLOG(OS_LOG_ERROR, "GetIdFromTWAIN bad arg...");
        return OS_LANGUAGE_NONE;
    }
    for (int32_t lRow = OS_LOCALE_FIRSTROW; !IsEnd(lRow); ++lRow)
    {
        if (strcmp(s_oslanguagelookup[lRow].szTwainCapLanguage, a_szTwainName) == 0)
        {
            return static_cast<EOSLANGUAGE>(lRow);
        }
    }
    return OS_LANGUAGE_NONE;
}

const char* COsLocale::GetNameFromLanguage(EOSLANGUAGE a_eoslanguage)
{
    if (a_eoslanguage < OS_LANGUAGE_AUTO || a_eoslanguage > OS_LANGUAGE_LAST)
    {
        OSLOG(OS_LOG_ERROR, "GetNameFromLanguage, bad arg...%d", static_cast<int>(a_eoslanguage));
        return nullptr;
    }
    return s_oslanguagelookup[a_eoslanguage].szLanguage;
}

EOSLANGUAGE COsLocale::FindLanguageRow(int32_t a_lLanguageId)
{
    OSLOG_DEBUG("Pass #1...primary and sublanguage");
    EOSLANGUAGE eoslanguage = FindExact(a_lLanguageId);
    if (eoslanguage != OS_LANGUAGE_NONE) return eoslanguage;

    OSLOG_DEBUG("Pass #2...primary only");
    return FindLowByte(a_lLanguageId);
}

EOSLANGUAGE COsLocale::ChooseLanguage(int32_t a_lLanguageId)
{
    EOSLANGUAGE eoslanguage = FindLanguageRow(a_lLanguageId);
    if (eoslanguage == OS_LANGUAGE_NONE)
    {
        OSLOG_DEBUG("We don't natively support this language, going to english...");
        eoslanguage = OS_LANGUAGE_ENGLISH_USA;
    }
    return s_oslanguagelookup[eoslanguage].eoslanguageNative;
}
