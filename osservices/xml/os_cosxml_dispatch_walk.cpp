// Dispatch: walks the document from its current node and, tag by tag in
// document order, calls the callbacks of the matching template tags. The
// template cursor follows the document: it descends with it and, at each
// level, searches the template siblings for the document tag's name, so a
// document may present known tags in any order.
#include "os_cosxml_internal.h"

#include <cstring>

namespace
{
enum EOSXMLCALLBACKKIND
{
    OS_XML_CALLBACK_ENTER,
    OS_XML_CALLBACK_EXIT,
    OS_XML_CALLBACK_UNKNOWN,
    OS_XML_CALLBACK_UNORDERED
};

// One walk of a document against its template.
class COsXmlDispatcher
{
public:
    COsXmlDispatcher(COsXmlImpl& a_osxmlimplDocument, COsXmlImpl& a_osxmlimplTemplate, void* a_pvArg)
        : m_doc(a_osxmlimplDocument), m_tpl(a_osxmlimplTemplate), m_pvArg(a_pvArg),
          m_lBaseNode(a_osxmlimplDocument.pod.m_lCurrentNode), m_lLevel(0), m_bUnmatched(false), m_bSearched(false),
          m_eosstsSkipped(OS_STS_SUCCESS)
    {
    }

    EOSSTS Run();

private:
    enum EStep
    {
        STEP_MATCH,
        STEP_DESCEND,
        STEP_ASCEND,
        STEP_FINISH
    };

    EOSSTS Match(EStep* a_pestep);
    EOSSTS Descend(EStep* a_pestep, bool* a_pbPushed);
    EOSSTS Ascend(EStep* a_pestep, bool a_bPushed);
    EOSSTS Call(const OsXmlAtom* a_posxmlatomTemplate, EOSXMLCALLBACKKIND a_ekind);
    bool NextTemplateSibling();
    bool NamesMatch();
    EOSSTS Finish(EOSSTS a_eossts);
    static bool IsError(EOSSTS a_eossts);
    bool Skipped(EOSSTS a_eossts);
    bool HasChildTag() const;

