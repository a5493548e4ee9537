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

size_t COsXmlImpl::AtomBytes(int32_t a_lAtoms)
{
    return static_cast<size_t>(a_lAtoms) * sizeof(OsXmlAtom);
}

// Gives up a list's block; every atom ever written lies within its capacity and the spare atom.
void COsXmlImpl::GiveBackList(OsXmlAtom** a_pposxmlatom, int32_t* a_plRoom, int32_t a_lAllocated)
{
    int32_t lWritten = a_lAllocated < *a_plRoom ? a_lAllocated + 1 : *a_plRoom;
    OsXmlGiveBack(*a_pposxmlatom, AtomBytes(*a_plRoom), AtomBytes(lWritten), OS_HERE);
    *a_pposxmlatom = nullptr;
    *a_plRoom = 0;
}

bool COsXmlImpl::GrowList(OsXmlAtom** a_pposxmlatom, int32_t* a_plAllocated, int32_t* a_plRoom, int32_t a_lInUse)
{
    int64_t llCapacity = NextCapacity(*a_plAllocated, pod.m_lGrowBy);
    if (llCapacity >= INT32_MAX) return false;
    if (llCapacity + 1 > *a_plRoom && !ReplaceBlock(a_pposxmlatom, a_plRoom, llCapacity + 1, a_lInUse)) return false;
    *a_plAllocated = static_cast<int32_t>(llCapacity);
    return true;
}

// A block of at least a_llRoom atoms that takes over the first a_lInUse atoms
// of the list's block, which is given up. During a load the atoms in use are
// the only ones written since the list was last cleared.
bool COsXmlImpl::ReplaceBlock(OsXmlAtom** a_pposxmlatom, int32_t* a_plRoom, int64_t a_llRoom, int32_t a_lInUse)
{
    uint64_t u64Bytes = static_cast<uint64_t>(a_llRoom) * sizeof(OsXmlAtom);
    if (a_llRoom > INT32_MAX || u64Bytes > UINT32_MAX) return false;
    // The block reads as zeros, so the room behind the copied atoms is
    // already empty: clearing it again would write the whole block once more.
    size_t sizetBlock = 0;
    OsXmlAtom* posxmlatom =
        static_cast<OsXmlAtom*>(OsXmlTakeBlock(static_cast<size_t>(u64Bytes), true, &sizetBlock, OS_HERE));
    if (!posxmlatom) return false;
    size_t sizetInUse = AtomBytes(a_lInUse);
    if (*a_pposxmlatom)
    {
        if (a_lInUse > 0) memcpy(posxmlatom, *a_pposxmlatom, sizetInUse);
        OsXmlGiveBack(*a_pposxmlatom, AtomBytes(*a_plRoom), sizetInUse, OS_HERE);
    }
    *a_pposxmlatom = posxmlatom;
    *a_plRoom = static_cast<int32_t>(sizetBlock / sizeof(OsXmlAtom));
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
