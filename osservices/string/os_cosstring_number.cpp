// Numbers to text and back: decimal and radix text of integers, the fixed
// hexadecimal form, hexadecimal readers and the dotted version text.
#include "os_cosstring_internal.h"

using osstring::Shown;

namespace
{
const char s_acDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes the digits of a_ullMagnitude, after a minus sign when asked, and a
// terminator; false when that does not fit the capacity.
bool WriteDigits(char* a_szBuffer, int32_t a_lCapacity, bool a_bNegative, uint64_t a_ullMagnitude, uint32_t a_ulRadix)
{
    char acReversed[64];   // 64 binary digits is the longest form
    int32_t lDigits = 0;
    do
    {
        acReversed[lDigits++] = s_acDigits[a_ullMagnitude % a_ulRadix];
        a_ullMagnitude /= a_ulRadix;
    } while (a_ullMagnitude != 0);
    int32_t lLength = lDigits + (a_bNegative ? 1 : 0);
    if (lLength > a_lCapacity - 1) return false;
    int32_t l = 0;
    if (a_bNegative) a_szBuffer[l++] = '-';
    while (lDigits > 0) a_szBuffer[l++] = acReversed[--lDigits];
    a_szBuffer[l] = 0;
    return true;
}

// The runtime's integer-to-text rules: a sign in radix 10 only; other radixes
// show the bit pattern of the value's own width. The buffer is emptied first,
// so a failure leaves it empty.
bool NumberToText(int64_t a_llValue, bool a_b64Bit, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix)
{
    if (!a_szBuffer || !osstring::IsValidCapacity(a_lCapacity)) return false;
    a_szBuffer[0] = 0;
    if (a_lRadix < 2 || a_lRadix > 36) return false;
    bool bNegative = a_lRadix == 10 && a_llValue < 0;
    uint64_t ullMagnitude;
    if (bNegative)
    {
        ullMagnitude = 0 - static_cast<uint64_t>(a_llValue);
    }
    else
    {
        ullMagnitude = a_b64Bit ? static_cast<uint64_t>(a_llValue) : static_cast<uint32_t>(a_llValue);
    }
    return WriteDigits(a_szBuffer, a_lCapacity, bNegative, ullMagnitude, static_cast<uint32_t>(a_lRadix));
}

// What a failure line shows of the buffer: it is empty whenever it could be written.
const char* ShownBuffer(const char* a_szBuffer, int32_t a_lCapacity)
{
    return (a_szBuffer && osstring::IsValidCapacity(a_lCapacity)) ? a_szBuffer : "";
}

int HexDigitValue(char a_cChar)
{
    if (a_cChar >= '0' && a_cChar <= '9') return a_cChar - '0';
    if (a_cChar >= 'a' && a_cChar <= 'f') return a_cChar - 'a' + 10;
    if (a_cChar >= 'A' && a_cChar <= 'F') return a_cChar - 'A' + 10;
    return -1;
}

uint32_t ReadHex(const char* a_szText, int32_t a_lMaxDigits)
{
    if (!a_szText) return 0;
    if (a_szText[0] == '0' && (a_szText[1] == 'x' || a_szText[1] == 'X')) a_szText += 2;
    uint32_t ulValue = 0;
    for (int32_t l = 0; l < a_lMaxDigits; ++l)
    {
        int iDigit = HexDigitValue(a_szText[l]);
        if (iDigit < 0) break;
        ulValue = (ulValue << 4) | static_cast<uint32_t>(iDigit);
    }
    return ulValue;
}

// The leading decimal digits; a value beyond the 32-bit range stays at its
// largest value, as the runtime's atol does.
int32_t ReadDecimal(const char* a_szText)
{
    int64_t llValue = 0;
    for (; a_szText && *a_szText >= '0' && *a_szText <= '9'; ++a_szText)
    {
        llValue = llValue * 10 + (*a_szText - '0');
        if (llValue > OS_STRING_MAXCAPACITY) return OS_STRING_MAXCAPACITY;
    }
    return static_cast<int32_t>(llValue);
}
}  // namespace

char* SStrFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix)
{
    if (!NumberToText(a_lValue, false, a_szBuffer, a_lCapacity, a_lRadix))
    {
        OSLOG(OS_LOG_WARNING, "SStrFromNum failed...<%s>", ShownBuffer(a_szBuffer, a_lCapacity));
    }
    return a_szBuffer;
}

char* SMbsFromNum(int32_t a_lValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix)
{
    if (!NumberToText(a_lValue, false, a_szBuffer, a_lCapacity, a_lRadix))
    {
        OSLOG(OS_LOG_WARNING, "SMbsFromNum failed...<%s>", ShownBuffer(a_szBuffer, a_lCapacity));
    }
    return a_szBuffer;
}

char* SStrFromNum64(int64_t a_llValue, char* a_szBuffer, int32_t a_lCapacity, int32_t a_lRadix)
{
    if (!NumberToText(a_llValue, true, a_szBuffer, a_lCapacity, a_lRadix))
    {
        OSLOG(OS_LOG_WARNING, "SStrFromNum64 failed...<%s>", ShownBuffer(a_szBuffer, a_lCapacity));
    }
    return a_szBuffer;
}

int32_t SStrHexFromLong(char* a_szValue, int32_t a_lValueSizeInBytes, uint32_t a_ulValue)
{
    if (!a_szValue)
    {
        OSLOG(OS_LOG_WARNING, "a_szValue is null...");
        return 0;
    }
    if (a_lValueSizeInBytes <= 8)
    {
        OSLOG(OS_LOG_WARNING, "a_lValueSizeInBytes too small...");
        // An invalid capacity gives no room even for the terminator.
        if (a_lValueSizeInBytes >= 1) a_szValue[0] = 0;
        return 0;
    }
    for (int i = 7; i >= 0; --i)
    {
        a_szValue[i] = s_acDigits[a_ulValue & 0xF];
        a_ulValue >>= 4;
    }
    a_szValue[8] = 0;
    return 8;
}

uint32_t SStrHexToLong(const char* a_szText)
{
    return ReadHex(a_szText, OS_STRING_MAXCAPACITY);
}

uint32_t SStrHexToLongN(const char* a_szText, int32_t a_lCount)
{
    return ReadHex(a_szText, a_lCount);
}

// The number packs the parts in decimal: aa.bb.cc.dd as a*1000000 + b*10000 + c*100 + d.
int32_t SStrVersionFromNum(char* a_szBuffer, int32_t a_lCapacity, const char* a_szText)
{
    long lNumber = ReadDecimal(a_szText);
    if (lNumber == 0) OSLOG(OS_LOG_ERROR, "version is zero...<%s>", Shown(a_szText));
    long lMajor = lNumber / 1000000;
    long lMinor = (lNumber % 1000000) / 10000;
    long lPatch = (lNumber % 10000) / 100;
    long lBuild = lNumber % 100;
    if (lBuild != 0) return SStrPrintf(a_szBuffer, a_lCapacity, "%ld.%ld.%ld.%ld", lMajor, lMinor, lPatch, lBuild);
    if (lPatch != 0) return SStrPrintf(a_szBuffer, a_lCapacity, "%ld.%ld.%ld", lMajor, lMinor, lPatch);
    return SStrPrintf(a_szBuffer, a_lCapacity, "%ld.%ld", lMajor, lMinor);
}
