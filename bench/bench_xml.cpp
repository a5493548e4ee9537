// Loading and walking XML documents, held against the system's parsers in the
// same run: XmlLite (a reader pulled through every node) and the MSXML 3 DOM
// (loadXML). One operation is one load of the whole document, so the medians
// are times per load. Documents are registration-like (nested elements,
// properties, text values) at about 100 KB, 1 MB and 10 MB, and flat ones of
// 10k, 100k and 1M atoms. "new object" creates the parser for every load, as a
// program that reads one document does; "reused object" keeps one.
//
// A new object works in the blocks that earlier objects gave back to the XML
// module's cache, as a program that loads one document after another does;
// the page-cost line first says what a fresh page would have cost instead.
//
// The per-atom rows at the end hold a new-object load against a plain linear
// pass over the same bytes (a copy and an index of every '<'): the same ns per
// atom at every size means a load time linear in the document.
#include "bench_xml_documents.h"
#include "bench_xml_peers.h"
#include "os_bench.h"
#include "os_cosmem.h"
#include "os_cosxml.h"

#include <msxml2.h>
#include <xmllite.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const osbench::XmlLitePeer* s_pxmllite = nullptr;
const osbench::MsxmlPeer* s_pmsxml = nullptr;

// One document under test and the forms each parser takes it in.
struct Document
{
    std::string m_strLabel;   // "1 MB", "100000 atoms"...
    std::string m_strBytes;
    BSTR m_bstr;              // for loadXML
    int32_t m_lAtoms;         // atoms our load makes of it
};

void Report(bool a_bFailed, const char* a_szWhat, const Document& a_document)
{
    if (a_bFailed) printf("  %s of %s failed\n", a_szWhat, a_document.m_strLabel.c_str());
}

// Ours: a load, checked for the atom count the document must give.
bool LoadOurs(COsXml& a_osxml, const Document& a_document)
{
    return a_osxml.DocumentLoad(a_document.m_strBytes.data(), static_cast<int32_t>(a_document.m_strBytes.size())) ==
               OS_STS_SUCCESS &&
           a_osxml.m_posxmlimpl->pod.m_lAtomsInUse == a_document.m_lAtoms;
}

osbench::Side OursNew(const Document& a_document, bool& a_bFailed)
{
    return {"COsXml load, new object", [&](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    COsXml osxml;
                    if (!LoadOurs(osxml, a_document)) a_bFailed = true;
                }
            }};
}

osbench::Side OursReused(COsXml& a_osxml, const Document& a_document, bool& a_bFailed)
{
    return {"COsXml load, reused object", [&](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    if (!LoadOurs(a_osxml, a_document)) a_bFailed = true;
                }
            }};
}

osbench::Side XmlLiteNew(const Document& a_document, bool& a_bFailed)
{
    return {"XmlLite, new reader", [&](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    IXmlReader* preader = s_pxmllite->NewReader();
                    if (!preader || s_pxmllite->ReadAll(preader, a_document.m_strBytes) <= 0) a_bFailed = true;
                    if (preader) preader->Release();
                }
            }};
}

osbench::Side XmlLiteReused(IXmlReader* a_preader, const Document& a_document, bool& a_bFailed)
{
    return {"XmlLite, reused reader", [=, &a_document, &a_bFailed](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    if (s_pxmllite->ReadAll(a_preader, a_document.m_strBytes) <= 0) a_bFailed = true;
                }
            }};
}

osbench::Side MsxmlNew(const Document& a_document, bool& a_bFailed)
{
    return {"MSXML 3 loadXML, new DOM", [&](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    IXMLDOMDocument* pdocument = s_pmsxml->NewDocument();
                    if (!pdocument || !osbench::MsxmlPeer::LoadXml(pdocument, a_document.m_bstr)) a_bFailed = true;
                    if (pdocument) pdocument->Release();
                }
            }};
}

osbench::Side MsxmlReused(IXMLDOMDocument* a_pdocument, const Document& a_document, bool& a_bFailed)
{
    return {"MSXML 3 loadXML, reused", [=, &a_document, &a_bFailed](int32_t a_lOperations) {
                for (int32_t l = 0; l < a_lOperations; ++l)
                {
                    if (!osbench::MsxmlPeer::LoadXml(a_pdocument, a_document.m_bstr)) a_bFailed = true;
                }
            }};
}

// Rounds of one load each for the large documents; more, smaller ones for the small.
osbench::Settings SettingsFor(const Document& a_document)
{
    osbench::Settings settings;
    size_t sizetBytes = a_document.m_strBytes.size();
    settings.m_lRuns = sizetBytes >= 5000000 ? 5 : sizetBytes >= 500000 ? 7 : 9;
    settings.m_lOperations = sizetBytes >= 500000 ? 1 : 4;
    return settings;
}

