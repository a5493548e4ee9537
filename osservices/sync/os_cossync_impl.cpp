// COsSyncImpl: creating, opening and closing an event or mutex, setting and
// resetting events, and watching a process.
#include "os_cossync_internal.h"
#include "os_coscfg_security.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstring>

// pod starts value-initialised, the same value Close restores at its end, so a new object passes
// the "already in use" checks of Create and Open.
COsSyncImpl::COsSyncImpl() : pod(), m_szRefusal("")
{
}

COsSyncImpl::~COsSyncImpl()
{
    // Close also runs for an object whose Create or Open failed or was never called. It releases
    // the group slot, the handle and any watched process.
    Close();
}

// Events pass from any thread. A mutex passes only on the thread that last ran Create or Open. The
// id is stored as int32_t and cast back to DWORD for the comparison.
bool COsSyncImpl::OnOwnThread()
{
    if (pod.m_eossynctype != OS_SYNCTYPE_MUTEX) return true;
    // A mutex belongs to a thread: used from another, a wait would take it
    // for that thread and a release would fail.
    DWORD dwThreadId = GetCurrentThreadId();
    if (static_cast<DWORD>(pod.m_lThreadId) == dwThreadId) return true;
    OSLOG(OS_LOG_ERROR, "sync>>> a mutex can only be used in the thread that created it...%ld != %ld",
          static_cast<long>(pod.m_lThreadId), static_cast<long>(dwThreadId));
    return false;
}

// Keeps the reason for the caller and hands back the status. The one-argument calls rely on a
// default status declared with the method.
EOSSTS COsSyncImpl::Refuse(const char* a_szReason, EOSSTS a_eossts)
{
    m_szRefusal = a_szReason;
    return a_eossts;
}

EOSSTS COsSyncImpl::Create(EOSSYNCTYPE a_eossynctype, const char* a_szName, const char* a_szGroup)
{
    OSLOG_DEBUG("sync>>> Create(%s,%s,%s)", OsSyncTypeName(a_eossynctype), a_szName ? a_szName : "null",
                a_szGroup ? a_szGroup : "null");
    // Cleared first, so a reason left from an earlier call is not reported for this one.
    m_szRefusal = "";
    bool bNamed = a_szName && a_szName[0];
    bool bGroup = a_szGroup && a_szGroup[0];
    if (bGroup && !bNamed)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> cannot specify a group for an unnamed event...");
        return Refuse("a group member needs a name");
    }
    if (a_eossynctype == OS_SYNCTYPE_MUTEX && !bNamed)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a mutex must have a name...");
        return Refuse("a mutex needs a name");
    }
    // Checked after the argument rules, so a bad argument is reported as such even on an object
    // already in use.
    if (pod.m_eossyncstate != OS_SYNCSTATE_UNDEFINED)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> this object is already in use...");
        return Refuse("this object is already in use");
    }
    char szKernel[OS_PATH_SIZE];
    // Only the length is checked here. MakeHandle rebuilds the kernel name from pod.m_szName. For
    // example, "Global\x" keeps its single prefix and "x" becomes "Global\x".
    if (bNamed && !OsSyncKernelName(szKernel, a_szName))
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szName is too long...<%s>", a_szName);
        return Refuse("the name is too long");
    }
    // The group becomes a file name in the common folder: one plain name, no path.
    if (bGroup && (!OsFilePathIsPlainName(a_szGroup) || strlen(a_szGroup) >= static_cast<size_t>(OS_PATH_SIZE)))
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szGroup is not a plain file name...<%s>", a_szGroup);
        return Refuse("the group's name is not a plain file name");
    }

    // The state is written before any handle exists, so a failure below can hand everything to
    // Close, which resets pod.
    pod.m_eossyncstate = OS_SYNCSTATE_CREATE;
    pod.m_eossynctype = a_eossynctype;
    pod.m_lThreadId = static_cast<int32_t>(GetCurrentThreadId());
    SStrCpy(pod.m_szName, OS_PATH_SIZE, bNamed ? a_szName : "");
    SStrCpy(pod.m_szGroup, OS_PATH_SIZE, bGroup ? a_szGroup : "");
    // A group wins over a plain name. Name "a" with group "g" gives GROUP, "a" alone gives NAMED,
    // and neither gives UNNAMED.
    pod.m_eossyncnaming = bGroup ? OS_SYNCNAMING_GROUP : (bNamed ? OS_SYNCNAMING_NAMED : OS_SYNCNAMING_UNNAMED);

    EOSSTS eossts = MakeHandle();
    // The group is joined only once the object exists, so a slot never names an object that is not
    // there yet.
    if (eossts == OS_STS_SUCCESS && bGroup) eossts = JoinGroup();
    if (eossts != OS_STS_SUCCESS)
    {
        Close();
        return eossts;
    }
    // A successful create of an existing named object leaves ERROR_ALREADY_EXISTS as the last
    // error. It is cleared so callers do not read it as a failure.
    SetLastError(0);
    return OS_STS_SUCCESS;
}

