// The atom list and the declaration list: growth and clearing between
// documents. Both lists keep one spare atom behind their capacity and survive
// from one document to the next.
#include "os_cosxml_internal.h"

#include <cstring>

namespace
{
// A list at least doubles each time it grows, so that a document of n atoms
// costs O(n) copying in all; the growth step is the smallest step, which keeps
// its meaning for small lists. A fixed step made loading quadratic. Worked out
// in 64 bits: a large growth step must fail, not wrap.
int64_t NextCapacity(int64_t a_llCapacity, int32_t a_lGrowBy)
{
    return a_llCapacity + (a_llCapacity > a_lGrowBy ? a_llCapacity : a_lGrowBy);
}
}  // namespace

bool COsXmlImpl::GrowList(OsXmlAtom** a_pposxmlatom, int32_t* a_plAllocated, int32_t* a_plRoom, int32_t a_lInUse)
{
    int64_t llCapacity = NextCapacity(*a_plAllocated, pod.m_lGrowBy);
    if (llCapacity >= INT32_MAX) return false;
    if (llCapacity + 1 > *a_plRoom && !ReplaceBlock(a_pposxmlatom, a_plRoom, llCapacity + 1, a_lInUse)) return false;
    *a_plAllocated = static_cast<int32_t>(llCapacity);
    return true;
}

// A block of a_llRoom atoms that takes over the first a_lInUse atoms of the
// list's block, which is released.
bool COsXmlImpl::ReplaceBlock(OsXmlAtom** a_pposxmlatom, int32_t* a_plRoom, int64_t a_llRoom, int32_t a_lInUse)
{
    uint64_t u64Bytes = static_cast<uint64_t>(a_llRoom) * sizeof(OsXmlAtom);
    if (a_llRoom > INT32_MAX || u64Bytes > UINT32_MAX) return false;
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
    *a_plRoom = static_cast<int32_t>(a_llRoom);
    return true;
}

// Gives the atom list, before a load, a block with room for the capacity it
// grows to while a_llAtoms atoms are appended. The capacity itself still grows
// step by step as atoms come; only the blocks in between are saved: each
// would be a fresh block, written once by the copy and released at the next
// step, and a large list spent most of its load in them. Without memory for
// it the list keeps its block and grows as usual.
void COsXmlImpl::ReserveAtoms(int64_t a_llAtoms)
{
    int64_t llCapacity = pod.m_lAllocatedAtoms;
    // A load makes the first step even for a document without elements.
    if (llCapacity == 0) llCapacity = NextCapacity(0, pod.m_lGrowBy);
    while (llCapacity < a_llAtoms && llCapacity < INT32_MAX) llCapacity = NextCapacity(llCapacity, pod.m_lGrowBy);
    if (llCapacity >= INT32_MAX || llCapacity + 1 <= m_lAtomRoom) return;
    ReplaceBlock(&pod.m_posxmlatom, &m_lAtomRoom, llCapacity + 1, 0);
}

// Empties both lists over their capacity and the spare atom; no atom behind
// them was ever written.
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
