// Loading a document: the copy, and the one-pass parser that turns it into
// atoms. Every read of the copy is bounded by the document length, so a
// truncated or malformed document ends in an "XML abort" line, never in a
// read past its end.
#include "os_cosxml_internal.h"
#include "os_cosstring.h"

#include <algorithm>
#include <cstring>
#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace
{
bool IsLeadingSpace(char a_ch)
{
    return a_ch == '\t' || a_ch == ' ' || a_ch == '\r' || a_ch == '\n';
}

bool IsDirectiveTrail(char a_ch)
{
    return a_ch == '\n' || a_ch == ' ' || a_ch == '\t';
}

// Names are a few bytes long: compared here rather than by a call into the
// run-time library.
bool SameBytes(const char* a_pch1, const char* a_pch2, int32_t a_lBytes)
{
    for (int32_t l = 0; l < a_lBytes; ++l)
        if (a_pch1[l] != a_pch2[l]) return false;
    return true;
}

#ifdef OSXML_SSE2
// The position of the lowest set bit of a non-zero mask.
int32_t LowestBit(unsigned a_uMask)
{
#ifdef _MSC_VER
    unsigned long ulBit;
    _BitScanForward(&ulBit, a_uMask);
    return static_cast<int32_t>(ulBit);
#else
    return __builtin_ctz(a_uMask);
#endif
}
#endif
}  // namespace

// One parse of the copy held by a COsXmlImpl. Positions are byte offsets in
// the copy; each step returns false after logging its abort line.
class COsXmlParser
{
public:
    COsXmlParser(COsXmlImpl& a_osxmlimpl, int32_t a_lLength)
        : pod(a_osxmlimpl.pod), m_osxmlimpl(a_osxmlimpl), m_szText(a_osxmlimpl.pod.m_szText),
          m_lLength(a_lLength), m_lDepth(-1), m_alOpen()
    {
    }

    bool Parse();

private:
    // The byte at a position, or a terminator at and beyond the end.
    char At(int32_t a_lPos) const { return a_lPos < m_lLength ? m_szText[a_lPos] : '\0'; }
    // The first position at or after a_lFrom holding a_ch, or -1.
    int32_t Find(int32_t a_lFrom, char a_ch) const;
    OsXmlAtom& Open() { return pod.m_posxmlatom[m_alOpen[m_lDepth]]; }

    bool ParseCdata(int32_t a_lBang, int32_t* a_plNext);
    bool ParseClosing(int32_t a_lLess, int32_t* a_plNext);
    bool ParseDirective(int32_t a_lQuestion, int32_t* a_plNext);
    bool ParseElement(int32_t a_lName, int32_t* a_plNext);
    bool ParseProperty(int32_t a_lSpace, int32_t a_lTag, int32_t* a_plNext);
    int32_t AppendAtom();
    int32_t AppendDeclaration();

    COsXmlImpl::Pod& pod;
    COsXmlImpl& m_osxmlimpl;
    const char* m_szText;
    int32_t m_lLength;
    int32_t m_lDepth;                        // depth of the innermost open element, -1 for none
    int32_t m_alOpen[OS_XML_MAXDEPTH];       // atom index of the open element at each depth
};

// Written out rather than left to memchr: the scans are short and many (one
// per property value, text run and closing tag), and the run-time library's
// memchr is a call into a DLL that may look at one byte at a time.
int32_t COsXmlParser::Find(int32_t a_lFrom, char a_ch) const
{
    int32_t l = a_lFrom;
#ifdef OSXML_SSE2
    const __m128i vCh = _mm_set1_epi8(a_ch);
    for (; m_lLength - l >= 16; l += 16)
    {
        __m128i vHere = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_szText + l));
        unsigned uHits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vHere, vCh)));
        if (uHits) return l + LowestBit(uHits);
    }
#endif
    for (; l < m_lLength; ++l)
        if (m_szText[l] == a_ch) return l;
    return -1;
}

