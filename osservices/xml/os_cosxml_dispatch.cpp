// The dispatcher's entry points on the facade, the object map that callback
// names refer to, and the release of the template.
#include "os_cosxml_internal.h"
#include "os_coscfg_platform.h"
#include "os_cosmem.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Facade.
// ---------------------------------------------------------------------------

EOSSTS COsXml::DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj)
{
    // Each facade entry point runs OSXML_CHECK_IMPL before it touches m_posxmlimpl, and gives it
    // OS_STS_FAILURE as the status to return. The implementation then does the work and returns
    // its own status.
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->DispatchAddObject(a_szObjectName, a_szClassName, a_pvDispatchObj);
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength, HMODULE a_hModule)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->DispatchLoad(a_szTemplate, a_lTemplateLength, a_hModule);
}

// This overload is for NUL-terminated templates. It measures the length itself and passes it on,
// so the template is checked and copied by the same length-taking path as the other overloads.
EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, HMODULE a_hModule)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    if (!a_szTemplate)
    {
        OSLOG(OS_LOG_WARNING, "a_szTemplate is null...");
        return OS_STS_FAILURE;
    }
    // strlen reads up to the terminator. A text of INT32_MAX bytes is still accepted, and anything
    // longer is refused before the narrowing cast could wrap it into a negative length.
    size_t sizetLength = strlen(a_szTemplate);
    // Template lengths are 32-bit; a longer text cannot be copied.
    if (sizetLength > static_cast<size_t>(INT32_MAX))
    {
        OSLOG(OS_LOG_WARNING, "DocumentLoad failed...");
        return OS_STS_FAILURE;
    }
    return m_posxmlimpl->DispatchLoad(a_szTemplate, static_cast<int32_t>(sizetLength), a_hModule);
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate)
{
    // Uses the application's module and goes through the HMODULE overload, so the null and length
    // checks still apply.
    return DispatchLoad(a_szTemplate, GetApplicationModule());
}

EOSSTS COsXml::DispatchLoad(const char* a_szTemplate, int32_t a_lTemplateLength)
{
    // Same as above, but the caller gives the length, so it goes straight to the implementation's
    // load.
    return DispatchLoad(a_szTemplate, a_lTemplateLength, GetApplicationModule());
}

EOSSTS COsXml::DispatchUnload()
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->DispatchUnload();
}

EOSSTS COsXml::Dispatch(void* a_pvArg)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    return m_posxmlimpl->Dispatch(a_pvArg);
}

EOSSTS COsXml::DocumentDispatch(const char* a_szDocument, int32_t a_lDocumentLength, void* a_pvArg)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    // A failed load returns its status as it is, and no walk starts. On success the walk begins at
    // the node the load left current.
    EOSSTS eossts = m_posxmlimpl->Load(a_szDocument, a_lDocumentLength);
    if (eossts != OS_STS_SUCCESS) return eossts;
    return m_posxmlimpl->Dispatch(a_pvArg);
}

EOSSTS COsXml::DocumentDispatch(const char* a_szDocument, void* a_pvArg)
{
    OSXML_CHECK_IMPL(OS_STS_FAILURE);
    if (!a_szDocument)
    {
        OSLOG(OS_LOG_WARNING, "a_szDocument is null...");
        return OS_STS_FAILURE;
    }
    // Goes through the facade's own NUL-terminated Load, which measures the text. The walk then
    // runs on the implementation.
    EOSSTS eossts = Load(a_szDocument);
    if (eossts != OS_STS_SUCCESS) return eossts;
    return m_posxmlimpl->Dispatch(a_pvArg);
}

// ---------------------------------------------------------------------------
// The object map.
// ---------------------------------------------------------------------------

