// Helpers shared by the files of the thread module.
#pragma once

#include "os_costhread.h"

// Reads a word that another thread writes (a full barrier, as the writers use).
inline LONG OsThreadRead(volatile LONG* a_plWord)
{
    return InterlockedCompareExchange(a_plWord, 0, 0);
}

// Takes a handle out of its field; only the one caller that gets it non-null closes it.
inline HANDLE OsThreadTakeHandle(HANDLE volatile* a_phandle)
{
    return static_cast<HANDLE>(InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(a_phandle), nullptr));
}

inline HANDLE OsThreadPeekHandle(HANDLE volatile* a_phandle)
{
    return static_cast<HANDLE>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(a_phandle), nullptr, nullptr));
}

inline void OsThreadCloseHandle(HANDLE a_handle)
{
    if (a_handle) CloseHandle(a_handle);
}

// The command line of a child: the program in double quotes, a blank, then
// each argument in double quotes followed by a blank. Arguments are quoted so
// that the child's run-time library gives them back unchanged: a double quote
// in an argument is escaped, and backslashes before it or before the closing
// quote are doubled. 0 written; 2 it does not fit, or the quoted program does
// not fit a path buffer (a_szDest then empty); 3 a program that holds a double
// quote (no file name holds one, and the program word cannot escape it).
EOSSTS OsThreadBuildCommandLine(char* a_szDest, int32_t a_lCapacity, const char* a_szProgram,
                                const char* const* a_aszArgs, int32_t a_lArgs);

// The processor a mask selects as ideal processor: its lowest one.
DWORD OsThreadIdealProcessorOf(uint64_t a_u64Mask);

// On a new worker: with a process-wide thread mask set and more than one
// processor, makes the lowest processor of (affinity & mask) its ideal one.
void OsThreadApplyMask(COsThreadImpl* a_posthreadimpl);

// Milliseconds since a_u64Start (a GetTickCount64 value).
inline uint64_t OsThreadElapsed(uint64_t a_u64Start)
{
    return GetTickCount64() - a_u64Start;
}
