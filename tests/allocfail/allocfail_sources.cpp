// Counting memory sources behind this program's import table.
#include "allocfail_sources.h"
#include "os_testimports.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Which thread numbers its allocations, how many it made, which one fails.
std::atomic<DWORD> s_dwArmedThread{0};
// Counted allocations on the armed thread since Arm. It is not atomic because only the armed
// thread gets past NextAllocation's thread test to change it.
int32_t s_lCount = 0;
// The 1-based ordinal of the counted allocation that fails. For example, Arm(3) lets the first two
// through and fails the third; Arm(0) counts without failing.
int32_t s_lFail = 0;

enum Verdict
{
    NOT_ARMED,
    COUNTED,
    FAILS
};

// Other threads, and all threads while disarmed, get NOT_ARMED. Otherwise the count grows first,
// so the failing call is counted too. With Arm(2) the calls give COUNTED, FAILS, COUNTED, and
// Disarm then reports 3.
Verdict NextAllocation()
{
    if (s_dwArmedThread.load() == 0 || s_dwArmedThread.load() != GetCurrentThreadId()) return NOT_ARMED;
    return ++s_lCount == s_lFail ? FAILS : COUNTED;
}

// Blocks obtained while armed and not released yet. A fixed table: the
// release functions run for every block of the process and must not allocate.
struct Live
{
    const void* m_pv;
    const char* m_szSource;
};
const int32_t LIVE_ITEMS = 4096;
Live s_alive[LIVE_ITEMS];
int32_t s_lLive = 0;        // entries in use at the front of s_alive
// Set when Remember finds the table full. Such blocks go unlisted, and Outstanding only notes that
// there were more.
bool s_bLiveOverflow = false;
// Guards s_alive, s_lLive and s_bLiveOverflow. It is a spin flag, so taking it never allocates.
std::atomic_flag s_lock = ATOMIC_FLAG_INIT;

class LiveLock
{
public:
    // Sleep(0) gives up the time slice while another thread holds the flag. The lock is not
    // re-entrant, so nothing that takes it may run while it is held.
    LiveLock()
    {
        while (s_lock.test_and_set(std::memory_order_acquire)) Sleep(0);
    }
    ~LiveLock() { s_lock.clear(std::memory_order_release); }
};

void Remember(const void* a_pv, const char* a_szSource)
{
    // A failed allocation returns null and leaves nothing to track.
    if (!a_pv) return;
    LiveLock lock;
    if (s_lLive < LIVE_ITEMS)
        s_alive[s_lLive++] = {a_pv, a_szSource};
    else
        s_bLiveOverflow = true;
}

// True when the block was one of the remembered ones.
bool Forget(const void* a_pv)
{
    if (!a_pv) return false;
    LiveLock lock;
    for (int32_t l = 0; l < s_lLive; ++l)
    {
        if (s_alive[l].m_pv != a_pv) continue;
        // The last entry moves into the hole, so removal is constant time after the linear search
        // and the table's order is not kept.
        s_alive[l] = s_alive[--s_lLive];
        return true;
    }
    return false;
}

// The functions the import entries pointed at before Install.
decltype(&GlobalAlloc) s_pfnGlobalAlloc = nullptr;
decltype(&GlobalFree) s_pfnGlobalFree = nullptr;
decltype(&VirtualAlloc) s_pfnVirtualAlloc = nullptr;
decltype(&VirtualFree) s_pfnVirtualFree = nullptr;
decltype(&MapViewOfFile) s_pfnMapViewOfFile = nullptr;
decltype(&UnmapViewOfFile) s_pfnUnmapViewOfFile = nullptr;
void* (*s_pfnMalloc)(size_t) = nullptr;
void* (*s_pfnCalloc)(size_t, size_t) = nullptr;
void* (*s_pfnRealloc)(void*, size_t) = nullptr;
void (*s_pfnFree)(void*) = nullptr;

