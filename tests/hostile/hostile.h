// Hostile input for the readers of outside data: valid documents of each
// format, mutated by a deterministic generator, fed to the reader with the
// input ending right before an inaccessible page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostile
{
// A small deterministic generator (splitmix64): the same seed gives the same inputs on every target.
class Rng
{
public:
    explicit Rng(uint64_t a_u64Seed) : m_u64State(a_u64Seed) {}
    uint64_t Next();
    // A number in [0, a_u64Bound), 0 for a bound of 0.
    uint64_t Below(uint64_t a_u64Bound) { return a_u64Bound ? Next() % a_u64Bound : 0; }

private:
    uint64_t m_u64State;
};

// Memory whose last usable byte is followed by a page without access: bytes
// placed at the end fault on the first read or write past them.
class GuardedBytes
{
public:
    GuardedBytes() = default;
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // a_sizet writable bytes that end at the guard page (zero-filled).
    char* Tail(size_t a_sizet);
    // A copy of the bytes that ends at the guard page.
    const char* Place(const std::string& a_str);
    // A copy followed by one zero byte, the zero being the last byte before the guard.
    const char* PlaceTerminated(const std::string& a_str);

private:
    char* m_pchBase = nullptr;
    size_t m_sizetUsable = 0;   // bytes before the guard page
};

// Where a reader's input comes from and what the generator knows of its format.
struct Context;
typedef void (*FeedFunction)(Context& a_context, const std::string& a_strInput);

struct Format
{
    const char* m_szName;
    std::vector<std::string> m_astrSeeds;   // valid documents
    std::string m_strDelimiters;            // bytes that structure the format
    std::string m_strNest;                  // a fragment that opens one more level, empty when the format has none
    FeedFunction m_pfnFeed;
    uint64_t m_u64SampleCount;              // inputs of the fixed-seed sample run with the tests
};

// Every format the suite knows.
const std::vector<Format>& Formats();

// The n-th input of a format's sequence. Even indexes go through every
// truncation of every seed in turn; the others (and the even ones once the
// truncations are used up) are seeds with one to four mutations.
std::string Generate(const Format& a_format, uint64_t a_u64Index, Rng& a_rng);

// Feeds inputs [0, a_u64Count) of the sequence seeded with a_u64Seed; the
// format and input being fed are kept where a crash report can find them.
void Drive(const Format& a_format, uint64_t a_u64Count, uint64_t a_u64Seed);

// Installs a handler that prints the format, the index and the bytes (as a
// file next to the program) of the input that was being fed when a fault hit.
void ReportFaultsOfInputs();

const uint64_t DEFAULT_SEED = 0x05ee0d16;
}  // namespace hostile
