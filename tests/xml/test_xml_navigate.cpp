// Navigation: walking the atoms as a tree, the navigation stack, the bounded
// getters and the in-place pointers of the dispatcher.
#include "test_xml.h"

#include <cstring>
#include <functional>

using xmltest::Xml;

namespace
{
// A declaration before the root, a root with a property, two items (the second with children), an
// element with properties only, and a second element at the top level.
const char* const s_szCatalog =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<catalog owner='me'>"
    "<item id='1' name='first'>one</item>"
    "<item id='2'><part>p1</part><part>p2</part></item>"
    "<empty only='props'/>"
    "</catalog>"
    "<second>top</second>";
}  // namespace

TEST_F(Xml, ChildAndNextWalkTheTree)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<c><a x='1'/><b>t</b></c>"));
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    EXPECT_EQ("a", Name());
    char sz[8];
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetProperty("x", sz, sizeof(sz)));
    EXPECT_STREQ("1", sz);
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeNext());
    EXPECT_EQ("b", Name());
    EXPECT_EQ("t", Data());
    // A failed move leaves the current node where it was, as the next two checks confirm.
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeNext());
    EXPECT_EQ("b", Name()) << "the current node stays";
    EXPECT_EQ(1, m_osxml.NodeGetDepth());
}

TEST_F(Xml, RelationsFollowTheDepthsOnly)
{
    // The load makes the first element current at depth 0; the declaration is not a node.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load(s_szCatalog));
    EXPECT_EQ("catalog", Name());
    EXPECT_EQ(0, m_osxml.NodeGetDepth());

    // Children of the second item, then back up through the stack.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePush());
    // The push above saved catalog, so the pop at the end of this block comes back to it.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    EXPECT_EQ("item", Name());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeNext());
    char szId[4];
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetProperty("id", szId, sizeof(szId)));
    EXPECT_STREQ("2", szId);
    // Saves item 2 so that the pop after its children returns to it.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePush());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    EXPECT_EQ("p1", Data());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeNext());
    EXPECT_EQ("p2", Data());
    // Siblings are found by depth, so after p2 at depth 2 the walk stops instead of reaching
    // "empty" at depth 1.
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeNext()) << "the parent's next sibling is not ours";
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeChild());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePop());
    EXPECT_EQ("item", Name());

    // Over the children of item 2 to the element with properties only.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeNext());
    // From item 2 the next sibling skips its children at depth 2 and lands on "empty" at depth 1.
    EXPECT_EQ("empty", Name());
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeChild()) << "properties are not children";
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeNext());
    // Returns to catalog, saved by the first push.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePop());

    // Top-level elements are siblings.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeNext());
    EXPECT_EQ("second", Name());
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeNext());
    // NodeRoot goes back to the first element whatever the stack holds.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeRoot());
    EXPECT_EQ("catalog", Name());
}

TEST_F(Xml, TheStackHoldsSixtyFourEntries)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<r><c>x</c></r>"));
    // Entry 0 holds the current node, so 63 pushes fill all 64 entries and leave m_lCurrentNode at
    // 63; the 64th push fails and changes nothing.
    for (int l = 0; l < 63; ++l) ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePush()) << l;
    EXPECT_EQ(63, Pod().m_lCurrentNode);
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodePush());
    EXPECT_EQ(63, Pod().m_lCurrentNode);
    // NodeChild still works on a full stack, and the entry below still gives r as the parent.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    EXPECT_EQ("c", Name());
    EXPECT_EQ("r", std::string(Pod().m_szText + m_osxml.m_posxmlimpl->NodeGetParent()->szName, 1));

    for (int l = 0; l < 63; ++l) ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePop());
    EXPECT_EQ(0, Pod().m_lCurrentNode);
    EXPECT_EQ("r", Name());
    // After the 63 pops, entry 1 is null again.
    EXPECT_EQ(nullptr, Pod().m_posxmlatomStack[1]) << "popped entries are cleared";
    EXPECT_EQ(OS_STS_SUCCESS, m_osxml.NodePop()) << "popping at the bottom changes nothing";
    EXPECT_EQ("r", Name());
    // At the bottom there is no parent, and the current atom is the first of the list.
    EXPECT_EQ(nullptr, m_osxml.m_posxmlimpl->NodeGetParent());
    EXPECT_EQ(Pod().m_posxmlatom, m_osxml.m_posxmlimpl->NodeGetOsXmlAtom());
}