// Room for the capacity and one more entry, which stays empty and ends the map.
bool COsXmlImpl::GrowDispatchObjects()
{
    const int32_t lOld = pod.m_pDispatchObjects ? pod.m_lDispatchObjects : 0;
    // The sum is taken in 64 bits so that adding the step to a large capacity cannot overflow. A
    // map that would reach INT32_MAX is refused.
    const int64_t llNew = static_cast<int64_t>(lOld) + OS_XML_DISPATCHOBJECTS;
    if (llNew >= INT32_MAX) return false;
    // Sizing example: with an empty map, llNew equals OS_XML_DISPATCHOBJECTS, and the allocation
    // holds llNew + 1 entries.
    const size_t sizetBytes = (static_cast<size_t>(llNew) + 1) * sizeof(OsXmlDispatchObject);
    if (lOld > 0) OSLOG_DEBUG("xml>>> growing the dispatch object map...%d -> %d", lOld, static_cast<int>(llNew));

    OsXmlDispatchObject* pNew =
        static_cast<OsXmlDispatchObject*>(OsXmlAlloc(sizetBytes, OS_HERE, OS_LOG_MEMORYVIRTUAL));
    if (!pNew)
    {
        OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
        return false;
    }
    // Zeroing the whole block makes every new entry, including the trailing one, count as free,
    // because FreeEntry treats a null object pointer as free.
    memset(pNew, 0, sizetBytes);
    if (pod.m_pDispatchObjects)
    {
        // The old entries move over unchanged and keep their positions. Only then is the old block
        // freed.
        memcpy(pNew, pod.m_pDispatchObjects, static_cast<size_t>(lOld) * sizeof(OsXmlDispatchObject));
        OsXmlFree(pod.m_pDispatchObjects, OS_HERE, OS_LOG_MEMORYVIRTUAL);
    }
    pod.m_pDispatchObjects = pNew;
    pod.m_lDispatchObjects = static_cast<int32_t>(llNew);
    return true;
}

namespace
{
// The first free entry among the first capacity - 1, or null.
OsXmlDispatchObject* FreeEntry(OsXmlDispatchObject* a_pDispatchObjects, int32_t a_lCapacity)
{
    for (int32_t l = 0; l < a_lCapacity - 1; ++l)
    {
        // An entry is free when its object pointer is null. The search stops before index capacity
        // - 1.
        if (!a_pDispatchObjects[l].pvDispatchObj) return &a_pDispatchObjects[l];
    }
    return nullptr;
}
}  // namespace

EOSSTS COsXmlImpl::DispatchAddObject(const char* a_szObjectName, const char* a_szClassName, void* a_pvDispatchObj)
{
    if (!a_szObjectName || !a_szObjectName[0])
    {
        OSLOG(OS_LOG_WARNING, "a_szObjectName is null or empty...");
        return OS_STS_FAILURE;
    }
    if (!a_szClassName || !a_szClassName[0])
    {
        OSLOG(OS_LOG_WARNING, "a_szClassName is null or empty...");
        return OS_STS_FAILURE;
    }
    if (!a_pvDispatchObj)
    {
        OSLOG(OS_LOG_WARNING, "a_pvDispatchObj is null...");
        return OS_STS_FAILURE;
    }
    // The first registration creates the map.
    if (!pod.m_pDispatchObjects && !GrowDispatchObjects()) return OS_STS_FAILURE;

    OsXmlDispatchObject* pEntry = FreeEntry(pod.m_pDispatchObjects, pod.m_lDispatchObjects);
    if (!pEntry)
    {
        // A full map grows once and is searched again. The zeroed entries from the growth are then
        // free.
        if (!GrowDispatchObjects()) return OS_STS_FAILURE;
        pEntry = FreeEntry(pod.m_pDispatchObjects, pod.m_lDispatchObjects);
        if (!pEntry)
        {
            OSLOG(OS_LOG_WARNING, "xml>>> DispatchAddObject failed...");
            return OS_STS_FAILURE;
        }
    }
    // Only the pointers are kept, because the map is moved with memcpy and cleared with memset.
    // The caller's strings and object must therefore stay valid while the map holds them.
    pEntry->szObjectName = a_szObjectName;
    pEntry->szClassName = a_szClassName;
    pEntry->pvDispatchObj = a_pvDispatchObj;
    return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Release.
// ---------------------------------------------------------------------------

// The template and its records are in use while a walk runs: a callback that
// reloads or releases them would leave the walk on freed memory.
bool COsXmlImpl::IsDispatchingOrLog() const
{
    // When no walk is running it returns false without logging. Otherwise it logs, and the caller
    // answers OS_STS_BUSY.
    if (!m_bDispatching) return false;
    OSLOG(OS_LOG_WARNING, "xml>>> Dispatch is running...");
    return true;
}

EOSSTS COsXmlImpl::DispatchUnload()
{
    if (IsDispatchingOrLog()) return OS_STS_BUSY;
    if (pod.m_posxmlTemplate)
    {
        // Deleting the template object releases its callback records with it.
        OsMemDelete(OS_HERE, pod.m_posxmlTemplate);
        // The map is cleared only when a template exists. With no template, the call changes
        // nothing and still succeeds, so a repeated unload is harmless.
        pod.m_lDispatchObjects = 0;
        OsXmlFree(pod.m_pDispatchObjects, OS_HERE, OS_LOG_MEMORYVIRTUAL);
        pod.m_pDispatchObjects = nullptr;
    }
    return OS_STS_SUCCESS;
}
