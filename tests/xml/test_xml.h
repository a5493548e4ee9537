// What the XML tests share: a document object with a memory manager behind it,
// and the atoms of a loaded document read back as short texts.
#pragma once

#include "os_cosmem.h"
#include "os_cosxml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xmltest
{
// One atom as "<T|P><depth> <name> [<data>]", e.g. "T1 b [t]" or "P0 x [1]".
inline std::string Describe(const COsXmlImpl& a_osxmlimpl, const OsXmlAtom& a_osxmlatom)
{
    const char* szText = a_osxmlimpl.pod.m_szText;
    std::string str = a_osxmlatom.eosxmltype == OS_XML_TYPE_TAG        ? "T"
                      : a_osxmlatom.eosxmltype == OS_XML_TYPE_PROPERTY ? "P"
                                                                       : "?";
    str += std::to_string(a_osxmlatom.lDepth) + " ";
    str.append(szText + a_osxmlatom.szName, static_cast<size_t>(a_osxmlatom.lName));
    str += " [";
    str.append(szText + a_osxmlatom.szData, static_cast<size_t>(a_osxmlatom.lData));
    return str + "]";
}

inline std::vector<std::string> Atoms(const COsXml& a_osxml)
{
    const COsXmlImpl& impl = *a_osxml.m_posxmlimpl;
    std::vector<std::string> astr;
    for (int32_t l = 0; l < impl.pod.m_lAtomsInUse; ++l) astr.push_back(Describe(impl, impl.pod.m_posxmlatom[l]));
    return astr;
}

inline std::vector<std::string> Declarations(const COsXml& a_osxml)
{
    const COsXmlImpl& impl = *a_osxml.m_posxmlimpl;
    std::vector<std::string> astr;
    for (int32_t l = 0; l < impl.pod.m_lDeclarationsInUse; ++l)
    {
        astr.push_back(Describe(impl, impl.pod.m_posxmlatomDeclaration[l]));
    }
    return astr;
}

// Blocks the memory manager holds right now.
inline int32_t BlocksHeld()
{
    return g_posmem->m_posmemimpl->pod.m_lCurrentCount;
}

// A memory manager for the document buffers and one document object.
class Xml : public ::testing::Test
{
protected:
    EOSSTS Load(const std::string& a_str)
    {
        return m_osxml.DocumentLoad(a_str.data(), static_cast<int32_t>(a_str.size()));
    }
    COsXmlImpl::Pod& Pod() { return m_osxml.m_posxmlimpl->pod; }
    std::string Name()
    {
        char sz[256];
        return m_osxml.NodeGetName(sz, sizeof(sz)) == OS_STS_SUCCESS ? sz : "<none>";
    }
    std::string Data()
    {
        char sz[256];
        return m_osxml.NodeGetData(sz, sizeof(sz)) == OS_STS_SUCCESS ? sz : "<none>";
    }

    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    COsXml m_osxml;
};
}  // namespace xmltest
