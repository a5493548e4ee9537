/*
 * Copies the given bytes so that they end exactly where a committed read-write page meets a
 * no-access page, and releases both pages on destruction.
 */
#include "os_teststring.h"

#include <cstring>

namespace ostest
{
GuardedBytes::GuardedBytes(const void* a_pvData, size_t a_sizetBytes)
{
    SYSTEM_INFO systeminfo;
    GetSystemInfo(&systeminfo);
    size_t sizetPage = systeminfo.dwPageSize;
    m_pvBase = VirtualAlloc(nullptr, 2 * sizetPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!m_pvBase) return;
    char* pcBase = static_cast<char*>(m_pvBase);
    DWORD dwOld = 0;
    VirtualProtect(pcBase + sizetPage, sizetPage, PAGE_NOACCESS, &dwOld);
    // The byte just past the data is the first byte of the no-access page.
    m_pvData = pcBase + sizetPage - a_sizetBytes;
    memcpy(m_pvData, a_pvData, a_sizetBytes);
}

GuardedBytes::~GuardedBytes()
{
    if (m_pvBase) VirtualFree(m_pvBase, 0, MEM_RELEASE);
}
}  // namespace ostest
