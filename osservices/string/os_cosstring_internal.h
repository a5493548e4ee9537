// Pieces shared by the source files of the strings module; not part of its interface.
// The copy and append members of all three sets run on the same templates, so
// that narrow and UTF-16 text follow one rule for capacities and limits.
#pragma once

#include "os_cosstring.h"

namespace osstring
{
// The plain copy and append members take the whole source.
const size_t OS_STRING_NOLIMIT = static_cast<size_t>(-1);

inline bool IsValidCapacity(int32_t a_lCapacity)
{
    return a_lCapacity >= 1;
}

inline bool IsValidCount(size_t a_sizetCount)
{
    return a_sizetCount < static_cast<size_t>(OS_STRING_MAXCAPACITY);
}

// A narrow argument as a log line shows it.
inline const char* Shown(const char* a_szText)
{
    return a_szText ? a_szText : "(null)";
}

// A UTF-16 argument shown in a narrow log line: converted to UTF-8, and cut
// (between characters) when it is longer than the buffer.
class COsStringShown
{
public:
    explicit COsStringShown(const wchar_t* a_wszText);
    const char* Text() const { return m_szText; }

private:
    char m_szText[1024];
};

// Index of the terminator within the first a_lCapacity characters, or -1.
// Reads nothing beyond the capacity.
template <class TChar>
int32_t FindTerminator(const TChar* a_pText, int32_t a_lCapacity)
{
    for (int32_t l = 0; l < a_lCapacity; ++l)
    {
        if (a_pText[l] == 0) return l;
    }
    return -1;
}

// Copies source characters, at most a_sizetLimit of them, into a_lRoom
// characters (terminator included) and terminates. False when the source had
// more characters within the limit than the room holds. The source is never
// read past its terminator nor past the limit.
template <class TChar>
bool CopyBounded(TChar* a_pDest, int32_t a_lRoom, const TChar* a_pSource, size_t a_sizetLimit)
{
    int32_t l = 0;
    while (l < a_lRoom - 1 && static_cast<size_t>(l) < a_sizetLimit && a_pSource[l] != 0)
    {
        a_pDest[l] = a_pSource[l];
        ++l;
    }
    a_pDest[l] = 0;
    return static_cast<size_t>(l) == a_sizetLimit || a_pSource[l] == 0;
}

// Copy: needs no terminator in the destination beforehand. A missing source
// leaves the destination empty.
template <class TChar>
bool CopyText(TChar* a_pDest, int32_t a_lCapacity, const TChar* a_pSource, size_t a_sizetLimit)
{
    if (!a_pDest || !IsValidCapacity(a_lCapacity)) return false;
    if (!a_pSource)
    {
        a_pDest[0] = 0;
        return false;
    }
    return CopyBounded(a_pDest, a_lCapacity, a_pSource, a_sizetLimit);
}

// Counted copy: an invalid count empties the destination.
template <class TChar>
bool CopyTextN(TChar* a_pDest, int32_t a_lCapacity, const TChar* a_pSource, size_t a_sizetCount)
{
    if (!IsValidCount(a_sizetCount))
    {
        if (a_pDest && IsValidCapacity(a_lCapacity)) a_pDest[0] = 0;
        return false;
    }
    return CopyText(a_pDest, a_lCapacity, a_pSource, a_sizetCount);
}

// Append: a destination without a terminator within the capacity is not
// text we may extend, so nothing is written.
template <class TChar>
bool AppendText(TChar* a_pDest, int32_t a_lCapacity, const TChar* a_pSource, size_t a_sizetLimit)
{
    if (!a_pDest || !a_pSource || !IsValidCapacity(a_lCapacity)) return false;
    int32_t lEnd = FindTerminator(a_pDest, a_lCapacity);
    if (lEnd < 0) return false;
    return CopyBounded(a_pDest + lEnd, a_lCapacity - lEnd, a_pSource, a_sizetLimit);
}

// Counted append: an invalid count writes nothing.
template <class TChar>
bool AppendTextN(TChar* a_pDest, int32_t a_lCapacity, const TChar* a_pSource, size_t a_sizetCount)
{
    if (!IsValidCount(a_sizetCount)) return false;
    return AppendText(a_pDest, a_lCapacity, a_pSource, a_sizetCount);
}
}  // namespace osstring
