// An upper bound of the atoms a document can give, found in one fast pass, so
// that a load can size its atom list once instead of growing it step by step.
// Every element starts at a "<" that "/" does not follow, and every property
// has an "=" of its own; text, values and closing tags only make the bound
// larger, never smaller.
#include "os_cosxml_internal.h"

#include <windows.h>

// A compiler that does not target SSE2 by itself (GCC for 32-bit x86) still
// builds the wide count for it; the count runs only where the processor has it.
#if !defined(OSXML_SSE2) && defined(__GNUC__) && defined(__i386__)
#define OSXML_SSE2_CHECKED 1
#define OSXML_SSE2_FUNCTION __attribute__((target("sse2")))
#include <emmintrin.h>
#elif defined(OSXML_SSE2)
#define OSXML_SSE2_FUNCTION
#endif

namespace
{
// The positions in [a_lFrom, a_lTo) that hold "=" or a "<" not followed by
// "/"; a_szText[a_lTo] must be readable.
int64_t CountMarks(const char* a_szText, int32_t a_lFrom, int32_t a_lTo)
{
    int64_t llMarks = 0;
    for (int32_t l = a_lFrom; l < a_lTo; ++l)
    {
        char ch = a_szText[l];
        if (ch == '=' || (ch == '<' && a_szText[l + 1] != '/')) ++llMarks;
    }
    return llMarks;
}

#ifdef OSXML_SSE2_FUNCTION
// The same, 16 positions at a time, from the start; returns the count and
// leaves *a_plDone at the first position it did not look at.
OSXML_SSE2_FUNCTION int64_t CountMarksWide(const char* a_szText, int32_t a_lLength, int32_t* a_plDone)
{
    const __m128i vLess = _mm_set1_epi8('<');
    const __m128i vSlash = _mm_set1_epi8('/');
    const __m128i vEquals = _mm_set1_epi8('=');
    const __m128i vZero = _mm_setzero_si128();
    int64_t llMarks = 0;
    int32_t l = 0;
    // Each block of up to 255 rounds counts in bytes (a hit is -1, subtracted),
    // then adds the bytes up before they could overflow.
    while (a_lLength - l >= 16)
    {
        __m128i vCounts = vZero;
        for (int32_t lRound = 0; lRound < 255 && a_lLength - l >= 16; ++lRound, l += 16)
        {
            __m128i vHere = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_szText + l));
            __m128i vNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_szText + l + 1));
            __m128i vOpen = _mm_andnot_si128(_mm_cmpeq_epi8(vNext, vSlash), _mm_cmpeq_epi8(vHere, vLess));
            vCounts = _mm_sub_epi8(vCounts, _mm_or_si128(vOpen, _mm_cmpeq_epi8(vHere, vEquals)));
        }
        __m128i vSums = _mm_sad_epu8(vCounts, vZero);
        llMarks += _mm_cvtsi128_si32(vSums) + _mm_cvtsi128_si32(_mm_srli_si128(vSums, 8));
    }
    *a_plDone = l;
    return llMarks;
}
#endif
}  // namespace

int64_t OsXmlAtomBound(const char* a_szText, int32_t a_lLength)
{
    int32_t lDone = 0;
    int64_t llMarks = 0;
#if defined(OSXML_SSE2_CHECKED)
    if (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE))
        llMarks = CountMarksWide(a_szText, a_lLength, &lDone);
#elif defined(OSXML_SSE2)
    llMarks = CountMarksWide(a_szText, a_lLength, &lDone);
#endif
    return llMarks + CountMarks(a_szText, lDone, a_lLength);
}