// Every counted wrapper follows this shape. FAILS returns null with the error set and never calls
// the original. COUNTED calls it and remembers the result. NOT_ARMED passes straight through
// untracked.
HGLOBAL WINAPI CountedGlobalAlloc(UINT a_uFlags, SIZE_T a_sizetBytes)
{
    Verdict verdict = NextAllocation();
    if (verdict == FAILS)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HGLOBAL h = s_pfnGlobalAlloc(a_uFlags, a_sizetBytes);
    if (verdict == COUNTED) Remember(h, "GlobalAlloc");
    return h;
}

HGLOBAL WINAPI CountedGlobalFree(HGLOBAL a_h)
{
    // Every release tries Forget, so a block from before Arm or from another thread is just not
    // found.
    Forget(a_h);
    return s_pfnGlobalFree(a_h);
}

// Only committing calls obtain memory; a bare reservation is address space.
LPVOID WINAPI CountedVirtualAlloc(LPVOID a_pv, SIZE_T a_sizetBytes, DWORD a_dwType, DWORD a_dwProtect)
{
    // A reservation without MEM_COMMIT is neither counted nor failed.
    Verdict verdict = (a_dwType & MEM_COMMIT) ? NextAllocation() : NOT_ARMED;
    if (verdict == FAILS)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPVOID pv = s_pfnVirtualAlloc(a_pv, a_sizetBytes, a_dwType, a_dwProtect);
    // Committing inside an existing reservation (a_pv given) returns memory that region already
    // owns, so only fresh regions are remembered. They are forgotten on MEM_RELEASE and not on a
    // decommit.
    if (verdict == COUNTED && !a_pv) Remember(pv, "VirtualAlloc");
    return pv;
}

BOOL WINAPI CountedVirtualFree(LPVOID a_pv, SIZE_T a_sizetBytes, DWORD a_dwType)
{
    if (a_dwType & MEM_RELEASE) Forget(a_pv);
    return s_pfnVirtualFree(a_pv, a_sizetBytes, a_dwType);
}

LPVOID WINAPI CountedMapViewOfFile(HANDLE a_hMap, DWORD a_dwAccess, DWORD a_dwOffsetHigh, DWORD a_dwOffsetLow,
                                   SIZE_T a_sizetBytes)
{
    Verdict verdict = NextAllocation();
    if (verdict == FAILS)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPVOID pv = s_pfnMapViewOfFile(a_hMap, a_dwAccess, a_dwOffsetHigh, a_dwOffsetLow, a_sizetBytes);
    if (verdict == COUNTED) Remember(pv, "MapViewOfFile");
    return pv;
}

BOOL WINAPI CountedUnmapViewOfFile(LPCVOID a_pv)
{
    Forget(a_pv);
    return s_pfnUnmapViewOfFile(a_pv);
}

void* CountedMalloc(size_t a_sizetBytes)
{
    Verdict verdict = NextAllocation();
    if (verdict == FAILS)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* pv = s_pfnMalloc(a_sizetBytes);
    if (verdict == COUNTED) Remember(pv, "malloc");
    return pv;
}

void* CountedCalloc(size_t a_sizetCount, size_t a_sizetBytes)
{
    Verdict verdict = NextAllocation();
    if (verdict == FAILS)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* pv = s_pfnCalloc(a_sizetCount, a_sizetBytes);
    if (verdict == COUNTED) Remember(pv, "calloc");
    return pv;
}

void* CountedRealloc(void* a_pv, size_t a_sizetBytes)
{
    // A zero size is neither counted nor failed.
    Verdict verdict = a_sizetBytes ? NextAllocation() : NOT_ARMED;
    if (verdict == FAILS)
    {
        errno = ENOMEM;
        return nullptr;   // the old block stays the caller's
    }
    // The old block is forgotten before the call because it may move; bRemembered decides whether
    // the result inherits tracking.
    bool bRemembered = Forget(a_pv);
    void* pv = s_pfnRealloc(a_pv, a_sizetBytes);
    // When a nonzero resize fails, the old block is still live and goes back in the table.
    // Otherwise the result is tracked if this call counted or the old block was tracked, so a
    // block from an armed malloc stays listed after a realloc made while disarmed.
    if (!pv && a_sizetBytes && bRemembered)
        Remember(a_pv, "realloc");
    else if (verdict == COUNTED || bRemembered)
        Remember(pv, "realloc");
    return pv;
}

