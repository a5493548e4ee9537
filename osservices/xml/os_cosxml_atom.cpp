// The atom list and the declaration list: growth and clearing between
// documents. Both lists keep one spare atom behind their capacity and survive
// from one document to the next.
#include "os_cosxml_internal.h"

#include <cstring>

bool COsXmlImpl::GrowList(OsXmlAtom** a_pposxmlatom, int32_t* a_plAllocated, int32_t a_lInUse)
{
    // A list at least doubles each time it grows, so that a document of n
    // atoms costs O(n) copying in all; m_lGrowBy is the smallest step, which
    // keeps its meaning for small lists. A fixed step made loading quadratic.
    // Sizes are worked out in 64 bits: a large growth step must fail, not wrap.
    int64_t llStep = *a_plAllocated > pod.m_lGrowBy ? *a_plAllocated : pod.m_lGrowBy;
    int64_t llCapacity = static_cast<int64_t>(*a_plAllocated) + llStep;
    uint64_t u64Bytes = static_cast<uint64_t>(llCapacity + 1) * sizeof(OsXmlAtom);
    if (llCapacity >= INT32_MAX || u64Bytes > UINT32_MAX) return false;

    // The block comes zero-filled, so the room behind the copied atoms is
    // already empty: clearing it again would write the whole block once more.
    OsXmlAtom* posxmlatom = static_cast<OsXmlAtom*>(OsXmlAlloc(static_cast<size_t>(u64Bytes), OS_HERE, OS_LOG_MEMORY));
    if (!posxmlatom) return false;
    if (*a_pposxmlatom)
    {
        if (a_lInUse > 0) memcpy(posxmlatom, *a_pposxmlatom, static_cast<size_t>(a_lInUse) * sizeof(OsXmlAtom));
        OsXmlFree(*a_pposxmlatom, OS_HERE, OS_LOG_MEMORY);
    }
    *a_pposxmlatom = posxmlatom;
    *a_plAllocated = static_cast<int32_t>(llCapacity);
    return true;
}

// Empties both lists over their whole room (capacity and the spare atom).
void COsXmlImpl::ClearAtoms()
{
    if (pod.m_posxmlatom)
    {
        memset(pod.m_posxmlatom, 0, (static_cast<size_t>(pod.m_lAllocatedAtoms) + 1) * sizeof(OsXmlAtom));
    }
    if (pod.m_posxmlatomDeclaration)
    {
        memset(pod.m_posxmlatomDeclaration, 0,
               (static_cast<size_t>(pod.m_lAllocatedDeclarations) + 1) * sizeof(OsXmlAtom));
    }
    pod.m_lAtomsInUse = 0;
    pod.m_lDeclarationsInUse = 0;
}
