// The generator: truncations and mutations of valid documents, and the
// guarded memory the inputs are placed in.
#include "hostile.h"

#include <cstring>

namespace hostile
{
uint64_t Rng::Next()
{
    // Each call adds a fixed increment to the state and then mixes it with shifts and multiplies,
    // so the output depends only on the state and equal seeds repeat the same sequence.
    uint64_t u64 = (m_u64State += 0x9E3779B97F4A7C15ull);
    u64 = (u64 ^ (u64 >> 30)) * 0xBF58476D1CE4E5B9ull;
    u64 = (u64 ^ (u64 >> 27)) * 0x94D049BB133111EBull;
    return u64 ^ (u64 >> 31);
}

GuardedBytes::~GuardedBytes()
{
    if (m_pchBase) VirtualFree(m_pchBase, 0, MEM_RELEASE);
}

char* GuardedBytes::Tail(size_t a_sizet)
{
    // A new block is made only when the request outgrows the current one; smaller requests reuse
    // it, and their start moves toward its end.
    if (a_sizet > m_sizetUsable || !m_pchBase)
    {
        if (m_pchBase) VirtualFree(m_pchBase, 0, MEM_RELEASE);
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        size_t sizetPage = si.dwPageSize;
        // Rounds up to whole pages with room for one more byte: with 4096-byte pages, 3 bytes
        // gives 4096 and 4096 bytes gives 8192.
        size_t sizetUsable = (a_sizet + sizetPage) / sizetPage * sizetPage;
        m_pchBase = static_cast<char*>(VirtualAlloc(nullptr, sizetUsable + sizetPage, MEM_RESERVE | MEM_COMMIT,
                                                    PAGE_READWRITE));
        if (!m_pchBase) return nullptr;
        DWORD dwOld = 0;
        // The page after the usable bytes cannot be read, so any read just past the placed input
        // faults.
        VirtualProtect(m_pchBase + sizetUsable, sizetPage, PAGE_NOACCESS, &dwOld);
        m_sizetUsable = sizetUsable;
    }
    // The bytes end right at the no-access page; with a size of zero the pointer is the guard page
    // itself.
    char* pch = m_pchBase + m_sizetUsable - a_sizet;
    memset(pch, 0, a_sizet);
    return pch;
}

const char* GuardedBytes::Place(const std::string& a_str)
{
    char* pch = Tail(a_str.size());
    if (pch && !a_str.empty()) memcpy(pch, a_str.data(), a_str.size());
    return pch;
}

const char* GuardedBytes::PlaceTerminated(const std::string& a_str)
{
    // The terminator becomes the last readable byte, so a reader scanning for it stops right
    // before the guard.
    return Place(std::string(a_str).append(1, '\0'));
}

namespace
{
// Lengths just under, at and just over powers of two, where fixed buffers and length checks tend
// to meet.
const size_t s_asizetLong[] = {15, 16, 31, 32, 33, 63, 64, 65, 255, 256, 257, 259, 260, 261, 1023, 1024, 4096, 65536};
const size_t s_asizetNest[] = {2, 63, 64, 65, 128, 1000, 5000};

size_t Position(const std::string& a_str, Rng& a_rng)
{
    // The range includes the size, so an insertion can also land at the end.
    return static_cast<size_t>(a_rng.Below(a_str.size() + 1));
}

// Bytes that readers get wrong: zero, the high half, the byte-order mark,
// line ends, the format's own delimiters.
char Hostile(const Format& a_format, Rng& a_rng)
{
    static const unsigned char s_auch[] = {0x00, 0x80, 0xFF, 0xC3, 0xEF, 0xBB, 0xBF, 0x7F, '\r', '\n', '\t', ' '};
    switch (a_rng.Below(4))
    {
    case 0: return static_cast<char>(s_auch[a_rng.Below(sizeof(s_auch))]);
    case 1: return static_cast<char>(0x80 + a_rng.Below(0x80));
    case 2:
        if (!a_format.m_strDelimiters.empty())
            return a_format.m_strDelimiters[a_rng.Below(a_format.m_strDelimiters.size())];
        return '\0';
    // Printable ASCII from space through 0x7E.
    default: return static_cast<char>(0x20 + a_rng.Below(0x5F));
    }
}

// The position of a delimiter at or after a random place (wrapping), or npos.
size_t FindDelimiter(const Format& a_format, const std::string& a_str, Rng& a_rng)
{
    if (a_str.empty() || a_format.m_strDelimiters.empty()) return std::string::npos;
    // Starting at a random place and wrapping around lets any delimiter in the text be picked, not
    // only the first.
    size_t sizetStart = static_cast<size_t>(a_rng.Below(a_str.size()));
    for (size_t i = 0; i < a_str.size(); ++i)
    {
        size_t sizetAt = (sizetStart + i) % a_str.size();
        if (a_format.m_strDelimiters.find(a_str[sizetAt]) != std::string::npos) return sizetAt;
    }
    return std::string::npos;
}

void Mutate(const Format& a_format, std::string& a_str, Rng& a_rng)
{
    switch (a_rng.Below(11))
    {
    // Cuts the text to a random length from empty up to all of it.
    case 0: a_str.resize(static_cast<size_t>(a_rng.Below(a_str.size() + 1))); break;
    case 1:
        if (!a_str.empty()) a_str[a_rng.Below(a_str.size())] ^= static_cast<char>(1u << a_rng.Below(8));
        break;
    case 2:
        if (!a_str.empty()) a_str[a_rng.Below(a_str.size())] = Hostile(a_format, a_rng);
        break;
    case 3:
    {
        size_t sizetAt = Position(a_str, a_rng);
        for (uint64_t n = 1 + a_rng.Below(4); n; --n) a_str.insert(sizetAt, 1, Hostile(a_format, a_rng));
        break;
    }
    case 4:
        // Erase clamps the count at the end of the text, so up to 16 bytes go.
        if (!a_str.empty()) a_str.erase(static_cast<size_t>(a_rng.Below(a_str.size())), 1 + a_rng.Below(16));
        break;
    case 5:
    {
        size_t sizetAt = FindDelimiter(a_format, a_str, a_rng);
        // Doubles the found delimiter by one to three more copies of it.
        if (sizetAt != std::string::npos) a_str.insert(sizetAt, 1 + a_rng.Below(3), a_str[sizetAt]);
        break;
    }
    case 6:
    {
        size_t sizetAt = FindDelimiter(a_format, a_str, a_rng);
        if (sizetAt != std::string::npos) a_str.erase(sizetAt, 1);
        break;
    }
    case 7:
    {
        size_t sizetLong = s_asizetLong[a_rng.Below(sizeof(s_asizetLong) / sizeof(s_asizetLong[0]))];
        a_str.insert(Position(a_str, a_rng), sizetLong, static_cast<char>('a' + a_rng.Below(26)));
        break;
    }
    case 8:
    {
        size_t sizetTimes = s_asizetNest[a_rng.Below(sizeof(s_asizetNest) / sizeof(s_asizetNest[0]))];
        std::string strFragment = a_format.m_strNest;
        // A format without a nesting fragment repeats a slice of up to 8 bytes of the document
        // itself; if both are empty, nothing is inserted.
        if (strFragment.empty() && !a_str.empty())
        {
            size_t sizetFrom = static_cast<size_t>(a_rng.Below(a_str.size()));
            strFragment = a_str.substr(sizetFrom, 1 + a_rng.Below(8));
        }
        std::string strRun;
        for (size_t i = 0; i < sizetTimes; ++i) strRun += strFragment;
        a_str.insert(Position(a_str, a_rng), strRun);
        break;
    }
    case 9:
    {
        const std::string& strOther = a_format.m_astrSeeds[a_rng.Below(a_format.m_astrSeeds.size())];
        size_t sizetFrom = static_cast<size_t>(a_rng.Below(strOther.size()));
        // Up to 64 bytes of a random seed, clamped by substr, are spliced in.
        a_str.insert(Position(a_str, a_rng), strOther.substr(sizetFrom, 1 + a_rng.Below(64)));
        break;
    }
    default:
        // A number field gets an extreme value: formats with binary fields keep
        // little-endian numbers, text formats see the digits.
        if (a_str.size() >= 8)
        {
            static const uint64_t s_au64[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull,
                                              0x100000000ull};
            uint64_t u64 = a_rng.Below(2) ? s_au64[a_rng.Below(sizeof(s_au64) / sizeof(s_au64[0]))] : a_rng.Next();
            // Below(size - 7) keeps all 8 bytes inside the text, and clearing the low three bits
            // aligns the start to 8: a size of 13 gives Below(6), which is 0 to 5 and becomes 0.
            size_t sizetAt = static_cast<size_t>(a_rng.Below(a_str.size() - 7)) & ~static_cast<size_t>(7);
            for (int i = 0; i < 8; ++i) a_str[sizetAt + i] = static_cast<char>(u64 >> (8 * i));
        }
        break;
    }
}
}  // namespace

std::string Generate(const Format& a_format, uint64_t a_u64Index, Rng& a_rng)
{
    // Even indices walk the seeds in order and return each of their prefixes: with seeds of 10 and
    // 5 bytes, index 24 cuts 12 and yields the second seed's first 2 bytes. Even indices past the
    // total length fall through to mutation, as do all odd ones.
    if (a_u64Index % 2 == 0)
    {
        uint64_t u64Cut = a_u64Index / 2;
        for (const std::string& strSeed : a_format.m_astrSeeds)
        {
            if (u64Cut < strSeed.size()) return strSeed.substr(0, static_cast<size_t>(u64Cut));
            u64Cut -= strSeed.size();
        }
    }
    std::string str = a_format.m_astrSeeds[a_rng.Below(a_format.m_astrSeeds.size())];
    // One to four mutations are stacked on a random seed.
    for (uint64_t n = 1 + a_rng.Below(4); n; --n) Mutate(a_format, str, a_rng);
    return str;
}
}  // namespace hostile
