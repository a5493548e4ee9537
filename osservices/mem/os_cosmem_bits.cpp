// Runs of bits: set, copy and show, with a fast path for whole bytes.
#include "os_cosmem_bits.h"

#include <cstring>

namespace
{
// Size of one display line's buffer, prefix and terminating zero included, so a line holds at most
// 1,023 characters.
const int32_t OS_MEM_BITLINESIZE = 1024;
const char s_szBitPrefix[] = "dspbits>>> ";

// Bits of a buffer; a size too large to count in bits counts as the most there can be.
uint64_t BitsOf(uint64_t a_u64Bytes)
{
    // Three bytes give 24 bits; a size above UINT64_MAX / 8 gives UINT64_MAX, so the comparisons
    // in RunInside never see a wrapped product.
    return a_u64Bytes > UINT64_MAX / 8 ? UINT64_MAX : a_u64Bytes * 8;
}

// True when the run lies inside the buffer; written so that no sum overflows.
bool RunInside(uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count)
{
    uint64_t u64Bits = BitsOf(a_u64Bytes);
    // The count is checked first so that u64Bits - a_u64Count cannot wrap. With 2 bytes (16 bits)
    // and a count of 6, the first bit may be 0 to 10, and 11 fails.
    return a_u64Count <= u64Bits && a_u64FirstBit <= u64Bits - a_u64Count;
}

bool GetBit(const uint8_t* a_pb, uint64_t a_u64Bit)
{
    // Bit 0 is the most significant bit of byte 0. For example, bit 10 is byte 1 shifted right by
    // 7 - 2 = 5.
    return ((a_pb[a_u64Bit >> 3] >> (7 - (a_u64Bit & 7))) & 1) != 0;
}

void PutBit(uint8_t* a_pb, uint64_t a_u64Bit, bool a_bValue)
{
    // For bit 10 the mask is 0x80 >> 2 = 0x20, applied to byte 1.
    uint8_t u8Mask = static_cast<uint8_t>(0x80u >> (a_u64Bit & 7));
    if (a_bValue)
        a_pb[a_u64Bit >> 3] |= u8Mask;
    else
        a_pb[a_u64Bit >> 3] &= static_cast<uint8_t>(~u8Mask);
}

// One line of the display: the prefix, then one character per bit with a
// blank after every 8, cut at the line buffer's size.
class CBitLine
{
public:
    // The length starts just past the prefix, because sizeof counts its zero. The character count
    // is kept apart because the blanks are not counted.
    CBitLine() : m_sizetLength(sizeof(s_szBitPrefix) - 1), m_u64Characters(0)
    {
        // The prefix's zero is copied too, so Text() is valid before any Add.
        memcpy(m_szLine, s_szBitPrefix, sizeof(s_szBitPrefix));
    }
    void Add(char a_ch)
    {
        Put(a_ch);
        // Only added characters are counted, so a blank follows the 8th, 16th and later
        // characters.
        if (++m_u64Characters % 8 == 0) Put(' ');
    }
    const char* Text() const { return m_szLine; }
    // Nothing more fits: the rest of a long run is cut.
    bool Full() const { return m_sizetLength + 1 >= sizeof(m_szLine); }

private:
    void Put(char a_ch)
    {
        // One byte is always kept for the terminating zero, and characters past it are dropped
        // without notice.
        if (m_sizetLength + 1 >= sizeof(m_szLine)) return;
        m_szLine[m_sizetLength++] = a_ch;
        m_szLine[m_sizetLength] = 0;
    }
    char m_szLine[OS_MEM_BITLINESIZE];
    size_t m_sizetLength;
    uint64_t m_u64Characters;
};

// A ruler line: one digit of each bit's index within the run.
void EmitRuler(uint64_t a_u64Count, uint64_t a_u64Divisor, OsMemBitLineProc a_pfnline, void* a_pvContext)
{
    CBitLine osline;
    for (uint64_t u64Index = 0; u64Index < a_u64Count && !osline.Full(); ++u64Index)
        osline.Add(static_cast<char>('0' + (u64Index / a_u64Divisor) % 10));
    // The line is a local object, so its text is valid only during the callback.
    a_pfnline(osline.Text(), a_pvContext);
}

void LogBitLine(const char* a_szLine, void*)
{
    OSLOG(OS_LOG_ERROR, "%s", a_szLine);
}
}  // namespace

EOSSTS OsMemSetBits(void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count, bool a_bValue)
{
    // On failure nothing is written, and the buffer is left as it was.
    if (!a_pvBuffer || a_u64Bytes == 0 || a_u64Count == 0 || !RunInside(a_u64Bytes, a_u64FirstBit, a_u64Count))
    {
        OSLOG(OS_LOG_WARNING, "OsMemCpyBits failed...%p %d %d %d %d", a_pvBuffer, static_cast<int>(a_u64Bytes),
              static_cast<int>(a_u64FirstBit), static_cast<int>(a_u64Count), a_bValue ? 1 : 0);
        return OS_STS_FAILURE;
    }
    uint8_t* pb = static_cast<uint8_t*>(a_pvBuffer);
    // Both the start and the length fall on whole bytes. For example, first bit 16 and count 24
    // set bytes 2 to 4 with one memset.
    if ((a_u64FirstBit & 7) == 0 && (a_u64Count & 7) == 0)
    {
        memset(pb + (a_u64FirstBit >> 3), a_bValue ? 0xFF : 0, static_cast<size_t>(a_u64Count >> 3));
        return OS_STS_SUCCESS;
    }
    // RunInside has already checked the range, so a_u64FirstBit + a_u64Count cannot wrap.
    for (uint64_t u64Bit = a_u64FirstBit; u64Bit < a_u64FirstBit + a_u64Count; ++u64Bit) PutBit(pb, u64Bit, a_bValue);
    return OS_STS_SUCCESS;
}

