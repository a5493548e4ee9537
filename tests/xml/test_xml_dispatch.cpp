// Dispatch: the walk of a document against its template and the callbacks it
// calls, in document order, with the document left as the caller had it.
#include "test_xml_dispatch.h"

#include <string>
#include <vector>

using xmltest::Dispatch;

namespace
{
typedef std::vector<std::string> Calls;

// n nested <a> elements; the template's carry enter and exit callbacks.
std::string Nested(int a_iCount, const char* a_szProperties, const char* a_szInnermost)
{
    std::string str;
    for (int i = 0; i < a_iCount; ++i) str += std::string("<a") + a_szProperties + ">";
    str += a_szInnermost;
    for (int i = 0; i < a_iCount; ++i) str += "</a>";
    return str;
}
}  // namespace

TEST_F(Dispatch, CallsEnterAndExitInDocumentOrder)
{
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='app.OnDoc'>"
                                           "<item enter='app.OnItem' exit='app.OnItemEnd' user='0x2a'/></doc>"));
    const std::string strDocument = "<doc><item>a</item><item>b</item></doc>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(strDocument));
    int iArg = 0;
    const Calls acalls = {"OnDoc doc 0 <item>a</item><item>b</item>",
                          "OnItem item 1 a",
                          "OnItemEnd item 1 a",
                          "OnItem item 1 b",
                          "OnItemEnd item 1 b"};
    // A second walk starts from the template's root again.
    for (int iWalk = 0; iWalk < 2; ++iWalk)
    {
        SCOPED_TRACE(iWalk);
        m_recorder = xmltest::Recorder();
        ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Dispatch(&iArg));
        EXPECT_EQ(acalls, m_recorder.astrCalls);
        EXPECT_EQ(std::vector<void*>(acalls.size(), &iArg), m_recorder.apvArgs);
        const std::vector<void*> apvNameArgs = {nullptr, reinterpret_cast<void*>(0x2a), reinterpret_cast<void*>(0x2a),
                                                reinterpret_cast<void*>(0x2a), reinterpret_cast<void*>(0x2a)};
        EXPECT_EQ(apvNameArgs, m_recorder.apvNameArgs);
        EXPECT_EQ(&m_osxml, m_recorder.posxmlSeen);
        // Names and data were terminated in place for the calls only.
        EXPECT_EQ(strDocument, std::string(Pod().m_szText));
        EXPECT_EQ(0, Pod().m_lCurrentNode);
        EXPECT_EQ("doc", Name());
    }
}

TEST_F(Dispatch, UnknownUnorderedAndUnmatchedTags)
{
    const struct
    {
        const char* m_szTemplate;
        const char* m_szDocument;
        Calls m_acalls;
    } acases[] = {
        // A tag missing from the template goes to its parent's unknown callback; its children are not visited.
        {"<doc unknown='app.OnUnknown'><item enter='app.OnItem' exit='app.OnItemEnd'/></doc>",
         "<doc><item>a</item><extra><item>x</item></extra><item>b</item></doc>",
         {"OnItem item 1 a", "OnItemEnd item 1 a", "OnUnknown extra 1 <item>x</item>", "OnItem item 1 b",
          "OnItemEnd item 1 b"}},
        // Children of a tag whose template tag has none each go to its unknown callback.
        {"<doc><item enter='app.OnItem' exit='app.OnItemEnd' unknown='app.OnUnknown'/></doc>",
         "<doc><item><x>1</x><y>2</y></item></doc>",
         {"OnItem item 1 <x>1</x><y>2</y>", "OnUnknown x 2 1", "OnUnknown y 2 2", "OnItemEnd item 1 <x>1</x><y>2</y>"}},
        // A tag without an unknown callback of its own uses its parent's.
        {"<doc unknown='app.OnUnknown'><a><b enter='app.OnItem'/></a></doc>", "<doc><a><zz>1</zz><b>2</b></a></doc>",
         {"OnUnknown zz 2 1", "OnItem b 2 2"}},
        // Known tags out of order: the search is reported before the enter callback.
        {"<doc unordered='app.OnUnordered'><a enter='app.OnItem'/><b enter='app.OnItem'/></doc>",
         "<doc><b>2</b><a>1</a></doc>", {"OnUnordered b 1 2", "OnItem b 1 2", "OnItem a 1 1"}},
        {"<doc unordered='app.OnUnordered'><a enter='app.OnItem'/><b enter='app.OnItem'/></doc>",
         "<doc><a>1</a><b>2</b></doc>", {"OnItem a 1 1", "OnItem b 1 2"}},
        // A document whose top tag the template does not know: the template's first tag hears of it.
        {"<doc unknown='app.OnUnknown'><a enter='app.OnItem'/></doc>", "<other><a>1</a></other>",
         {"OnUnknown other 0 <a>1</a>"}},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string(c.m_szTemplate) + " / " + c.m_szDocument);
        m_recorder = xmltest::Recorder();
        ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate(c.m_szTemplate));
        ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DocumentDispatch(c.m_szDocument, nullptr));
        EXPECT_EQ(c.m_acalls, m_recorder.astrCalls);
        EXPECT_EQ(c.m_szDocument, std::string(Pod().m_szText));
    }
}

