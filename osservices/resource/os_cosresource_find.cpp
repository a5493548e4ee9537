// COsResourceImpl: enumerating the names of a module's raw-data resources.
//
// FindFirst collects every name into one buffer of NUL-separated names, ended
// by an empty name; FindNext hands them out from a cursor. The module is free
// again before FindFirst returns.
#include "os_cosresource_impl.h"
#include "os_coslocale.h"
#include "os_cosmem.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
BOOL CALLBACK CollectResourceName(HMODULE /*a_hmodule*/, LPCWSTR /*a_wszType*/, LPWSTR a_wszName,
                                  LONG_PTR a_lParam)
{
    // Resources identified by a number have no name to hand out.
    if (IS_INTRESOURCE(a_wszName)) return TRUE;
    return reinterpret_cast<COsResourceImpl*>(a_lParam)->CollectName(a_wszName) ? TRUE : FALSE;
}

// The name in UTF-8, cut to OS_RESOURCE_ENUMNAMEMAX bytes without splitting a
// character; empty when it cannot be converted.
void NameFromWide(const wchar_t* a_wszName, char (&a_szName)[OS_RESOURCE_ENUMNAMEMAX + 1])
{
    // Each UTF-16 unit takes at most 3 UTF-8 bytes, so this holds any name
    // already cut to the maximum number of units.
    wchar_t wszCut[OS_RESOURCE_ENUMNAMEMAX + 1];
    char szUtf8[3 * OS_RESOURCE_ENUMNAMEMAX + 1];
    SWcsNcpy(wszCut, OS_RESOURCE_ENUMNAMEMAX + 1, a_wszName, OS_RESOURCE_ENUMNAMEMAX);
    a_szName[0] = 0;
    if (!COsLocale::CopyUtf8FromUnicode(szUtf8, sizeof(szUtf8), wszCut)) return;

    size_t sizetLength = strlen(szUtf8);
    if (sizetLength > static_cast<size_t>(OS_RESOURCE_ENUMNAMEMAX))
    {
        sizetLength = OS_RESOURCE_ENUMNAMEMAX;
        // Back off over continuation bytes to the start of the cut character.
        while (sizetLength > 0 && (static_cast<unsigned char>(szUtf8[sizetLength]) & 0xC0) == 0x80) --sizetLength;
    }
    memcpy(a_szName, szUtf8, sizetLength);
    a_szName[sizetLength] = 0;
}
}  // namespace

bool COsResourceImpl::CollectName(const wchar_t* a_wszName)
{
    char szName[OS_RESOURCE_ENUMNAMEMAX + 1];
    NameFromWide(a_wszName, szName);
    size_t sizetLength = strlen(szName);
    if (!sizetLength) return true;

    // The last byte of the buffer stays zero: the list always ends with an
    // empty name, even when the names fill it.
    size_t sizetRoom = static_cast<size_t>(pod.m_pszEnum + OS_RESOURCE_ENUMSIZE - 1 - pod.m_pszEnumCursor);
    if (sizetLength + 1 > sizetRoom) return false;
    memcpy(pod.m_pszEnumCursor, szName, sizetLength + 1);
    pod.m_pszEnumCursor += sizetLength + 1;
    return true;
}

EOSSTS COsResourceImpl::FindFirst(const char* a_szLibrary, char* a_szResourceName, int32_t a_lSize)
{
    if (!a_szResourceName)
    {
        OSLOG(OS_LOG_WARNING, "a_szResourceName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (pod.m_pszEnum)
    {
        memset(pod.m_pszEnum, 0, OS_RESOURCE_ENUMSIZE);
    }
    else
    {
        if (g_posmem)
            pod.m_pszEnum =
                static_cast<char*>(g_posmem->OsMemAlloc(OS_RESOURCE_ENUMSIZE, OS_HERE, OS_LOG_MEMORY, true, nullptr));
        if (!pod.m_pszEnum)
        {
            OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
            return OS_STS_FAILURE;
        }
        memset(pod.m_pszEnum, 0, OS_RESOURCE_ENUMSIZE);
    }
    pod.m_pszEnumCursor = pod.m_pszEnum;

    // The module is only mapped for its resources: none of its code runs.
    OsResourceModule osresourcemodule;
    if (!OsResourceSelectModule(a_szLibrary, true, &osresourcemodule))
    {
        OSLOG(OS_LOG_ERROR, "LoadLibraryEx failed...<%s>", a_szLibrary);
        return OS_STS_FAILURE;
    }
    EnumResourceNamesW(osresourcemodule.Get(), OS_RESOURCE_RTRCDATA, CollectResourceName,
                       reinterpret_cast<LONG_PTR>(this));
    osresourcemodule.Reset();   // frees it only when loaded here

    pod.m_pszEnumCursor = pod.m_pszEnum;
    return FindNext(a_szResourceName, a_lSize);
}

EOSSTS COsResourceImpl::FindNext(char* a_szResourceName, int32_t a_lSize)
{
    if (!pod.m_pszEnum)
    {
        OSLOG(OS_LOG_ERROR, "must call FindFirst first...");
        return OS_STS_FAILURE;
    }
    if (!a_szResourceName)
    {
        OSLOG(OS_LOG_WARNING, "a_szResourceName is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (!pod.m_pszEnumCursor || !*pod.m_pszEnumCursor) return OS_STS_NOMORE;
    SStrCpy(a_szResourceName, a_lSize, pod.m_pszEnumCursor);
    // A name cut to fit names another resource, or none. The enumeration goes
    // on past it all the same: the next call gives the next name.
    size_t sizetLength = strlen(pod.m_pszEnumCursor);
    pod.m_pszEnumCursor += sizetLength + 1;
    return a_lSize > 0 && sizetLength < static_cast<size_t>(a_lSize) ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
}

void COsResourceImpl::FindClose()
{
    // Without a memory manager the buffer cannot be handed back; it only
    // exists when one was there to give it.
    if (pod.m_pszEnum && g_posmem) g_posmem->OsMemFree(pod.m_pszEnum, OS_HERE, OS_LOG_MEMORY, true);
    pod.m_pszEnum = nullptr;
    pod.m_pszEnumCursor = nullptr;
}