bool COsXmlParser::Parse()
{
    // The first atom is the root of navigation even for a document without
    // elements, so the list exists from the start.
    if (pod.m_lAllocatedAtoms == 0 &&
        !m_osxmlimpl.GrowList(&pod.m_posxmlatom, &pod.m_lAllocatedAtoms, &m_osxmlimpl.m_lAtomRoom, 0))
    {
        OSLOG(OS_LOG_WARNING, "XML abort...out of memory. pos=<%d>", 0);
        m_osxmlimpl.Refuse("out of memory", 0);
        return false;
    }

    int32_t lPos = 0;
    while (lPos < m_lLength)
    {
        // Text outside markup is not an atom; it is located as an element's data.
        if (m_szText[lPos] != '<')
        {
            lPos = Find(lPos, '<');
            if (lPos < 0) break;
        }
        bool bOk;
        switch (At(lPos + 1))
        {
        case '!':
            bOk = ParseCdata(lPos + 1, &lPos);
            break;
        case '/':
            bOk = ParseClosing(lPos, &lPos);
            break;
        case '?':
            bOk = ParseDirective(lPos + 1, &lPos);
            break;
        default:
            bOk = ParseElement(lPos + 1, &lPos);
            break;
        }
        if (!bOk) return false;
    }
    if (m_lDepth >= 0)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...nesting problem in document.");
        m_osxmlimpl.Refuse("nesting problem in document", -1);
        return false;
    }
    return true;
}

// "<![CDATA[...]]>": the content becomes the data of the innermost open
// element, marked by a negative length until its closing tag settles it.
bool COsXmlParser::ParseCdata(int32_t a_lBang, int32_t* a_plNext)
{
    static const char s_szCdata[] = "[CDATA[";
    int32_t lPos = a_lBang + 1;
    int32_t lMatched = 0;
    if (m_lLength - a_lBang >= 9)
    {
        while (lMatched < 7 && At(lPos) == s_szCdata[lMatched])
        {
            ++lMatched;
            ++lPos;
        }
    }
    // Comments and document types are rejected here too. A section outside
    // every element has no element to take its content: rejected as well.
    if (lMatched < 7 || m_lDepth < 0)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...invalid CDATA section. pos=<%d>", lPos);
        m_osxmlimpl.Refuse("invalid CDATA section", lPos);
        return false;
    }

    OsXmlAtom& osxmlatom = Open();
    osxmlatom.szData = lPos;
    static const char s_szEnd[] = "]]>";
    int32_t lEnd = 0;
    while (lPos < m_lLength && lEnd < 3)
    {
        char ch = m_szText[lPos++];
        if (ch == s_szEnd[lEnd])
            ++lEnd;
        else if (!(ch == ']' && lEnd == 2))   // "]]]>": the last two "]" close the section
            lEnd = 0;
    }
    // An unterminated section runs to the end; the open element then fails the nesting check.
    if (lEnd == 3) osxmlatom.lData = ~(lPos - 3 - osxmlatom.szData);
    *a_plNext = lPos;
    return true;
}

bool COsXmlParser::ParseClosing(int32_t a_lLess, int32_t* a_plNext)
{
    int32_t lName = a_lLess + 2;
    if (m_lDepth < 0)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...more closing tags than opens. pos=<%d>", lName);
        m_osxmlimpl.Refuse("more closing tags than opens", lName);
        return false;
    }
    int32_t lGreater = Find(lName, '>');
    if (lGreater <= lName)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...didn't find '>' in closing tag.  pos=<%d>", lName);
        m_osxmlimpl.Refuse("didn't find '>' in closing tag", lName);
        return false;
    }
    // The closing name must begin with the open name; a longer one is accepted.
    OsXmlAtom& osxmlatom = Open();
    if (lGreater - lName < osxmlatom.lName ||
        !SameBytes(m_szText + lName, m_szText + osxmlatom.szName, osxmlatom.lName))
    {
        OSLOG(OS_LOG_WARNING, "XML abort...tags out of synch (closing doesn't match opening) %d %d %d %.64s",
              osxmlatom.szName, lName, m_lLength, m_szText);
        m_osxmlimpl.Refuse("tags out of synch (closing doesn't match opening)", lName);
        return false;
    }
    if (osxmlatom.lData < 0)
    {
        osxmlatom.lData = ~osxmlatom.lData;
    }
    else
    {
        osxmlatom.lData = a_lLess - osxmlatom.szData;
        if (osxmlatom.lData < 0) osxmlatom.lData = 0;
    }
    --m_lDepth;
    *a_plNext = lGreater + 1;
    return true;
}

