// Parsing: the atoms of accepted documents, the rejection of malformed ones,
// the limits, and the buffers a document object keeps between loads.
#include "os_cosstring.h"
#include "test_xml.h"

#include <cstring>

using xmltest::Atoms;
using xmltest::Declarations;
using xmltest::Xml;

namespace
{
struct Accepted
{
    const char* szDocument;
    std::vector<std::string> astrAtoms;
};

// Deep documents: a_lDepth elements, each inside the one before.
std::string Nested(int a_lDepth)
{
    std::string str;
    // Opens every element before closing any, so Nested(2) is "<e><e></e></e>" and the innermost
    // element sits at depth a_lDepth - 1.
    for (int l = 0; l < a_lDepth; ++l) str += "<e>";
    for (int l = 0; l < a_lDepth; ++l) str += "</e>";
    return str;
}
}  // namespace

TEST_F(Xml, AcceptedDocumentsGiveTheirAtomsInDocumentOrder)
{
    // Each description is T or P (tag or property), the element's depth, the name and the data in
    // brackets. A tag's data is its raw inner text, child markup included. Text after the root is
    // dropped. A CDATA section replaces earlier text, so "x<![CDATA[yz]]>" gives yz. Entities stay
    // unexpanded. A property name is everything between the previous property and "=", which is
    // why the names "k x" and " y" keep their space.
    const Accepted aaccepted[] = {
        {"<ab/>  ", {"T0 ab []"}},
        {"<r x='1'  y='2'/>", {"T0 r []", "P0 x [1]", "P0  y [2]"}},
        {"<a><b>t</b></a>", {"T0 a [<b>t</b>]", "T1 b [t]"}},
        {"<c><a x='1'/><b>t</b></c>", {"T0 c [<a x='1'/><b>t</b>]", "T1 a []", "P1 x [1]", "T1 b [t]"}},
        {"<r/><s/>", {"T0 r []", "T0 s []"}},
        {"<r>text</r> trailing text", {"T0 r [text]"}},
        {"<r><![CDATA[a<b]]]></r>", {"T0 r [a<b]]"}},
        {"<r>x<![CDATA[yz]]></r>", {"T0 r [yz]"}},
        {"<r><![CDATA[]]></r>", {"T0 r []"}},
        {"<r><![CDATA[x]]><c/></r>", {"T0 r [x]", "T1 c []"}},
        {"<r><![CDATA[</r>]]></r>", {"T0 r [</r>]"}},
        {"<ab>x</abc>", {"T0 ab [x]"}},
        {"<a\tb>x</a\tb>", {"T0 a\tb [x]"}},
        {"<r x='a\"b' y='<>/'>d</r>", {"T0 r [d]", "P0 x [a\"b]", "P0 y [<>/]"}},
        {"<r k x='1'/>", {"T0 r []", "P0 k x [1]"}},
        {"<r>&amp;&#65;</r>", {"T0 r [&amp;&#65;]"}},
    };
    for (const Accepted& accepted : aaccepted)
    {
        SCOPED_TRACE(accepted.szDocument);
        // The caller's text is only read during the load.
        std::string strDocument = accepted.szDocument;
        ASSERT_EQ(OS_STS_SUCCESS, Load(strDocument));
        // Overwriting the caller's string after the load proves the atoms are read from the
        // object's own copy and not from the caller's buffer.
        strDocument.assign(strDocument.size(), 'Z');
        EXPECT_EQ(accepted.astrAtoms, Atoms(m_osxml));
        // Each atom's lIndex equals its position in the list.
        for (int32_t l = 0; l < Pod().m_lAtomsInUse; ++l) EXPECT_EQ(l, Pod().m_posxmlatom[l].lIndex);
        // After a plain Load the first atom carries no callbacks record.
        EXPECT_EQ(nullptr, Pod().m_posxmlatom[0].pCallbacks);
        EXPECT_EQ(OS_XML_STATE_LOADED, m_osxml.GetState());
        // The current node and the bottom of the node stack both point at the first atom, so
        // navigation after a load starts at the root.
        EXPECT_EQ(0, Pod().m_lCurrentNode);
        EXPECT_EQ(Pod().m_posxmlatom, Pod().m_posxmlatomStack[0]);
    }
}

