// COsXmlImpl: creation and destruction of a document object, its state, its
// memory and the dropping of a document.
#include "os_cosxml_internal.h"
#include "os_cosfile_object.h"
#include "os_cosmem.h"

#include <cstring>

void* OsXmlAlloc(size_t a_sizetBytes, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    if (!g_posmem || a_sizetBytes > UINT32_MAX) return nullptr;
    return g_posmem->OsMemAlloc(static_cast<uint32_t>(a_sizetBytes), a_szModule, a_iLine, a_eoslogflag, true,
                                nullptr);
}

void OsXmlFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    if (a_pvMem && g_posmem) g_posmem->OsMemFree(a_pvMem, a_szModule, a_iLine, a_eoslogflag, true);
}

COsXmlImpl::COsXmlImpl(COsXml* a_posxmlOwner)
    : pod(), m_replacedName(), m_replacedData(), m_bDispatching(false), m_lAtomRoom(0), m_lDeclarationRoom(0),
      m_sizetTextBlock(0), m_osxmlrefusal(), m_lSkippedLines(0)
{
    pod.m_lState = OS_XML_STATE_FREE;
    pod.m_lGrowBy = OS_XML_GROWBY;
    pod.m_lTemplateGrowBy = OS_XML_GROWBY;
    pod.m_posxmlOwner = a_posxmlOwner;
}

COsXmlImpl::~COsXmlImpl()
{
    // An unload that leaves the atoms' record pointers as they are: the list
    // is given up right below, and the list that takes its block next clears
    // the atoms written, these among them.
    DropDocument(false);
    ReleaseDispatch();
    GiveBackText();
    GiveBackList(&pod.m_posxmlatom, &m_lAtomRoom, pod.m_lAllocatedAtoms);
    GiveBackList(&pod.m_posxmlatomDeclaration, &m_lDeclarationRoom, pod.m_lAllocatedDeclarations);
    // The file object the dispatcher looked callbacks up with; it never loaded
    // a library of its own, so deleting it frees none.
    OsMemDelete(OS_HERE, pod.m_posfileCallbacks);
}

// The dispatcher's template document and its object map.
void COsXmlImpl::ReleaseDispatch()
{
    OsMemDelete(OS_HERE, pod.m_posxmlTemplate);
    OsXmlFree(pod.m_pDispatchObjects, OS_HERE, OS_LOG_MEMORYVIRTUAL);
    pod.m_pDispatchObjects = nullptr;
    pod.m_lDispatchObjects = 0;
}

void COsXmlImpl::Unload()
{
    DropDocument(true);
}

void COsXmlImpl::DropDocument(bool a_bClearRecords)
{
    if (pod.m_posxmlatom)
    {
        // The dispatcher's records form one array whose address the first atom holds.
        OsXmlFree(pod.m_posxmlatom[0].pCallbacks, OS_HERE, OS_LOG_MEMORYVIRTUAL);
        pod.m_posxmlatom[0].pCallbacks = nullptr;
        // Records are attached only to atoms navigation can reach: the atoms in
        // use, or the first atom of a document without elements. The room
        // behind them holds none, and is left untouched (in a list grown for a
        // large document most of it may never have been written at all).
        if (a_bClearRecords)
        {
            for (int32_t l = 1; l <= pod.m_lAtomsInUse; ++l) pod.m_posxmlatom[l].pCallbacks = nullptr;
        }
    }
    ForgetReplaced();
    // The copy is kept but marked as too small, so the next load replaces it.
    pod.m_lAllocatedText = 0;
    pod.m_lAtomsInUse = 0;
    pod.m_lCurrentNode = 0;
    pod.m_lDeclarationsInUse = 0;
    ClearStack();
    pod.m_lState = OS_XML_STATE_FREE;
}

// The copy's block: the next object may read what is left of this document
// in it, but it only ever reads what it copied there itself.
void COsXmlImpl::GiveBackText()
{
    OsXmlGiveBack(pod.m_szText, m_sizetTextBlock, m_sizetTextBlock, OS_HERE);
    pod.m_szText = nullptr;
    m_sizetTextBlock = 0;
}

void COsXmlImpl::SetSkip()
{
    if (pod.m_lState != OS_XML_STATE_FREE) OSLOG(OS_LOG_ERROR, "Setting to skip something that wasn't free...");
    pod.m_lState = OS_XML_STATE_SKIP;
}

int32_t COsXmlImpl::SetGrowBy(int32_t a_lGrowBy)
{
    int32_t lPrevious = pod.m_lGrowBy;
    if (a_lGrowBy >= OS_XML_GROWBY) pod.m_lGrowBy = a_lGrowBy;
    return lPrevious;
}

int32_t COsXmlImpl::SetTemplateGrowBy(int32_t a_lGrowBy)
{
    int32_t lPrevious = pod.m_lTemplateGrowBy;
    if (a_lGrowBy >= OS_XML_GROWBY) pod.m_lTemplateGrowBy = a_lGrowBy;
    return lPrevious;
}

void COsXmlImpl::ClearStack()
{
    memset(pod.m_posxmlatomStack, 0, sizeof(pod.m_posxmlatomStack));
}

// A pointer getter's terminator belongs to the copy it was written into; once
// the copy is replaced or dropped, putting the old byte back would corrupt the
// next document.
void COsXmlImpl::ForgetReplaced()
{
    m_replacedName.m_pch = nullptr;
    m_replacedData.m_pch = nullptr;
}
