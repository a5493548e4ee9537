// Byte helpers: byte-pair swap, byte checksum, and a small text scrambler.
#include "os_cosmem_bits.h"

#include <cstring>

namespace
{
// The second zero of a scrambled text is written only this far into the buffer.
const size_t OS_MEM_SCRAMBLEZEROLIMIT = 56;

// Length of a text that ends with two zero bytes, up to the first of them.
size_t DoubleZeroLength(const unsigned char* a_pb)
{
    size_t sizet = 0;
    while (a_pb[sizet] != 0 || a_pb[sizet + 1] != 0) ++sizet;
    return sizet;
}
}  // namespace

int32_t OsMemSwapBytes(void* a_pvDest, const void* a_pvSource, int32_t a_lBytes)
{
    if (!a_pvDest || !a_pvSource || a_lBytes <= 0) return 0;
    uint8_t* pbDest = static_cast<uint8_t*>(a_pvDest);
    const uint8_t* pbSource = static_cast<const uint8_t*>(a_pvSource);
    int32_t l = 0;
    for (; l + 1 < a_lBytes; l += 2)
    {
        // Both bytes are read first: the destination may be the source.
        uint8_t u8First = pbSource[l];
        uint8_t u8Second = pbSource[l + 1];
        pbDest[l] = u8Second;
        pbDest[l + 1] = u8First;
    }
    // An odd last byte has no partner: it is copied, and nothing past the length is touched.
    if (l < a_lBytes)
    {
        pbDest[l] = pbSource[l];
        ++l;
    }
    return l;
}

uint16_t OsMemChecksum(const void* a_pvData, uint32_t a_u32Bytes, uint32_t* a_pu32Sum)
{
    if (!a_pu32Sum) return 0;
    uint32_t u32Sum = *a_pu32Sum;
    const uint8_t* pb = static_cast<const uint8_t*>(a_pvData);
    for (uint32_t u = 0; pb && u < a_u32Bytes; ++u) u32Sum += pb[u];
    *a_pu32Sum = u32Sum;
    // Folded twice; the high half is shifted as a signed number, as stored checksums were made.
    int32_t lFold = static_cast<int32_t>(u32Sum & 0xFFFF) + (static_cast<int32_t>(u32Sum) >> 16);
    lFold = (lFold & 0xFFFF) + (lFold >> 16);
    return static_cast<uint16_t>(lFold);
}

void OsMemScramble(char* a_szText)
{
    if (!a_szText) return;
    unsigned char* pb = reinterpret_cast<unsigned char*>(a_szText);
    size_t sizetLength = DoubleZeroLength(pb);

    bool abUsed[256] = {};
    for (size_t sizet = 0; sizet < sizetLength; ++sizet) abUsed[pb[sizet]] = true;
    unsigned int uKey = 1;
    while (uKey < 256 && abUsed[uKey]) ++uKey;
    // Every byte value occurs: no key leaves the text free of zeros, so it stays as it is.
    if (uKey == 256)
    {
        OSLOG(OS_LOG_WARNING, "mem>>> no scramble key for this text...");
        return;
    }

    // One place to the right, from the end, up to and including the first closing zero.
    for (size_t sizet = sizetLength + 1; sizet > 0; --sizet)
        pb[sizet] = static_cast<unsigned char>(pb[sizet - 1] ^ uKey);
    pb[0] = static_cast<unsigned char>(uKey);
    pb[sizetLength + 2] = 0;
    if (sizetLength + 3 < OS_MEM_SCRAMBLEZEROLIMIT) pb[sizetLength + 3] = 0;
}

void OsMemUnscramble(char* a_szText)
{
    if (!a_szText || !a_szText[0]) return;
    unsigned char* pb = reinterpret_cast<unsigned char*>(a_szText);
    unsigned char uKey = pb[0];
    size_t sizet = 1;
    for (; pb[sizet] != 0; ++sizet) pb[sizet - 1] = static_cast<unsigned char>(pb[sizet] ^ uKey);
    // The text's own closing zeros: the last position written and the one after it.
    pb[sizet - 1] = 0;
    pb[sizet] = 0;
}
