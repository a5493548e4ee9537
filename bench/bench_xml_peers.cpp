/*
 * Wraps the two system parsers for the benchmark. XmlLitePeer loads xmllite.dll at run time and
 * creates pull readers through its exported factory. MsxmlPeer starts COM on the calling thread
 * and creates DOMDocument 3.0 objects by class id. Each constructor makes one trial object before
 * calling itself available. Every later call is gated on that state, so NewReader and NewDocument
 * return null when the peer is missing. The walk counts elements the way the caller's own
 * navigation walk does, so both counts can be checked against one number.
 */
#include "bench_xml_peers.h"

#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlwapi.h>
// The reader's interface identifier is in no import library: defined here.
#include <initguid.h>
#include <xmllite.h>

#include <cstdio>

namespace osbench
{
namespace
{
std::string HresultText(const char* a_szWhat, HRESULT a_hr)
{
    char sz[160];
    snprintf(sz, sizeof(sz), "%s failed (0x%08lx)", a_szWhat, static_cast<unsigned long>(a_hr));
    return sz;
}

// Releases a COM pointer when it goes out of scope.
template <class T>
struct Released
{
    T* m_p = nullptr;
    ~Released()
    {
        if (m_p) m_p->Release();
    }
};
}  // namespace

// Availability is decided by m_pfnCreate alone. It stays null unless the library loads, exports
// the factory, and the factory really yields a reader.
XmlLitePeer::XmlLitePeer() : m_hmodule(LoadLibraryW(L"xmllite.dll")), m_pfnCreate(nullptr)
{
    if (!m_hmodule)
    {
        m_strWhy = "XmlLite: LoadLibrary(\"xmllite.dll\") failed, error " + std::to_string(GetLastError());
        return;
    }
    // GetProcAddress yields a generic function pointer. It goes through void (*)() before the cast
    // to the factory's own signature.
    m_pfnCreate = reinterpret_cast<PfnCreateXmlReader>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_hmodule, "CreateXmlReader")));
    if (!m_pfnCreate)
    {
        m_strWhy = "XmlLite: xmllite.dll has no CreateXmlReader";
        return;
    }
    IXmlReader* preader = NewReader();
    if (!preader)
    {
        m_pfnCreate = nullptr;
        m_strWhy = "XmlLite: CreateXmlReader gave no reader";
        return;
    }
    preader->Release();
}

XmlLitePeer::~XmlLitePeer()
{
    if (m_hmodule) FreeLibrary(m_hmodule);
}

IXmlReader* XmlLitePeer::NewReader() const
{
    void* pv = nullptr;
    // The null IMalloc argument makes the reader use the default allocator.
    if (!m_pfnCreate || FAILED(m_pfnCreate(IID_IXmlReader, &pv, nullptr))) return nullptr;
    return static_cast<IXmlReader*>(pv);
}

int64_t XmlLitePeer::ReadAll(IXmlReader* a_preader, const std::string& a_str) const
{
    Released<IStream> stream;
    // The memory stream reads the string's bytes, so a_str must outlive the Read loop below.
    stream.m_p = SHCreateMemStream(reinterpret_cast<const BYTE*>(a_str.data()), static_cast<UINT>(a_str.size()));
    if (!stream.m_p || FAILED(a_preader->SetInput(stream.m_p))) return -1;
    int64_t llNodes = 0;
    XmlNodeType xmlnodetype;
    HRESULT hr;
    while ((hr = a_preader->Read(&xmlnodetype)) == S_OK) ++llNodes;
    // Let go of the stream now, so that the reader holds nothing between loads.
    a_preader->SetInput(nullptr);
    // Read gives S_OK for each node and S_FALSE at the clean end of input. Any other result ends
    // the loop and counts as a parse error.
    return hr == S_FALSE ? llNodes : -1;
}

