// The copy of a document, and with it an upper bound of the atoms the document
// can give, so that a load can size its atom list once instead of growing it
// step by step. Every element starts at a "<" that "/" does not follow, and
// every property has an "=" of its own; text, values and closing tags only
// make the bound larger, never smaller.
#include "os_cosxml_internal.h"

#include <windows.h>

#include <cstring>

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
const int32_t OSXML_COPY_CHUNK = 16384;   // copied, then counted while it is in the first-level cache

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
// The same, 16 positions at a time; returns the count and leaves *a_plDone at
// the first position it did not look at.
OSXML_SSE2_FUNCTION int64_t CountMarksWide(const char* a_szText, int32_t a_lFrom, int32_t a_lTo, int32_t* a_plDone)
{
    const __m128i vLess = _mm_set1_epi8('<');
    const __m128i vSlash = _mm_set1_epi8('/');
    const __m128i vEquals = _mm_set1_epi8('=');
    const __m128i vZero = _mm_setzero_si128();
    int64_t llMarks = 0;
    int32_t l = a_lFrom;
    // Each block of up to 255 rounds counts in bytes (a hit is -1, subtracted),
    // then adds the bytes up before they could overflow.
    while (a_lTo - l >= 16)
    {
        __m128i vCounts = vZero;
        for (int32_t lRound = 0; lRound < 255 && a_lTo - l >= 16; ++lRound, l += 16)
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

int64_t CountMarksFast(const char* a_szText, int32_t a_lFrom, int32_t a_lTo)
{
    int32_t lDone = a_lFrom;
    int64_t llMarks = 0;
#if defined(OSXML_SSE2_CHECKED)
    if (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE))
        llMarks = CountMarksWide(a_szText, a_lFrom, a_lTo, &lDone);
#elif defined(OSXML_SSE2)
    llMarks = CountMarksWide(a_szText, a_lFrom, a_lTo, &lDone);
#endif
    return llMarks + CountMarks(a_szText, lDone, a_lTo);
}
}  // namespace

int64_t OsXmlCopyDocument(char* a_szCopy, const char* a_szDocument, int32_t a_lLength)
{
    // In chunks from the front: a document that lies inside the copy it
    // replaces starts at or after the copy's first byte, so every byte is read
    // before it is written over. A position is counted once the byte after it
    // is in place.
    int64_t llMarks = 0;
    int32_t lCounted = 0;
    for (int32_t lChunk = 0; lChunk < a_lLength; lChunk += OSXML_COPY_CHUNK)
    {
        int32_t lEnd = a_lLength - lChunk > OSXML_COPY_CHUNK ? lChunk + OSXML_COPY_CHUNK : a_lLength;
        memmove(a_szCopy + lChunk, a_szDocument + lChunk, static_cast<size_t>(lEnd - lChunk));
        llMarks += CountMarksFast(a_szCopy, lCounted, lEnd - 1);
        lCounted = lEnd - 1;
    }
    a_szCopy[a_lLength] = '\0';
    return llMarks + CountMarks(a_szCopy, lCounted, a_lLength);
}