TEST_F(Xml, OffsetsCountFromTheFirstCharacterAfterLeadingWhiteSpace)
{
    ASSERT_EQ(OS_STS_SUCCESS, Load("\r\n  <r x='1'/>"));
    EXPECT_EQ(std::vector<std::string>({"T0 r []", "P0 x [1]"}), Atoms(m_osxml));
    // The copy starts at the first "<": the leading "\r\n  " is not kept.
    EXPECT_STREQ("<r x='1'/>", Pod().m_szText);
    const OsXmlAtom& osxmlatomProperty = Pod().m_posxmlatom[1];
    // szName and szData are offsets into the copy. In "<r x='1'/>" the name x sits at index 3 and
    // the value 1 at index 6, after "=" at 4 and the quote at 5.
    EXPECT_EQ(3, osxmlatomProperty.szName);
    EXPECT_EQ(6, osxmlatomProperty.szData);
    EXPECT_EQ(1, osxmlatomProperty.lIndex);
}

TEST_F(Xml, DirectivesFillTheDeclarationList)
{
    // Directives before and after the root go to their own list at depth 0. The directive name is
    // joined to its first property's name, so "xml version" is one name.
    ASSERT_EQ(OS_STS_SUCCESS, Load("<?xml version='1.0' encoding='UTF-8'?>\n<r/><?p a='b'?>"));
    EXPECT_EQ(std::vector<std::string>({"T0 r []"}), Atoms(m_osxml));
    EXPECT_EQ(std::vector<std::string>({"P0 xml version [1.0]", "P0 encoding [UTF-8]", "P0 p a [b]"}),
              Declarations(m_osxml));
    // Declarations are indexed by position just like atoms.
    for (int32_t l = 0; l < Pod().m_lDeclarationsInUse; ++l) EXPECT_EQ(l, Pod().m_posxmlatomDeclaration[l].lIndex);

    // The next document starts a fresh list.
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>no directive</r>"));
    EXPECT_TRUE(Declarations(m_osxml).empty());
}

TEST_F(Xml, MalformedDocumentsAreRejectedAndLeaveNothingLoaded)
{
    const char* const aszRejected[] = {
        "hello <r/>",                      // first character not "<"
        "            ",                    // nothing but white space
        "<r x= '1'/>",                     // space after "="
        "<r x=\"1\"/>",                    // double quotes
        "<r x=''/>",                       // empty value
        "<r x='1>x</r>",                   // unterminated value
        "<r x='1'y='2'/>",                 // no space between properties
        "<r >x</r>",                       // space without a property
        "<r x/>",                          // property without "="
        "<r><!-- x --></r>",               // comment
        "<!DOCTYPE r><r/>",                // document type
        "<r/><![CDATA[x]]>",               // CDATA outside every element
        "<r><![CDATA[x]]",                 // unterminated CDATA
        "<r><![CDA",                       // cut inside "<![CDATA["
        "<abc>x</ab>",                     // closing name shorter than the open one
        "<a><b></a>",                      // closing the wrong element
        "<a></a></a>",                     // more closing tags than opens
        "<r></>",                          // empty closing name
        "<r>x</r",                         // closing tag without ">"
        "<a><b></b>",                      // element left open
        "<><r/>",                          // empty element name
        "<r/>   <",                        // "<" as the last character
        "<rrrrrrrr",                       // element name running to the end
        "<r x='1'",                        // properties running to the end
        "<?xml?><r/>",                     // directive without a property
        "<?xml v= '1'?><r/>",              // directive: space after "="
        "<?xml v=''?><r/>",                // directive: empty value
        "<?xml v='1'><r/>",                // directive: no "?"
        "<?xml v='1'?<r/>",                // directive: no ">" after "?"
    };
    // A good document is loaded first so each rejection can be seen clearing what was loaded
    // instead of keeping it.
    ASSERT_EQ(OS_STS_SUCCESS, Load("<good>x</good>"));
    for (const char* szRejected : aszRejected)
    {
        SCOPED_TRACE(szRejected);
        EXPECT_EQ(OS_STS_FAILURE, Load(szRejected));
        // After a rejection the stack base, the copy and the atom count are all cleared and
        // NodeRoot fails, but the state stays LOADED from the earlier good load.
        EXPECT_EQ(nullptr, Pod().m_posxmlatomStack[0]);
        EXPECT_EQ(nullptr, Pod().m_szText) << "the copy is released";
        EXPECT_EQ(0, Pod().m_lAtomsInUse);
        EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeRoot());
        EXPECT_EQ(OS_XML_STATE_LOADED, m_osxml.GetState()) << "a failed load keeps the state";
    }
}

