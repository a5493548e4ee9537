// Runs of bits (set, copy, show) and the byte helpers (swap, checksum, scrambler).
#include "os_cosmem_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef std::vector<unsigned char> Bytes;

// Bit 0 is the most significant bit of byte 0; for example, bit 9 is (a_ab[1] >> 6) & 1.
bool BitOf(const Bytes& a_ab, uint64_t a_u64Bit)
{
    return (a_ab[a_u64Bit / 8] >> (7 - a_u64Bit % 8)) & 1;
}

// The callback of OsMemFormatBits: each formatted line is appended to the vector passed in as the
// context.
void CollectLine(const char* a_szLine, void* a_pvContext)
{
    static_cast<std::vector<std::string>*>(a_pvContext)->push_back(a_szLine);
}

// Collects every line OsMemFormatBits reports for the run, expecting it to succeed.
std::vector<std::string> Lines(const Bytes& a_ab, uint64_t a_u64FirstBit, uint64_t a_u64Count, bool a_bRulers)
{
    std::vector<std::string> astrLines;
    EXPECT_EQ(OS_STS_SUCCESS,
              OsMemFormatBits(a_ab.data(), a_ab.size(), a_u64FirstBit, a_u64Count, a_bRulers, CollectLine, &astrLines));
    return astrLines;
}
}  // namespace

TEST(MemBits, SetBitsSetsAndClearsExactlyTheRun)
{
    const struct
    {
        uint64_t m_u64First, m_u64Count;
        bool m_bValue;
        unsigned char m_bStart;
        Bytes m_abExpected;
    } acases[] = {
        {3, 10, true, 0x00, {0x1F, 0xF8, 0x00, 0x00}},
        {8, 16, true, 0x00, {0x00, 0xFF, 0xFF, 0x00}},     // whole bytes
        {0, 32, true, 0x00, {0xFF, 0xFF, 0xFF, 0xFF}},
        {1, 1, false, 0xFF, {0xBF, 0xFF, 0xFF, 0xFF}},
        {7, 18, false, 0xFF, {0xFE, 0x00, 0x00, 0x7F}},
        {31, 1, true, 0x00, {0x00, 0x00, 0x00, 0x01}},
    };
    for (const auto& c : acases)
    {
        Bytes ab(4, c.m_bStart);
        EXPECT_EQ(OS_STS_SUCCESS, OsMemSetBits(ab.data(), ab.size(), c.m_u64First, c.m_u64Count, c.m_bValue));
        EXPECT_EQ(c.m_abExpected, ab) << c.m_u64First << "+" << c.m_u64Count;
    }

    Bytes ab(4, 0);
    const struct
    {
        void* m_pv;
        uint64_t m_u64Bytes, m_u64First, m_u64Count;
    } abad[] = {
        {nullptr, 4, 0, 1}, {ab.data(), 0, 0, 1}, {ab.data(), 4, 0, 0}, {ab.data(), 4, 25, 8},
        {ab.data(), 4, 32, 1}, {ab.data(), 4, UINT64_MAX, 2},   // a sum that overflows is still past the end
    };
    for (const auto& c : abad)
    {
        EXPECT_EQ(OS_STS_FAILURE, OsMemSetBits(c.m_pv, c.m_u64Bytes, c.m_u64First, c.m_u64Count, true));
    }
    // None of the refused calls changed the buffer.
    EXPECT_EQ(Bytes(4, 0), ab);
}