MsxmlPeer::MsxmlPeer() : m_clsid(), m_bComStarted(false), m_bAvailable(false)
{
    // COM is counted as started only on success. This keeps the destructor's CoUninitialize
    // balanced with the CoInitializeEx made here.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
    {
        m_strWhy = "MSXML 3: " + HresultText("CoInitializeEx", hr);
        return;
    }
    m_bComStarted = true;
    hr = CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &m_clsid);
    if (FAILED(hr))
    {
        m_strWhy = "MSXML 3: " + HresultText("CLSIDFromProgID(\"Msxml2.DOMDocument.3.0\")", hr);
        return;
    }
    IXMLDOMDocument* pdocument = nullptr;
    // A trial instance proves the class is registered and creatable before any row is timed.
    hr = CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                          reinterpret_cast<void**>(&pdocument));
    if (FAILED(hr) || !pdocument)
    {
        m_strWhy = "MSXML 3: " + HresultText("CoCreateInstance(DOMDocument 3.0)", hr);
        return;
    }
    pdocument->Release();
    m_bAvailable = true;
}

MsxmlPeer::~MsxmlPeer()
{
    if (m_bComStarted) CoUninitialize();
}

IXMLDOMDocument* MsxmlPeer::NewDocument() const
{
    IXMLDOMDocument* pdocument = nullptr;
    if (!m_bAvailable || FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                                 reinterpret_cast<void**>(&pdocument))))
        return nullptr;
    // async false makes loadXML finish parsing before it returns. Validation and external
    // resolution are turned off so only the parse is timed.
    pdocument->put_async(VARIANT_FALSE);
    pdocument->put_validateOnParse(VARIANT_FALSE);
    pdocument->put_resolveExternals(VARIANT_FALSE);
    return pdocument;
}

bool MsxmlPeer::LoadXml(IXMLDOMDocument* a_pdocument, BSTR a_bstr)
{
    VARIANT_BOOL vbLoaded = VARIANT_FALSE;
    // A parse error can come back with a successful HRESULT, so the loaded flag decides as well.
    return SUCCEEDED(a_pdocument->loadXML(a_bstr, &vbLoaded)) && vbLoaded == VARIANT_TRUE;
}

namespace
{
BSTR s_bstrId = nullptr;   // "id", made once

// Counts the elements below a_pnode, not a_pnode itself. Called on the document node, it therefore
// counts the root element and everything under it. Recursion depth follows the element depth. Text
// and other node types are stepped over without being counted.
int64_t WalkElement(IXMLDOMNode* a_pnode)
{
    int64_t llElements = 0;
    Released<IXMLDOMNode> child;
    a_pnode->get_firstChild(&child.m_p);
    while (child.m_p)
    {
        DOMNodeType domnodetype = NODE_INVALID;
        child.m_p->get_nodeType(&domnodetype);
        if (domnodetype == NODE_ELEMENT)
        {
            ++llElements;
            BSTR bstrName = nullptr;
            // The name and "id" value are fetched and freed unused; fetching them is the work
            // being timed.
            child.m_p->get_nodeName(&bstrName);
            SysFreeString(bstrName);
            Released<IXMLDOMElement> element;
            if (SUCCEEDED(child.m_p->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element.m_p))))
            {
                VARIANT var;
                VariantInit(&var);
                element.m_p->getAttribute(s_bstrId, &var);
                VariantClear(&var);
            }
            llElements += WalkElement(child.m_p);
        }
        IXMLDOMNode* pnodeNext = nullptr;
        // The next sibling is taken before the current child is released, so the walk never reads
        // a released node.
        child.m_p->get_nextSibling(&pnodeNext);
        child.m_p->Release();
        child.m_p = pnodeNext;
    }
    return llElements;
}
}  // namespace

int64_t MsxmlPeer::Walk(IXMLDOMDocument* a_pdocument)
{
    if (!s_bstrId) s_bstrId = SysAllocString(L"id");
    return WalkElement(a_pdocument);
}

BSTR BstrFromUtf8(const std::string& a_str)
{
    // The first call only measures the UTF-16 length. SysAllocStringLen reserves that many
    // characters plus a terminator, and the second call fills them.
    int iChars = MultiByteToWideChar(CP_UTF8, 0, a_str.data(), static_cast<int>(a_str.size()), nullptr, 0);
    BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(iChars));
    if (bstr) MultiByteToWideChar(CP_UTF8, 0, a_str.data(), static_cast<int>(a_str.size()), bstr, iChars);
    return bstr;
}
}  // namespace osbench