// "<?name='value' name='value'?>": properties of the declaration list, depth 0.
bool COsXmlParser::ParseDirective(int32_t a_lQuestion, int32_t* a_plNext)
{
    int32_t lPos = a_lQuestion;
    for (;;)
    {
        int32_t lIndex = AppendDeclaration();
        if (lIndex < 0)
        {
            OSLOG(OS_LOG_WARNING, "XML abort...out of memory. pos=<%d>", a_lQuestion);
            m_osxmlimpl.Refuse("out of memory", a_lQuestion);
            return false;
        }
        int32_t lName = lPos + 1;   // past the "?" or the separating space
        int32_t lEquals = Find(lName, '=');
        if (lEquals <= lName)
        {
            OSLOG(OS_LOG_WARNING, "XML abort...didn't find '=' in property name. pos=<%d>", lName);
            m_osxmlimpl.Refuse("didn't find '=' in property name", lName);
            return false;
        }
        if (At(lEquals + 1) != '\'')
        {
            OSLOG(OS_LOG_WARNING, "XML abort...expected single quote. pos=<%d>", lEquals + 1);
            m_osxmlimpl.Refuse("expected single quote", lEquals + 1);
            return false;
        }
        int32_t lValue = lEquals + 2;
        int32_t lQuote = Find(lValue, '\'');
        if (lQuote <= lValue)
        {
            OSLOG(OS_LOG_WARNING, "XML abort...didn't find ending single quote in property. pos=<%d>", lValue);
            m_osxmlimpl.Refuse("didn't find ending single quote in property", lValue);
            return false;
        }
        OsXmlAtom& osxmlatom = pod.m_posxmlatomDeclaration[lIndex];
        osxmlatom.eosxmltype = OS_XML_TYPE_PROPERTY;
        osxmlatom.lDepth = 0;
        osxmlatom.lIndex = lIndex;
        osxmlatom.szName = lName;
        osxmlatom.lName = lEquals - lName;
        osxmlatom.szData = lValue;
        osxmlatom.lData = lQuote - lValue;

        lPos = lQuote + 1;
        if (At(lPos) == ' ') continue;
        if (At(lPos) != '?')
        {
            OSLOG(OS_LOG_WARNING, "XML abort...expected '?' character. pos=<%d>", lPos);
            m_osxmlimpl.Refuse("expected '?' character", lPos);
            return false;
        }
        if (At(lPos + 1) != '>')
        {
            OSLOG(OS_LOG_WARNING, "XML abort...expected '>'. pos=<%d>", lPos + 1);
            m_osxmlimpl.Refuse("expected '>'", lPos + 1);
            return false;
        }
        lPos += 2;
        while (lPos < m_lLength && IsDirectiveTrail(m_szText[lPos])) ++lPos;
        *a_plNext = lPos;
        return true;
    }
}

// "<name prop='v' ...>" or "<name .../>". Atoms are addressed by index: a
// property may grow, and so move, the list.
bool COsXmlParser::ParseElement(int32_t a_lName, int32_t* a_plNext)
{
    if (m_lDepth + 1 >= OS_XML_MAXDEPTH)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...exceeded max tag depth. pos=<%d>", a_lName);
        m_osxmlimpl.Refuse("exceeded max tag depth", a_lName);
        return false;
    }
    int32_t lTag = AppendAtom();
    if (lTag < 0)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...out of memory. pos=<%d>", a_lName);
        m_osxmlimpl.Refuse("out of memory", a_lName);
        return false;
    }
    ++m_lDepth;
    m_alOpen[m_lDepth] = lTag;

    int32_t lPos = a_lName;
    while (lPos < m_lLength && m_szText[lPos] != ' ' && m_szText[lPos] != '>' && m_szText[lPos] != '/') ++lPos;
    if (lPos == a_lName || lPos >= m_lLength)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...can't find ' ' or '>' or '/>' in tag. pos=<%d>", a_lName);
        m_osxmlimpl.Refuse("can't find ' ' or '>' or '/>' in tag", a_lName);
        return false;
    }
    OsXmlAtom& osxmlatom = pod.m_posxmlatom[lTag];
    osxmlatom.eosxmltype = OS_XML_TYPE_TAG;
    osxmlatom.lDepth = m_lDepth;
    osxmlatom.lIndex = lTag;
    osxmlatom.szName = a_lName;
    osxmlatom.lName = lPos - a_lName;

    while (At(lPos) == ' ')
    {
        if (!ParseProperty(lPos, lTag, &lPos)) return false;
    }
    if (At(lPos) == '>')
    {
        pod.m_posxmlatom[lTag].szData = lPos + 1;
        *a_plNext = lPos + 1;
        return true;
    }
    if (At(lPos) == '/')
    {
        // The character after "/" is passed over unread. An element cut off
        // right after its "/" keeps its (empty) data inside the document.
        lPos += 2;
        pod.m_posxmlatom[lTag].szData = lPos < m_lLength ? lPos : m_lLength;
        pod.m_posxmlatom[lTag].lData = 0;
        --m_lDepth;
        *a_plNext = lPos;
        return true;
    }
    OSLOG(OS_LOG_WARNING, "XML abort...expected closing bracket '>' or '/>'.  pos=<%d>", lPos);
    m_osxmlimpl.Refuse("expected closing bracket '>' or '/>'", lPos);
    return false;
}

