// COsSync: the facade. Each operation checks for its implementation and, for
// the operations of one type, the object's type before it forwards.
#include "os_cossync_internal.h"
#include "os_cosstring.h"

#include <cstring>

// Every no-implementation warning in this file uses this one text.
#define OSSYNC_NOIMPL "sync>>> m_possyncimpl is null..."

COsSync::COsSync() : m_possyncimpl(nullptr)
{
    // The allocation can fail and leave the pointer null; each operation below then logs
    // OSSYNC_NOIMPL and fails, and the destructor does nothing.
    m_possyncimpl = OsMemNew<COsSyncImpl>(OS_HERE, "COsSyncImpl");
}

COsSync::~COsSync()
{
    if (!m_possyncimpl) return;
    // Close runs before the delete so that a group member's slot in the shared block is cleared
    // and the handles are closed while the object still exists.
    m_possyncimpl->Close();
    OsMemDelete(OS_HERE, m_possyncimpl);
}

// Shared guard of the typed operations: it gives false both without an implementation and when the
// object holds another type, so the forwards after it only run on an implementation of the right
// kind.
bool COsSync::IsType(EOSSYNCTYPE a_eossynctype)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return false;
    }
    EOSSYNCTYPE eossynctype = m_possyncimpl->pod.m_eossynctype;
    if (eossynctype == a_eossynctype) return true;
    // The warning is chosen by the type asked for, not the type found: asking for an event on a
    // mutex reports "isn't an event".
    if (a_eossynctype == OS_SYNCTYPE_EVENT)
        OSLOG(OS_LOG_WARNING, "sync>>> sync type isn't an event...%d", static_cast<int>(eossynctype));
    else
        OSLOG(OS_LOG_WARNING, "sync>>> sync type isn't a mutex...%d", static_cast<int>(eossynctype));
    return false;
}

EOSSTS COsSync::EventCreate(const char* a_szName, const char* a_szGroup)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    // No type check here: the implementation's Create decides whether the object is already in
    // use.
    return m_possyncimpl->Create(OS_SYNCTYPE_EVENT, a_szName, a_szGroup);
}

EOSSTS COsSync::EventOpen(const char* a_szName)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_possyncimpl->Open(OS_SYNCTYPE_EVENT, a_szName);
}

void COsSync::EventClose()
{
    if (!m_possyncimpl) return;
    EOSSYNCTYPE eossynctype = m_possyncimpl->pod.m_eossynctype;
    // Closing a free object, including one closed before, returns without a warning line.
    if (eossynctype == OS_SYNCTYPE_UNDEFINED) return;
    if (eossynctype == OS_SYNCTYPE_EVENT)
        m_possyncimpl->Close();
    else
        OSLOG(OS_LOG_WARNING, "sync>>> not an event...%d", static_cast<int>(eossynctype));
}

const char* COsSync::LastRefusal() const
{
    // Gives a constant text even without an implementation, so a caller can print it without a
    // null test.
    return m_possyncimpl ? m_possyncimpl->LastRefusal() : "no implementation";
}

EOSSTS COsSync::EventSet()
{
    return IsType(OS_SYNCTYPE_EVENT) ? m_possyncimpl->Set() : OS_STS_FAILURE;
}

void COsSync::EventReset()
{
    if (IsType(OS_SYNCTYPE_EVENT)) m_possyncimpl->Reset();
}

// Events and mutexes share the implementation's Wait; the type check is the only difference
// between EventWait and MutexWait.
EOSSTS COsSync::EventWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName)
{
    return IsType(OS_SYNCTYPE_EVENT) ? m_possyncimpl->Wait(a_dwMilliseconds, a_szName, a_sizetName) : OS_STS_FAILURE;
}

EOSSTS COsSync::EventWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess)
{
    return IsType(OS_SYNCTYPE_EVENT) ? m_possyncimpl->WatchProcess(a_lProcessId, a_hProcess) : OS_STS_FAILURE;
}

EOSSTS COsSync::MutexCreate(const char* a_szName, const char* a_szGroup)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_possyncimpl->Create(OS_SYNCTYPE_MUTEX, a_szName, a_szGroup);
}

EOSSTS COsSync::MutexOpen(const char* a_szName)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    return m_possyncimpl->Open(OS_SYNCTYPE_MUTEX, a_szName);
}

void COsSync::MutexClose()
{
    if (!m_possyncimpl) return;
    EOSSYNCTYPE eossynctype = m_possyncimpl->pod.m_eossynctype;
    if (eossynctype == OS_SYNCTYPE_UNDEFINED) return;
    if (eossynctype == OS_SYNCTYPE_MUTEX)
        m_possyncimpl->Close();
    else
        OSLOG(OS_LOG_WARNING, "sync>>> sync type isn't a mutex...%d", static_cast<int>(eossynctype));
}

EOSSTS COsSync::MutexWait(DWORD a_dwMilliseconds, char* a_szName, size_t a_sizetName)
{
    return IsType(OS_SYNCTYPE_MUTEX) ? m_possyncimpl->Wait(a_dwMilliseconds, a_szName, a_sizetName) : OS_STS_FAILURE;
}

void COsSync::MutexRelease(const char* a_szName)
{
    if (IsType(OS_SYNCTYPE_MUTEX)) m_possyncimpl->Release(a_szName);
}

EOSSTS COsSync::MutexWatchProcess(int32_t a_lProcessId, HANDLE a_hProcess)
{
    return IsType(OS_SYNCTYPE_MUTEX) ? m_possyncimpl->WatchProcess(a_lProcessId, a_hProcess) : OS_STS_FAILURE;
}

EOSSYNCTYPE COsSync::GetType()
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_SYNCTYPE_UNDEFINED;
    }
    // OS_SYNCTYPE_UNDEFINED comes back both for a free object and with no implementation; only the
    // warning line tells these apart.
    return m_possyncimpl->pod.m_eossynctype;
}

EOSSTS COsSync::GetName(char* a_szName, int32_t a_lSize)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    // Nothing copied is no success.
    if (!a_szName || a_lSize <= 0)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szName is null or a_lSize is 0...");
        return OS_STS_FAILURE;
    }
    SStrCpy(a_szName, a_lSize, m_possyncimpl->pod.m_szName);
    // Nor is a cut one: it names another object.
    return strlen(m_possyncimpl->pod.m_szName) < static_cast<size_t>(a_lSize) ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
}

EOSSTS COsSync::GetGroup(char* a_szGroup, int32_t a_lSize)
{
    if (!m_possyncimpl)
    {
        OSLOG(OS_LOG_WARNING, OSSYNC_NOIMPL);
        return OS_STS_FAILURE;
    }
    if (!a_szGroup || a_lSize <= 0)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szGroup is null or a_lSize is 0...");
        return OS_STS_FAILURE;
    }
    SStrCpy(a_szGroup, a_lSize, m_possyncimpl->pod.m_szGroup);
    // Same test as GetName: the group's length must be below a_lSize, otherwise the copy was cut.
    return strlen(m_possyncimpl->pod.m_szGroup) < static_cast<size_t>(a_lSize) ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
}
