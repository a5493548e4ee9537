// Moments drawn from a seed, and waits shorter than a millisecond: what the
// tests that kill processes at random moments use to place their kills.
#pragma once

#include <windows.h>

#include <cstdint>

namespace ostest
{
// A small xorshift generator: a fixed seed gives the same sample every run.
class Moments
{
public:
    explicit Moments(uint32_t a_u32Seed) : m_u32State(a_u32Seed ? a_u32Seed : 1) {}
    // A number below a_u32Bound (which must not be 0).
    uint32_t Next(uint32_t a_u32Bound)
    {
        m_u32State ^= m_u32State << 13;
        m_u32State ^= m_u32State >> 17;
        m_u32State ^= m_u32State << 5;
        return m_u32State % a_u32Bound;
    }
    // A number from a_u32Low to a_u32High, both included.
    uint32_t Between(uint32_t a_u32Low, uint32_t a_u32High) { return a_u32Low + Next(a_u32High - a_u32Low + 1); }

private:
    uint32_t m_u32State;
};

// Waits a_u32Micro microseconds, spinning: Sleep would round them to milliseconds.
inline void Spin(uint32_t a_u32Micro)
{
    LARGE_INTEGER liFrequency;
    LARGE_INTEGER liStart;
    LARGE_INTEGER liNow;
    QueryPerformanceFrequency(&liFrequency);
    QueryPerformanceCounter(&liStart);
    do QueryPerformanceCounter(&liNow);
    while ((liNow.QuadPart - liStart.QuadPart) * 1000000 / liFrequency.QuadPart < a_u32Micro);
}
}  // namespace ostest