// The object tells why its last load was refused, and where: the reason the
// warning line gives, the offset it gives, and the line in the document as
// the caller passed it. A load that succeeds clears the record.
TEST_F(Xml, TheLastRefusalIsReadableFromTheObject)
{
    // One load and the refusal record it should leave: status, reason text, offset and line.
    struct Case
    {
        const char* m_szDocument;
        EOSSTS m_eossts;
        const char* m_szReason;
        int32_t m_lOffset;
        int32_t m_lLine;
    };
    const Case acase[] = {
        {"<good>x</good>", OS_STS_SUCCESS, "", -1, 0},
        {"\r\n\n  <a><b></a>", OS_STS_FAILURE, "tags out of synch (closing doesn't match opening)", 8, 3},
        {"<r>\n<p x=\"1\"/>\n</r>", OS_STS_FAILURE,
         "can't find ' after '=' in property (spaces after = not allowed)", 9, 2},
        {"<a><b></b>", OS_STS_FAILURE, "nesting problem in document", -1, 0},
        {"hello <r/>", OS_STS_FAILURE, "first char not <", 0, 1},
        {"<a/>", OS_STS_FAILURE, "the document is shorter than 7 bytes", -1, 0},
        {nullptr, OS_STS_FAILURE, "the document is null", -1, 0},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_szDocument ? c.m_szDocument : "null");
        EXPECT_EQ(c.m_eossts, m_osxml.Load(c.m_szDocument));
        OsXmlRefusal osxmlrefusal = m_osxml.LastRefusal();
        EXPECT_EQ(c.m_eossts, osxmlrefusal.m_eossts);
        EXPECT_STREQ(c.m_szReason, osxmlrefusal.m_szReason);
        EXPECT_EQ(c.m_lOffset, osxmlrefusal.m_lOffset);
        EXPECT_EQ(c.m_lLine, osxmlrefusal.m_lLine);
    }
}

TEST_F(Xml, BadArgumentsLeaveTheEarlierDocumentLoaded)
{
    ASSERT_EQ(OS_STS_SUCCESS, Load("<good>x</good>"));
    // Lengths below seven bytes, negative lengths and null text are refused before the loaded
    // document is touched.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentLoad("<a/>", 4));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentLoad("<ab/>  ", -1));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentLoad(nullptr, 20));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.Load(nullptr));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.Load("<a/>"));
    // The current node is still the root of the earlier document.
    EXPECT_EQ("good", Name());
    EXPECT_EQ("x", Data());

    // Exactly seven bytes is enough.
    EXPECT_EQ(OS_STS_SUCCESS, m_osxml.Load("<ab/>  "));
    EXPECT_EQ(std::vector<std::string>({"T0 ab []"}), Atoms(m_osxml));
}

TEST_F(Xml, ElementsNestSixtyFourDeep)
{
    // 64 nested elements give 64 atoms. Depth starts at 0, so the innermost element has depth 63.
    ASSERT_EQ(OS_STS_SUCCESS, Load(Nested(64)));
    EXPECT_EQ(64, Pod().m_lAtomsInUse);
    EXPECT_EQ(63, Pod().m_posxmlatom[63].lDepth);
    // A 65th level fails, whether it comes from Nested or from a wrapping root.
    EXPECT_EQ(OS_STS_FAILURE, Load(Nested(65)));
    EXPECT_EQ(OS_STS_FAILURE, Load("<r>" + Nested(64) + "</r>"));
    // Depth is counted per open element: many siblings at the limit are fine.
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>" + Nested(63) + Nested(63) + "</r>"));
    // The root plus two chains of 63 makes 1 + 63 + 63 = 127 atoms.
    EXPECT_EQ(127, Pod().m_lAtomsInUse);
}

