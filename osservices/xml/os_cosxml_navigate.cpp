// Navigation over the atom list as a tree: the current node is the top entry
// of a 64-entry stack of atom pointers. Relations come from depths alone, by a
// linear scan from the current atom that never passes the last atom in use.
#include "os_cosxml_internal.h"

#include <cstring>

// Every navigation method calls this first, so a call made before a successful Load fails with a
// logged warning instead of reading the empty lists.
bool COsXmlImpl::IsLoadedOrLog() const
{
    if (IsLoaded()) return true;
    OSLOG(OS_LOG_WARNING, "Must call COsXmlImpl::Load first...");
    return false;
}

// The atom at the top of the stack; null when there is none, including for a
// document that holds directives but no element.
OsXmlAtom* COsXmlImpl::CurrentAtom() const
{
    // The range checks keep the stack index valid. A document with no elements has no atoms in
    // use, so it yields null even though NodeRoot and Load put the first atom in slot 0.
    if (pod.m_lCurrentNode < 0 || pod.m_lCurrentNode >= OS_XML_STACKSIZE || pod.m_lAtomsInUse <= 0) return nullptr;
    return pod.m_posxmlatomStack[pod.m_lCurrentNode];
}

EOSSTS COsXmlImpl::NodeRoot()
{
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    // Any entries pushed earlier are dropped, so the root becomes the only entry of the stack.
    ClearStack();
    pod.m_lCurrentNode = 0;
    pod.m_posxmlatomStack[0] = pod.m_posxmlatom;
    return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::NodeChild()
{
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    OsXmlAtom* posxmlatomCurrent = CurrentAtom();
    if (!posxmlatomCurrent) return OS_STS_NOMORE;

    int32_t lDepth = posxmlatomCurrent->lDepth;
    // Property atoms of a tag follow it directly at its own depth and are skipped. The first other
    // atom must be a tag one level deeper, or there is no child: for a(0), x='1'(0), b(1), the
    // scan goes from a past x to b.
    for (int32_t l = static_cast<int32_t>(posxmlatomCurrent - pod.m_posxmlatom) + 1; l < pod.m_lAtomsInUse; ++l)
    {
        OsXmlAtom& osxmlatom = pod.m_posxmlatom[l];
        if (osxmlatom.lDepth == lDepth && osxmlatom.eosxmltype == OS_XML_TYPE_PROPERTY) continue;
        if (osxmlatom.lDepth == lDepth + 1 && osxmlatom.eosxmltype == OS_XML_TYPE_TAG)
        {
            // The top entry is replaced, not pushed, so callers push first to keep the current
            // node as a parent.
            pod.m_posxmlatomStack[pod.m_lCurrentNode] = &osxmlatom;
            return OS_STS_SUCCESS;
        }
        break;
    }
    return OS_STS_NOMORE;
}

EOSSTS COsXmlImpl::NodeNext()
{
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    OsXmlAtom* posxmlatomCurrent = CurrentAtom();
    if (!posxmlatomCurrent) return OS_STS_NOMORE;

    int32_t lDepth = posxmlatomCurrent->lDepth;
    for (int32_t l = static_cast<int32_t>(posxmlatomCurrent - pod.m_posxmlatom) + 1; l < pod.m_lAtomsInUse; ++l)
    {
        OsXmlAtom& osxmlatom = pod.m_posxmlatom[l];
        // Deeper atoms belong to the current node's subtree. A shallower atom means the enclosing
        // element ended, so there is no sibling.
        if (osxmlatom.lDepth > lDepth) continue;
        if (osxmlatom.lDepth < lDepth) break;
        if (osxmlatom.eosxmltype == OS_XML_TYPE_TAG)
        {
            pod.m_posxmlatomStack[pod.m_lCurrentNode] = &osxmlatom;
            return OS_STS_SUCCESS;
        }
    }
    return OS_STS_NOMORE;
}

EOSSTS COsXmlImpl::NodePush()
{
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    if (!CurrentAtom()) return OS_STS_NOMORE;
    if (pod.m_lCurrentNode + 1 >= OS_XML_STACKSIZE)
    {
        OSLOG(OS_LOG_WARNING, "pod.m_lCurrentNode is in trouble...%d", pod.m_lCurrentNode);
        return OS_STS_NOMEMORY;
    }
    // The top is duplicated so that Child and Next move only the copy, while the entry below keeps
    // the node that was current.
    pod.m_posxmlatomStack[pod.m_lCurrentNode + 1] = pod.m_posxmlatomStack[pod.m_lCurrentNode];
    ++pod.m_lCurrentNode;
    return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::NodePop()
{
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    if (pod.m_lCurrentNode < 0 || pod.m_lCurrentNode >= OS_XML_STACKSIZE)
    {
        OSLOG(OS_LOG_WARNING, "pod.m_lCurrentNode is in trouble...%d", pod.m_lCurrentNode);
        return OS_STS_NOMEMORY;
    }
    // Popping the last entry is a no-op that still reports success.
    if (pod.m_lCurrentNode == 0) return OS_STS_SUCCESS;
    pod.m_posxmlatomStack[pod.m_lCurrentNode] = nullptr;
    --pod.m_lCurrentNode;
    return OS_STS_SUCCESS;
}

OsXmlAtom* COsXmlImpl::NodeGetOsXmlAtom()
{
    if (!IsLoadedOrLog()) return nullptr;
    return CurrentAtom();
}

OsXmlAtom* COsXmlImpl::NodeGetParent()
{
    if (!IsLoadedOrLog()) return nullptr;
    if (pod.m_lCurrentNode < 0 || pod.m_lCurrentNode >= OS_XML_STACKSIZE)
    {
        OSLOG(OS_LOG_WARNING, "pod.m_lCurrentNode is in trouble...%d", pod.m_lCurrentNode);
        return nullptr;
    }
    if (pod.m_lCurrentNode == 0) return nullptr;
    // This is the node that was current at the last NodePush, which need not be the tree parent.
    return pod.m_posxmlatomStack[pod.m_lCurrentNode - 1];
}
