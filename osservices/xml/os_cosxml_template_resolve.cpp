// Resolution of a callback property "object.function": the object comes from
// the map filled by DispatchAddObject, the function is the static member
// Class_function of the object's class, looked up by name in the callback
// module through the file object's procedure lookup.
#include "os_cosxml_internal.h"
#include "os_cosfile_object.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Room for the name Class_function that is looked up.
const int32_t s_lProcedureNameSize = 512;

int HexDigit(char a_ch)
{
    if (a_ch >= '0' && a_ch <= '9') return a_ch - '0';
    if (a_ch >= 'a' && a_ch <= 'f') return a_ch - 'a' + 10;
    if (a_ch >= 'A' && a_ch <= 'F') return a_ch - 'A' + 10;
    return -1;
}
}  // namespace

bool OsXmlIsHex(const char* a_szText)
{
    return a_szText && a_szText[0] == '0' && (a_szText[1] == 'x' || a_szText[1] == 'X');
}

uintptr_t OsXmlHexToPointer(const char* a_szText)
{
    if (OsXmlIsHex(a_szText)) a_szText += 2;
    uintptr_t uValue = 0;
    for (int iDigit; a_szText && (iDigit = HexDigit(*a_szText)) >= 0; ++a_szText)
    {
        uValue = (uValue << 4) | static_cast<uintptr_t>(iDigit);
    }
    return uValue;
}

// The entry registered under exactly this name. A longer registered name that
// merely begins with it is another object and is never taken for it.
OsXmlDispatchObject* COsXmlImpl::FindDispatchObject(const char* a_szName, size_t a_sizetName)
{
    for (int32_t l = 0; l < pod.m_lDispatchObjects && pod.m_pDispatchObjects[l].pvDispatchObj; ++l)
    {
        OsXmlDispatchObject& osxmldispatchobject = pod.m_pDispatchObjects[l];
        if (strncmp(osxmldispatchobject.szObjectName, a_szName, a_sizetName) == 0 &&
            osxmldispatchobject.szObjectName[a_sizetName] == '\0')
        {
            return &osxmldispatchobject;
        }
    }
    return nullptr;
}

// The static member callback named a_szProcedure (Class_function) in the
// callback module; null when there is none.
void* COsXmlImpl::FindCallbackProcedure(const char* a_szProcedure)
{
    if (!pod.m_posfileCallbacks)
    {
        pod.m_posfileCallbacks = OsMemNew<COsFile>(OS_HERE, "COsFile");
        if (!pod.m_posfileCallbacks)
        {
            OSLOG(OS_LOG_WARNING, "OsMemNew failed...%s", a_szProcedure);
            return nullptr;
        }
    }
    return pod.m_posfileCallbacks->GetProcedure(a_szProcedure, pod.m_hCallbackModule, OS_FILEPROCEDURE_XMLCALLBACK);
}

EOSSTS COsXmlImpl::ResolveCallback(const char* a_szProperty, void** a_pvObject,
                                   OsXmlCallbackFunction* a_pvCallbackFunction)
{
    if (!a_szProperty)
    {
        OSLOG(OS_LOG_WARNING, "a_szProperty is null");
        return OS_STS_FAILURE;
    }
    if (!a_pvObject)
    {
        OSLOG(OS_LOG_WARNING, "a_pvObject is null");
        return OS_STS_FAILURE;
    }
    if (!a_pvCallbackFunction)
    {
        OSLOG(OS_LOG_WARNING, "a_pvCallbackFunction is null");
        return OS_STS_FAILURE;
    }
    const char* szDot = strchr(a_szProperty, '.');
    if (!szDot)
    {
        OSLOG(OS_LOG_WARNING, "callback property must be 'object.function'...");
        return OS_STS_FAILURE;
    }
    const int iObject = static_cast<int>(szDot - a_szProperty);

    // The object: a registered name, or a number given as "0x...".
    void* pvObject = nullptr;
    const char* szClass = nullptr;
    if (OsXmlIsHex(a_szProperty))
    {
        pvObject = reinterpret_cast<void*>(OsXmlHexToPointer(a_szProperty));
    }
    else
    {
        if (!pod.m_pDispatchObjects)
        {
            OSLOG(OS_LOG_WARNING, "Must call DispatchAddObject first (null list)...");
            return OS_STS_FAILURE;
        }
        const OsXmlDispatchObject* posxmldispatchobject = FindDispatchObject(a_szProperty, static_cast<size_t>(iObject));
        if (!posxmldispatchobject)
        {
            OSLOG(OS_LOG_WARNING,
                  "could not find <%.*s> in object list. Declare objects in DispatchAddObject() before calling "
                  "DispatchLoad()",
                  iObject, a_szProperty);
            return OS_STS_FAILURE;
        }
        pvObject = posxmldispatchobject->pvDispatchObj;
        szClass = posxmldispatchobject->szClassName;
    }
    if (!pvObject)
    {
        OSLOG(OS_LOG_WARNING, "object <%.*s> evaluates to NULL ", iObject, a_szProperty);
        return OS_STS_FAILURE;
    }

    // The function is only ever found by name. A template that gives a raw
    // address ("0x...") would make the walk jump wherever the text says.
    const char* szFunction = szDot + 1;
    if (OsXmlIsHex(szFunction))
    {
        OSLOG(OS_LOG_WARNING, "callback function <%s> must be named, not given as an address...", szFunction);
        return OS_STS_FAILURE;
    }
    char szProcedure[s_lProcedureNameSize];
    const int32_t lLength = szClass ? SStrPrintf(szProcedure, sizeof(szProcedure), "%s_%s", szClass, szFunction)
                                    : SStrPrintf(szProcedure, sizeof(szProcedure), "%s", szFunction);
    // A name cut to fit would name some other function.
    void* pvFunction = lLength > 0 ? FindCallbackProcedure(szProcedure) : nullptr;
    if (!pvFunction)
    {
        OSLOG(OS_LOG_WARNING, "callback function <%s> evaluates to NULL", szProcedure);
        return OS_STS_FAILURE;
    }
    *a_pvObject = pvObject;
    *a_pvCallbackFunction = reinterpret_cast<OsXmlCallbackFunction>(pvFunction);
    return OS_STS_SUCCESS;
}
