// Shared pieces of the thread tests: a probe that the test and its worker
// share, and the worker procedures the tests start.
#pragma once

#include "os_costhread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace threadtest
{
// Generous: the machine is slow and shared; only a fault makes a test wait this long.
const DWORD s_dwLongMs = 60000;

// An owning handle, closed once.
class Handle
{
public:
    explicit Handle(HANDLE a_handle = nullptr) : m_handle(a_handle) {}
    ~Handle()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }
    void Reset(HANDLE a_handle)
    {
        if (m_handle) CloseHandle(m_handle);
        m_handle = a_handle;
    }

private:
    HANDLE m_handle;
};

// What a worker saw, and the events the test and the worker meet by.
struct Probe
{
    Handle m_started{CreateEventA(nullptr, TRUE, FALSE, nullptr)};   // set by the worker on entry
    Handle m_go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};        // set by the test to release the worker
    Handle m_taken{CreateEventA(nullptr, FALSE, FALSE, nullptr)};    // set by the worker after each request
    void* m_pvArg = nullptr;
    uint32_t m_u32ThreadId = 0;
    std::string m_strName;
    std::vector<int32_t> m_alTaken;       // requests the worker took, in order
    volatile LONG m_lSawStop = 0;         // the worker took the stop request and called Exit
    volatile LONG m_lAfterExit = 0;       // set only if Exit or Stop returned on the worker

    void WaitStarted() { ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_started.Get(), s_dwLongMs)); }
    void WaitTaken() { ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_taken.Get(), s_dwLongMs)); }
    void Go() { SetEvent(m_go.Get()); }
};

// The worker's probe: the thread object's argument.
inline Probe& ProbeOf(void* a_pvThread)
{
    return *static_cast<Probe*>(static_cast<COsThread*>(a_pvThread)->GetArg());
}

// Records what the worker sees, waits for the test, then exits.
uint32_t ProcExitWhenReleased(void* a_pvThread);
// Waits on the thread's event and takes each request; ends with Exit on the
// stop request. Records every request it took.
uint32_t ProcCooperative(void* a_pvThread);
// Never looks at its event or requests.
uint32_t ProcIgnoring(void* a_pvThread);
// Returns from the procedure, without Exit, once released.
uint32_t ProcReturns(void* a_pvThread);
// Calls Stop on its own thread object.
uint32_t ProcStopsItself(void* a_pvThread);

// A copy of the worker's handle, to watch the thread after the object let it go.
HANDLE DuplicateWorkerHandle(COsThread& a_osthread);
}  // namespace threadtest
