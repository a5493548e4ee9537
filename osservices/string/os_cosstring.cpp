// Bounded copy, append and formatting on narrow text.
#include "os_cosstring.h"

#include <cstdio>
#include <cstring>

namespace
{
bool IsValidCapacity(int32_t a_lCapacity)
{
    return a_lCapacity >= 1;
}

// Copies at most a_lRoom - 1 characters to a_szDest and terminates it; false when cut.
bool CopyInto(char* a_szDest, int32_t a_lRoom, const char* a_szSource)
{
    int32_t l = 0;
    while (l < a_lRoom - 1 && a_szSource[l])
    {
        a_szDest[l] = a_szSource[l];
        ++l;
    }
    a_szDest[l] = 0;
    return a_szSource[l] == 0;
}
}  // namespace

void SStrCpy(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    if (!a_szDest || !a_szSource || !IsValidCapacity(a_lCapacity) || !CopyInto(a_szDest, a_lCapacity, a_szSource))
    {
        OSLOG(OS_LOG_WARNING, "SStrCpy failed...<%s>", a_szSource ? a_szSource : "");
    }
}

void SStrCat(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    const void* pvEnd = (a_szDest && IsValidCapacity(a_lCapacity)) ? memchr(a_szDest, 0, a_lCapacity) : nullptr;
    if (!pvEnd || !a_szSource)
    {
        OSLOG(OS_LOG_WARNING, "SStrCat failed...<%s>", a_szSource ? a_szSource : "");
        return;
    }
    int32_t lUsed = static_cast<int32_t>(static_cast<const char*>(pvEnd) - a_szDest);
    if (!CopyInto(a_szDest + lUsed, a_lCapacity - lUsed, a_szSource))
    {
        OSLOG(OS_LOG_WARNING, "SStrCat failed...<%s>", a_szSource);
    }
}

int32_t SStrVprintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, va_list a_args)
{
    if (!a_szDest || !a_szFormat || !IsValidCapacity(a_lCapacity))
    {
        OSLOG(OS_LOG_WARNING, "SStrVprintf failed...<%s>", a_szFormat ? a_szFormat : "");
        return -1;
    }
    // _vsnprintf leaves the buffer unterminated when the text fills it exactly.
    int iLength = _vsnprintf(a_szDest, a_lCapacity - 1, a_szFormat, a_args);
    if (iLength < 0 || iLength > a_lCapacity - 1)
    {
        a_szDest[a_lCapacity - 1] = 0;
        OSLOG(OS_LOG_WARNING, "SStrVprintf failed...<%s>", a_szFormat);
        return -1;
    }
    a_szDest[iLength] = 0;
    return iLength;
}

int32_t SStrPrintf(char* a_szDest, int32_t a_lCapacity, const char* a_szFormat, ...)
{
    va_list args;
    va_start(args, a_szFormat);
    int32_t lLength = SStrVprintf(a_szDest, a_lCapacity, a_szFormat, args);
    va_end(args);
    if (lLength >= 0) SetLastError(0);
    return lLength;
}
