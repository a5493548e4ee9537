// COsMem: the process-wide memory facade. Every operation checks for its
// implementation first; without one it logs and fails.
#include "os_cosmem_internal.h"

// Holds the pointer by which the rest of the program reaches the memory manager, and gives each
// facade call to COsMemImpl with the same arguments and result. The constructor registers the
// facade and creates the implementation, and the destructor undoes both in reverse. Without an
// implementation each call returns its own failure value: null for addresses, OS_STS_FAILURE for
// statuses, OS_SHAREDMODE_UNDEFINED for the mode, 1 for the granularity, or nothing. Several calls
// also log the caller's position, so the log shows where the request came from.
COsMem* g_posmem = nullptr;

// g_posmem is set before the implementation is made, and m_posmemimpl starts null. If OsMemNew
// gives null, the facade is still registered, and every call takes the no-implementation path
// instead of reaching a missing object.
COsMem::COsMem(EOSMEMMETHOD a_eosmemmethod, bool a_bOwned) : m_posmemimpl(nullptr)
{
    g_posmem = this;
    m_posmemimpl = OsMemNew<COsMemImpl>(OS_HERE, "COsMemImpl", a_eosmemmethod, a_bOwned);
}

// g_posmem is cleared only while it still points here. If a newer facade has registered,
// destroying an older one leaves the newer one in place. Blocks still in the table are not
// released.
COsMem::~COsMem()
{
    // An implementation that is not owned belongs to whoever handed it over.
    if (m_posmemimpl && m_posmemimpl->pod.m_bOwned) OsMemDelete(OS_HERE, m_posmemimpl);
    m_posmemimpl = nullptr;
    if (g_posmem == this) g_posmem = nullptr;
}

// Beside the warning, the error line carries the caller's module and line, naming the allocation
// that found no manager. The null result looks the same as a failed allocation.
void* COsMem::OsMemAlloc(uint32_t a_u32Size, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock,
                         const char* a_szName)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_AT(a_szModule, a_iLine, OS_LOG_ERROR, "mem>>> Error occurred here...");
        return nullptr;
    }
    return m_posmemimpl->OsMemAlloc(a_u32Size, a_szModule, a_iLine, a_eoslogflag, a_bLock, a_szName);
}

// Without an implementation nothing is released and nothing is checked against the table; only the
// warning is written.
void COsMem::OsMemFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, bool a_bLock)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->OsMemFree(a_pvMem, a_szModule, a_iLine, a_eoslogflag, a_bLock);
}

// The handle is not given to GlobalFree or a callback here; it stays as it was.
void COsMem::OsMemFreeHandle(HANDLE a_handle, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag,
                             bool a_bLock)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->OsMemFreeHandle(a_handle, a_szModule, a_iLine, a_eoslogflag, a_bLock);
}

void* COsMem::OsMemLock(HANDLE a_handle)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return nullptr;
    }
    return m_posmemimpl->OsMemLock(a_handle);
}

void COsMem::OsMemUnlock(HANDLE a_handle)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->OsMemUnlock(a_handle);
}

// The block's page protection stays unchanged.
EOSSTS COsMem::SetAccess(void* a_pvMem, EOSMEMACCESS a_eosmemaccess)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->SetAccess(a_pvMem, a_eosmemaccess);
}

// Any callbacks installed earlier cannot be reached without an implementation, so none is
// installed or replaced.
EOSSTS COsMem::OsMemSetCallbacks(OsMemAllocProc a_pfnalloc, OsMemFreeProc a_pfnfree, OsMemLockProc a_pfnlock,
                                 OsMemUnlockProc a_pfnunlock)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemSetCallbacks(a_pfnalloc, a_pfnfree, a_pfnlock, a_pfnunlock);
}

EOSSTS COsMem::OsMemAddExternal(void* a_pvMem, uint32_t a_u32Size)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemAddExternal(a_pvMem, a_u32Size);
}

// 1 is the neutral granularity: rounding a size up to a multiple of 1 gives back the same size,
// for example 4097 stays 4097.
uint32_t COsMem::OsMemGetGranularity()
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return 1;
    }
    return m_posmemimpl->OsMemGetGranularity();
}

