/// @file
/// Threads and processes: the worker-thread object COsThread (one named worker
/// with a stop request and an event shared with its owner, and one child
/// process), its implementation COsThreadImpl, and the thread and process
/// identifiers.
///
/// A thread procedure receives the COsThread object, fetches its argument with
/// GetArg and ends by calling Exit on the same object:
///     uint32_t Worker(void* a_pvArg)
///     {
///         COsThread* posthread = static_cast<COsThread*>(a_pvArg);
///         while (posthread->WaitEvent(1000) != OS_STS_SUCCESS || posthread->TakeRequest() != OS_THREADREQUEST_STOP)
///         { ... }
///         posthread->Exit();
///         return 0;
///     }
#pragma once

#include "os_cosbase.h"

/// State of a thread object.
enum EOSTHREADSTATE : int32_t
{
    OS_THREADSTATE_RUNNING = 1,
    OS_THREADSTATE_IDLE = 3   ///< no worker
};

/// Requests from the owner to the worker. Other values are the owner's own.
const int32_t OS_THREADREQUEST_NONE = 1;
/// Request word value: the owner asks the worker to stop.
const int32_t OS_THREADREQUEST_STOP = 2;
/// An owner's request that the stop protocol does not wait for: Stop replaces it.
const int32_t OS_THREADREQUEST_NOWAIT = 5;

/// Results of IsAlive.
const int32_t OS_THREAD_NOTALIVE = 1;
/// Thread state: running.
const int32_t OS_THREAD_ALIVE = 2;

/// Bit 0 of the Spawn flags: start the child without a console window.
const uint32_t OS_SPAWN_NOWINDOW = 1;

const int32_t OS_THREAD_NAMESIZE = OS_PATH_SIZE;   ///< thread name, terminator included
const int32_t OS_SPAWN_COMMANDSIZE = 8192;         ///< command line of a child, terminator included
const int32_t OS_SPAWN_MAXARGUMENTS = 8;           ///< further arguments Spawn passes on

/// Stop waits this long for the worker to take an owner's pending request,
/// then this long for the worker to end before it terminates it.
const DWORD OS_THREAD_REQUESTWAITMS = 2000;
/// How long the stop waits for a worker to end, in milliseconds.
const DWORD OS_THREAD_STOPWAITMS = 5000;

class COsThread;

/// A thread procedure: receives the COsThread object, returns the exit value.
typedef uint32_t (*OsThreadProc)(void* a_pvArg);

/// The state of one thread object. The owner and the worker share it without a
/// lock: the request word is the hand-over, and the handles are taken out with
/// an atomic exchange so that each is closed exactly once, whoever ends first.
class COsThreadImpl
{
public:
    COsThreadImpl();
    ~COsThreadImpl();
    COsThreadImpl(const COsThreadImpl&) = delete;
    COsThreadImpl& operator=(const COsThreadImpl&) = delete;

    EOSSTS Start(COsThread* a_posthread, const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg);
    EOSSTS Stop();
    void Exit();
    EOSSTS WaitForEnd(DWORD a_dwMilliseconds);
    int32_t IsAlive();
    int32_t TakeRequest();
    EOSSTS PostRequest(int32_t a_lRequest, bool a_bSetEvent);
    void SignalEvent(int32_t a_lFlag);
    EOSSTS WaitEvent(DWORD a_dwMilliseconds);
    uint64_t GetAffinity();
    EOSSTS SetIdealProcessor(uint64_t a_u64Value);

    EOSSTS Spawn(uint32_t a_u32Flags, const char* a_szProgram, const char* a_szArg0, const char* const* a_aszArgs,
                 int32_t a_lArgs);
    HANDLE IsSpawnRunning();
    EOSSTS WaitSpawn(DWORD a_dwMilliseconds);
    EOSSTS GetSpawnExitCode(DWORD* a_pdwExitCode);
    bool IsSpawnBusy();
    void KillSpawn();

    int32_t GetState();
    int32_t GetRequest();

    /// Plain data; a new object starts with all of it zero, then idle with no request.
    struct Pod
    {
        void* m_pvArg;                    ///< the argument given to Start
        OsThreadProc m_osthreadproc;
        volatile LONG m_lState;           ///< EOSTHREADSTATE
        volatile LONG m_lRequest;         ///< OS_THREADREQUEST_... or the owner's own
        int32_t m_lUserValue;
        char m_szName[OS_THREAD_NAMESIZE];
        uint64_t m_u64IdealProcessor;     ///< a processor mask, 0 until GetAffinity fills it
        HANDLE volatile m_hThread;
        volatile DWORD m_dwThreadId;
        HANDLE volatile m_hEvent;         ///< manual reset, made at each start
        HANDLE m_hSpawn;                  ///< the running child, null when none is known
        STARTUPINFOW m_startupinfo;       ///< of the last child
        PROCESS_INFORMATION m_processinformation;   ///< of the last child; its handles stay open
        char* m_szCommandLine;            ///< OS_SPAWN_COMMANDSIZE, tracked, made at the first Spawn
    } pod;