// The two rows of one peer: a new object against the peer's new one, and a
// reused object against the peer's reused one.
void ComparePeer(const Document& a_document, const osbench::Settings& a_settings, COsXml& a_osxml, bool& a_bOurs,
                 const osbench::Side& a_sidePeerNew, const osbench::Side& a_sidePeerReused)
{
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "load %s, new object", a_document.m_strLabel.c_str());
    osbench::Compare(szCase, OursNew(a_document, a_bOurs), a_sidePeerNew, a_settings);
    snprintf(szCase, sizeof(szCase), "load %s, reused object", a_document.m_strLabel.c_str());
    osbench::Compare(szCase, OursReused(a_osxml, a_document, a_bOurs), a_sidePeerReused, a_settings);
}

void RunLoads(const Document& a_document, bool a_bMsxml)
{
    osbench::Settings settings = SettingsFor(a_document);
    char szTitle[160];
    snprintf(szTitle, sizeof(szTitle), "bench_xml: load of %s (%zu B, %d atoms), time per load",
             a_document.m_strLabel.c_str(), a_document.m_strBytes.size(), static_cast<int>(a_document.m_lAtoms));
    osbench::PrintHeader(szTitle, settings);

    bool bOurs = false, bPeer = false;
    COsXml osxml;
    if (s_pxmllite->Available())
    {
        IXmlReader* preader = s_pxmllite->NewReader();
        ComparePeer(a_document, settings, osxml, bOurs, XmlLiteNew(a_document, bPeer),
                    XmlLiteReused(preader, a_document, bPeer));
        if (preader) preader->Release();
        Report(bPeer, "the XmlLite read", a_document);
    }
    if (a_bMsxml && s_pmsxml->Available())
    {
        bPeer = false;
        IXMLDOMDocument* pdocument = s_pmsxml->NewDocument();
        ComparePeer(a_document, settings, osxml, bOurs, MsxmlNew(a_document, bPeer),
                    MsxmlReused(pdocument, a_document, bPeer));
        if (pdocument) pdocument->Release();
        Report(bPeer, "the MSXML load", a_document);
    }
    Report(bOurs, "our load", a_document);
}

// Visits every element of the loaded document depth first with the
// navigation calls, reading its name and its "id" property; the count.
int64_t WalkOurs(COsXml& a_osxml)
{
    char szName[128];
    char szId[64];
    auto visit = [&]() {
        a_osxml.NodeGetName(szName, sizeof(szName));
        a_osxml.NodeGetProperty("id", szId, sizeof(szId));
    };
    if (a_osxml.NodeRoot() != OS_STS_SUCCESS) return -1;
    int64_t llElements = 1;
    int32_t lLevel = 0;
    visit();
    for (;;)
    {
        // Down to the first child where there is one...
        if (a_osxml.NodePush() == OS_STS_SUCCESS)
        {
            if (a_osxml.NodeChild() == OS_STS_SUCCESS)
            {
                ++lLevel;
                ++llElements;
                visit();
                continue;
            }
            a_osxml.NodePop();
        }
        // ...else on to the next sibling, climbing until there is one.
        while (a_osxml.NodeNext() != OS_STS_SUCCESS)
        {
            if (lLevel == 0) return llElements;
            a_osxml.NodePop();
            --lLevel;
        }
        ++llElements;
        visit();
    }
}

void RunWalk(const Document& a_document, int64_t a_llElements)
{
    if (!s_pmsxml->Available()) return;
    osbench::Settings settings = SettingsFor(a_document);
    char szTitle[160];
    snprintf(szTitle, sizeof(szTitle),
             "bench_xml: walk of a loaded %s document, every element's name and id, time per walk",
             a_document.m_strLabel.c_str());
    osbench::PrintHeader(szTitle, settings);

    COsXml osxml;
    IXMLDOMDocument* pdocument = s_pmsxml->NewDocument();
    if (!LoadOurs(osxml, a_document) || !pdocument || !osbench::MsxmlPeer::LoadXml(pdocument, a_document.m_bstr))
    {
        printf("  the walk of %s could not load its document\n", a_document.m_strLabel.c_str());
        if (pdocument) pdocument->Release();
        return;
    }
    bool bOurs = false, bPeer = false;
    osbench::Side sideOurs = {"COsXml navigation walk", [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                      if (WalkOurs(osxml) != a_llElements) bOurs = true;
                              }};
    osbench::Side sidePeer = {"MSXML 3 DOM walk", [&](int32_t a_lOperations) {
                                  for (int32_t l = 0; l < a_lOperations; ++l)
                                      if (osbench::MsxmlPeer::Walk(pdocument) != a_llElements) bPeer = true;
                              }};
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "walk %s", a_document.m_strLabel.c_str());
    osbench::Compare(szCase, sideOurs, sidePeer, settings);
    pdocument->Release();
    Report(bOurs, "our walk", a_document);
    Report(bPeer, "the MSXML walk", a_document);
}