TEST_F(Xml, TheAtomListAtLeastDoublesAndKeepsItsRoom)
{
    std::string str = "<r>";
    // The root plus 299 elements with one property each makes 1 + 2 * 299 = 599 atoms.
    for (int l = 1; l < 300; ++l) str += "<e i='" + std::to_string(l) + "'/>";
    str += "</r>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(str));
    EXPECT_EQ(599, Pod().m_lAtomsInUse);
    // 599 atoms do not fit in 512, so the list goes 256, 512, 1024.
    EXPECT_EQ(1024, Pod().m_lAllocatedAtoms) << "256, 512, 1024: not a fixed step of 256";
    // Element l sits at 2l - 1, so element 299 is at 597 and its property at 598.
    EXPECT_EQ("T1 e []", xmltest::Describe(*m_osxml.m_posxmlimpl, Pod().m_posxmlatom[597]));
    EXPECT_EQ("P1 i [299]", xmltest::Describe(*m_osxml.m_posxmlimpl, Pod().m_posxmlatom[598]));

    std::string strTags = "<r>";
    for (int l = 1; l < 300; ++l) strTags += "<e/>";
    strTags += "</r>";
    COsXml osxml;
    // A fresh object with 300 atoms needs one doubling from 256.
    ASSERT_EQ(OS_STS_SUCCESS, osxml.DocumentLoad(strTags.data(), static_cast<int32_t>(strTags.size())));
    EXPECT_EQ(300, osxml.m_posxmlimpl->pod.m_lAtomsInUse);
    EXPECT_EQ(512, osxml.m_posxmlimpl->pod.m_lAllocatedAtoms);

    // The room stays for the next, smaller document.
    OsXmlAtom* posxmlatom = Pod().m_posxmlatom;
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r x='1'/>"));
    // The same pointer shows the smaller document reused the list without reallocating it.
    EXPECT_EQ(posxmlatom, Pod().m_posxmlatom);
    EXPECT_EQ(1024, Pod().m_lAllocatedAtoms);
    EXPECT_EQ(std::vector<std::string>({"T0 r []", "P0 x [1]"}), Atoms(m_osxml));
}

TEST_F(Xml, TheCapacityFollowsTheAtomsNotTheMarksInTheText)
{
    // "=" in text and "<" in a section make no atom: the list's capacity is
    // the first step, however many of them there are.
    std::string strMarks = "<r>" + std::string(3000, '=') + "<![CDATA[";
    for (int l = 0; l < 1000; ++l) strMarks += "<a";
    ASSERT_EQ(OS_STS_SUCCESS, Load(strMarks + "]]></r>"));
    // Only the root is an atom, so the list keeps its first capacity of 256 no matter how many "="
    // or "<" marks the text holds.
    EXPECT_EQ(1, Pod().m_lAtomsInUse);
    EXPECT_EQ(256, Pod().m_lAllocatedAtoms);

    // A larger document after it grows the capacity step by step as before,
    // and the spare atom behind the last one stays empty.
    std::string str = "<r>";
    for (int l = 1; l < 600; ++l) str += "<e/>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(str + "</r>"));
    EXPECT_EQ(600, Pod().m_lAtomsInUse);
    EXPECT_EQ(1024, Pod().m_lAllocatedAtoms);
    EXPECT_EQ("T1 e []", xmltest::Describe(*m_osxml.m_posxmlimpl, Pod().m_posxmlatom[599]));
    // The slot right after the last atom is left with the undefined type.
    EXPECT_EQ(OS_XML_TYPE_UNDEFINED, Pod().m_posxmlatom[600].eosxmltype);
}

TEST_F(Xml, TheCopyIsReusedUntilUnloadOrALongerDocument)
{
    const std::string strFirst = "<r>first document</r>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(strFirst));
    // The copy holds the document's length plus the growth step: 21 + 256 = 277.
    EXPECT_EQ(static_cast<int32_t>(strFirst.size()) + 256, Pod().m_lAllocatedText);
    // BlocksHeld counts the blocks the memory manager has handed out, so allocations can be
    // compared across loads.
    int32_t lBlocks = xmltest::BlocksHeld();

    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>short</r>"));
    // A 12-byte document fits the 277-byte copy, so no new block is taken.
    EXPECT_EQ(static_cast<int32_t>(strFirst.size()) + 256, Pod().m_lAllocatedText) << "kept";
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld());

    m_osxml.Unload();
    // Unload drops the copy's size to 0 and returns the state to FREE.
    EXPECT_EQ(0, Pod().m_lAllocatedText);
    EXPECT_EQ(OS_XML_STATE_FREE, m_osxml.GetState());
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>short</r>"));
    EXPECT_EQ(12 + 256, Pod().m_lAllocatedText) << "replaced after the unload";
    // The count matches the count before the unload, so the new copy took the place of the old one
    // rather than adding to it.
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld()) << "the old copy was released";

    const std::string strLong(400, ' ');
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>" + strLong + "</r>"));
    // 407 bytes exceed the 268-byte copy, so it is replaced by one of 407 + 256, with no change in
    // the block count.
    EXPECT_EQ(407 + 256, Pod().m_lAllocatedText);
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld());
}