EOSSTS OsMemCpyBits(void* a_pvDest, uint64_t a_u64DestBytes, uint64_t a_u64DestFirstBit, const void* a_pvSource,
                    uint64_t a_u64SourceBytes, uint64_t a_u64SourceFirstBit, uint64_t a_u64Count)
{
    if (!a_pvDest || !a_pvSource || a_u64DestBytes == 0 || a_u64SourceBytes == 0 || a_u64Count == 0 ||
        !RunInside(a_u64SourceBytes, a_u64SourceFirstBit, a_u64Count) ||
        !RunInside(a_u64DestBytes, a_u64DestFirstBit, a_u64Count))
    {
        OSLOG(OS_LOG_WARNING, "OsMemCpyBits failed...%p %d %d %p %d %d %d %d %d", a_pvDest,
              static_cast<int>(a_u64DestBytes), static_cast<int>(a_u64DestFirstBit), a_pvSource,
              static_cast<int>(a_u64SourceBytes), static_cast<int>(a_u64SourceFirstBit), static_cast<int>(a_u64Count),
              static_cast<int>(a_u64DestFirstBit + a_u64Count), static_cast<int>(a_u64SourceFirstBit + a_u64Count));
        return OS_STS_FAILURE;
    }
    uint8_t* pbDest = static_cast<uint8_t*>(a_pvDest);
    const uint8_t* pbSource = static_cast<const uint8_t*>(a_pvSource);
    // The fast path needs both starts and the count to be multiples of 8; any one of them off a
    // byte boundary takes the bit loop.
    if ((a_u64DestFirstBit & 7) == 0 && (a_u64SourceFirstBit & 7) == 0 && (a_u64Count & 7) == 0)
    {
        memcpy(pbDest + (a_u64DestFirstBit >> 3), pbSource + (a_u64SourceFirstBit >> 3),
               static_cast<size_t>(a_u64Count >> 3));
        return OS_STS_SUCCESS;
    }
    // Bits are copied one at a time from the lowest index up, reading each source bit just before
    // it is written.
    for (uint64_t u64Bit = 0; u64Bit < a_u64Count; ++u64Bit)
        PutBit(pbDest, a_u64DestFirstBit + u64Bit, GetBit(pbSource, a_u64SourceFirstBit + u64Bit));
    return OS_STS_SUCCESS;
}

EOSSTS OsMemFormatBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                       bool a_bRulers, OsMemBitLineProc a_pfnline, void* a_pvContext)
{
    // The first bit must lie inside the buffer even when the count runs to its end.
    if (!a_pvBuffer || !a_pfnline || a_u64Bytes == 0 || a_u64FirstBit >= BitsOf(a_u64Bytes) ||
        !RunInside(a_u64Bytes, a_u64FirstBit, a_u64Count))
    {
        OSLOG(OS_LOG_WARNING, "OsMemCpyBits failed...%p %d %d %d", a_pvBuffer, static_cast<int>(a_u64Bytes),
              static_cast<int>(a_u64FirstBit), static_cast<int>(a_u64Count));
        return OS_STS_FAILURE;
    }
    // A count of 0 runs to the buffer's end. With 4 bytes and first bit 5, that is 32 - 5 = 27
    // bits.
    uint64_t u64Count = a_u64Count ? a_u64Count : BitsOf(a_u64Bytes) - a_u64FirstBit;
    if (a_bRulers)
    {
        // Rulers appear only as the run needs them. A run of 40 bits gets a tens and a ones ruler;
        // a run of 150 also gets hundreds.
        if (u64Count >= 100) EmitRuler(u64Count, 100, a_pfnline, a_pvContext);
        if (u64Count > 9) EmitRuler(u64Count, 10, a_pfnline, a_pvContext);
        EmitRuler(u64Count, 1, a_pfnline, a_pvContext);
        CBitLine oslineTilde;
        for (uint64_t u64Index = 0; u64Index < u64Count && !oslineTilde.Full(); ++u64Index) oslineTilde.Add('~');
        a_pfnline(oslineTilde.Text(), a_pvContext);
    }
    const uint8_t* pb = static_cast<const uint8_t*>(a_pvBuffer);
    CBitLine oslineBits;
    // This line stops at Full(), like the rulers, so on a long run the bits stay under their ruler
    // digits.
    for (uint64_t u64Index = 0; u64Index < u64Count && !oslineBits.Full(); ++u64Index)
        oslineBits.Add(GetBit(pb, a_u64FirstBit + u64Index) ? '1' : '0');
    a_pfnline(oslineBits.Text(), a_pvContext);
    return OS_STS_SUCCESS;
}

EOSSTS OsMemShowBits(const void* a_pvBuffer, uint64_t a_u64Bytes, uint64_t a_u64FirstBit, uint64_t a_u64Count,
                     bool a_bRulers)
{
    // Each line goes to the log through LogBitLine, and no context is needed.
    return OsMemFormatBits(a_pvBuffer, a_u64Bytes, a_u64FirstBit, a_u64Count, a_bRulers, LogBitLine, nullptr);
}