    COsXmlImpl& m_doc;
    COsXmlImpl& m_tpl;
    void* m_pvArg;
    int32_t m_lBaseNode;    // the caller's top of the document's navigation stack
    int32_t m_lLevel;
    bool m_bUnmatched;      // the document tag has no template tag: its subtree is skipped
    bool m_bSearched;       // the template cursor had to move to find the tag
    EOSSTS m_eosstsSkipped; // the first failed step that left document tags unvisited
};

// A navigation step fails for real with anything but "done" and "no such node".
bool COsXmlDispatcher::IsError(EOSSTS a_eossts)
{
    if (a_eossts == OS_STS_SUCCESS || a_eossts == OS_STS_NOMORE) return false;
    OSLOG(OS_LOG_WARNING, "XML error...%d", static_cast<int>(a_eossts));
    return true;
}

// A failed step of the document walk leaves tags out: the walk goes on with
// what it can reach, and its result reports the first such step.
bool COsXmlDispatcher::Skipped(EOSSTS a_eossts)
{
    if (!IsError(a_eossts)) return false;
    if (m_eosstsSkipped == OS_STS_SUCCESS) m_eosstsSkipped = a_eossts;
    return true;
}

// Whether the document's current tag has a child tag: in document order its
// first child is the first tag after its own properties, one level deeper.
bool COsXmlDispatcher::HasChildTag() const
{
    const OsXmlAtom* posxmlatom = m_doc.NodeGetOsXmlAtom();
    if (!posxmlatom) return false;
    int32_t l = static_cast<int32_t>(posxmlatom - m_doc.pod.m_posxmlatom) + 1;
    while (l < m_doc.pod.m_lAtomsInUse && m_doc.pod.m_posxmlatom[l].eosxmltype == OS_XML_TYPE_PROPERTY) ++l;
    return l < m_doc.pod.m_lAtomsInUse && m_doc.pod.m_posxmlatom[l].eosxmltype == OS_XML_TYPE_TAG &&
           m_doc.pod.m_posxmlatom[l].lDepth > posxmlatom->lDepth;
}

EOSSTS COsXmlDispatcher::Run()
{
    // The push keeps the caller's current node; Finish pops back to it.
    if (IsError(m_doc.NodePush())) return OS_STS_NOMEMORY;
    m_tpl.NodeRoot();

    EStep estep = STEP_MATCH;
    bool bPushed = false;
    for (;;)
    {
        EOSSTS eossts = OS_STS_SUCCESS;
        switch (estep)
        {
        case STEP_MATCH:
            eossts = Match(&estep);
            break;
        case STEP_DESCEND:
            eossts = Descend(&estep, &bPushed);
            break;
        case STEP_ASCEND:
            eossts = Ascend(&estep, bPushed);
            bPushed = true;   // further ascents undo the descents of the ancestors
            break;
        case STEP_FINISH:
            return Finish(m_eosstsSkipped);
        }
        if (eossts != OS_STS_SUCCESS) return Finish(eossts);
    }
}

// Leaves the document where the caller had it and the template at its root,
// whether the walk went through or a callback stopped it.
EOSSTS COsXmlDispatcher::Finish(EOSSTS a_eossts)
{
    while (m_doc.pod.m_lCurrentNode > m_lBaseNode)
    {
        if (m_doc.NodePop() != OS_STS_SUCCESS) break;
    }
    m_tpl.NodeRoot();
    return a_eossts;
}

bool COsXmlDispatcher::NamesMatch()
{
    const OsXmlAtom* posxmlatomDoc = m_doc.NodeGetOsXmlAtom();
    const OsXmlAtom* posxmlatomTpl = m_tpl.NodeGetOsXmlAtom();
    if (!posxmlatomDoc || !posxmlatomTpl || posxmlatomDoc->lName != posxmlatomTpl->lName) return false;
    return memcmp(m_doc.pod.m_szText + posxmlatomDoc->szName, m_tpl.pod.m_szText + posxmlatomTpl->szName,
                  static_cast<size_t>(posxmlatomDoc->lName)) == 0;
}

// Moves the template cursor to its next sibling, wrapping to the first one
// below the same parent. False at the top level when no further tag exists.
bool COsXmlDispatcher::NextTemplateSibling()
{
    EOSSTS eossts = m_tpl.NodeNext();
    if (eossts == OS_STS_SUCCESS) return true;
    IsError(eossts);
    if (!m_tpl.NodeGetParent()) return false;
    m_tpl.NodePop();
    m_tpl.NodePush();
    return m_tpl.NodeChild() == OS_STS_SUCCESS;
}

// Finds the template tag for the document's current tag among the template
// cursor's siblings, and calls its unordered and enter callbacks, or the
// parent's unknown callback when there is none.
EOSSTS COsXmlDispatcher::Match(EStep* a_pestep)
{
    const OsXmlAtom* posxmlatomStart = m_tpl.NodeGetOsXmlAtom();
    *a_pestep = STEP_DESCEND;
    for (;;)
    {
        if (NamesMatch())
        {
            const OsXmlAtom* posxmlatomMatched = m_tpl.NodeGetOsXmlAtom();
            if (m_bSearched)
            {
                const OsXmlAtom* posxmlatomParent = m_tpl.NodeGetParent();
                EOSSTS eossts =
                    Call(posxmlatomParent ? posxmlatomParent : posxmlatomMatched, OS_XML_CALLBACK_UNORDERED);
                if (eossts != OS_STS_SUCCESS) return eossts;
            }
            m_bSearched = false;
            return Call(posxmlatomMatched, OS_XML_CALLBACK_ENTER);
        }
        m_bSearched = true;
        if (!NextTemplateSibling() || m_tpl.NodeGetOsXmlAtom() == posxmlatomStart)
        {
            m_bUnmatched = true;
            m_bSearched = false;
            const OsXmlAtom* posxmlatomParent = m_tpl.NodeGetParent();
            return Call(posxmlatomParent ? posxmlatomParent : m_tpl.pod.m_posxmlatom, OS_XML_CALLBACK_UNKNOWN);
        }
    }
}

// Goes down into the children of a matched document tag: against the template
// tag's children, or, when it has none, through its unknown callback.
EOSSTS COsXmlDispatcher::Descend(EStep* a_pestep, bool* a_pbPushed)
{
    *a_pestep = STEP_ASCEND;
    // A document nested deeper than the navigation stack has its deepest
    // children left out rather than the walk losing its place; the walk then
    // ends with the stack's status (2) instead of success.
    *a_pbPushed = !IsError(m_doc.NodePush());
    if (!*a_pbPushed)
    {
        // Only children that would have been walked are missed.
        if (!m_bUnmatched && HasChildTag() && m_eosstsSkipped == OS_STS_SUCCESS) m_eosstsSkipped = OS_STS_NOMEMORY;
        return OS_STS_SUCCESS;
    }
    EOSSTS eosstsChild = m_doc.NodeChild();
    Skipped(eosstsChild);
    if (eosstsChild != OS_STS_SUCCESS || m_bUnmatched) return OS_STS_SUCCESS;

    ++m_lLevel;
    EOSSTS eossts = m_tpl.NodePush();
    if (eossts == OS_STS_SUCCESS) eossts = m_tpl.NodeChild();
    if (eossts == OS_STS_SUCCESS)
    {
        *a_pestep = STEP_MATCH;
        return OS_STS_SUCCESS;
    }
    if (Skipped(eossts))
    {
        *a_pestep = STEP_FINISH;
        return OS_STS_SUCCESS;
    }

    m_tpl.NodePop();
    const OsXmlAtom* posxmlatomMatched = m_tpl.NodeGetOsXmlAtom();
    do
    {
        eossts = Call(posxmlatomMatched, OS_XML_CALLBACK_UNKNOWN);
        if (eossts != OS_STS_SUCCESS) return eossts;
    } while (m_doc.NodeNext() == OS_STS_SUCCESS);
    --m_lLevel;
    return OS_STS_SUCCESS;
}

// Leaves a document tag: its exit callback, then its next sibling, or up to
// its parent when it has none.
EOSSTS COsXmlDispatcher::Ascend(EStep* a_pestep, bool a_bPushed)
{
    if (a_bPushed) m_doc.NodePop();
    if (!m_bUnmatched)
    {
        EOSSTS eossts = Call(m_tpl.NodeGetOsXmlAtom(), OS_XML_CALLBACK_EXIT);
        if (eossts != OS_STS_SUCCESS) return eossts;
    }
    m_bUnmatched = false;
    if (m_lLevel <= 0)
    {
        *a_pestep = STEP_FINISH;
        return OS_STS_SUCCESS;
    }
    // Any failure other than "no more" ends the siblings too, so that a broken
    // step cannot keep the walk on the same tag.
    EOSSTS eosstsNext = m_doc.NodeNext();
    Skipped(eosstsNext);
    if (eosstsNext == OS_STS_SUCCESS)
    {
        NextTemplateSibling();
        *a_pestep = STEP_MATCH;
        return OS_STS_SUCCESS;
    }
    m_tpl.NodePop();
    --m_lLevel;
    *a_pestep = STEP_ASCEND;
    return OS_STS_SUCCESS;
}

// Calls one callback of a template tag's record for the document's current
// tag, when the record has one. Name and data are terminated in place for the
// call and restored after it.
EOSSTS COsXmlDispatcher::Call(const OsXmlAtom* a_posxmlatomTemplate, EOSXMLCALLBACKKIND a_ekind)
{
    const OsXmlAtomCallbacks* pcallbacks = a_posxmlatomTemplate ? a_posxmlatomTemplate->pCallbacks : nullptr;
    if (!pcallbacks) return OS_STS_SUCCESS;
    void* pvObject = nullptr;
    OsXmlCallbackFunction pfn = nullptr;
    switch (a_ekind)
    {
    case OS_XML_CALLBACK_ENTER:
        pvObject = pcallbacks->pvObjectEnter;
        pfn = pcallbacks->osxmlcallbackfunctionEnter;
        break;
    case OS_XML_CALLBACK_EXIT:
        pvObject = pcallbacks->pvObjectExit;
        pfn = pcallbacks->osxmlcallbackfunctionExit;
        break;
    case OS_XML_CALLBACK_UNKNOWN:
        pvObject = pcallbacks->pvObjectUnknown;
        pfn = pcallbacks->osxmlcallbackfunctionUnknown;
        break;
    case OS_XML_CALLBACK_UNORDERED:
        pvObject = pcallbacks->pvObjectUnordered;
        pfn = pcallbacks->osxmlcallbackfunctionUnordered;
        break;
    }
    if (!pvObject || !pfn) return OS_STS_SUCCESS;
    // A callback that dropped the document leaves no tag to report.
    if (!m_doc.NodeGetOsXmlAtom()) return OS_STS_SUCCESS;

    OsXmlCallback osxmlcallback;
    osxmlcallback.pvObject = pvObject;
    osxmlcallback.posxml = m_doc.pod.m_posxmlOwner;
    osxmlcallback.lLevel = m_lLevel;
    osxmlcallback.szName = m_doc.NodeGetNamePointer();
    osxmlcallback.szData = m_doc.NodeGetDataPointer();
    osxmlcallback.pvNameArg = pcallbacks->pvNameArg;
    osxmlcallback.pvArg = m_pvArg;
    EOSSTS eossts;
    try
    {
        eossts = pfn(&osxmlcallback);
    }
    catch (...)
    {
        // The caller's code must not carry an exception out through the library.
        OSLOG(OS_LOG_WARNING, "xml>>> callback threw an exception...");
        eossts = OS_STS_FAILURE;
    }
    // The data's terminator can sit where the name's ends: restore in reverse order.
    m_doc.NodeRestoreData();
    m_doc.NodeRestoreName();
    return eossts;
}
}  // namespace

EOSSTS COsXmlImpl::Dispatch(void* a_pvArg)
{
    if (!pod.m_posxmlTemplate || pod.m_posxmlTemplate->m_posxmlimpl->GetState() != OS_XML_STATE_LOADED ||
        pod.m_lState != OS_XML_STATE_LOADED)
    {
        OSLOG(OS_LOG_WARNING, "Must call DispatchLoad first...");
        return OS_STS_FAILURE;
    }
    if (!IsLoaded())
    {
        OSLOG(OS_LOG_WARNING, "Must call COsXmlImpl::DocumentLoad first...");
        return OS_STS_FAILURE;
    }
    if (!NodeGetOsXmlAtom()) return OS_STS_NOMORE;
    if (IsDispatchingOrLog()) return OS_STS_BUSY;

    m_bDispatching = true;
    COsXmlDispatcher osxmldispatcher(*this, *pod.m_posxmlTemplate->m_posxmlimpl, a_pvArg);
    EOSSTS eossts = osxmldispatcher.Run();
    m_bDispatching = false;
    return eossts;
}
