// Loading a dispatch template: a second document whose tags mirror the
// expected tags and name their callbacks in properties. Every callback is
// resolved here, once, into an object and a function pointer kept in one
// record per template tag, so that the walk itself looks nothing up.
#include "os_cosxml_internal.h"

#include <cstring>

namespace
{
// Room for one property value of the template.
const int32_t s_lPropertySize = 128;

// The record of the tag below the current one on the navigation stack.
const OsXmlAtomCallbacks* ParentCallbacks(COsXmlImpl& a_osxmlimpl)
{
    OsXmlAtom* posxmlatomParent = a_osxmlimpl.NodeGetParent();
    return posxmlatomParent ? posxmlatomParent->pCallbacks : nullptr;
}
}  // namespace

EOSSTS COsXmlImpl::DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength, HMODULE a_hModule)
{
    if (!a_szTemplate)
    {
        OSLOG(OS_LOG_WARNING, "a_szTemplate is NULL...");
        return OS_STS_FAILURE;
    }
    if (IsDispatchingOrLog()) return OS_STS_BUSY;
    if (!pod.m_posxmlTemplate)
    {
        pod.m_posxmlTemplate = OsMemNew<COsXml>(OS_HERE, "COsXml");
        // A facade without implementation is of no use as a template either.
        if (pod.m_posxmlTemplate && !pod.m_posxmlTemplate->m_posxmlimpl) OsMemDelete(OS_HERE, pod.m_posxmlTemplate);
        if (!pod.m_posxmlTemplate)
        {
            OSLOG(OS_LOG_WARNING, "new failed...");
            return OS_STS_FAILURE;
        }
        pod.m_posxmlTemplate->SetGrowBy(pod.m_lTemplateGrowBy);
    }
    pod.m_hCallbackModule = a_hModule;

    // Dropping the previous template releases its record array.
    COsXmlImpl& osxmlimplTemplate = *pod.m_posxmlTemplate->m_posxmlimpl;
    osxmlimplTemplate.Unload();
    if (osxmlimplTemplate.Load(a_szTemplate, a_lTemplateLength) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_WARNING, "DocumentLoad failed...");
        return OS_STS_FAILURE;
    }
    osxmlimplTemplate.NodeRoot();

    EOSSTS eossts = LoadTemplateCallbacks();
    if (eossts != OS_STS_SUCCESS) return eossts;
    return osxmlimplTemplate.NodeRoot();
}