TEST_F(Xml, GettersCopyNoMoreThanTheBufferHolds)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<name attr='value'>data</name>"));
    struct Getter
    {
        const char* szWhat;
        std::function<EOSSTS(char*, int32_t)> get;
        const char* szExpected;
    };
    COsXml& osxml = m_osxml;
    const Getter agetter[] = {
        {"name", [&](char* sz, int32_t l) { return osxml.NodeGetName(sz, l); }, "name"},
        {"data", [&](char* sz, int32_t l) { return osxml.NodeGetData(sz, l); }, "data"},
        {"property", [&](char* sz, int32_t l) { return osxml.NodeGetProperty("attr", sz, l); }, "value"},
    };
    for (const Getter& getter : agetter)
    {
        SCOPED_TRACE(getter.szWhat);
        // For "name" the length is 4: a size of 4 leaves no room for the terminator and fails
        // without writing sz[4]; a size of 5 succeeds and leaves sz[5] untouched.
        int32_t lLength = static_cast<int32_t>(strlen(getter.szExpected));
        char sz[16];
        memset(sz, '#', sizeof(sz));
        EXPECT_EQ(OS_STS_NOMEMORY, getter.get(sz, lLength)) << "no room for the terminator";
        EXPECT_EQ('#', sz[lLength]);
        EXPECT_EQ(OS_STS_SUCCESS, getter.get(sz, lLength + 1));
        EXPECT_STREQ(getter.szExpected, sz);
        EXPECT_EQ('#', sz[lLength + 1]);
    }

    char szCanary[4] = "###";
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetName(nullptr, 10));
    // With a size of 0, NodeGetName answers failure while NodeGetData and NodeGetProperty answer
    // no memory; a null buffer or a null property name fails in all three.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetName(szCanary, 0));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetData(nullptr, 10));
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodeGetData(szCanary, 0));
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodeGetProperty("attr", szCanary, 0));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetProperty(nullptr, szCanary, 4));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetProperty("attr", nullptr, 4));
    EXPECT_STREQ("###", szCanary) << "a size of 0 is never written";
}

TEST_F(Xml, PropertyNamesMatchByTheAtomsLength)
{
    // Two properties share the name x; the search returns the first.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<r x='1' long='2' x='3'>d</r>"));
    struct Case
    {
        const char* szSearched;
        EOSSTS eossts;
        const char* szValue;
    };
    // Only as many characters are compared as the atom's name holds, so "xy" matches x but "lon"
    // does not match long; the match is case sensitive, and a failed search leaves the buffer as
    // it was.
    const Case acase[] = {
        {"x", OS_STS_SUCCESS, "1"},       // the first of two equal names
        {"xy", OS_STS_SUCCESS, "1"},      // begins with the atom's name
        {"long", OS_STS_SUCCESS, "2"},
        {"lon", OS_STS_FAILURE, "kept"},  // shorter than the atom's name
        {"", OS_STS_FAILURE, "kept"},
        {"X", OS_STS_FAILURE, "kept"},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.szSearched);
        char sz[8] = "kept";
        EXPECT_EQ(c.eossts, m_osxml.NodeGetProperty(c.szSearched, sz, sizeof(sz)));
        EXPECT_STREQ(c.szValue, sz);
    }
    // Properties of another element are not searched.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<r><c x='1'/></r>"));
    char sz[8] = "kept";
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetProperty("x", sz, sizeof(sz)));
    EXPECT_STREQ("kept", sz);
}

TEST_F(Xml, DeclarationPropertiesAreFoundByName)
{
    char sz[8] = "kept";
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<r>never a directive</r>"));
    // Without a declaration the answer is no more, and the buffer is emptied.
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.GetDeclarationProperty("xml version", sz, sizeof(sz)));
    EXPECT_STREQ("", sz);

    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load(s_szCatalog));
    EXPECT_EQ(OS_STS_SUCCESS, m_osxml.GetDeclarationProperty("xml version", sz, sizeof(sz)));
    EXPECT_STREQ("1.0", sz);
    EXPECT_EQ(OS_STS_SUCCESS, m_osxml.GetDeclarationProperty("encoding", sz, sizeof(sz)));
    EXPECT_STREQ("UTF-8", sz);
    strcpy(sz, "kept");
    // "UTF-8" has five characters, so a size of 5 leaves no room for the terminator: the call
    // fails and empties the buffer.
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.GetDeclarationProperty("encoding", sz, 5));
    EXPECT_STREQ("", sz);
    // A declaration exists but lacks this name, so the answer is failure, not no more.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty("standalone", sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty(nullptr, sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty("encoding", nullptr, 8));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty("encoding", sz, 0));

    // Once made, the list exists for the later documents: no match instead of no list.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<r>no directive</r>"));
    // This document has no declaration, yet the answer is now failure rather than the no more of
    // the first load.
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty("xml version", sz, sizeof(sz)));
}

