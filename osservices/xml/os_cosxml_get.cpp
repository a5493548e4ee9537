// Reading the current node: names, data and property values copied into the
// caller's buffer (never more than its size, terminator included), and the
// in-place pointers of the dispatcher.
#include "os_cosxml_internal.h"

#include <cstring>

namespace
{
// Copies a_lLength bytes and a terminator; the caller has checked that they fit.
void CopyOut(char* a_szDest, const char* a_pchSource, int32_t a_lLength)
{
    memcpy(a_szDest, a_pchSource, static_cast<size_t>(a_lLength));
    a_szDest[a_lLength] = '\0';
}

// Empties a buffer that has room for a terminator.
void Empty(char* a_szValue, int32_t a_lValue)
{
    if (a_szValue && a_lValue > 0) a_szValue[0] = '\0';
}

// The searched name matches when its first lName bytes are the atom's name,
// so a searched name that begins with the atom's name matches as well. The
// comparison stops at the searched name's terminator, never reading past it.
bool NameMatches(const char* a_szSearched, const char* a_pchName, int32_t a_lName)
{
    for (int32_t l = 0; l < a_lName; ++l)
    {
        if (a_szSearched[l] != a_pchName[l]) return false;
        if (a_szSearched[l] == '\0') return true;
    }
    return true;
}
}  // namespace

EOSSTS COsXmlImpl::NodeGetName(char* a_szName, int32_t a_lName)
{
    if (!a_szName)
    {
        OSLOG(OS_LOG_WARNING, "a_szName is null...");
        return OS_STS_FAILURE;
    }
    if (a_lName <= 0)
    {
        OSLOG(OS_LOG_WARNING, "a_lName is too small...%d", a_lName);
        return OS_STS_FAILURE;
    }
    OsXmlAtom* posxmlatom = CurrentAtom();
    if (!posxmlatom) return OS_STS_NOMORE;
    if (posxmlatom->lName >= a_lName) return OS_STS_NOMEMORY;
    CopyOut(a_szName, pod.m_szText + posxmlatom->szName, posxmlatom->lName);
    return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::NodeGetData(char* a_szData, int32_t a_lData)
{
    // Without a buffer there is nowhere to copy to; a size of 0 or less fails below with 2.
    if (!a_szData)
    {
        OSLOG(OS_LOG_WARNING, "a_szData is null...");
        return OS_STS_FAILURE;
    }
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    OsXmlAtom* posxmlatom = CurrentAtom();
    if (!posxmlatom) return OS_STS_NOMORE;
    if (posxmlatom->lData >= a_lData) return OS_STS_NOMEMORY;
    CopyOut(a_szData, pod.m_szText + posxmlatom->szData, posxmlatom->lData);
    return OS_STS_SUCCESS;
}

EOSSTS COsXmlImpl::NodeGetProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue)
{
    if (!a_szProperty)
    {
        OSLOG(OS_LOG_WARNING, "a_szProperty is null...");
        return OS_STS_FAILURE;
    }
    if (!a_szValue)
    {
        OSLOG(OS_LOG_WARNING, "a_szValue is null...");
        return OS_STS_FAILURE;
    }
    // A buffer without room for a terminator is never written, not even emptied.
    if (!IsLoadedOrLog())
    {
        Empty(a_szValue, a_lValue);
        return OS_STS_FAILURE;
    }
    OsXmlAtom* posxmlatomTag = CurrentAtom();
    if (!posxmlatomTag)
    {
        Empty(a_szValue, a_lValue);
        return OS_STS_NOMORE;
    }

    // The tag's properties are the property atoms of its depth right behind it.
    for (int32_t l = static_cast<int32_t>(posxmlatomTag - pod.m_posxmlatom) + 1; l < pod.m_lAtomsInUse; ++l)
    {
        const OsXmlAtom& osxmlatom = pod.m_posxmlatom[l];
        if (osxmlatom.eosxmltype != OS_XML_TYPE_PROPERTY || osxmlatom.lDepth != posxmlatomTag->lDepth) break;
        if (!NameMatches(a_szProperty, pod.m_szText + osxmlatom.szName, osxmlatom.lName)) continue;
        if (osxmlatom.lData < a_lValue)
        {
            CopyOut(a_szValue, pod.m_szText + osxmlatom.szData, osxmlatom.lData);
            return OS_STS_SUCCESS;
        }
        Empty(a_szValue, a_lValue);
        return OS_STS_NOMEMORY;
    }
    return OS_STS_FAILURE;
}

