// Malformed input never leads the reader outside its buffers: every cut and
// many corruptions of well-formed documents are loaded from text that ends
// right before an inaccessible page, and whatever loads is walked completely.
#include "test_xml.h"

#include <cstring>

using xmltest::Xml;

namespace
{
// Text placed at the very end of a readable page, followed by a page that
// faults on any access: reading one byte too far ends the test program.
class GuardedText
{
public:
    // Reserves two pages and makes the second inaccessible. If VirtualAlloc fails, m_pb stays null
    // and Valid reports false, which each test checks first.
    GuardedText()
    {
        SYSTEM_INFO si = {};
        GetSystemInfo(&si);
        m_sizetPage = si.dwPageSize;
        m_pb = static_cast<char*>(VirtualAlloc(nullptr, 2 * m_sizetPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD dwOld = 0;
        if (m_pb) VirtualProtect(m_pb + m_sizetPage, m_sizetPage, PAGE_NOACCESS, &dwOld);
    }
    ~GuardedText()
    {
        if (m_pb) VirtualFree(m_pb, 0, MEM_RELEASE);
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    bool Valid() const { return m_pb != nullptr; }
    // Copies the text so that its last byte is the last readable byte, with no terminator after
    // it. The text must fit in one page.
    const char* Place(const std::string& a_str)
    {
        char* pch = m_pb + m_sizetPage - a_str.size();
        memcpy(pch, a_str.data(), a_str.size());
        return pch;
    }

private:
    size_t m_sizetPage = 0;
    char* m_pb = nullptr;
};

// Matches the characters that LoadAndInspect subtracts from the expected length of the document's
// copy.
bool IsLeadingSpace(char a_ch)
{
    return a_ch == '\t' || a_ch == ' ' || a_ch == '\r' || a_ch == '\n';
}

class XmlBounds : public Xml
{
protected:
    // Loads a_str from guarded memory and checks what a successful load left.
    void LoadAndInspect(const std::string& a_str)
    {
        m_osxml.Unload();   // a fresh copy each time, so the bytes behind the document can be checked
        EOSSTS eossts = m_osxml.DocumentLoad(m_guarded.Place(a_str), static_cast<int32_t>(a_str.size()));
        // Any text shorter than 7 bytes must be refused.
        if (a_str.size() < 7)
        {
            ASSERT_EQ(OS_STS_FAILURE, eossts);
            return;
        }
        // Malformed input may fail, but only with FAILURE; any other status also fails the test.
        ASSERT_TRUE(eossts == OS_STS_SUCCESS || eossts == OS_STS_FAILURE) << eossts;
        if (eossts != OS_STS_SUCCESS) return;
        ++m_lLoaded;

        int32_t lOriginal = static_cast<int32_t>(a_str.size());
        int32_t lLength = lOriginal;
        // Leading whitespace is left out of the length, because the checks treat the copy as
        // starting at the first other character. For example, "\r\n <r>" counts 3 fewer bytes.
        for (size_t i = 0; i < a_str.size() && IsLeadingSpace(a_str[i]); ++i) --lLength;
        CheckAtoms(lLength);
        CheckCopyUntouched(lOriginal);
        if (Pod().m_lAtomsInUse == 0) return;   // directives only: no node to walk
        // The copy is saved before the walk, because the pointer getters may change it until the
        // restore calls undo this.
        const std::string strCopy(Pod().m_szText, static_cast<size_t>(lLength));
        Walk(0);
        ASSERT_EQ(strCopy, std::string(Pod().m_szText, static_cast<size_t>(lLength))) << "the walk restored the copy";
        CheckCopyUntouched(lOriginal);
    }

    // Every atom lies inside the document and fits the tree.
    void CheckAtoms(int32_t a_lLength)
    {
        // Starting at -1 forces the first tag to depth 0. After that, each tag may go at most one
        // level deeper than the previous tag, and each property must have the depth of the tag
        // before it.
        int32_t lTagDepth = -1;
        for (int32_t l = 0; l < Pod().m_lAtomsInUse; ++l)
        {
            const OsXmlAtom& osxmlatom = Pod().m_posxmlatom[l];
            ASSERT_GT(osxmlatom.lName, 0);
            ASSERT_GE(osxmlatom.szName, 0);
            ASSERT_LE(osxmlatom.szName + osxmlatom.lName, a_lLength);
            ASSERT_GE(osxmlatom.lData, 0);
            ASSERT_GE(osxmlatom.szData, 0);
            ASSERT_LE(osxmlatom.szData + osxmlatom.lData, a_lLength);
            if (osxmlatom.eosxmltype == OS_XML_TYPE_TAG)
            {
                ASSERT_LE(osxmlatom.lDepth, lTagDepth + 1);
                ASSERT_LT(osxmlatom.lDepth, OS_XML_MAXDEPTH);
                lTagDepth = osxmlatom.lDepth;
            }
            else
            {
                ASSERT_EQ(OS_XML_TYPE_PROPERTY, osxmlatom.eosxmltype);
                ASSERT_EQ(lTagDepth, osxmlatom.lDepth);
            }
        }
        // Declarations need a non-empty name and non-empty data inside the document.
        for (int32_t l = 0; l < Pod().m_lDeclarationsInUse; ++l)
        {
            const OsXmlAtom& osxmlatom = Pod().m_posxmlatomDeclaration[l];
            ASSERT_GT(osxmlatom.lName, 0);
            ASSERT_GT(osxmlatom.lData, 0);
            ASSERT_LE(osxmlatom.szData + osxmlatom.lData, a_lLength);
        }
    }

    // The terminator behind the document and the untouched rest of the (zeroed) copy.
    void CheckCopyUntouched(int32_t a_lOriginal)
    {
        const char* szText = Pod().m_szText;
        // Checks every byte from one past the original length through m_lAllocatedText, inclusive,
        // so a write past the document would be caught.
        for (int32_t l = a_lOriginal + 1; l <= Pod().m_lAllocatedText; ++l)
        {
            ASSERT_EQ('\0', szText[l]) << "byte " << l << " behind the document";
        }
    }

    // Visits every node with every getter, bounded buffers with a canary behind.
    void Walk(int a_iDepth)
    {
        ASSERT_LT(a_iDepth, OS_XML_MAXDEPTH);
        COsXmlImpl& impl = *m_osxml.m_posxmlimpl;
        do
        {
            char sz[72];
            // Sizes 1, 3 and 64 in a 72-byte buffer leave sz[lSize] as a canary inside the array
            // for each size.
            for (int32_t lSize : {1, 3, 64})
            {
                memset(sz, '#', sizeof(sz));
                EOSSTS eossts = m_osxml.NodeGetName(sz, lSize);
                ASSERT_TRUE(eossts == OS_STS_SUCCESS || eossts == OS_STS_NOMEMORY);
                ASSERT_EQ('#', sz[lSize]);
                memset(sz, '#', sizeof(sz));
                eossts = m_osxml.NodeGetData(sz, lSize);
                ASSERT_TRUE(eossts == OS_STS_SUCCESS || eossts == OS_STS_NOMEMORY);
                ASSERT_EQ('#', sz[lSize]);
                memset(sz, '#', sizeof(sz));
                // The status is ignored because the node may have no property "a". Only the canary
                // is checked.
                m_osxml.NodeGetProperty("a", sz, lSize);
                ASSERT_EQ('#', sz[lSize]);
            }
            int32_t lOffset = 0;
            int32_t lSize = 0;
            ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetDataOffset(&lOffset, &lSize));
            ASSERT_EQ(a_iDepth, m_osxml.NodeGetDepth());
            ASSERT_NE(nullptr, impl.NodeGetNamePointer());
            ASSERT_NE(nullptr, impl.NodeGetDataPointer());
            // Restores data and name after the pointer getters, so the copy comparison after the
            // walk can pass.
            impl.NodeRestoreData();
            impl.NodeRestoreName();

            // Goes down only after a successful push, and the pop must succeed whether or not a
            // child was found.
            if (m_osxml.NodePush() == OS_STS_SUCCESS)
            {
                if (m_osxml.NodeChild() == OS_STS_SUCCESS) Walk(a_iDepth + 1);
                ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePop());
            }
        } while (m_osxml.NodeNext() == OS_STS_SUCCESS);
    }

    GuardedText m_guarded;
    // Counts successful loads, so each test can check that some inputs got past the parser.
    int32_t m_lLoaded = 0;
};

// The seeds cover a declaration, leading whitespace with CDATA, four levels of nesting, and
// processing directives before a single node.
const char* const s_aszSeed[] = {
    "<?xml version='1.0' encoding='UTF-8'?>\n<cat a='1' b='two'><i a='x'>one</i><i/><j>t<k/></j></cat>",
    "\r\n <r><![CDATA[a<b]]]></r><s x='1'  y='2'/>",
    "<a><b><c><d a='deep'>v</d></c></b></a>",
    "<?p q='1'?><?r s='2' t='3'?><x>y</x>",
};
}  // namespace

TEST_F(XmlBounds, EveryCutOfAWellFormedDocumentStaysInBounds)
{
    ASSERT_TRUE(m_guarded.Valid());
    for (const char* szSeed : s_aszSeed)
    {
        const std::string strSeed = szSeed;
        // Every prefix is tried, from the empty text to the whole seed.
        for (size_t sizetCut = 0; sizetCut <= strSeed.size(); ++sizetCut)
        {
            SCOPED_TRACE(strSeed.substr(0, sizetCut));
            ASSERT_NO_FATAL_FAILURE(LoadAndInspect(strSeed.substr(0, sizetCut)));
        }
    }
    // Each seed loads at least in full, so there are at least as many loads as seeds.
    EXPECT_GE(m_lLoaded, static_cast<int32_t>(sizeof(s_aszSeed) / sizeof(s_aszSeed[0])));
}

TEST_F(XmlBounds, CorruptedDocumentsStayInBounds)
{
    ASSERT_TRUE(m_guarded.Valid());
    // Each of these characters, including a zero byte, replaces each position of each seed in
    // turn.
    const char achCorruption[] = {'<', '>', '/', '\'', '=', ' ', '?', '!', '[', ']', '\0', '\n', 'z'};
    for (const char* szSeed : s_aszSeed)
    {
        const std::string strSeed = szSeed;
        for (size_t sizetPos = 0; sizetPos < strSeed.size(); ++sizetPos)
        {
            for (char ch : achCorruption)
            {
                std::string str = strSeed;
                str[sizetPos] = ch;
                SCOPED_TRACE(str);
                ASSERT_NO_FATAL_FAILURE(LoadAndInspect(str));
            }
        }
    }
    EXPECT_GT(m_lLoaded, 0);
}

TEST_F(Xml, LongNamesAndValuesAreCopiedOnlyIntoBuffersThatHoldThem)
{
    const std::string strName(100000, 'n');
    const std::string strValue(70000, 'v');
    const std::string strData(50000, 'd');
    ASSERT_EQ(OS_STS_SUCCESS, Load("<" + strName + " p='" + strValue + "'>" + strData + "</" + strName + ">"));

    std::vector<char> ach(strName.size() + 2, '#');
    // A buffer exactly the name's length has no room for the terminator, so NOMEMORY is returned
    // and nothing is written.
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodeGetName(ach.data(), static_cast<int32_t>(strName.size())));
    EXPECT_EQ('#', ach[0]);
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetName(ach.data(), static_cast<int32_t>(strName.size() + 1)));
    EXPECT_EQ(strName, ach.data());
    // The byte after the terminator stays '#', so only the name and its terminator were written.
    EXPECT_EQ('#', ach[strName.size() + 1]);

    char sz[64];
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodeGetProperty("p", sz, sizeof(sz)));
    // A property too long for the buffer leaves an empty string there.
    EXPECT_STREQ("", sz);
    EXPECT_EQ(OS_STS_NOMEMORY, m_osxml.NodeGetData(sz, sizeof(sz)));
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetProperty("p", ach.data(), static_cast<int32_t>(ach.size())));
    EXPECT_EQ(strValue, ach.data());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeGetData(ach.data(), static_cast<int32_t>(ach.size())));
    EXPECT_EQ(strData, ach.data());
}
