// Helpers shared by the source files of the memory module only.
#pragma once

#include "os_cosmem.h"

// A log line at the caller's position (module path and line passed in);
// arguments are evaluated only while a logger exists.
#define OSMEMLOG_AT(module, line, level, ...)                         \
    do {                                                              \
        if (g_poslog) OsLogPrint((module), (line), (level), __VA_ARGS__); \
    } while (0)

// "mem>>> The error occurred here..." at the caller's position, after a failure.
#define OSMEMLOG_CALLER(module, line) OSMEMLOG_AT(module, line, OS_LOG_ERROR, "mem>>> The error occurred here...")

// "mem>>> Error occurred here..." at the caller's position, after a failed
// shared, mapped or thread-safe operation.
#define OSMEMLOG_HERE(module, line) OSMEMLOG_AT(module, line, OS_LOG_ERROR, "mem>>> Error occurred here...")

// Logged by every facade operation that finds no implementation.
#define OSMEM_NOIMPL "mem>>> m_posmemimpl is null..."

// Takes the manager's spin lock for one scope when asked to. Every allocation
// and release passes through here twice, so the uncontended path stays inline:
// one exchange of 0 for 1 takes a free lock, and only a busy one goes to
// OsSpinLock, which yields between its attempts. Releasing stores 0 with
// release ordering: the holder is the only writer then, and a second locked
// exchange would cost as much as the whole table update it publishes.
inline void OsMemSpinAcquire(OsSpinWord* a_plWord)
{
    if (InterlockedExchange(a_plWord, 1) != 0) OsSpinLock(a_plWord);
}

inline void OsMemSpinRelease(OsSpinWord* a_plWord)
{
#if defined(__GNUC__) || defined(__clang__)
    __atomic_store_n(a_plWord, 0, __ATOMIC_RELEASE);
#else
    OsSpinUnlock(a_plWord);
#endif
}

class COsMemLockScope
{
public:
    COsMemLockScope(OsSpinWord* a_plWord, bool a_bTake) : m_plWord(a_bTake ? a_plWord : nullptr)
    {
        if (m_plWord) OsMemSpinAcquire(m_plWord);
    }
    ~COsMemLockScope()
    {
        if (m_plWord) OsMemSpinRelease(m_plWord);
    }
    COsMemLockScope(const COsMemLockScope&) = delete;
    COsMemLockScope& operator=(const COsMemLockScope&) = delete;

private:
    OsSpinWord* m_plWord;
};

// Letter of a kind on the allocation line and on the release lines.
char OsMemAllocLetter(EOSMEMTYPE a_eosmemtype);
char OsMemFreeLetter(EOSMEMTYPE a_eosmemtype);

// Sizes the system reports are at most a few bytes past 32 bits (a request
// close to 4 GB rounded up); the counters and entries keep 32 bits.
uint32_t OsMemClampSize(SIZE_T a_sizetBytes);

// Describes an ordinary block (not mapped, no name) of the given kind and size.
void OsMemFillItem(OsMemItem* a_posmemitem, EOSMEMTYPE a_eosmemtype, uint32_t a_u32Size);

// Allocation and release read the log's level value (OsLogLevel) once per
// call: non-zero means debug is on and their trace lines are due, bit 512
// (OS_LOGLEVEL_HEAPCHECK) that they validate the heaps around the call.

// True while heap checking is on (bit 512 of the log's level value).
bool OsMemHeapCheckingOn();