// " name='value'" after an element's name; the property gets its tag's depth.
bool COsXmlParser::ParseProperty(int32_t a_lSpace, int32_t a_lTag, int32_t* a_plNext)
{
    int32_t lIndex = AppendAtom();
    if (lIndex < 0)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...out of memory. pos=<%d>", a_lSpace);
        m_osxmlimpl.Refuse("out of memory", a_lSpace);
        return false;
    }
    int32_t lName = a_lSpace + 1;
    int32_t lEquals = Find(lName, '=');
    if (lEquals <= lName)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...can't find '=' in property. pos=<%d>", lName);
        m_osxmlimpl.Refuse("can't find '=' in property", lName);
        return false;
    }
    if (At(lEquals + 1) != '\'')
    {
        OSLOG(OS_LOG_WARNING,
              "XML abort...can't find ' after '=' in property (spaces after = not allowed). pos=<%d>", lEquals + 1);
        m_osxmlimpl.Refuse("can't find ' after '=' in property (spaces after = not allowed)", lEquals + 1);
        return false;
    }
    int32_t lValue = lEquals + 2;
    int32_t lQuote = Find(lValue, '\'');
    if (lQuote <= lValue)
    {
        OSLOG(OS_LOG_WARNING, "XML abort...can't find closing ' in property data.  pos=<%d>",
              lQuote < 0 ? m_lLength : lQuote);
        m_osxmlimpl.Refuse("can't find closing ' in property data", lQuote < 0 ? m_lLength : lQuote);
        return false;
    }
    OsXmlAtom& osxmlatom = pod.m_posxmlatom[lIndex];
    osxmlatom.eosxmltype = OS_XML_TYPE_PROPERTY;
    osxmlatom.lDepth = pod.m_posxmlatom[a_lTag].lDepth;
    osxmlatom.lIndex = lIndex;
    osxmlatom.szName = lName;
    osxmlatom.lName = lEquals - lName;
    osxmlatom.szData = lValue;
    osxmlatom.lData = lQuote - lValue;
    *a_plNext = lQuote + 1;
    return true;
}

// Index of a fresh atom at the end of the list, growing it when full; -1 without memory.
int32_t COsXmlParser::AppendAtom()
{
    if (pod.m_lAtomsInUse >= pod.m_lAllocatedAtoms &&
        !m_osxmlimpl.GrowList(&pod.m_posxmlatom, &pod.m_lAllocatedAtoms, &m_osxmlimpl.m_lAtomRoom,
                              pod.m_lAtomsInUse))
    {
        return -1;
    }
    return pod.m_lAtomsInUse++;
}

int32_t COsXmlParser::AppendDeclaration()
{
    if (pod.m_lDeclarationsInUse >= pod.m_lAllocatedDeclarations &&
        !m_osxmlimpl.GrowList(&pod.m_posxmlatomDeclaration, &pod.m_lAllocatedDeclarations,
                              &m_osxmlimpl.m_lDeclarationRoom, pod.m_lDeclarationsInUse))
    {
        return -1;
    }
    return pod.m_lDeclarationsInUse++;
}

// ---------------------------------------------------------------------------

void COsXmlImpl::Refuse(const char* a_szReason, int32_t a_lOffset)
{
    // The first reason of a load is the one that stopped it.
    if (m_osxmlrefusal.m_szReason[0]) return;
    SStrCpy(m_osxmlrefusal.m_szReason, sizeof(m_osxmlrefusal.m_szReason), a_szReason);
    m_osxmlrefusal.m_lOffset = a_lOffset;
    m_osxmlrefusal.m_lLine = 0;
    if (a_lOffset < 0 || !pod.m_szText) return;
    int32_t lLine = 1 + m_lSkippedLines;
    for (int32_t l = 0; l < a_lOffset; ++l)
        if (pod.m_szText[l] == '\n') ++lLine;
    m_osxmlrefusal.m_lLine = lLine;
}

EOSSTS COsXmlImpl::Refused(EOSSTS a_eossts)
{
    m_osxmlrefusal.m_eossts = a_eossts;
    return a_eossts;
}

