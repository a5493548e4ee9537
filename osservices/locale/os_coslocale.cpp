// COsLocale: the process's current language and how it is chosen.
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

COsLocale* g_poslocale = nullptr;

namespace
{
// Room for "l_" and a name cut to 13 characters.
const int32_t OS_LOCALE_NAMESIZE = 16;

bool IsLanguageIndex(EOSLANGUAGE a_eoslanguage)
{
    return a_eoslanguage >= OS_LANGUAGE_NONE && a_eoslanguage <= OS_LANGUAGE_LAST;
}

// ASCII only: the table's names are ASCII, and the C runtime's toupper is
// undefined for the negative chars of other narrow text.
void UpperCaseAscii(char* a_szText)
{
    for (char* psz = a_szText; *psz; ++psz)
    {
        if (*psz >= 'a' && *psz <= 'z') *psz = static_cast<char>(*psz - 'a' + 'A');
    }
}
}  // namespace

COsLocale::COsLocale() : m_eoslanguage(OS_LANGUAGE_ENGLISH_USA)
{
    g_poslocale = this;
}

COsLocale::~COsLocale()
{
    // The stop clears the pointer before deleting; a plain delete must not leave it dangling either.
    if (g_poslocale == this) g_poslocale = nullptr;
}

const OsLanguageLookup& COsLocale::Current() const
{
    return s_oslanguagelookup[m_eoslanguage];
}

EOSSTS COsLocale::SetLanguage(EOSLANGUAGE a_eoslanguage)
{
    if (!IsLanguageIndex(a_eoslanguage))
    {
        OSLOG(OS_LOG_ERROR, "SetLanguage bad arg...");
        return OS_STS_BADARGUMENT;
    }
    if (a_eoslanguage == OS_LANGUAGE_NONE || a_eoslanguage == OS_LANGUAGE_AUTO)
    {
        LANGID langid = GetUserDefaultLangID();
        OSLOG_DEBUG("GetUserDefaultLangID=0x%x", static_cast<unsigned>(langid));
        m_eoslanguage = ChooseLanguage(static_cast<int32_t>(langid));
        return OS_STS_SUCCESS;
    }
    m_eoslanguage = s_oslanguagelookup[a_eoslanguage].eoslanguageNative;
    return OS_STS_SUCCESS;
}

EOSSTS COsLocale::SetLanguage(const char* a_szName)
{
    if (!a_szName)
    {
        OSLOG(OS_LOG_ERROR, "SetLanguage bad arg...");
        return OS_STS_BADARGUMENT;
    }
    OSLOG_DEBUG("SetLanguage(%s)", a_szName);

    if (strcmp(a_szName, "auto") == 0) return SetLanguage(OS_LANGUAGE_AUTO);
    // The Japanese row is named with "JA"; callers say "jp".
    if (strcmp(a_szName, "jp_jpn") == 0) return SetLanguage(OS_LANGUAGE_JAPANESE);

    char szName[OS_LOCALE_NAMESIZE];
    SStrCpy(szName, sizeof(szName), "l_");
    SStrCat(szName, sizeof(szName), a_szName);
    UpperCaseAscii(szName);

    EOSLANGUAGE eoslanguage = GetLanguageFromName(szName);
    OSLOG_DEBUG("eoslanguage = %d", static_cast<int>(eoslanguage));
    if (eoslanguage == OS_LANGUAGE_NONE) return OS_STS_FAILURE;
    return SetLanguage(eoslanguage);
}

EOSLANGUAGE COsLocale::GetLanguage() const
{
    return m_eoslanguage;
}

const char* COsLocale::GetLanguageName() const
{
    return Current().szLanguage;
}

int32_t COsLocale::GetLanguageId() const
{
    return Current().lLanguageId;
}

int32_t COsLocale::GetCodePage() const
{
    return Current().lCodePage;
}

const char* COsLocale::GetTwainCapLanguage() const
{
    return Current().szTwainCapLanguage;
}