TEST_F(Xml, AGrowthStepBelowTheDefaultIsIgnored)
{
    // SetGrowBy returns the previous step. A value below 256 is ignored, so the next call still
    // returns 256.
    EXPECT_EQ(256, m_osxml.SetGrowBy(100));
    EXPECT_EQ(256, m_osxml.SetGrowBy(1000));
    EXPECT_EQ(1000, m_osxml.SetGrowBy(256));
    // The template step is separate from the document step, and 0 is ignored like any value below
    // the default.
    EXPECT_EQ(256, m_osxml.SetTemplateGrowBy(512));
    EXPECT_EQ(512, m_osxml.SetTemplateGrowBy(0));
    EXPECT_EQ(512, Pod().m_lTemplateGrowBy);

    EXPECT_EQ(256, m_osxml.SetGrowBy(1000));
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>x</r>"));
    // "<r>x</r>" is 8 bytes, so the copy is 8 + 1000. The first atom list also takes the full step
    // of 1000.
    EXPECT_EQ(8 + 1000, Pod().m_lAllocatedText);
    EXPECT_EQ(1000, Pod().m_lAllocatedAtoms);

    // The step is the smallest growth: a larger list doubles instead.
    std::string str = "<r>";
    for (int l = 0; l < 1500; ++l) str += "<e/>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(str + "</r>"));
    // 1501 atoms need more than 1000, and doubling gives 2000, which beats adding a step. 2501
    // atoms then need 4000.
    EXPECT_EQ(2000, Pod().m_lAllocatedAtoms);
    for (int l = 0; l < 1000; ++l) str += "<e/>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(str + "</r>"));
    EXPECT_EQ(4000, Pod().m_lAllocatedAtoms);
}

TEST_F(Xml, AGrowthStepTooLargeForAnyCopyFailsTheLoadWithoutMemory)
{
    ASSERT_EQ(OS_STS_SUCCESS, Load("<good>x</good>"));
    // The 307-byte document does not fit the 270-byte copy of "<good>x</good>", so a new copy of
    // length plus INT32_MAX is requested.
    m_osxml.SetGrowBy(INT32_MAX);
    EXPECT_EQ(OS_STS_NOMEMORY, Load("<r>" + std::string(300, 'x') + "</r>")) << "longer than the copy held";
    // The failed allocation leaves neither a copy nor a stack base behind.
    EXPECT_EQ(nullptr, Pod().m_posxmlatomStack[0]);
    EXPECT_EQ(nullptr, Pod().m_szText);
}

TEST_F(Xml, StateFollowsLoadUnloadAndSkip)
{
    // States go FREE, then SKIP on SetSkip, LOADED on a load, SKIP again, and FREE on Unload.
    EXPECT_EQ(OS_XML_STATE_FREE, m_osxml.GetState());
    m_osxml.SetSkip();
    EXPECT_EQ(OS_XML_STATE_SKIP, m_osxml.GetState());
    ASSERT_EQ(OS_STS_SUCCESS, Load("<r>x</r>"));
    EXPECT_EQ(OS_XML_STATE_LOADED, m_osxml.GetState());
    m_osxml.SetSkip();   // logs, and skips anyway
    EXPECT_EQ(OS_XML_STATE_SKIP, m_osxml.GetState());
    m_osxml.Unload();
    EXPECT_EQ(OS_XML_STATE_FREE, m_osxml.GetState());
}