TEST(MemBits, CopyBitsMovesAnyRunBitForBit)
{
    const Bytes abSource = {0xA5, 0x3C, 0x0F, 0xF0, 0x99, 0x66};
    const struct
    {
        uint64_t m_u64DestFirst, m_u64SourceFirst, m_u64Count;
    } acases[] = {{0, 0, 48}, {8, 16, 16}, {3, 5, 20}, {13, 0, 27}, {0, 47, 1}, {40, 1, 8}};
    for (const auto& c : acases)
    {
        // Each case runs over both fills, so a bit outside the run must keep the fill whether it
        // is 0 or 1.
        for (unsigned char bFill : {static_cast<unsigned char>(0x00), static_cast<unsigned char>(0xFF)})
        {
            Bytes abDest(6, bFill);
            ASSERT_EQ(OS_STS_SUCCESS, OsMemCpyBits(abDest.data(), abDest.size(), c.m_u64DestFirst, abSource.data(),
                                                   abSource.size(), c.m_u64SourceFirst, c.m_u64Count));
            for (uint64_t u64Bit = 0; u64Bit < 48; ++u64Bit)
            {
                bool bInRun = u64Bit >= c.m_u64DestFirst && u64Bit < c.m_u64DestFirst + c.m_u64Count;
                // Destination bit b takes source bit SourceFirst+(b-DestFirst); for {3,5,20},
                // destination bit 10 takes source bit 12.
                bool bExpected = bInRun ? BitOf(abSource, c.m_u64SourceFirst + u64Bit - c.m_u64DestFirst) : bFill != 0;
                ASSERT_EQ(bExpected, BitOf(abDest, u64Bit))
                    << "bit " << u64Bit << " of " << c.m_u64DestFirst << "<-" << c.m_u64SourceFirst << "+" << c.m_u64Count;
            }
        }
    }

    // A run past the end of either buffer changes nothing.
    Bytes abDest(6, 0x11);
    // 40+9 and 41+8 both reach bit 49 of a 48-bit buffer; a zero count and a null source are
    // refused too.
    EXPECT_EQ(OS_STS_FAILURE, OsMemCpyBits(abDest.data(), 6, 40, abSource.data(), 6, 0, 9));
    EXPECT_EQ(OS_STS_FAILURE, OsMemCpyBits(abDest.data(), 6, 0, abSource.data(), 6, 41, 8));
    EXPECT_EQ(OS_STS_FAILURE, OsMemCpyBits(abDest.data(), 6, 0, abSource.data(), 6, 0, 0));
    EXPECT_EQ(OS_STS_FAILURE, OsMemCpyBits(abDest.data(), 6, 0, nullptr, 6, 0, 8));
    EXPECT_EQ(Bytes(6, 0x11), abDest);
}

TEST(MemBits, ShowBitsWritesRulersAndBitsInGroupsOfEight)
{
    // 165 is 0xA5, so the bit line reads 10100101. With rulers on, a units ruler and a line of
    // tildes come before the bits, and each group of eight ends with a space.
    EXPECT_EQ((std::vector<std::string>{"dspbits>>> 01234567 ", "dspbits>>> ~~~~~~~~ ", "dspbits>>> 10100101 "}),
              Lines(Bytes{165}, 0, 8, true));
    // A count of 0 runs to the end: from bit 4 that is the four low bits of 0xA5. A group shorter
    // than eight gets no trailing space.
    EXPECT_EQ(std::vector<std::string>{"dspbits>>> 0101"}, Lines(Bytes{165}, 4, 0, false));   // to the end

    // A run of 100 bits or more has a hundreds ruler; more than 9 a tens ruler.
    std::vector<std::string> astrLines = Lines(Bytes(13, 0xFF), 2, 102, true);
    ASSERT_EQ(5u, astrLines.size());
    const std::string strPrefix = "dspbits>>> ";
    std::string strHundreds = strPrefix;
    for (int i = 0; i < 12; ++i) strHundreds += "00000000 ";
    EXPECT_EQ(strHundreds + "000011", astrLines[0]);
    EXPECT_EQ(0u, astrLines[1].compare(strPrefix.size(), 18, "00000000 00111111 "));
    EXPECT_EQ(0u, astrLines[2].compare(strPrefix.size(), 18, "01234567 89012345 "));
    // 102 bits make 12 full groups and 6 bits left over, so the bit line holds the prefix, 102
    // digits and 12 spaces.
    EXPECT_EQ(strPrefix.size() + 102 + 12, astrLines[4].size());

    // Lines are cut at their buffer, however long the run.
    astrLines = Lines(Bytes(4096, 0), 0, 0, false);
    ASSERT_EQ(1u, astrLines.size());
    // A run of 32768 bits still yields one line, cut to 1023 characters.
    EXPECT_EQ(1023u, astrLines[0].size());

    Bytes ab(2, 0);
    std::vector<std::string> astrNone;
    // 10+7 passes the 16 bits of the buffer, and a first bit of 16 is refused even when the count
    // is 0.
    EXPECT_EQ(OS_STS_FAILURE, OsMemFormatBits(ab.data(), 2, 10, 7, false, CollectLine, &astrNone));
    EXPECT_EQ(OS_STS_FAILURE, OsMemFormatBits(ab.data(), 2, 16, 0, false, CollectLine, &astrNone));
    EXPECT_EQ(OS_STS_FAILURE, OsMemFormatBits(nullptr, 2, 0, 1, false, CollectLine, &astrNone));
    // A refused call reports no line at all.
    EXPECT_TRUE(astrNone.empty());
    EXPECT_EQ(OS_STS_SUCCESS, OsMemShowBits(ab.data(), 2, 0, 0, true));
    EXPECT_EQ(OS_STS_FAILURE, OsMemShowBits(ab.data(), 0, 0, 0, true));
}

