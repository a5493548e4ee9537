// Scanning: bounded substring search, wildcard match, white-space skipping
// and the UTF-16 length of UTF-8 text.
#include "os_cosstring_internal.h"

namespace
{
// White space of the "C" locale, tested without the runtime's classification
// tables, which take no negative characters.
bool IsWhiteSpace(char a_cChar)
{
    return a_cChar == ' ' || (a_cChar >= '\t' && a_cChar <= '\r');
}
}  // namespace

// Each start position is compared against the whole pattern, so a character
// that breaks a partial match is still tried as the start of the next one
// ("ab" is found in "aab"). The text is read neither past its terminator nor
// past a_lLimit characters: it may be a buffer without a terminator.
const char* SStrNstr(const char* a_szText, const char* a_szPattern, int32_t a_lLimit)
{
    if (!a_szText || !a_szPattern)
    {
        OSLOG(OS_LOG_WARNING, "argument is null...%p %p", static_cast<const void*>(a_szText),
              static_cast<const void*>(a_szPattern));
        return nullptr;
    }
    if (!a_szPattern[0]) return (!a_szText[0] && a_lLimit > 0) ? a_szText : nullptr;
    for (int32_t lStart = 0; lStart < a_lLimit && a_szText[lStart]; ++lStart)
    {
        int32_t l = 0;
        while (a_szPattern[l] && lStart + l < a_lLimit && a_szText[lStart + l] == a_szPattern[l]) ++l;
        if (!a_szPattern[l]) return a_szText + lStart;
        // The pattern ran into the limit: every later start ends even further out.
        if (lStart + l >= a_lLimit) return nullptr;
    }
    return nullptr;
}

// Greedy match that backtracks to the last star: the star then takes one
// more character of the text and the rest of the pattern is tried again.
int32_t SStrWildcardMatch(const char* a_szPattern, const char* a_szText)
{
    if (!a_szPattern || !a_szText)
    {
        OSLOG(OS_LOG_WARNING, "argument is null...%p %p", static_cast<const void*>(a_szPattern),
              static_cast<const void*>(a_szText));
        return 1;
    }
    const char* pPattern = a_szPattern;
    const char* pText = a_szText;
    while (*pText && *pPattern != '*')
    {
        if (*pPattern != *pText && *pPattern != '?') return 1;
        ++pPattern;
        ++pText;
    }
    if (!*pText && !*pPattern) return 0;

    const char* pAfterStar = nullptr;
    const char* pRetry = nullptr;
    while (*pText)
    {
        if (*pPattern == '*')
        {
            if (!*++pPattern) return 0;
            pAfterStar = pPattern;
            pRetry = pText + 1;
        }
        else if (*pPattern == *pText || *pPattern == '?')
        {
            ++pPattern;
            ++pText;
        }
        else
        {
            pPattern = pAfterStar;
            pText = pRetry++;
        }
    }
    while (*pPattern == '*') ++pPattern;
    return *pPattern ? 1 : 0;
}

const char* SStrSkipSpace(const char* a_szSrc)
{
    if (!a_szSrc)
    {
        OSLOG(OS_LOG_WARNING, "a_szSrc is null...");
        return nullptr;
    }
    while (*a_szSrc && IsWhiteSpace(*a_szSrc)) ++a_szSrc;
    return a_szSrc;
}

const char* SStrSkipToSpace(const char* a_szSrc)
{
    if (!a_szSrc)
    {
        OSLOG(OS_LOG_WARNING, "a_szSrc is null...");
        return nullptr;
    }
    while (*a_szSrc && !IsWhiteSpace(*a_szSrc)) ++a_szSrc;
    return a_szSrc;
}

// Invalid UTF-8 is refused rather than counted with replacement characters,
// so that a caller sizing a conversion learns that the text will not convert.
int32_t SStrUtf8Length(const char* a_szSrc)
{
    if (!a_szSrc)
    {
        OSLOG(OS_LOG_WARNING, "a_szSrc is null...");
        return 0;
    }
    if (!a_szSrc[0]) return 0;
    int iUnits = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, a_szSrc, -1, nullptr, 0);
    if (iUnits <= 0)
    {
        OSLOG(OS_LOG_WARNING, "MultiByteToWideChar failed <%s>", a_szSrc);
        return 0;
    }
    return iUnits - 1;   // the count includes the terminator
}