TEST_F(Xml, ADocumentInsideTheObjectsOwnCopyLoadsIntact)
{
    // The long document is copied in several pieces, each over bytes it has
    // yet to read from.
    std::string strLong = "<s a='1'>";
    // Three thousand elements make a document long enough that the copy is written in several
    // pieces.
    for (int l = 0; l < 3000; ++l) strLong += "<e x='" + std::to_string(l) + "'/>";
    strLong += "</s>";
    COsXml osxmlReference;
    // A separate object gives the expected atoms for the long case.
    ASSERT_EQ(OS_STS_SUCCESS, osxmlReference.Load(strLong.c_str()));
    const struct
    {
        std::string strInner;
        std::vector<std::string> astrAtoms;
    } acase[] = {
        {"<s a='1'>inner</s>", {"T0 s [inner]", "P0 a [1]"}},
        {strLong, Atoms(osxmlReference)},
    };
    for (const auto& c : acase)
    {
        for (bool bUnloadFirst : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.strInner.size()) +
                         (bUnloadFirst ? " bytes, copy replaced" : " bytes, copy reused"));
            // Wrapping the inner document in <w> makes its data lie inside the object's own copy.
            ASSERT_EQ(OS_STS_SUCCESS, Load("<w>" + c.strInner + "</w>"));
            const char* szInner = m_osxml.m_posxmlimpl->NodeGetDataPointer();
            // The data read through the pointer ends where the inner document ends.
            ASSERT_STREQ(c.strInner.c_str(), szInner);
            if (bUnloadFirst) m_osxml.Unload();
            // The source of this load lies inside the buffer the load writes to; the atoms must
            // still match the reference.
            ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load(szInner));
            EXPECT_EQ(c.astrAtoms, Atoms(m_osxml));
            EXPECT_EQ(c.strInner, Pod().m_szText);
        }
    }
}

TEST_F(Xml, DestructionReleasesEveryBuffer)
{
    int32_t lBlocks = xmltest::BlocksHeld();
    {
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, osxml.Load("<?xml version='1.0'?><r x='1'><c/></r>"));
        // One load leaves three blocks: the copy, the atoms and the declarations.
        EXPECT_EQ(lBlocks + 3, xmltest::BlocksHeld()) << "copy, atoms, declarations";
        ASSERT_EQ(OS_STS_FAILURE, osxml.Load("<r><c></r>"));
        // The rejected load gives back its copy but keeps the atom and declaration lists.
        EXPECT_EQ(lBlocks + 2, xmltest::BlocksHeld()) << "a rejected document gives its copy back";
    }
    // Leaving the scope destroys the object, which frees the blocks it still held.
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld());
}

TEST(XmlWithoutMemoryManager, LoadReportsNoMemory)
{
    // With no memory manager installed the object still builds its implementation, but Load
    // reports no memory and leaves no root.
    ASSERT_EQ(nullptr, g_posmem);
    COsXml osxml;
    ASSERT_NE(nullptr, osxml.m_posxmlimpl);
    EXPECT_EQ(OS_STS_NOMEMORY, osxml.Load("<r>x</r>"));
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeRoot());
}

TEST(XmlFacade, WithoutImplementationEveryOperationFails)
{
    COsXml osxml;
    // With the implementation gone, every call fails, returns -1 or 0, or does nothing.
    delete osxml.m_posxmlimpl;
    osxml.m_posxmlimpl = nullptr;

    char sz[16] = "canary";
    int32_t lOffset = 0;
    int32_t lSize = 0;
    EXPECT_EQ(OS_STS_FAILURE, osxml.DocumentLoad("<r>x</r>", 8));
    EXPECT_EQ(OS_STS_FAILURE, osxml.Load("<r>x</r>"));
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeRoot());
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeChild());
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeNext());
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodePush());
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodePop());
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeGetName(sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeGetData(sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeGetProperty("x", sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, osxml.NodeGetDataOffset(&lOffset, &lSize));
    EXPECT_EQ(OS_STS_FAILURE, osxml.GetDeclarationProperty("x", sz, sizeof(sz)));
    EXPECT_EQ(-1, osxml.NodeGetDepth());
    EXPECT_EQ(0, osxml.GetState());
    EXPECT_EQ(0, osxml.SetGrowBy(1024));
    EXPECT_EQ(0, osxml.SetTemplateGrowBy(1024));
    osxml.SetSkip();
    osxml.Unload();
    osxml.Dump();
    // No getter wrote into the output buffer.
    EXPECT_STREQ("canary", sz);
}
