// The system's XML parsers, held against our reader in the same run: XmlLite
// (a pull reader, from xmllite.dll loaded at run time) and the MSXML 3 DOM
// (a COM object). Either may be missing on a machine; Available() says so and
// Why() gives the one line to print instead of its rows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct IXmlReader;
struct IXMLDOMDocument;

namespace osbench
{
class XmlLitePeer
{
public:
    XmlLitePeer();
    ~XmlLitePeer();
    XmlLitePeer(const XmlLitePeer&) = delete;
    XmlLitePeer& operator=(const XmlLitePeer&) = delete;

    bool Available() const { return m_pfnCreate != nullptr; }
    const std::string& Why() const { return m_strWhy; }

    // A new reader, or null.
    IXmlReader* NewReader() const;
    // Reads every node of a_str to the end through a_preader, from a memory
    // stream over the bytes; the number of nodes, or -1 on a parse error.
    int64_t ReadAll(IXmlReader* a_preader, const std::string& a_str) const;

private:
    typedef HRESULT(WINAPI* PfnCreateXmlReader)(REFIID, void**, IMalloc*);
    HMODULE m_hmodule;
    PfnCreateXmlReader m_pfnCreate;
    std::string m_strWhy;
};

class MsxmlPeer
{
public:
    MsxmlPeer();
    ~MsxmlPeer();
    MsxmlPeer(const MsxmlPeer&) = delete;
    MsxmlPeer& operator=(const MsxmlPeer&) = delete;

    bool Available() const { return m_bAvailable; }
    const std::string& Why() const { return m_strWhy; }

    // A new DOMDocument (version 3), synchronous and not validating, or null.
    IXMLDOMDocument* NewDocument() const;
    // loadXML of a_bstr into a_pdocument; whether it parsed.
    static bool LoadXml(IXMLDOMDocument* a_pdocument, BSTR a_bstr);
    // Visits every element of a loaded document depth first, reading its
    // name and its "id" attribute; the number of elements.
    static int64_t Walk(IXMLDOMDocument* a_pdocument);

private:
    CLSID m_clsid;
    bool m_bComStarted;
    bool m_bAvailable;
    std::string m_strWhy;
};

// The bytes as a UTF-16 BSTR (the form loadXML takes); free it with SysFreeString.
BSTR BstrFromUtf8(const std::string& a_str);
}  // namespace osbench