    /// True on the worker thread itself.
    bool OnWorker();
    /// True once the worker has ended, or there is no worker handle.
    bool WorkerEnded();

private:
    void ResetToIdle();
    void CleanUpEnded();
    void Terminate();
    bool WaitForRequestTaken();
    bool AskToStop();
    void ReleaseChild();
};

/// The worker-thread facade. Without an implementation every operation fails or
/// returns its neutral value. One owner thread starts, stops and spawns; the worker takes requests, waits on
/// the event and exits; posting a request, the event and the state queries are safe from any thread.
class COsThread
{
public:
    COsThread();
    ~COsThread();
    COsThread(const COsThread&) = delete;
    COsThread& operator=(const COsThread&) = delete;

    /// 0 started; 1 already running or the start failed; 3 null procedure.
    /// A null name runs the worker as "noname". The worker applies the process-wide thread mask, then runs the
    /// procedure with this object as its argument; the object must outlive the worker.
    /// @param a_szName the worker's name for the log (cut to OS_THREAD_NAMESIZE - 1); null is "noname".
    /// @param a_osthreadproc the procedure; null is refused.
    /// @param a_pvArg handed back by GetArg, borrowed.
    /// @return 0 started; 1 a worker is already running, the event or thread could not be created, or no
    /// implementation; 3 null procedure.
    EOSSTS Start(const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg);
    /// Asks the worker to stop and waits for it; a worker that does not end in
    /// time is terminated. Returns 0.
    /// An owner's pending request is first given OS_THREAD_REQUESTWAITMS to be taken; one still pending then
    /// leaves the worker running. Called on the worker itself, it is Exit. Owner thread.
    /// @return 0.
    EOSSTS Stop();
    /// Ends the worker (call it on the worker); elsewhere it only logs. Closes the worker's handles, turns the
    /// object idle and ends the thread: nothing after it runs.
    void Exit();
    /// 0 the worker ended (or there is none); 5 still running after the wait. A worker that returned without Exit
    /// is cleaned up here. Owner thread.
    /// @param a_dwMilliseconds the longest wait, polled every 10 ms.
    /// @return 0 ended, none, or no implementation; 5 still running.
    EOSSTS WaitForEnd(DWORD a_dwMilliseconds);
    /// OS_THREAD_ALIVE while the worker runs, else OS_THREAD_NOTALIVE. Any thread.
    /// @return 2 running; 1 not.
    int32_t IsAlive();
    /// The argument the worker was started with. Any thread.
    /// @return Start's a_pvArg; null once the worker exited, or without an implementation (a warning line).
    void* GetArg();
    /// The pending request; it becomes OS_THREADREQUEST_NONE. The worker calls it; any thread may.
    /// @return the request taken; OS_THREADREQUEST_NONE when none was pending.
    int32_t TakeRequest();
    /// 0 posted; 1 no worker; 4 another request is pending. Any thread.
    /// @param a_lRequest the request: OS_THREADREQUEST_STOP or a value of the owner's own (not
    /// OS_THREADREQUEST_NONE).
    /// @param a_bSetEvent true also sets the event, waking a worker in WaitEvent.
    /// @return 0 posted (also without an implementation); 1 the object is idle; 4 a request is pending.
    EOSSTS PostRequest(int32_t a_lRequest, bool a_bSetEvent);
    /// Non-zero sets the event, zero resets it. Does nothing while idle. Any thread.
    /// @param a_lFlag non-zero sets, 0 resets.
    void SignalEvent(int32_t a_lFlag);
    /// 0 the event was set (it is reset again); 5 time-out; 1 failure. The worker calls it; any thread may.
    /// @param a_dwMilliseconds the longest wait; INFINITE waits for good.
    /// @return 0 the event was set (now reset); 5 timed out; 1 no event (idle object, no implementation) or the
    /// wait failed.
    EOSSTS WaitEvent(DWORD a_dwMilliseconds);
    /// The worker's thread identifier. Any thread.
    /// @return the identifier; 0 while idle or without an implementation.
    uint32_t GetThreadId();
    /// The worker's state. Any thread.
    /// @return OS_THREADSTATE_RUNNING (1) from Start until the worker exits or is cleaned up, else
    /// OS_THREADSTATE_IDLE (3).
    int32_t GetState();
    /// A number the owner and the worker share; no lock: a plain 32-bit read.
    /// @return the number (0 at creation); 0 without an implementation (a warning line).
    int32_t GetUserValue();
    /// Sets the shared number; a plain 32-bit write.
    /// @param a_lValue the new number.
    void SetUserValue(int32_t a_lValue);
    /// The worker's processor mask: the process affinity mask until another is set. Owner thread.
    /// @return the mask; 1 on a one-processor machine; 0 without an implementation (a warning line).
    uint64_t GetAffinity();
    /// Makes the lowest processor of the mask (0: GetAffinity's) the worker's ideal processor; 0 or 1.
    /// Owner thread.
    /// @param a_u64Value a processor mask; 0 takes GetAffinity's.
    /// @return 0 set (or a one-processor machine: nothing to set); 1 no worker, an empty mask, the system
    /// refused it, or no implementation (a warning line).
    EOSSTS SetIdealProcessor(uint64_t a_u64Value);

