// The thread slots: each thread that logs owns one slot with all the scratch
// space a line needs. Slots are never released; the slot of a thread that
// has ended goes to the next new thread.
#include "os_coslog_internal.h"
#include "os_costhread.h"

namespace
{
// True while the thread runs. A thread that has ended still exists as long as
// someone holds a handle to it, so existence alone would keep its slot taken:
// the zero-time wait tells a running thread from an ended one.
bool ThreadAlive(DWORD a_dwThreadId)
{
    HANDLE hthread = OpenThread(SYNCHRONIZE, FALSE, a_dwThreadId);
    if (!hthread) return false;
    bool bAlive = OsThreadHandleBusy(hthread);
    CloseHandle(hthread);
    return bAlive;
}
}  // namespace

OsLogSlot* COsLogImpl::FindSlot()
{
    DWORD dwThreadId = GetCurrentThreadId();
    // Only the owner writes its identifier into a slot it already holds, so
    // a thread finds its own slot without the lock.
    for (OsLogSlot& slot : m_aoslogslot)
    {
        if (slot.m_dwThreadId == dwThreadId) return &slot;
    }

    OsLogSlot* pslot = nullptr;
    OsSpinLock(&m_lSlotLock);
    for (OsLogSlot& slot : m_aoslogslot)
    {
        if (slot.m_dwThreadId == 0 || !ThreadAlive(slot.m_dwThreadId))
        {
            pslot = &slot;
            break;
        }
    }
    if (pslot)
    {
        // A thread that ended inside the writer (terminated) left its busy
        // mark set; the new owner starts without it.
        pslot->m_byBusy = 0;
        pslot->m_dwThreadId = dwThreadId;
    }
    OsSpinUnlock(&m_lSlotLock);
    return pslot;
}

// The busy mark says the thread is inside the writer, and a line the thread
// starts then is dropped: exactly what a quiet thread needs, for no other.
bool COsLogImpl::QuietThread(bool a_bQuiet)
{
    OsLogSlot* pslot = FindSlot();
    if (!pslot) return true;
    bool bWasQuiet = pslot->m_byBusy != 0;
    pslot->m_byBusy = a_bQuiet ? 1 : 0;
    return bWasQuiet;
}