void RunPerAtom(const Document& a_document, int32_t a_lRuns)
{
    const std::string& strBytes = a_document.m_strBytes;
    bool bFailed = false;
    osbench::Side sideOurs = {"COsXml load, new object", [&](int32_t) {
                                  COsXml osxml;
                                  if (!LoadOurs(osxml, a_document)) bFailed = true;
                              }};
    osbench::Side sidePeer = {"copy + index of '<'", [&](int32_t) {
                                  std::string strCopy(strBytes);
                                  std::vector<int32_t> alOpen;
                                  for (const char* pch = strCopy.c_str(); (pch = strchr(pch, '<')) != nullptr; ++pch)
                                      alOpen.push_back(static_cast<int32_t>(pch - strCopy.c_str()));
                                  if (alOpen.empty()) bFailed = true;
                              }};
    osbench::Settings settings;
    settings.m_lRuns = a_lRuns;
    settings.m_lOperations = a_document.m_lAtoms;
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "load %7d atoms, per atom", static_cast<int>(a_document.m_lAtoms));
    osbench::Compare(szCase, sideOurs, sidePeer, settings);
    Report(bFailed, "the per-atom load", a_document);
}

// Counts the atoms and elements of a document with a load of our own, once, so
// that every timed load can be checked against them.
Document MakeDocument(const std::string& a_strLabel, std::string a_strBytes, int64_t* a_pllElements)
{
    Document document = {a_strLabel, std::move(a_strBytes), nullptr, -1};
    document.m_bstr = osbench::BstrFromUtf8(document.m_strBytes);
    COsXml osxml;
    if (osxml.DocumentLoad(document.m_strBytes.data(), static_cast<int32_t>(document.m_strBytes.size())) ==
        OS_STS_SUCCESS)
    {
        document.m_lAtoms = osxml.m_posxmlimpl->pod.m_lAtomsInUse;
        if (a_pllElements) *a_pllElements = WalkOurs(osxml);
    }
    else
    {
        printf("  our reader rejects the %s document\n", a_strLabel.c_str());
    }
    return document;
}
}  // namespace

int main()
{
    osbench::PrintPageCost();
    // The lists come from the process-wide memory manager, as in a started process.
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    osbench::XmlLitePeer xmllite;
    osbench::MsxmlPeer msxml;
    s_pxmllite = &xmllite;
    s_pmsxml = &msxml;
    if (!xmllite.Available()) printf("%s: its rows are left out\n", xmllite.Why().c_str());
    if (!msxml.Available()) printf("%s: its rows are left out\n", msxml.Why().c_str());

    std::vector<Document> adocumentRegistration;
    std::vector<int64_t> allElements;
    for (size_t sizetBytes : {size_t(100) * 1024, size_t(1024) * 1024, size_t(10) * 1024 * 1024})
    {
        int64_t llElements = -1;
        std::string strLabel = sizetBytes < 1024 * 1024 ? std::to_string(sizetBytes / 1024) + " KB"
                                                        : std::to_string(sizetBytes / (1024 * 1024)) + " MB";
        adocumentRegistration.push_back(
            MakeDocument(strLabel, osbench::RegistrationDocument(sizetBytes), &llElements));
        allElements.push_back(llElements);
    }
    std::vector<Document> adocumentAtoms;
    for (int32_t lAtoms : {10000, 100000, 1000000})
    {
        adocumentAtoms.push_back(
            MakeDocument(std::to_string(lAtoms) + " atoms", osbench::AtomsDocument(lAtoms), nullptr));
    }

    for (const Document& document : adocumentRegistration) RunLoads(document, true);
    for (const Document& document : adocumentAtoms) RunLoads(document, false);
    for (size_t sizet = 0; sizet < adocumentRegistration.size(); ++sizet)
        RunWalk(adocumentRegistration[sizet], allElements[sizet]);

    // Here one operation is one atom: the rounds are one load each, of as many operations as the document has atoms.
    osbench::Settings settingsPerAtom;
    settingsPerAtom.m_lRuns = 7;
    settingsPerAtom.m_lOperations = 1;
    osbench::PrintHeader("bench_xml: load per atom (one operation = one atom), new object, against a linear pass",
                         settingsPerAtom);
    RunPerAtom(adocumentAtoms[0], 7);
    RunPerAtom(adocumentAtoms[1], 7);
    RunPerAtom(adocumentAtoms[2], 5);

    for (Document& document : adocumentRegistration) SysFreeString(document.m_bstr);
    for (Document& document : adocumentAtoms) SysFreeString(document.m_bstr);
    OsXmlReleaseCache();   // before the memory manager goes, as the stop does
    return 0;
}
