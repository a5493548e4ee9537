// Tokens and lines: SStrTok, SWcsTok and SStrGetLine.
//
// The tokenizer follows the runtime's re-entrant one (strtok_s), written here
// so that a missing argument gives null instead of reaching the runtime's
// invalid-parameter handler, which ends the process in some runtimes.
#include "os_cosstring_internal.h"

#include <cstdio>
#include <cstring>

namespace
{
template <class TChar>
bool IsDelimiter(TChar a_cChar, const TChar* a_pDelimiters)
{
    for (; *a_pDelimiters; ++a_pDelimiters)
    {
        if (*a_pDelimiters == a_cChar) return true;
    }
    return false;
}

// Skips leading delimiters, terminates the token over the delimiter that ends
// it and keeps the position after it in the context.
template <class TChar>
TChar* NextToken(TChar* a_pText, const TChar* a_pDelimiters, TChar** a_ppContext)
{
    if (!a_pDelimiters || !a_ppContext) return nullptr;
    TChar* p = a_pText ? a_pText : *a_ppContext;
    if (!p) return nullptr;
    while (*p && IsDelimiter(*p, a_pDelimiters)) ++p;
    TChar* pToken = p;
    while (*p && !IsDelimiter(*p, a_pDelimiters)) ++p;
    if (*p) *p++ = 0;
    *a_ppContext = p;
    return *pToken ? pToken : nullptr;
}
}  // namespace

char* SStrTok(char* a_szText, const char* a_szDelimiters, char** a_pszContext)
{
    return NextToken(a_szText, a_szDelimiters, a_pszContext);
}

wchar_t* SWcsTok(wchar_t* a_wszText, const wchar_t* a_wszDelimiters, wchar_t** a_pwszContext)
{
    return NextToken(a_wszText, a_wszDelimiters, a_pwszContext);
}

// Only a line end is removed. A line longer than the buffer, or a last line
// without a line end, keeps all its characters: the rest of a long line comes
// with the next call. "\r\n" is removed whole, for input read in binary mode.
char* SStrGetLine(char* a_szBuffer, int32_t a_lCapacity)
{
    if (!a_szBuffer || !osstring::IsValidCapacity(a_lCapacity)) return nullptr;
    a_szBuffer[0] = 0;
    // One character and its terminator is the least a read can deliver.
    if (a_lCapacity < 2) return nullptr;
    if (!fgets(a_szBuffer, a_lCapacity, stdin))
    {
        a_szBuffer[0] = 0;
        return nullptr;
    }
    size_t sizetLength = strlen(a_szBuffer);
    if (sizetLength > 0 && a_szBuffer[sizetLength - 1] == '\n')
    {
        a_szBuffer[--sizetLength] = 0;
        if (sizetLength > 0 && a_szBuffer[sizetLength - 1] == '\r') a_szBuffer[--sizetLength] = 0;
    }
    return a_szBuffer;
}