EOSSTS COsXmlImpl::NodeGetDataOffset(int32_t* a_plOffset, int32_t* a_plSize)
{
    if (!a_plOffset)
    {
        OSLOG(OS_LOG_WARNING, "a_plOffset is null...");
        return OS_STS_FAILURE;
    }
    if (!a_plSize)
    {
        OSLOG(OS_LOG_WARNING, "a_plSize is null...");
        return OS_STS_FAILURE;
    }
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    OsXmlAtom* posxmlatom = CurrentAtom();
    if (!posxmlatom) return OS_STS_NOMORE;
    *a_plOffset = posxmlatom->szData;
    *a_plSize = posxmlatom->lData;
    return OS_STS_SUCCESS;
}

int32_t COsXmlImpl::NodeGetDepth()
{
    if (!IsLoadedOrLog()) return -1;
    OsXmlAtom* posxmlatom = CurrentAtom();
    return posxmlatom ? posxmlatom->lDepth : -1;
}

EOSSTS COsXmlImpl::GetDeclarationProperty(const char* a_szProperty, char* a_szValue, int32_t a_lValue)
{
    if (!a_szProperty)
    {
        OSLOG(OS_LOG_WARNING, "a_szProperty is null...");
        return OS_STS_FAILURE;
    }
    if (!a_szValue)
    {
        OSLOG(OS_LOG_WARNING, "a_szValue is null...");
        return OS_STS_FAILURE;
    }
    if (a_lValue <= 0)
    {
        OSLOG(OS_LOG_WARNING, "a_lValue is too small...%ld", static_cast<long>(a_lValue));
        return OS_STS_FAILURE;
    }
    Empty(a_szValue, a_lValue);
    if (!IsLoadedOrLog()) return OS_STS_FAILURE;
    if (!pod.m_posxmlatomDeclaration) return OS_STS_NOMORE;

    for (int32_t l = 0; l < pod.m_lDeclarationsInUse; ++l)
    {
        const OsXmlAtom& osxmlatom = pod.m_posxmlatomDeclaration[l];
        if (!NameMatches(a_szProperty, pod.m_szText + osxmlatom.szName, osxmlatom.lName)) continue;
        if (osxmlatom.lData >= a_lValue) return OS_STS_NOMEMORY;
        CopyOut(a_szValue, pod.m_szText + osxmlatom.szData, osxmlatom.lData);
        return OS_STS_SUCCESS;
    }
    return OS_STS_FAILURE;
}

// ---------------------------------------------------------------------------
// In-place pointers. The byte after the name or data is replaced by a
// terminator and kept, so that the restore leaves the copy as it was.
// ---------------------------------------------------------------------------

char* COsXmlImpl::TerminateInPlace(Replaced* a_preplaced, int32_t a_lOffset, int32_t a_lLength)
{
    // A second call before the restore must not keep its own terminator as the byte to put back.
    Restore(a_preplaced);
    char* pch = pod.m_szText + a_lOffset + a_lLength;
    a_preplaced->m_pch = pch;
    a_preplaced->m_ch = *pch;
    *pch = '\0';
    return pod.m_szText + a_lOffset;
}

void COsXmlImpl::Restore(Replaced* a_preplaced)
{
    if (!a_preplaced->m_pch) return;
    *a_preplaced->m_pch = a_preplaced->m_ch;
    a_preplaced->m_pch = nullptr;
}

char* COsXmlImpl::NodeGetNamePointer()
{
    OsXmlAtom* posxmlatom = CurrentAtom();
    if (!posxmlatom) return nullptr;
    return TerminateInPlace(&m_replacedName, posxmlatom->szName, posxmlatom->lName);
}

void COsXmlImpl::NodeRestoreName()
{
    Restore(&m_replacedName);
}

char* COsXmlImpl::NodeGetDataPointer()
{
    if (!IsLoadedOrLog()) return nullptr;
    OsXmlAtom* posxmlatom = CurrentAtom();
    if (!posxmlatom) return nullptr;
    return TerminateInPlace(&m_replacedData, posxmlatom->szData, posxmlatom->lData);
}

void COsXmlImpl::NodeRestoreData()
{
    if (!IsLoadedOrLog()) return;
    Restore(&m_replacedData);
}
