/// @file
/// Bounded string functions and small text helpers.
///
/// Every copy, append and format member takes the destination's capacity in
/// characters (terminator included; bytes for SStr/SMbs, 16-bit units for SWcs),
/// never writes past it and leaves the destination terminated whenever the
/// capacity is valid (1 to 2,147,483,647). A truncation or a bad argument is
/// one warning line in the process log, never a status: the copy and append
/// members return nothing, the format members return -1.
///
/// The SMbs members behave exactly as their SStr namesakes; only the name in
/// their log line differs. The format members follow the Windows runtime's
/// printf conventions on every compiler ("%I64d", "%hs", "%ls"; inside the wide
/// formatter "%s" is a wide string and "%hs"/"%S" a narrow one).
#pragma once

#include "os_cosbase.h"

#include <cstdarg>
#include <cstddef>

/// Largest valid capacity; copy limits (n) of this value or more are invalid.
const int32_t OS_STRING_MAXCAPACITY = 2147483647;

// ---------------------------------------------------------------------------
// Copy and append. The N members take at most a_sizetCount source characters.
// A copy starts at the beginning of the destination; an append needs the
// destination's terminator within the capacity, and writes nothing without it.
// ---------------------------------------------------------------------------
/// Copies a_szSource into a_szDest, cut to the capacity a_lCapacity (terminator included).
void SStrCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// Copies at most a_sizetCount characters, bounded by the capacity.
void SStrNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);
/// Appends, bounded by the capacity.
void SStrCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// Appends at most a_sizetCount characters, bounded by the capacity.
void SStrNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);

/// SStrCpy for multibyte text (never cuts a double-byte character).
void SMbsCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// SStrNcpy for multibyte text.
void SMbsNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);
/// SStrCat for multibyte text.
void SMbsCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// SStrNcat for multibyte text.
void SMbsNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);

/// SStrCpy for UTF-16 text (capacity in 16-bit units).
void SWcsCpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
/// SStrNcpy for UTF-16 text.
void SWcsNcpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount);
/// SStrCat for UTF-16 text.
void SWcsCat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
/// SStrNcat for UTF-16 text.
void SWcsNcat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount);

/// The length of a_szText when its terminator lies within a_lCapacity
/// characters, else -1.
int32_t SStrLength(const char* a_szText, int32_t a_lCapacity);

// ---------------------------------------------------------------------------
/// Formatting. Each returns the formatted length, or -1 when the text did not
/// fit (the destination then keeps its first capacity - 1 characters) or the
/// runtime could not format it (the destination is then empty).
/// SStrPrintf clears the thread's last error on success; SMbsPrintf and
/// SWcsPrintf leave it as it was; SStrCatf appends after the current text and
/// returns the new total length.
// ---------------------------------------------------------------------------
int32_t SStrPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf with a va_list.
int32_t SStrVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, va_list a_args)
    OS_PRINTF_FORMAT(3, 0);
/// Appends printf-formatted text, bounded by the capacity.
int32_t SStrCatf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf for multibyte text.
int32_t SMbsPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf for UTF-16 text.
int32_t SWcsPrintf(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszFormat, ...);

// ---------------------------------------------------------------------------
// Tokens and lines.
// ---------------------------------------------------------------------------
/// Re-entrant tokenizer: returns the next token of a_szText (or, when it is
/// null, of the text kept in *a_pszContext), terminating it over the delimiter
/// that ends it; null when no token is left or an argument is missing.
char* SStrTok(char* a_szText, const char* a_szDelimiters, char** a_pszContext);
/// SStrTok for UTF-16 text.
wchar_t* SWcsTok(wchar_t* a_wszText, const wchar_t* a_wszDelimiters, wchar_t** a_pwszContext);

/// Reads one line of standard input (at most a_lCapacity - 1 characters) into
/// a_szBuffer without its line end. Returns a_szBuffer, or null at end of input
/// (the buffer is then empty). A longer line is returned in pieces.
char* SStrGetLine(char* a_szBuffer, int32_t a_lCapacity);

// ---------------------------------------------------------------------------
// Numbers to text and back.
// ---------------------------------------------------------------------------
/// a_lValue in radix 2 to 36 (lowercase digits; a sign only in radix 10,
/// other radixes show the unsigned bit pattern). On failure (bad radix, buffer
/// too small) the buffer is emptied. Returns a_szBuffer.
char* SStrFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);
/// A number as multibyte text in a radix.
char* SMbsFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);
/// A 64-bit number as text in a radix.
char* SStrFromNum64(int64_t a_llValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);

/// Exactly 8 lowercase hexadecimal digits; returns 8, or 0 (buffer emptied)
/// when the capacity holds no 8 digits and a terminator.
int32_t SStrHexFromLong(char* a_szValue, int32_t a_lValueSizeInBytes, uint32_t a_ulValue);

/// Hexadecimal digits after an optional "0x"/"0X", up to the first other
/// character; digits beyond the eighth push the first ones out. The N form
/// reads at most a_lCount digits.
uint32_t SStrHexToLong(const char* a_szText);
/// SStrHexToLong reading at most a_lCount characters.
uint32_t SStrHexToLongN(const char* a_szText, int32_t a_lCount);

/// Writes the packed decimal version in a_szText (aabbccdd, leading digits)
/// as "a.b", "a.b.c" or "a.b.c.d", dropping zero trailing parts. Returns the
/// written length, or -1 when it does not fit.
int32_t SStrVersionFromNum(char* a_szBuffer, int32_t a_lCapacity, const char* a_szText);

// ---------------------------------------------------------------------------
// Scanning.
// ---------------------------------------------------------------------------
/// First occurrence of a_szPattern lying wholly within the first a_lLimit
/// characters of a_szText (case-sensitive), or null. An empty pattern gives
/// a_szText when that is empty and a_lLimit is positive, else null.
const char* SStrNstr(const char* a_szText, const char* a_szPattern, int32_t a_lLimit);
/// SStrStr looking at most a_lLimit characters into the text.
inline char* SStrNstr(char* a_szText, const char* a_szPattern, int32_t a_lLimit)
{
    return const_cast<char*>(SStrNstr(static_cast<const char*>(a_szText), a_szPattern, a_lLimit));
}

/// 0 when the whole of a_szText matches a_szPattern ("*" any run, "?" any one
/// character, case-sensitive), non-zero otherwise.
int32_t SStrWildcardMatch(const char* a_szPattern, const char* a_szText);

/// First non-white-space / first white-space character (the terminator when
/// there is none); null for a null text.
const char* SStrSkipSpace(const char* a_szSrc);
/// The first space or the end of the text.
const char* SStrSkipToSpace(const char* a_szSrc);
/// The first character that is not a space.
inline char* SStrSkipSpace(char* a_szSrc)
{
    return const_cast<char*>(SStrSkipSpace(static_cast<const char*>(a_szSrc)));
}
/// The first space or the end of the text.
inline char* SStrSkipToSpace(char* a_szSrc)
{
    return const_cast<char*>(SStrSkipToSpace(static_cast<const char*>(a_szSrc)));
}

/// Number of UTF-16 units of the UTF-8 text, terminator excluded; 0 for an
/// empty, null or invalid text.
int32_t SStrUtf8Length(const char* a_szSrc);