TEST(MemBytes, SwapBytesExchangesEachPair)
{
    unsigned char ab[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(6, OsMemSwapBytes(ab, ab, 6));   // in place
    EXPECT_EQ(0, memcmp(ab, "\2\1\4\3\6\5", 6));

    // An odd length copies its last byte and touches nothing past it.
    const unsigned char abSource[] = {1, 2, 3, 4, 5, 6};
    unsigned char abDest[] = {9, 9, 9, 9, 9, 9};
    // The odd length 5 swaps two pairs and copies byte 5 as it is, while the sixth byte keeps its
    // 9 (octal \11). The return value is the number of bytes handled, and 0 for a negative length
    // or a null buffer.
    EXPECT_EQ(5, OsMemSwapBytes(abDest, abSource, 5));
    EXPECT_EQ(0, memcmp(abDest, "\2\1\4\3\5\11", 6));
    EXPECT_EQ(0, OsMemSwapBytes(abDest, abSource, -2));
    EXPECT_EQ(0, OsMemSwapBytes(nullptr, abSource, 2));
}

TEST(MemBytes, ChecksumFoldsTheByteSumAndRunsOverPieces)
{
    const unsigned char ab[] = {0xFF, 0xFF, 0x01, 0x80, 0x7F};
    uint32_t u32Whole = 0;
    // The byte sum is 0xFF+0xFF+0x01+0x80+0x7F = 0x2FE. The running sum is kept through the
    // pointer, so summing 2 bytes and then 3 gives the same result as summing all 5 at once.
    EXPECT_EQ(0x2FE, OsMemChecksum(ab, sizeof(ab), &u32Whole));
    EXPECT_EQ(0x2FEu, u32Whole);
    uint32_t u32Pieces = 0;
    OsMemChecksum(ab, 2, &u32Pieces);
    EXPECT_EQ(0x2FE, OsMemChecksum(ab + 2, 3, &u32Pieces));
    EXPECT_EQ(u32Whole, u32Pieces);

    // A sum past 16 bits folds its carries back in.
    uint32_t u32Sum = 0x2FFFE;
    // A zero-length call only folds the stored sum. For 0x2FFFE: 2+0xFFFE = 0x10000, and folding
    // that carry once more gives 1. For 0x1FFFF: 1+0xFFFF folds to 1 the same way.
    EXPECT_EQ(0x1, OsMemChecksum(ab, 0, &u32Sum));
    u32Sum = 0x1FFFF;
    EXPECT_EQ(0x1, OsMemChecksum(ab, 0, &u32Sum));
    // The high half is folded in as a signed number, as stored checksums were made.
    u32Sum = 0xFFFF0000u;
    EXPECT_EQ(0xFFFE, OsMemChecksum(ab, 0, &u32Sum));
}

TEST(MemBytes, ScrambledTextsHaveNoZerosAndComeBackWhole)
{
    char szAb[8] = {'a', 'b', 0, 0, 'x', 'x', 'x', 'x'};
    OsMemScramble(szAb);
    // The key byte comes first. Each byte of the text and its separating zero is XORed with the
    // key, which turns that zero into 1, and the list then closes with two zeros.
    const char abExpected[] = {1, 'a' ^ 1, 'b' ^ 1, 1, 0, 0};
    EXPECT_EQ(0, memcmp(szAb, abExpected, sizeof(abExpected)));
    OsMemUnscramble(szAb);
    EXPECT_EQ(0, memcmp(szAb, "ab\0\0", 4));

    // A list whose texts use the bytes 1 and 2 takes 3 as its key.
    char szList[16] = {1, 'x', 0, 2, 'y', 0, 0};
    OsMemScramble(szList);
    // Key 3 differs from every text byte, so no byte XORs to zero; strlen therefore sees the key
    // and all six bytes.
    EXPECT_EQ(3, szList[0]);
    EXPECT_EQ(7u, strlen(szList));   // no zero before the end
    OsMemUnscramble(szList);
    EXPECT_EQ(0, memcmp(szList, "\1x\0\2y\0\0", 7));

    // A long text keeps one closing zero where the second would lie past the first 56 bytes.
    std::string strLong(60, 'q');
    std::vector<char> ach(strLong.begin(), strLong.end());
    ach.resize(ach.size() + 4, 0);
    ach[63] = 'z';
    OsMemScramble(ach.data());
    // The key and the 60 letters push the text's own XORed zero to byte 61. One closing zero
    // follows at byte 62, and byte 63 is left as it was.
    EXPECT_EQ(0, ach[62]);
    EXPECT_EQ('z', ach[63]);
    OsMemUnscramble(ach.data());
    EXPECT_EQ(strLong, std::string(ach.data()));
}
