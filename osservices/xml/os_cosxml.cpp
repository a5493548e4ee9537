// COsXml: the facade of the XML reader. Each operation forwards to the
// implementation; a facade whose implementation could not be created answers
// with one warning and its failure value.
#include "os_cosxml_internal.h"
#include "os_cosstring.h"

#include <cstring>

// The implementation is given this facade as its owner; if OsMemNew gives null, every forwarding
// method answers through OSXML_CHECK_IMPL with its failure value.
COsXml::COsXml() : m_posxmlimpl(nullptr)
{
    m_posxmlimpl = OsMemNew<COsXmlImpl>(OS_HERE, "COsXmlImpl", this);
}

COsXml::~COsXml()
{
    OsMemDelete(OS_HERE, m_posxmlimpl);
}

EOSSTS COsXml::DocumentLoad(const char* a_szDocument, int32_t a_lDocumentLength)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->Load(a_szDocument, a_lDocumentLength);
}

EOSSTS COsXml::Load(const char* a_szDocument)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    // Refused through RefuseLoad, so LastRefusal reports the reason as well as the log.
    if (!a_szDocument)
    {
        OSLOG(OS_LOG_WARNING, "a_szDocument is null...");
        return m_posxmlimpl->RefuseLoad(OS_STS_FAILURE, "the document is null");
    }
    // strlen yields a size_t while every length after this point is int32_t, hence the check below
    // before the cast.
    size_t sizetLength = strlen(a_szDocument);
    // Document lengths are 32-bit; a longer text cannot be copied.
    if (sizetLength > static_cast<size_t>(INT32_MAX))
    {
        OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
        // Reported as no memory (2), the same status as a failed copy.
        return m_posxmlimpl->RefuseLoad(OS_STS_NOMEMORY, "the document is longer than 2 GB");
    }
    return m_posxmlimpl->Load(a_szDocument, static_cast<int32_t>(sizetLength));
}

OsXmlRefusal COsXml::LastRefusal() const
{
    // Without an implementation a fresh record is built, with status 1 and the reason "no
    // implementation"; the caller gets its own copy.
    if (m_posxmlimpl) return m_posxmlimpl->LastRefusal();
    OsXmlRefusal osxmlrefusal;
    osxmlrefusal.m_eossts = OS_STS_FAILURE;
    SStrCpy(osxmlrefusal.m_szReason, sizeof(osxmlrefusal.m_szReason), "no implementation");
    return osxmlrefusal;
}

void COsXml::Unload()
{
    OSXML_CHECK_IMPL();
    m_posxmlimpl->Unload();
}

int32_t COsXml::GetState()
{
    // 0 is not one of the reader states (1 to 3), so it marks the missing implementation.
    OSXML_CHECK_IMPL(0);
    return m_posxmlimpl->GetState();
}

void COsXml::SetSkip()
{
    OSXML_CHECK_IMPL();
    m_posxmlimpl->SetSkip();
}

int32_t COsXml::SetGrowBy(int32_t a_lGrowBy)
{
    // Answers the previous step; 0 without an implementation.
    OSXML_CHECK_IMPL(0);
    return m_posxmlimpl->SetGrowBy(a_lGrowBy);
}

int32_t COsXml::SetTemplateGrowBy(int32_t a_lGrowBy)
{
    OSXML_CHECK_IMPL(0);
    return m_posxmlimpl->SetTemplateGrowBy(a_lGrowBy);
}

void COsXml::Dump()
{
    OSXML_CHECK_IMPL();
    m_posxmlimpl->Dump();
}

EOSSTS COsXml::NodeRoot()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeRoot();
}

EOSSTS COsXml::NodeChild()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeChild();
}

EOSSTS COsXml::NodeNext()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeNext();
}

EOSSTS COsXml::NodePush()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodePush();
}

EOSSTS COsXml::NodePop()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodePop();
}

EOSSTS COsXml::NodeGetName(char* a_szName, int32_t a_lName)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeGetName(a_szName, a_lName);
}

EOSSTS COsXml::NodeGetData(char* a_szData, int32_t a_lData)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeGetData(a_szData, a_lData);
}

EOSSTS COsXml::NodeGetProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeGetProperty(a_szProperty, a_szValue, a_lValue);
}

EOSSTS COsXml::NodeGetDataOffset(int32_t* a_plOffset, int32_t* a_plSize)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->NodeGetDataOffset(a_plOffset, a_plSize);
}

int32_t COsXml::NodeGetDepth()
{
    // -1 rather than 0, because 0 is the root's depth.
    OSXML_CHECK_IMPL(-1);
    return m_posxmlimpl->NodeGetDepth();
}

EOSSTS COsXml::GetDeclarationProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->GetDeclarationProperty(a_szProperty, a_szValue, a_lValue);
}