// Walks the subtree of the template's first tag in document order and fills
// one record per tag. A property that does not resolve ends the load; the
// records filled so far stay.
EOSSTS COsXmlImpl::LoadTemplateCallbacks()
{
    COsXmlImpl& osxmlimplTemplate = *pod.m_posxmlTemplate->m_posxmlimpl;
    const int32_t lRecords = osxmlimplTemplate.pod.m_lAtomsInUse + 1;
    OsXmlAtomCallbacks* pcallbacks = static_cast<OsXmlAtomCallbacks*>(
        OsXmlAlloc(static_cast<size_t>(lRecords) * sizeof(OsXmlAtomCallbacks), OS_HERE, OS_LOG_MEMORYVIRTUAL));
    if (!pcallbacks)
    {
        OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
        return OS_STS_FAILURE;
    }
    memset(pcallbacks, 0, static_cast<size_t>(lRecords) * sizeof(OsXmlAtomCallbacks));
    // The first atom owns the array from here on, whatever happens below:
    // the template's Unload releases it through that pointer.
    osxmlimplTemplate.pod.m_posxmlatom[0].pCallbacks = pcallbacks;

    const OsXmlAtomCallbacks* pcallbacksParent = nullptr;
    int32_t lNesting = 0;
    int32_t lVisited = 0;
    for (;;)
    {
        OsXmlAtom* posxmlatom = osxmlimplTemplate.NodeGetOsXmlAtom();
        if (!posxmlatom)
        {
            OSLOG(OS_LOG_WARNING, "NodeGetOsXmlAtom failed...");
            return OS_STS_FAILURE;
        }
        // Each tag is visited once and tags never outnumber atoms; the bound
        // only keeps a fault elsewhere from writing past the array.
        if (lVisited >= lRecords) break;
        OsXmlAtomCallbacks* pcallbacksTag = &pcallbacks[lVisited++];
        posxmlatom->pCallbacks = pcallbacksTag;

        bool bPresent = false;
        EOSSTS eossts = ResolveTemplateProperty("enter", &pcallbacksTag->pvObjectEnter,
                                                &pcallbacksTag->osxmlcallbackfunctionEnter, &bPresent);
        if (eossts == OS_STS_SUCCESS)
        {
            eossts = ResolveTemplateProperty("exit", &pcallbacksTag->pvObjectExit,
                                             &pcallbacksTag->osxmlcallbackfunctionExit, &bPresent);
        }
        // A tag without its own unknown or unordered callback inherits its parent's.
        if (eossts == OS_STS_SUCCESS)
        {
            eossts = ResolveTemplateProperty("unknown", &pcallbacksTag->pvObjectUnknown,
                                             &pcallbacksTag->osxmlcallbackfunctionUnknown, &bPresent);
            if (eossts == OS_STS_SUCCESS && !bPresent && pcallbacksParent)
            {
                pcallbacksTag->pvObjectUnknown = pcallbacksParent->pvObjectUnknown;
                pcallbacksTag->osxmlcallbackfunctionUnknown = pcallbacksParent->osxmlcallbackfunctionUnknown;
            }
        }
        if (eossts == OS_STS_SUCCESS)
        {
            eossts = ResolveTemplateProperty("unordered", &pcallbacksTag->pvObjectUnordered,
                                             &pcallbacksTag->osxmlcallbackfunctionUnordered, &bPresent);
            if (eossts == OS_STS_SUCCESS && !bPresent && pcallbacksParent)
            {
                pcallbacksTag->pvObjectUnordered = pcallbacksParent->pvObjectUnordered;
                pcallbacksTag->osxmlcallbackfunctionUnordered = pcallbacksParent->osxmlcallbackfunctionUnordered;
            }
        }
        if (eossts == OS_STS_SUCCESS) eossts = ResolveUser(pcallbacksTag);
        if (eossts != OS_STS_SUCCESS) return eossts;

        // Next tag in document order: the first child, else the next sibling
        // of this tag or of the nearest ancestor below the first tag.
        const bool bPushed = osxmlimplTemplate.NodePush() == OS_STS_SUCCESS;
        if (bPushed)
        {
            ++lNesting;
            if (osxmlimplTemplate.NodeChild() == OS_STS_SUCCESS)
            {
                pcallbacksParent = ParentCallbacks(osxmlimplTemplate);
                continue;
            }
        }
        bool bNext = false;
        for (bool bPop = bPushed; !bNext; bPop = true)
        {
            if (bPop)
            {
                osxmlimplTemplate.NodePop();
                --lNesting;
            }
            if (lNesting <= 0) break;
            if (osxmlimplTemplate.NodeNext() == OS_STS_SUCCESS)
            {
                pcallbacksParent = ParentCallbacks(osxmlimplTemplate);
                bNext = true;
            }
        }
        if (!bNext) break;
    }
    if (lVisited >= osxmlimplTemplate.pod.m_lAtomsInUse)
    {
        OSLOG(OS_LOG_WARNING, "xml>>> we overflowed our callback array...");
    }
    return OS_STS_SUCCESS;
}

// One callback property of the current template tag. An absent property
// leaves the pair null; a value too long for the buffer fails like any value
// that does not resolve, instead of silently dropping the callback.
EOSSTS COsXmlImpl::ResolveTemplateProperty(const char* a_szName, void** a_ppvObject, OsXmlCallbackFunction* a_pfn,
                                           bool* a_pbPresent)
{
    COsXmlImpl& osxmlimplTemplate = *pod.m_posxmlTemplate->m_posxmlimpl;
    char szValue[s_lPropertySize];
    EOSSTS eossts = osxmlimplTemplate.NodeGetProperty(a_szName, szValue, sizeof(szValue));
    *a_pbPresent = eossts != OS_STS_FAILURE;
    if (eossts == OS_STS_FAILURE) return OS_STS_SUCCESS;
    if (eossts != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_WARNING, "property <%s> is too long...", a_szName);
        return OS_STS_FAILURE;
    }
    return ResolveCallback(szValue, a_ppvObject, a_pfn);
}

// "user": a number given as "0x..." or the address of the procedure named
// Class_Function in the callback module; handed to the tag's callbacks.
EOSSTS COsXmlImpl::ResolveUser(OsXmlAtomCallbacks* a_pcallbacks)
{
    COsXmlImpl& osxmlimplTemplate = *pod.m_posxmlTemplate->m_posxmlimpl;
    char szValue[s_lPropertySize];
    EOSSTS eossts = osxmlimplTemplate.NodeGetProperty("user", szValue, sizeof(szValue));
    if (eossts == OS_STS_FAILURE) return OS_STS_SUCCESS;
    if (eossts != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_WARNING, "property <%s> is too long...", "user");
        return OS_STS_FAILURE;
    }
    a_pcallbacks->pvNameArg = OsXmlIsHex(szValue) ? reinterpret_cast<void*>(OsXmlHexToPointer(szValue))
                                                   : FindCallbackProcedure(szValue);
    return OS_STS_SUCCESS;
}