    /// Starts a_szProgram with up to OS_SPAWN_MAXARGUMENTS further arguments;
    /// the list ends with a null. a_szArg0 must be given but the program takes
    /// its place on the command line. The child inherits the environment, with
    /// this process's service-arguments document in ORB_OSSERVICESARGUMENTS.
    /// 0 started, 1 not. The child runs in its program's folder. Its command line (8,191 characters) comes from
    /// the memory manager, so before the start and after the stop no child is started; the block is given back
    /// before Spawn returns. Owner thread.
    /// @param a_u32Flags OS_SPAWN_NOWINDOW or 0.
    /// @param a_szProgram the program's path (UTF-8), quoted on the command line; it may not hold a double quote.
    /// @param a_szArg0 a placeholder that must not be null (null is refused); its text is not used.
    /// @param ... further arguments (UTF-8), each quoted, ending with a null; past OS_SPAWN_MAXARGUMENTS none are
    /// read.
    /// @return 0 started; 1 a null program or a_szArg0, a child of this object still running, no memory manager
    /// or implementation, a command line that does not fit or a program path too long (refused, never cut), or
    /// the system could not start it.
    EOSSTS Spawn(uint32_t a_u32Flags, const char* a_szProgram, const char* a_szArg0, ...)
#if defined(__GNUC__)
        __attribute__((sentinel))
#endif
        ;
    /// The child's handle while it runs, else null. Owner thread.
    /// @return the process handle, owned by this object (do not close it; it stays open until the next Spawn or
    /// the object's end); null once the child ended.
    HANDLE IsSpawnRunning();
    /// 5 still running after the wait, 0 otherwise. Owner thread.
    /// @param a_dwMilliseconds the longest wait; INFINITE waits for good.
    /// @return 0 ended, no child, or no implementation; 5 still running.
    EOSSTS WaitSpawn(DWORD a_dwMilliseconds);
    /// The exit code of the last child this object started, once it has ended (a child that KillSpawn ended
    /// gives 0). The child's handle stays open until the next Spawn or the object's end, so the code can be
    /// asked any time after the wait. Owner thread.
    /// @param a_pdwExitCode receives the exit code (0 when there is none to give); null gives 3.
    /// @return 0 the child ended, its code in *a_pdwExitCode; 4 it still runs; 1 no child was started (or the
    /// last start failed), the system could not tell, or no implementation; 3 a null a_pdwExitCode.
    EOSSTS GetSpawnExitCode(DWORD* a_pdwExitCode);
    /// Whether the child process is still running. Owner thread.
    /// @return true while it runs.
    bool IsSpawnBusy();
    /// Terminates the child (exit code 0) and waits up to five seconds for it. Owner thread.
    void KillSpawn();

    /// The implementation; null when its creation failed.
    COsThreadImpl* m_posthreadimpl;
};

/// Every worker started afterwards makes the lowest processor of (its
/// affinity & mask) its ideal processor; 0 (the default) leaves workers alone. Any thread.
/// @param a_u64Mask a processor mask, kept process-wide.
void SetThreadMask(uint64_t a_u64Mask);

/// The identifier of the calling process. Any thread.
/// @return the process identifier.
uint32_t OsThreadGetProcessId();
/// The identifier of the calling thread. Any thread.
/// @return the thread identifier.
uint32_t OsThreadGetThreadId();
/// Breaks into the debugger when one is attached; without one it does nothing.
void OsThreadDebugBreak();
/// True when a thread of that identifier can be opened for synchronisation. A thread that ended while someone
/// still holds its handle counts as existing. Any thread.
/// @param a_u32ThreadId a thread identifier.
/// @return true when it could be opened.
bool OsThreadExists(uint32_t a_u32ThreadId);
/// True when a zero-time wait on the handle times out. Any thread.
/// @param a_handle a waitable handle (thread, process, event...), borrowed.
/// @return true when it is not signalled (a thread or process still running); false when signalled or the
/// handle is invalid.
bool OsThreadHandleBusy(HANDLE a_handle);