void CountedFree(void* a_pv)
{
    Forget(a_pv);
    s_pfnFree(a_pv);
}

// Points every import entry of this program named a_szName at a_pfnCounted and
// keeps the function it held.
template <typename TFunction>
void Redirect(const char* a_szName, TFunction a_pfnCounted, TFunction* a_ppfnOriginal)
{
    ostest::RedirectImport(a_szName, a_pfnCounted, a_ppfnOriginal);
}
}  // namespace

namespace allocfail
{
void Install()
{
    // A second pass would find the counted functions in the entries and keep them as the
    // originals, making each wrapper call itself.
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    s_bInstalled = true;
    Redirect("GlobalAlloc", &CountedGlobalAlloc, &s_pfnGlobalAlloc);
    Redirect("GlobalFree", &CountedGlobalFree, &s_pfnGlobalFree);
    Redirect("VirtualAlloc", &CountedVirtualAlloc, &s_pfnVirtualAlloc);
    Redirect("VirtualFree", &CountedVirtualFree, &s_pfnVirtualFree);
    Redirect("MapViewOfFile", &CountedMapViewOfFile, &s_pfnMapViewOfFile);
    Redirect("UnmapViewOfFile", &CountedUnmapViewOfFile, &s_pfnUnmapViewOfFile);
    Redirect("malloc", &CountedMalloc, &s_pfnMalloc);
    Redirect("calloc", &CountedCalloc, &s_pfnCalloc);
    Redirect("realloc", &CountedRealloc, &s_pfnRealloc);
    Redirect("free", &CountedFree, &s_pfnFree);
}

void Arm(int32_t a_lFail)
{
    {
        LiveLock lock;
        // The table is cleared under the lock because other threads' releases may be searching it.
        s_lLive = 0;
        s_bLiveOverflow = false;
    }
    s_lCount = 0;
    s_lFail = a_lFail;
    // The thread is stored last, so the counters are already reset when NextAllocation first sees
    // the thread armed.
    s_dwArmedThread.store(GetCurrentThreadId());
}

int32_t Disarm()
{
    // The table is left as it is, so Outstanding can still list the blocks after disarming.
    s_dwArmedThread.store(0);
    return s_lCount;
}

std::string Outstanding()
{
    // Copied out first: building the text allocates, and releases take the lock.
    const int32_t SHOWN = 32;
    Live alive[SHOWN];
    int32_t lLive = 0;
    bool bOverflow = false;
    {
        LiveLock lock;
        lLive = s_lLive;
        bOverflow = s_bLiveOverflow;
        // At most 32 entries are shown. With 40 live blocks, 32 lines follow and then "... 8
        // more".
        for (int32_t l = 0; l < lLive && l < SHOWN; ++l) alive[l] = s_alive[l];
    }
    std::string str;
    char sz[96];
    for (int32_t l = 0; l < lLive && l < SHOWN; ++l)
    {
        snprintf(sz, sizeof(sz), "%s %p\n", alive[l].m_szSource, alive[l].m_pv);
        str += sz;
    }
    if (lLive > SHOWN) str += "... " + std::to_string(lLive - SHOWN) + " more\n";
    if (bOverflow) str += "(more blocks than the table holds)\n";
    return str;
}

HANDLE WINAPI DsmAlloc(DWORD a_dwSize)
{
    Verdict verdict = NextAllocation();
    // Unlike the other wrappers, this one sets no error code on failure.
    if (verdict == FAILS) return nullptr;
    // A zero size asks for one byte. The handle is the block's address, which is why DsmLock
    // returns it unchanged and DsmUnlock does nothing.
    HANDLE h = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, a_dwSize ? a_dwSize : 1);
    if (verdict == COUNTED) Remember(h, "DsmAlloc");
    return h;
}

void WINAPI DsmFree(HANDLE a_handle)
{
    Forget(a_handle);
    HeapFree(GetProcessHeap(), 0, a_handle);
}

void* WINAPI DsmLock(HANDLE a_handle)
{
    return a_handle;
}

void WINAPI DsmUnlock(HANDLE)
{
}
}  // namespace allocfail
