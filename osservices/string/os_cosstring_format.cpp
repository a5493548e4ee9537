// Bounded formatting: SStrPrintf, SStrVprintf, SStrCatf, SMbsPrintf, SWcsPrintf.
//
// The text is formatted by the Windows runtime's own length-limited
// formatters (_vsnprintf, _vsnwprintf), called by name: MinGW may route the
// standard printf names to its own formatter, whose conventions differ ("%s"
// inside wide formats, the return on truncation), and the library's formats
// ("%I64d", "%hs") are written for the runtime's.
#include "os_cosstring_internal.h"

#include <cstdio>
#include <cwchar>

using osstring::COsStringShown;
using osstring::Shown;

namespace
{
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)   // the unchecked forms are wanted: we place the terminator ourselves
#endif
int RuntimeFormat(char* a_szDest, size_t a_sizetCount, const char* a_szFormat, va_list a_args)
{
    return _vsnprintf(a_szDest, a_sizetCount, a_szFormat, a_args);
}

int RuntimeFormat(wchar_t* a_wszDest, size_t a_sizetCount, const wchar_t* a_wszFormat, va_list a_args)
{
    return _vsnwprintf(a_wszDest, a_sizetCount, a_wszFormat, a_args);
}
#if defined(_MSC_VER)
#pragma warning(pop)
#endif

int RuntimeLength(const char* a_szFormat, va_list a_args)
{
    return _vscprintf(a_szFormat, a_args);
}

int RuntimeLength(const wchar_t* a_wszFormat, va_list a_args)
{
    return _vscwprintf(a_wszFormat, a_args);
}

// Formats into a_lRoom characters (terminator included, a_lRoom >= 1) and
// terminates. Returns the length, or -1 when the text is longer than
// a_lRoom - 1 (its first a_lRoom - 1 characters stay) or the runtime cannot
// format it. In the second case the runtime has written only part of the room,
// so the rest is not text: the destination is emptied instead of terminated
// after bytes that were never written.
template <class TChar>
int32_t FormatInto(TChar* a_pDest, int32_t a_lRoom, const TChar* a_pFormat, va_list a_args)
{
    va_list argsAgain;
    va_copy(argsAgain, a_args);
    int32_t lLength = -1;
    int iResult = RuntimeFormat(a_pDest, static_cast<size_t>(a_lRoom - 1), a_pFormat, a_args);
    if (iResult >= 0 && iResult <= a_lRoom - 1)
    {
        // A text of exactly a_lRoom - 1 characters comes back unterminated.
        a_pDest[iResult] = 0;
        lLength = iResult;
    }
    else if (RuntimeLength(a_pFormat, argsAgain) >= 0)
    {
        a_pDest[a_lRoom - 1] = 0;
    }
    else
    {
        a_pDest[0] = 0;
    }
    va_end(argsAgain);
    return lLength;
}

// Checks the arguments, then formats from the start of the destination.
template <class TChar>
int32_t FormatChecked(TChar* a_pDest, int32_t a_lCapacity, const TChar* a_pFormat, va_list a_args)
{
    if (!a_pDest || !osstring::IsValidCapacity(a_lCapacity)) return -1;
    if (!a_pFormat)
    {
        a_pDest[0] = 0;
        return -1;
    }
    return FormatInto(a_pDest, a_lCapacity, a_pFormat, a_args);
}
}  // namespace

int32_t SStrVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, va_list a_args)
{
    int32_t lLength = FormatChecked(a_szDest, a_lCapacity, a_szFormat, a_args);
    if (lLength < 0) OSLOG(OS_LOG_WARNING, "SStrVprintf failed...<%s>", Shown(a_szFormat));
    return lLength;
}

int32_t SStrPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    int32_t lLength = FormatChecked(a_szDest, a_lCapacity, a_szFormat, args);
    va_end(args);
    if (lLength < 0)
    {
        OSLOG(OS_LOG_WARNING, "SStrPrintf failed...<%s>", Shown(a_szFormat));
        return -1;
    }
    SetLastError(0);
    return lLength;
}

int32_t SMbsPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...)
{
    // The runtime may set the last error while formatting; this member keeps it.
    DWORD dwError = GetLastError();
    va_list args;
    va_start(args, a_szFormat);
    int32_t lLength = FormatChecked(a_szDest, a_lCapacity, a_szFormat, args);
    va_end(args);
    if (lLength < 0) OSLOG(OS_LOG_WARNING, "SMbsPrintf failed...<%s>", Shown(a_szFormat));
    SetLastError(dwError);
    return lLength;
}

int32_t SWcsPrintf(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszFormat, ...)
{
    DWORD dwError = GetLastError();
    va_list args;
    va_start(args, a_wszFormat);
    int32_t lLength = FormatChecked(a_wszDest, a_lCapacity, a_wszFormat, args);
    va_end(args);
    if (lLength < 0) OSLOG(OS_LOG_WARNING, "SWcsPrintf failed...<%s>", COsStringShown(a_wszFormat).Text());
    SetLastError(dwError);
    return lLength;
}

// The room is what the current text leaves; a destination without a
// terminator within the capacity is not extended.
int32_t SStrCatf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...)
{
    int32_t lEnd = -1;
    if (a_szDest && a_szFormat && osstring::IsValidCapacity(a_lCapacity))
    {
        lEnd = osstring::FindTerminator(a_szDest, a_lCapacity);
    }
    int32_t lLength = -1;
    if (lEnd >= 0)
    {
        va_list args;
        va_start(args, a_szFormat);
        lLength = FormatInto(a_szDest + lEnd, a_lCapacity - lEnd, a_szFormat, args);
        va_end(args);
    }
    if (lLength < 0)
    {
        OSLOG(OS_LOG_WARNING, "SStrCatf failed...<%s>", Shown(a_szFormat));
        return -1;
    }
    return lEnd + lLength;
}
