// Formatted writes through the object's reusable buffer.
#include "os_cosfile_impl.h"
#include "os_cosmem.h"
#include "os_cosstring.h"

void COsFileImpl::ReleasePrintfBuffer()
{
    // The buffer goes back through the allocator that made it; without g_posmem the pointer is
    // only reset.
    if (m_pszPrintfBuffer && g_posmem) g_posmem->OsMemFree(m_pszPrintfBuffer, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
    m_pszPrintfBuffer = nullptr;
}

int32_t COsFileImpl::SetPrintfBufferSize(int32_t a_lBytes)
{
    int32_t lPrevious = static_cast<int32_t>(m_u32PrintfBufferSize);
    // A new size drops the current buffer, and the next VPrintf allocates one of that size; the
    // previous size is returned.
    ReleasePrintfBuffer();
    m_u32PrintfBufferSize = static_cast<uint32_t>(a_lBytes);
    return lPrevious;
}

int32_t COsFileImpl::VPrintf(const char* a_szFormat, va_list a_valist)
{
    if (!a_szFormat)
    {
        OSLOG(OS_LOG_ERROR, "a_szFormat is null...");
        return -1;
    }
    if (!a_valist)
    {
        OSLOG(OS_LOG_ERROR, "a_valist is null...");
        return -1;
    }
    if (!m_pszPrintfBuffer)
    {
        // The buffer is allocated on first use, with the size set last.
        m_pszPrintfBuffer = g_posmem ? static_cast<char*>(g_posmem->OsMemAlloc(m_u32PrintfBufferSize, OS_HERE,
                                                                               OS_LOG_MEMORYVIRTUAL, true, nullptr))
                                     : nullptr;
        if (!m_pszPrintfBuffer)
        {
            OSLOG(OS_LOG_WARNING, "OsMemAlloc failed...");
            return -1;
        }
    }
    int32_t lLength = SStrVprintf(m_pszPrintfBuffer, static_cast<int32_t>(m_u32PrintfBufferSize), a_szFormat, a_valist);
    // An empty or failing format counts as failure, so empty output returns -1 rather than 0.
    if (lLength <= 0) return -1;

    uint32_t u32Written = 0;
    // A write that took no bytes, or reports more than asked, fails; a partial write returns the
    // count taken.
    if (Write(m_pszPrintfBuffer, static_cast<uint32_t>(lLength), &u32Written) != OS_STS_SUCCESS || u32Written == 0 ||
        u32Written > static_cast<uint32_t>(lLength))
    {
        return -1;
    }
    m_pszPrintfBuffer[u32Written] = 0;
    return static_cast<int32_t>(u32Written);
}