EOSSTS COsSyncImpl::MakeHandle()
{
    bool bNamed = pod.m_szName[0] != 0;
    char szKernel[OS_PATH_SIZE] = "";
    // The return value is ignored because Create has already refused a name that would not fit.
    if (bNamed) OsSyncKernelName(szKernel, pod.m_szName);
    // Unnamed objects, and named ones created before the security sets are built, get the system's
    // default security.
    SECURITY_ATTRIBUTES* psa = bNamed ? OsSyncSecurity(pod.m_eossynctype) : nullptr;
    switch (pod.m_eossynctype)
    {
    // A named object asks for what the library does with it and no more: the
    // plain calls ask for every right, which a process of another user (or
    // of another integrity level) is not granted on an object that already
    // exists, and would be refused.
    case OS_SYNCTYPE_EVENT:
        // Auto-reset, not signalled: one wait takes one set.
        pod.m_hSync = CreateEventExA(psa, bNamed ? szKernel : nullptr, 0,
                                     bNamed ? OS_SECURITY_EVENTRIGHTS : EVENT_ALL_ACCESS);
        if (!pod.m_hSync)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> CreateEvent failed...");
            return Refuse("the system refused to create the event");
        }
        return OS_STS_SUCCESS;
    // Create refuses an unnamed mutex, so szKernel is never empty here. Flags 0 mean the mutex
    // starts unowned.
    case OS_SYNCTYPE_MUTEX:
        pod.m_hSync = CreateMutexExA(psa, szKernel, 0, OS_SECURITY_MUTEXRIGHTS);
        if (!pod.m_hSync)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> CreateMutex failed...");
            return Refuse("the system refused to create the mutex");
        }
        return OS_STS_SUCCESS;
    default:
        OSLOG(OS_LOG_WARNING, "sync>>> unrecognized m_eossynctype...%d", static_cast<int>(pod.m_eossynctype));
        // No refusal text is recorded for an unknown type.
        return OS_STS_FAILURE;
    }
}

// Open is like Create, but it takes a name only and no group. The object is always NAMED.
EOSSTS COsSyncImpl::Open(EOSSYNCTYPE a_eossynctype, const char* a_szName)
{
    OSLOG_DEBUG("sync>>> Open(%s,%s)", OsSyncTypeName(a_eossynctype), a_szName ? a_szName : "null");
    m_szRefusal = "";
    if (!a_szName || !a_szName[0])
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szName is null or empty...");
        return Refuse("the name is null or empty");
    }
    if (pod.m_eossyncstate != OS_SYNCSTATE_UNDEFINED)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> this object is already in use...");
        return Refuse("this object is already in use");
    }
    char szKernel[OS_PATH_SIZE];
    if (!OsSyncKernelName(szKernel, a_szName))
    {
        OSLOG(OS_LOG_WARNING, "sync>>> a_szName is too long...<%s>", a_szName);
        return Refuse("the name is too long");
    }

    pod.m_eossyncstate = OS_SYNCSTATE_OPEN;
    pod.m_eossynctype = a_eossynctype;
    pod.m_lThreadId = static_cast<int32_t>(GetCurrentThreadId());
    SStrCpy(pod.m_szName, OS_PATH_SIZE, a_szName);
    pod.m_eossyncnaming = OS_SYNCNAMING_NAMED;

    EOSSTS eossts = OpenHandle();
    if (eossts != OS_STS_SUCCESS)
    {
        Close();
        return eossts;
    }
    SetLastError(0);
    return OS_STS_SUCCESS;
}