TEST_F(Xml, ADocumentOfDirectivesOnlyHasNoNodes)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<?xml version='1.0'?>"));
    char sz[8];
    // A document with only a declaration still has declaration properties, but no element to
    // navigate: every node call answers no more and the depth is -1.
    EXPECT_EQ(OS_STS_SUCCESS, m_osxml.GetDeclarationProperty("xml version", sz, sizeof(sz)));
    EXPECT_STREQ("1.0", sz);
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeChild());
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeNext());
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodePush());
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeGetName(sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeGetData(sz, sizeof(sz)));
    EXPECT_EQ(-1, m_osxml.NodeGetDepth());
    EXPECT_EQ(nullptr, m_osxml.m_posxmlimpl->NodeGetNamePointer());
}

TEST_F(Xml, AfterUnloadNavigationAsksForALoad)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load(s_szCatalog));
    m_osxml.Unload();
    // The buffers and outputs are preset so that the checks show which calls write after an
    // unload.
    char sz[8] = "kept";
    int32_t lOffset = -7;
    int32_t lSize = -7;
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeRoot());
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeChild());
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeNext());
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodePush());
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodePop());
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetData(sz, sizeof(sz)));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetDataOffset(&lOffset, &lSize));
    EXPECT_EQ(-7, lOffset);
    EXPECT_EQ(-1, m_osxml.NodeGetDepth());
    // NodeGetName answers no more and leaves the buffer, while NodeGetProperty fails but empties
    // it.
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.NodeGetName(sz, sizeof(sz)));
    EXPECT_STREQ("kept", sz);
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetProperty("owner", sz, sizeof(sz)));
    EXPECT_STREQ("", sz);
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.GetDeclarationProperty("encoding", sz, sizeof(sz)));
    EXPECT_EQ(nullptr, m_osxml.m_posxmlimpl->NodeGetOsXmlAtom());
    EXPECT_EQ(nullptr, m_osxml.m_posxmlimpl->NodeGetParent());
    EXPECT_EQ(nullptr, m_osxml.m_posxmlimpl->NodeGetDataPointer());
}

TEST_F(Xml, DataOffsetLocatesTheDataInTheCopy)
{
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("  <r><c>abc</c><![CDATA[x]]></r>"));
    int32_t lOffset = 0;
    int32_t lSize = 0;
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetDataOffset(&lOffset, &lSize));
    // Offsets index the copy in m_szText; for the root they pick out "x", the CDATA content.
    EXPECT_EQ("x", std::string(Pod().m_szText + lOffset, static_cast<size_t>(lSize)));
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetDataOffset(&lOffset, &lSize));
    // After the two leading spaces, "<r><c>" is six characters, so "abc" starts at offset 6 with
    // size 3.
    EXPECT_EQ(6, lOffset) << "counted after the leading white space";
    EXPECT_EQ(3, lSize);
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetDataOffset(nullptr, &lSize));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.NodeGetDataOffset(&lOffset, nullptr));
}

TEST_F(Xml, InPlacePointersLeaveTheCopyAsItWas)
{
    const std::string strDocument = "<r a='1'><tag attr='v'>body</tag><e/></r>";
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load(strDocument.c_str()));
    COsXmlImpl& impl = *m_osxml.m_posxmlimpl;
    // The copy is saved with its terminator, so a terminator the pointers left behind would show
    // as a difference.
    const std::string strCopy(Pod().m_szText, strDocument.size() + 1);

    for (int iNode = 0; iNode < 3; ++iNode)
    {
        SCOPED_TRACE(iNode);
        const char* aszName[] = {"r", "tag", "e"};
        // The self-closing e has empty data.
        const char* aszData[] = {"<tag attr='v'>body</tag><e/>", "body", ""};
        EXPECT_STREQ(aszName[iNode], impl.NodeGetNamePointer());
        EXPECT_STREQ(aszData[iNode], impl.NodeGetDataPointer());
        // A second request before the restore still gives the same name.
        EXPECT_STREQ(aszName[iNode], impl.NodeGetNamePointer()) << "asked twice before the restore";
        impl.NodeRestoreName();
        impl.NodeRestoreData();
        impl.NodeRestoreName();   // a second restore changes nothing
        EXPECT_EQ(strCopy, std::string(Pod().m_szText, strDocument.size() + 1));
        // Entry is by NodeChild from r, then NodeNext from tag to e.
        if (iNode == 0)
            ASSERT_EQ(OS_STS_SUCCESS, impl.NodeChild());
        else
            impl.NodeNext();
    }

    // A pointer taken before a load belongs to the old copy: its restore must not touch the new one.
    ASSERT_EQ(OS_STS_SUCCESS, impl.NodeRoot());
    ASSERT_NE(nullptr, impl.NodeGetNamePointer());
    ASSERT_NE(nullptr, impl.NodeGetDataPointer());
    // The pointers above were taken into the old copy; their restores after this load must leave
    // the new document unchanged.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Load("<other>document</other>"));
    impl.NodeRestoreName();
    impl.NodeRestoreData();
    EXPECT_STREQ("<other>document</other>", Pod().m_szText);
}