EOSSTS COsXmlImpl::RefuseLoad(EOSSTS a_eossts, const char* a_szReason)
{
    m_osxmlrefusal = OsXmlRefusal();
    Refuse(a_szReason, -1);
    return Refused(a_eossts);
}

EOSSTS COsXmlImpl::Load(const char* a_szDocument, int32_t a_lDocumentLength)
{
    m_osxmlrefusal = OsXmlRefusal();
    m_lSkippedLines = 0;
    if (!a_szDocument)
    {
        OSLOG(OS_LOG_WARNING, "a_szDocument is null...");
        Refuse("the document is null", -1);
        return Refused(OS_STS_FAILURE);
    }
    if (a_lDocumentLength < 7)
    {
        OSLOG(OS_LOG_WARNING, "a_lDocumentLength is too small...");
        Refuse("the document is shorter than 7 bytes", -1);
        return Refused(OS_STS_FAILURE);
    }

    ForgetReplaced();
    ClearAtoms();
    ClearStack();
    pod.m_lCurrentNode = 0;
    int64_t llAtomBound = 0;
    if (!CopyDocument(a_szDocument, a_lDocumentLength, &llAtomBound))
    {
        OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
        Refuse("no memory for the document's copy", -1);
        return Refused(OS_STS_NOMEMORY);
    }

    // Offsets count from the first character after leading white space.
    int32_t lLength = a_lDocumentLength;
    int32_t lSkip = 0;
    while (lSkip < lLength && IsLeadingSpace(pod.m_szText[lSkip]))
    {
        if (pod.m_szText[lSkip] == '\n') ++m_lSkippedLines;
        ++lSkip;
    }
    if (lSkip > 0)
    {
        lLength -= lSkip;
        memmove(pod.m_szText, pod.m_szText + lSkip, static_cast<size_t>(lLength));
        pod.m_szText[lLength] = '\0';
    }
    if (pod.m_szText[0] != '<')
    {
        OSLOG(OS_LOG_WARNING, "XML abort...first char not <");
        Refuse("first char not <", 0);
        Abort();
        return Refused(OS_STS_FAILURE);
    }

    // The bound counted the leading white space too, which holds no mark. No
    // load makes more than one atom per three bytes: an element takes at
    // least "<a>" or "<a/", a property " a='b'".
    ReserveAtoms(std::min<int64_t>(llAtomBound, lLength / 3 + 1));

    COsXmlParser osxmlparser(*this, lLength);
    if (!osxmlparser.Parse())
    {
        Abort();
        return Refused(OS_STS_FAILURE);
    }
    pod.m_lCurrentNode = 0;
    pod.m_posxmlatomStack[0] = pod.m_posxmlatom;
    pod.m_lState = OS_XML_STATE_LOADED;
    return OS_STS_SUCCESS;
}

// Copies the document, terminated, into the copy; replaces the copy when it
// is missing or too small. The new copy is filled before the old one is
// released, so a document that lies inside the old copy is read intact.
// *a_pllAtomBound: at least the atoms the document can give.
bool COsXmlImpl::CopyDocument(const char* a_szDocument, int32_t a_lDocumentLength, int64_t* a_pllAtomBound)
{
    if (pod.m_szText && a_lDocumentLength < pod.m_lAllocatedText)
    {
        *a_pllAtomBound = OsXmlCopyDocument(pod.m_szText, a_szDocument, a_lDocumentLength);
        return true;
    }

    int64_t llCapacity = static_cast<int64_t>(a_lDocumentLength) + pod.m_lGrowBy;
    char* szText = nullptr;
    size_t sizetBlock = 0;
    if (llCapacity < INT32_MAX)
    {
        // The copy is written before it is read: a kept block need not be cleared.
        szText = static_cast<char*>(OsXmlTakeBlock(static_cast<size_t>(llCapacity) + 1, false, &sizetBlock, OS_HERE));
    }
    if (szText) *a_pllAtomBound = OsXmlCopyDocument(szText, a_szDocument, a_lDocumentLength);
    GiveBackText();
    pod.m_szText = szText;
    m_sizetTextBlock = sizetBlock;
    pod.m_lAllocatedText = szText ? static_cast<int32_t>(llCapacity) : 0;
    return szText != nullptr;
}

// A rejected document leaves nothing loaded: no copy, empty lists, empty stack.
void COsXmlImpl::Abort()
{
    GiveBackText();
    pod.m_lAllocatedText = 0;
    ClearAtoms();
    ClearStack();
    pod.m_lCurrentNode = 0;
}