// Returns failure rather than "not checked", so a caller cannot take a missing manager for valid
// heaps.
EOSSTS COsMem::OsMemHeapCheck(const char* a_szModule, int a_iLine)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemHeapCheck(a_szModule, a_iLine);
}

void* COsMem::OsMemReserve(uint64_t a_u64Size)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return nullptr;
    }
    return m_posmemimpl->OsMemReserve(a_u64Size);
}

void COsMem::OsMemRelease(void* a_pvMem)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->OsMemRelease(a_pvMem);
}

void* COsMem::OsMemSharedAlloc(EOSSHAREDALLOC a_eossharedalloc, const char* a_szName, uint32_t a_sizetSize,
                               uint32_t a_sizetOffset, int32_t a_sizetView, EOSSHAREDLOCK a_eossharedlock,
                               uint8_t a_u8Flags, const char* a_szModule, int a_iLine)
{
    // Shared, remapped and per-thread requests add OSMEMLOG_HERE with the caller's module and line
    // to the warning.
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }
    return m_posmemimpl->OsMemSharedAlloc(a_eossharedalloc, a_szName, a_sizetSize, a_sizetOffset, a_sizetView,
                                          a_eossharedlock, a_u8Flags, a_szModule, a_iLine);
}

void* COsMem::OsMemRemap(void* a_pvMem, uint32_t a_sizetOffset, uint32_t a_sizetLength, const char* a_szModule,
                         int a_iLine, bool a_bLock)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }
    return m_posmemimpl->OsMemRemap(a_pvMem, a_sizetOffset, a_sizetLength, a_szModule, a_iLine, a_bLock);
}

// On this path a_posmemsettings is not written, so the caller's structure keeps whatever it held
// before.
EOSSTS COsMem::OsMemGetSettings(const void* a_pvMem, OsMemSettings* a_posmemsettings, bool a_bQuiet)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemGetSettings(a_pvMem, a_posmemsettings, a_bQuiet);
}

EOSSTS COsMem::OsMemGetFileSettings(const char* a_szFile, OsMemSettings* a_posmemsettings, bool a_bQuiet)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemGetFileSettings(a_szFile, a_posmemsettings, a_bQuiet);
}

EOSSTS COsMem::OsMemLockFile(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemLockFile(a_pvMem, a_szModule, a_iLine);
}

EOSSTS COsMem::OsMemIsFileLocked(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemIsFileLocked(a_pvMem, a_szModule, a_iLine);
}

EOSSTS COsMem::OsMemUnlockFile(void* a_pvMem, const char* a_szModule, int a_iLine)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemUnlockFile(a_pvMem, a_szModule, a_iLine);
}

EOSSTS COsMem::OsMemFlush(void* a_pvMem)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_posmemimpl->OsMemFlush(a_pvMem);
}

// Passes true, so the implementation logs the new mode; the previous mode is returned to the
// caller.
EOSSHAREDMODE COsMem::OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return OS_SHAREDMODE_UNDEFINED;
    }
    return m_posmemimpl->OsMemSetSharedMode(a_eossharedmode, true);
}

// Passes false and discards the previous mode. Success only means an implementation took the new
// mode.
EOSSTS COsMem::OsMemSetSharedMode(EOSSHAREDMODE a_eossharedmode, const char* a_szModule, int a_iLine)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return OS_STS_FAILURE;
    }
    m_posmemimpl->OsMemSetSharedMode(a_eossharedmode, false);
    return OS_STS_SUCCESS;
}

// a_u64Bytes and the name are not checked here; a refused argument is the implementation's
// warning.
void* COsMem::OsMemThreadSafeAlloc(const char* a_szName, uint64_t a_u64Bytes, const char* a_szModule, int a_iLine,
                                   uint32_t a_eoslogflag)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }
    return m_posmemimpl->OsMemThreadSafeAlloc(a_szName, a_u64Bytes, a_szModule, a_iLine, a_eoslogflag);
}

// The position is logged on release too, because no thread's block of that name is freed and no
// sweep of ended threads runs.
void COsMem::OsMemThreadSafeFree(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return;
    }
    m_posmemimpl->OsMemThreadSafeFree(a_szName, a_szModule, a_iLine, a_eoslogflag);
}
