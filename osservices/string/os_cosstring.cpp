// Bounded copy and append on narrow text (the SStr and SMbs sets) and the
// bounded length. Every failure is one warning line naming the member.
#include "os_cosstring_internal.h"

using osstring::OS_STRING_NOLIMIT;
using osstring::Shown;

void SStrCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    // OS_STRING_NOLIMIT puts no count limit on the source, so only the capacity bounds the copy,
    // and a false result covers both a cut and a bad argument.
    if (!osstring::CopyText(a_szDest, a_lCapacity, a_szSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SStrCpy failed...<%s>", Shown(a_szSource));
    }
}

void SStrNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount)
{
    // The count bounds the characters taken before the capacity does; for example, "abcdef" with
    // count 3 and capacity 10 gives "abc".
    if (!osstring::CopyTextN(a_szDest, a_lCapacity, a_szSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SStrNcpy failed...<%s>", Shown(a_szSource));
    }
}

void SStrCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    if (!osstring::AppendText(a_szDest, a_lCapacity, a_szSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SStrCat failed...<%s>", Shown(a_szSource));
    }
}

void SStrNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount)
{
    if (!osstring::AppendTextN(a_szDest, a_lCapacity, a_szSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SStrNcat failed...<%s>", Shown(a_szSource));
    }
}

void SMbsCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    // The SMbs members call the same helpers as their SStr namesakes, so the bytes written are
    // identical and only the name in the warning line differs.
    if (!osstring::CopyText(a_szDest, a_lCapacity, a_szSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SMbsCpy failed...<%s>", Shown(a_szSource));
    }
}

void SMbsNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount)
{
    if (!osstring::CopyTextN(a_szDest, a_lCapacity, a_szSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SMbsNcpy failed...<%s>", Shown(a_szSource));
    }
}

void SMbsCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    if (!osstring::AppendText(a_szDest, a_lCapacity, a_szSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SMbsCat failed...<%s>", Shown(a_szSource));
    }
}

void SMbsNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount)
{
    if (!osstring::AppendTextN(a_szDest, a_lCapacity, a_szSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SMbsNcat failed...<%s>", Shown(a_szSource));
    }
}

int32_t SStrLength(const char* a_szText, int32_t a_lCapacity)
{
    // The result stays -1 for a null text or an invalid capacity, and any negative result from
    // FindTerminator is logged as well; for example, "abc" gives 3 with capacity 4 but -1 with
    // capacity 3.
    int32_t lLength = -1;
    if (a_szText && osstring::IsValidCapacity(a_lCapacity)) lLength = osstring::FindTerminator(a_szText, a_lCapacity);
    // The line names StringCchLength rather than SStrLength, so searches of the log must use that
    // name.
    if (lLength < 0) OSLOG(OS_LOG_WARNING, "StringCchLength failed...");
    return lLength;
}
