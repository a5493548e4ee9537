// COsCfgImpl::GetEnvironment: a read-only snapshot of the process environment block.
#include "os_coscfg.h"
#include "os_cosmem.h"

#include <cstring>

namespace
{
// Both blocks are virtual memory of the tracked allocator, so that they can be
// made read-only once filled. Without a memory manager there is no snapshot.
void* AllocSnapshotBlock(size_t a_sizetBytes)
{
    if (!g_posmem) return nullptr;
    return g_posmem->OsMemAlloc(static_cast<uint32_t>(a_sizetBytes), OS_HERE, OS_LOG_MEMORYVIRTUAL, true, nullptr);
}

// The blocks are released as the virtual memory they are, on every path.
void FreeSnapshotBlock(void* a_pvBlock)
{
    if (a_pvBlock && g_posmem) g_posmem->OsMemFree(a_pvBlock, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
}

void MakeSnapshotReadOnly(void* a_pvBlock)
{
    if (g_posmem) g_posmem->SetAccess(a_pvBlock, OS_MEMACCESS_READONLY);
}

// Counts the entries of an environment block and their bytes with terminators.
void MeasureEnvironment(const char* a_szBlock, size_t* a_psizetEntries, size_t* a_psizetBytes)
{
    size_t sizetEntries = 0;
    size_t sizetBytes = 0;
    for (const char* psz = a_szBlock; *psz; psz += strlen(psz) + 1)
    {
        ++sizetEntries;
        sizetBytes += strlen(psz) + 1;
    }
    *a_psizetEntries = sizetEntries;
    *a_psizetBytes = sizetBytes;
}
}  // namespace

void COsCfgImpl::ReleaseEnvironment()
{
    FreeSnapshotBlock(m_posEnvironment);
    FreeSnapshotBlock(m_pszEnvironment);
    m_posEnvironment = nullptr;
    m_pszEnvironment = nullptr;
}

const OsCfgEnv* COsCfgImpl::GetEnvironment()
{
    ReleaseEnvironment();

    char* pszBlock = GetEnvironmentStringsA();
    if (!pszBlock) return nullptr;

    size_t sizetEntries = 0;
    size_t sizetBytes = 0;
    MeasureEnvironment(pszBlock, &sizetEntries, &sizetBytes);

    size_t sizetText = sizetBytes + 1;
    size_t sizetArray = (sizetEntries + 1) * sizeof(OsCfgEnv);
    m_pszEnvironment = static_cast<char*>(AllocSnapshotBlock(sizetText));
    m_posEnvironment = static_cast<OsCfgEnv*>(AllocSnapshotBlock(sizetArray));
    if (!m_pszEnvironment || !m_posEnvironment)
    {
        OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
        ReleaseEnvironment();
        FreeEnvironmentStringsA(pszBlock);
        return nullptr;
    }

    size_t sizetEntry = 0;
    char* pszCopy = m_pszEnvironment;
    for (const char* psz = pszBlock; *psz; psz += strlen(psz) + 1)
    {
        size_t sizetLength = strlen(psz);
        memcpy(pszCopy, psz, sizetLength + 1);
        char* pszEquals = strchr(pszCopy, '=');
        if (pszEquals) *pszEquals = 0;
        // Hidden drive-letter entries ("=C:=C:\...") have an empty name: the next entry takes their slot.
        m_posEnvironment[sizetEntry].m_szName = pszCopy;
        m_posEnvironment[sizetEntry].m_szValue = pszEquals ? pszEquals + 1 : "";
        if (pszCopy[0]) ++sizetEntry;
        pszCopy += sizetLength + 1;
    }
    m_posEnvironment[sizetEntry].m_szName = nullptr;
    m_posEnvironment[sizetEntry].m_szValue = nullptr;

    FreeEnvironmentStringsA(pszBlock);
    MakeSnapshotReadOnly(m_pszEnvironment);
    MakeSnapshotReadOnly(m_posEnvironment);
    return m_posEnvironment;
}
