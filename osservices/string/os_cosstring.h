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
/// Any thread; a cut or a bad argument is one warning line.
/// @param a_szDest the destination; null writes nothing.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 writes nothing.
/// @param a_szSource the text to copy; null empties the destination.
void SStrCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// Copies at most a_sizetCount characters, bounded by the capacity. Any thread.
/// @param a_szDest the destination; null writes nothing.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 writes nothing.
/// @param a_szSource the text to copy, read up to its terminator or a_sizetCount characters; null empties the
/// destination.
/// @param a_sizetCount the most characters taken; OS_STRING_MAXCAPACITY or more empties the destination.
void SStrNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);
/// Appends, bounded by the capacity; what does not fit is cut. Any thread.
/// @param a_szDest the text to extend; null, or no terminator within the capacity, writes nothing.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 writes nothing.
/// @param a_szSource the text to append; null writes nothing.
void SStrCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// Appends at most a_sizetCount characters, bounded by the capacity. Any thread.
/// @param a_szDest the text to extend; null, or no terminator within the capacity, writes nothing.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 writes nothing.
/// @param a_szSource the text to append; null writes nothing.
/// @param a_sizetCount the most characters taken; OS_STRING_MAXCAPACITY or more writes nothing.
void SStrNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);

/// SStrCpy for multibyte text. It counts bytes as SStrCpy does, so a cut may split a double-byte character.
/// @copydetails SStrCpy
void SMbsCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// SStrNcpy for multibyte text (bytes, as SStrNcpy).
/// @copydetails SStrNcpy
void SMbsNcpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);
/// SStrCat for multibyte text (bytes, as SStrCat).
/// @copydetails SStrCat
void SMbsCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource);
/// SStrNcat for multibyte text (bytes, as SStrNcat).
/// @copydetails SStrNcat
void SMbsNcat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource, size_t a_sizetCount);

/// SStrCpy for UTF-16 text (capacity in 16-bit units). Any thread.
/// @param a_wszDest the destination; null writes nothing.
/// @param a_lCapacity the destination's size in 16-bit units, terminator included; below 1 writes nothing.
/// @param a_wszSource the text to copy; null empties the destination.
void SWcsCpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
/// SStrNcpy for UTF-16 text. Any thread.
/// @param a_wszDest the destination; null writes nothing.
/// @param a_lCapacity the destination's size in 16-bit units, terminator included; below 1 writes nothing.
/// @param a_wszSource the text to copy; null empties the destination.
/// @param a_sizetCount the most units taken; OS_STRING_MAXCAPACITY or more empties the destination.
void SWcsNcpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount);
/// SStrCat for UTF-16 text. Any thread.
/// @param a_wszDest the text to extend; null, or no terminator within the capacity, writes nothing.
/// @param a_lCapacity the destination's size in 16-bit units, terminator included; below 1 writes nothing.
/// @param a_wszSource the text to append; null writes nothing.
void SWcsCat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource);
/// SStrNcat for UTF-16 text (its warning line names SWcsCat). Any thread.
/// @param a_wszDest the text to extend; null, or no terminator within the capacity, writes nothing.
/// @param a_lCapacity the destination's size in 16-bit units, terminator included; below 1 writes nothing.
/// @param a_wszSource the text to append; null writes nothing.
/// @param a_sizetCount the most units taken; OS_STRING_MAXCAPACITY or more writes nothing.
void SWcsNcat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount);

/// The length of a_szText when its terminator lies within a_lCapacity
/// characters, else -1. Reads nothing beyond the capacity. Any thread.
/// @param a_szText the text, possibly unterminated; null gives -1.
/// @param a_lCapacity how many characters may be read; below 1 gives -1.
/// @return the length without the terminator, or -1 (with a warning line).
int32_t SStrLength(const char* a_szText, int32_t a_lCapacity);

// ---------------------------------------------------------------------------
/// Formatting. Each returns the formatted length, or -1 when the text did not
/// fit (the destination then keeps its first capacity - 1 characters) or the
/// runtime could not format it (the destination is then empty).
/// SStrPrintf clears the thread's last error on success; SMbsPrintf and
/// SWcsPrintf leave it as it was; SStrCatf appends after the current text and
/// returns the new total length.
// ---------------------------------------------------------------------------
/// SStrPrintf formats from the start of a_szDest. Any thread.
/// @param a_szDest the destination; null writes nothing and gives -1.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 gives -1.
/// @param a_szFormat the format (Windows runtime conventions); null empties the destination and gives -1.
/// @param ... the values the format names.
/// @return the formatted length, or -1: cut to fit (the first a_lCapacity - 1 characters stay), a bad argument,
/// or a format the runtime refused (the destination is then empty).
int32_t SStrPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf with a va_list; leaves the last error as the runtime left it. Any thread.
/// @param a_szDest the destination; null writes nothing and gives -1.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 gives -1.
/// @param a_szFormat the format; null empties the destination and gives -1.
/// @param a_args the values the format names.
/// @return the formatted length, or -1 as SStrPrintf.
int32_t SStrVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, va_list a_args)
    OS_PRINTF_FORMAT(3, 0);