EOSSTS COsSyncImpl::OpenHandle()
{
    // Only an existing object is opened: creating and closing one to find out
    // would let another process open the short-lived object in between.
    char szKernel[OS_PATH_SIZE];
    OsSyncKernelName(szKernel, pod.m_szName);
    // Cleared so that a failed open below leaves only its own error for the caller.
    SetLastError(0);
    switch (pod.m_eossynctype)
    {
    case OS_SYNCTYPE_EVENT:
        pod.m_hSync = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, szKernel);
        if (!pod.m_hSync)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> CreateEvent failed...");
            // An object that is missing and one this process may not open both give
            // OS_STS_NOTFOUND.
            return Refuse("no such event (or one this process may not open)", OS_STS_NOTFOUND);
        }
        return OS_STS_SUCCESS;
    case OS_SYNCTYPE_MUTEX:
        pod.m_hSync = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, szKernel);
        if (!pod.m_hSync)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> CreateMutex failed...");
            return Refuse("no such mutex (or one this process may not open)", OS_STS_NOTFOUND);
        }
        return OS_STS_SUCCESS;
    default:
        OSLOG(OS_LOG_WARNING, "sync>>> unrecognzied a_eossynctype...%d", static_cast<int>(pod.m_eossynctype));
        return OS_STS_FAILURE;
    }
}

void COsSyncImpl::Close()
{
    // The slot goes before the object, so that no member finds a name whose object is gone.
    LeaveGroup();
    if (pod.m_hSync)
    {
        CloseHandle(pod.m_hSync);
        pod.m_hSync = nullptr;
    }
    // A borrowed process handle is only forgotten, never closed.
    ReleaseProcess();
    FreeGroupBlocks();
    // Resetting pod also clears the thread id and the group blocks, which were freed just before.
    pod = Pod();
    SetLastError(0);
}

EOSSTS COsSyncImpl::Set()
{
    if (pod.m_eossyncstate == OS_SYNCSTATE_UNDEFINED)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must create/open first...");
        return OS_STS_FAILURE;
    }
    if (!pod.m_hSync)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> must create event first...");
        return OS_STS_FAILURE;
    }
    // SetEvent's failure is logged and returned; on an auto-reset event one set releases one wait.
    if (!SetEvent(pod.m_hSync))
    {
        OSLOG(OS_LOG_ERROR, "sync>>> SetEvent failed...");
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

// No status is returned, and the result of ResetEvent is ignored.
void COsSyncImpl::Reset()
{
    if (pod.m_eossyncstate == OS_SYNCSTATE_UNDEFINED)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must create/open first...");
        return;
    }
    if (!pod.m_hSync)
    {
        OSLOG(OS_LOG_WARNING, "sync>>> must create event first...");
        return;
    }
    ResetEvent(pod.m_hSync);
}

void COsSyncImpl::ReleaseProcess()
{
    // A borrowed handle belongs to the caller of WatchProcess and stays open.
    if (pod.m_hProcess && !pod.m_bProcessBorrowed) CloseHandle(pod.m_hProcess);
    pod.m_hProcess = nullptr;
    pod.m_bProcessBorrowed = 0;
    pod.m_lProcessId = 0;
}

EOSSTS COsSyncImpl::WatchProcess(int32_t a_lProcessId, HANDLE a_hProcess)
{
    if (!pod.m_hSync)
    {
        OSLOG(OS_LOG_ERROR, "sync>>> must create event or mutex first...");
        return OS_STS_FAILURE;
    }
    // The thread check also applies to events, but it passes for them on any thread.
    if (!OnOwnThread()) return OS_STS_FAILURE;
    // A new watch replaces the old one: its handle is closed, not lost.
    ReleaseProcess();
    // A process id of 0 only clears the watch and succeeds.
    if (a_lProcessId == 0) return OS_STS_SUCCESS;

    if (a_hProcess)
    {
        // The old watch is already gone at this point, so this failure leaves no process watched.
        if (a_hProcess == INVALID_HANDLE_VALUE)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> OpenProcess failed...%ld", static_cast<long>(a_lProcessId));
            return OS_STS_FAILURE;
        }
        pod.m_hProcess = a_hProcess;
        pod.m_bProcessBorrowed = 1;
    }
    else
    {
        // SYNCHRONIZE is the only right asked for, which is enough for the process to take part in
        // a wait.
        pod.m_hProcess = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(a_lProcessId));
        if (!pod.m_hProcess)
        {
            OSLOG(OS_LOG_ERROR, "sync>>> OpenProcess failed...%ld", static_cast<long>(a_lProcessId));
            return OS_STS_FAILURE;
        }
    }
    // The id is recorded only on success. After a failure, ReleaseProcess has left it at 0.
    pod.m_lProcessId = a_lProcessId;
    return OS_STS_SUCCESS;
}