TEST_F(Dispatch, ACallbackStatusStopsTheWalkAndTheCallerKeepsItsPlace)
{
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='app.OnDoc'><item enter='app.OnItem' exit='app.OnItemEnd'>"
                                           "<part enter='app.Stop' exit='app.OnItemEnd'/></item></doc>"));
    const std::string strDocument = "<doc><item><part>p</part></item><item>b</item></doc>";
    ASSERT_EQ(OS_STS_SUCCESS, Load(strDocument));
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodePush());
    EXPECT_EQ(OS_STS_TIMEOUT, m_osxml.Dispatch(nullptr));
    EXPECT_EQ((Calls{"OnDoc doc 0 <item><part>p</part></item><item>b</item>", "OnItem item 1 <part>p</part>",
                     "Stop part 2 p"}),
              m_recorder.astrCalls);
    // Stopped two levels down, the walk still unwinds to where the caller stood.
    EXPECT_EQ(1, Pod().m_lCurrentNode);
    EXPECT_EQ("doc", Name());
    EXPECT_EQ(strDocument, std::string(Pod().m_szText));
}

TEST_F(Dispatch, TheWalkCoversOnlyTheSubtreeOfTheCurrentNode)
{
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<item enter='app.OnItem' exit='app.OnItemEnd'/>"));
    ASSERT_EQ(OS_STS_SUCCESS, Load("<list><item>a</item><item>b</item></list>"));
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.NodeChild());
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.Dispatch(nullptr));
    EXPECT_EQ((Calls{"OnItem item 0 a", "OnItemEnd item 0 a"}), m_recorder.astrCalls);
    EXPECT_EQ("a", Data());
}

TEST_F(Dispatch, NeedsATemplateAndADocumentAndKeepsTheTemplateDuringTheWalk)
{
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.Dispatch(nullptr)) << "no template";
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate("<doc enter='app.OnUnload' exit='app.OnDoc'/>"));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.Dispatch(nullptr)) << "no document";
    EXPECT_EQ(OS_STS_NOMORE, m_osxml.DocumentDispatch("<?xml version='1.0'?>", nullptr)) << "no element";
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentDispatch("<doc><a></doc>", nullptr)) << "document rejected";
    EXPECT_TRUE(m_recorder.astrCalls.empty());

    // A callback cannot pull the template from under the walk.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DocumentDispatch("<doc>d</doc>", nullptr));
    EXPECT_EQ(OS_STS_BUSY, m_recorder.eosstsUnload);
    EXPECT_EQ((Calls{"OnUnload doc 0 d", "OnDoc doc 0 d"}), m_recorder.astrCalls);
    EXPECT_NE(nullptr, Pod().m_posxmlTemplate);

    // A template that failed to load leaves nothing to walk against.
    EXPECT_EQ(OS_STS_FAILURE, LoadTemplate("<doc"));
    EXPECT_EQ(OS_STS_FAILURE, m_osxml.DocumentDispatch("<doc>d</doc>", nullptr));
}

TEST_F(Dispatch, DocumentsAsDeepAsTheReaderAllows)
{
    // 64 levels fill the template's navigation stack while it is walked.
    ASSERT_EQ(OS_STS_SUCCESS, LoadTemplate(Nested(64, " enter='app.OnItem' exit='app.OnItemEnd'", "").c_str()));
    ASSERT_NE(nullptr, Record(3 * 63));
    EXPECT_NE(nullptr, Record(3 * 63)->osxmlcallbackfunctionEnter) << "the innermost template tag";

    // The document's stack also holds the caller's entry: 63 levels are walked
    // in full.
    ASSERT_EQ(OS_STS_SUCCESS, m_osxml.DocumentDispatch(Nested(63, "", "x").c_str(), nullptr));
    EXPECT_EQ(126u, m_recorder.astrCalls.size());
    EXPECT_EQ(0, Pod().m_lCurrentNode);

    // At 64 the innermost tag cannot be reached: the others are walked in full,
    // the walk ends in place, and it says that it did not visit everything.
    m_recorder.astrCalls.clear();
    ASSERT_EQ(OS_STS_NOMEMORY, m_osxml.DocumentDispatch(Nested(64, "", "x").c_str(), nullptr));
    ASSERT_EQ(126u, m_recorder.astrCalls.size());
    EXPECT_EQ("OnItem a 62 <a>x</a>", m_recorder.astrCalls[62]);
    EXPECT_EQ("OnItemEnd a 62 <a>x</a>", m_recorder.astrCalls[63]);
    EXPECT_EQ(0u, m_recorder.astrCalls.back().find("OnItemEnd a 0 ")) << m_recorder.astrCalls.back();
    EXPECT_EQ(0, Pod().m_lCurrentNode);
}