/// Appends printf-formatted text, bounded by the capacity. Any thread.
/// @param a_szDest the text to extend; null, or no terminator within the capacity, writes nothing.
/// @param a_lCapacity the destination's size in characters, terminator included; below 1 writes nothing.
/// @param a_szFormat the format; null writes nothing.
/// @param ... the values the format names.
/// @return the new total length, or -1: cut to fit (what fitted stays), a bad argument (nothing written) or a
/// format the runtime refused (the appended part is empty).
int32_t SStrCatf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf for multibyte text; keeps the caller's last error. Any thread.
/// @param a_szDest the destination; null writes nothing and gives -1.
/// @param a_lCapacity the destination's size in bytes, terminator included; below 1 gives -1.
/// @param a_szFormat the format; null empties the destination and gives -1.
/// @param ... the values the format names.
/// @return the formatted length, or -1 as SStrPrintf.
int32_t SMbsPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...) OS_PRINTF_FORMAT(3, 4);
/// SStrPrintf for UTF-16 text ("%s" is a wide string here); keeps the caller's last error. Any thread.
/// @param a_wszDest the destination; null writes nothing and gives -1.
/// @param a_lCapacity the destination's size in 16-bit units, terminator included; below 1 gives -1.
/// @param a_wszFormat the format; null empties the destination and gives -1.
/// @param ... the values the format names.
/// @return the formatted length in 16-bit units, or -1 as SStrPrintf.
int32_t SWcsPrintf(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszFormat, ...);

// ---------------------------------------------------------------------------
// Tokens and lines.
// ---------------------------------------------------------------------------
/// Re-entrant tokenizer: returns the next token of a_szText (or, when it is
/// null, of the text kept in *a_pszContext), terminating it over the delimiter
/// that ends it; null when no token is left or an argument is missing.
/// Any thread: the position is kept in the caller's context, not in the library.
/// @param a_szText the text to split (written: each token is terminated in place); null goes on with the
/// context.
/// @param a_szDelimiters the delimiter characters; null gives null.
/// @param a_pszContext where the position after the token is kept between calls; null gives null.
/// @return the token, a pointer into the caller's text, or null.
char* SStrTok(char* a_szText, const char* a_szDelimiters, char** a_pszContext);
/// SStrTok for UTF-16 text. Any thread.
/// @param a_wszText the text to split, terminated in place; null goes on with the context.
/// @param a_wszDelimiters the delimiter characters; null gives null.
/// @param a_pwszContext where the position is kept between calls; null gives null.
/// @return the token, a pointer into the caller's text, or null when no token is left or an argument is missing.
wchar_t* SWcsTok(wchar_t* a_wszText, const wchar_t* a_wszDelimiters, wchar_t** a_pwszContext);

/// Reads one line of standard input (at most a_lCapacity - 1 characters) into
/// a_szBuffer without its line end. Returns a_szBuffer, or null at end of input
/// (the buffer is then empty). A longer line is returned in pieces. "\r\n" and "\n" are removed.
/// Any thread (the runtime serialises reads of standard input).
/// @param a_szBuffer the line's destination; null gives null.
/// @param a_lCapacity its size in characters, terminator included; below 2 gives null and nothing is read.
/// @return a_szBuffer, or null at end of input, on a read error or for a bad argument.
char* SStrGetLine(char* a_szBuffer, int32_t a_lCapacity);

// ---------------------------------------------------------------------------
// Numbers to text and back.
// ---------------------------------------------------------------------------
/// a_lValue in radix 2 to 36 (lowercase digits; a sign only in radix 10,
/// other radixes show the unsigned bit pattern). On failure (bad radix, buffer
/// too small) the buffer is emptied, with a warning line. Any thread.
/// @param a_lValue the number.
/// @param a_szBuffer the destination; null writes nothing.
/// @param a_lCapacity its size in characters, terminator included (12 holds every radix-10 value).
/// @param a_lRadix 2 to 36.
/// @return a_szBuffer, whether or not the number was written.
char* SStrFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);
/// A number as multibyte text in a radix: SStrFromNum under another name.
/// @copydetails SStrFromNum
char* SMbsFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);
/// A 64-bit number as text in a radix: SStrFromNum's rules on 64 bits. Any thread.
/// @param a_llValue the number.
/// @param a_szBuffer the destination; null writes nothing.
/// @param a_lCapacity its size in characters, terminator included (21 holds every radix-10 value).
/// @param a_lRadix 2 to 36; otherwise the buffer is emptied.
/// @return a_szBuffer, whether or not the number was written.
char* SStrFromNum64(int64_t a_llValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix);

/// Exactly 8 lowercase hexadecimal digits; returns 8, or 0 (buffer emptied)
/// when the capacity holds no 8 digits and a terminator. Any thread.
/// @param a_szValue the destination; null gives 0.
/// @param a_lValueSizeInBytes its size in bytes, terminator included; 9 or more.
/// @param a_ulValue the number.
/// @return 8, or 0 with a warning line.
int32_t SStrHexFromLong(char* a_szValue, int32_t a_lValueSizeInBytes, uint32_t a_ulValue);

/// Hexadecimal digits after an optional "0x"/"0X", up to the first other
/// character; digits beyond the eighth push the first ones out. The N form
/// reads at most a_lCount digits. Any thread.
/// @param a_szText the text; null gives 0.
/// @return the value; 0 when no digit comes first.
uint32_t SStrHexToLong(const char* a_szText);
/// SStrHexToLong reading at most a_lCount digits (after the "0x", which is not counted). Any thread.
/// @param a_szText the text, possibly unterminated; null gives 0.
/// @param a_lCount the most digits read; 0 or less gives 0.
/// @return the value.
uint32_t SStrHexToLongN(const char* a_szText, int32_t a_lCount);

/// Writes the packed decimal version in a_szText (aabbccdd, leading digits)
/// as "a.b", "a.b.c" or "a.b.c.d", dropping zero trailing parts. Returns the
/// written length, or -1 when it does not fit. Any thread.
/// @param a_szBuffer the destination; null gives -1.
/// @param a_lCapacity its size in characters, terminator included.
/// @param a_szText the decimal number (leading digits; a value above 2147483647 counts as that); null, empty or
/// 0 writes "0.0" and an error line.
/// @return as SStrPrintf: the length, or -1 (cut to fit, or a bad argument).
int32_t SStrVersionFromNum(char* a_szBuffer, int32_t a_lCapacity, const char* a_szText);

// ---------------------------------------------------------------------------
// Scanning.
// ---------------------------------------------------------------------------
/// First occurrence of a_szPattern lying wholly within the first a_lLimit
/// characters of a_szText (case-sensitive), or null. An empty pattern gives
/// a_szText when that is empty and a_lLimit is positive, else null. Never reads past the terminator or the
/// limit, so a_szText may be a buffer without a terminator. Any thread.
/// @param a_szText the text; null gives null (with a warning line).
/// @param a_szPattern the text looked for; null gives null (with a warning line).
/// @param a_lLimit how many characters of a_szText may be looked at.
/// @return the match, a pointer into a_szText, or null.
const char* SStrNstr(const char* a_szText, const char* a_szPattern, int32_t a_lLimit);
/// SStrNstr on a writable text.
/// @param a_szText the text; null gives null.
/// @param a_szPattern the text looked for; null gives null.
/// @param a_lLimit how many characters of a_szText may be looked at.
/// @return the match, a pointer into a_szText, or null.
inline char* SStrNstr(char* a_szText, const char* a_szPattern, int32_t a_lLimit)
{
    return const_cast<char*>(SStrNstr(static_cast<const char*>(a_szText), a_szPattern, a_lLimit));
}

/// 0 when the whole of a_szText matches a_szPattern ("*" any run, "?" any one
/// character, case-sensitive), non-zero otherwise. Any thread.
/// @param a_szPattern the pattern; null gives 1 (with a warning line).
/// @param a_szText the text; null gives 1 (with a warning line).
/// @return 0 for a match, 1 otherwise.
int32_t SStrWildcardMatch(const char* a_szPattern, const char* a_szText);

/// First non-white-space / first white-space character (the terminator when
/// there is none); null for a null text. White space is blank, tab, line feed, vertical tab, form feed and
/// carriage return. Any thread.
/// @param a_szSrc the text; null gives null (with a warning line).
/// @return the first character that is not white space, a pointer into a_szSrc.
const char* SStrSkipSpace(const char* a_szSrc);
/// The first white-space character or the end of the text. Any thread.
/// @param a_szSrc the text; null gives null (with a warning line).
/// @return the first white-space character or the terminator, a pointer into a_szSrc.
const char* SStrSkipToSpace(const char* a_szSrc);
/// SStrSkipSpace on a writable text.
/// @param a_szSrc the text; null gives null.
/// @return the first character that is not white space, a pointer into a_szSrc.
inline char* SStrSkipSpace(char* a_szSrc)
{
    return const_cast<char*>(SStrSkipSpace(static_cast<const char*>(a_szSrc)));
}
/// SStrSkipToSpace on a writable text.
/// @param a_szSrc the text; null gives null.
/// @return the first white-space character or the terminator, a pointer into a_szSrc.
inline char* SStrSkipToSpace(char* a_szSrc)
{
    return const_cast<char*>(SStrSkipToSpace(static_cast<const char*>(a_szSrc)));
}

/// Number of UTF-16 units of the UTF-8 text, terminator excluded; 0 for an
/// empty, null or invalid text (null and invalid text also write a warning line). Any thread.
/// @param a_szSrc the UTF-8 text.
/// @return the count of UTF-16 units, or 0.
int32_t SStrUtf8Length(const char* a_szSrc);
