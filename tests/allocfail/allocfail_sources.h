// The memory sources of this test program, with a failure switch: every block
// the library takes from the system or the run-time library (GlobalAlloc,
// VirtualAlloc, MapViewOfFile, malloc, calloc, realloc, and the data source
// manager's allocate callback) is counted while the switch is armed on the
// calling thread, and the numbered one fails as it would when memory runs out.
// Blocks obtained while armed are remembered until they are released, so that
// a test sees what an operation left behind.
//
// The library is linked into this program, so its calls to those functions go
// through this program's import table; Install() points those entries at the
// counting versions. Nothing in the library changes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace allocfail
{
// Points the import entries at the counting sources; once per process.
void Install();

// Numbers the calling thread's allocations from 1 on; allocation a_lFail
// fails (0: none fails). Forgets what earlier runs left outstanding.
void Arm(int32_t a_lFail);
// Stops numbering and returns how many allocations were made while armed.
int32_t Disarm();

// Blocks obtained while armed that are not released yet, one per line
// ("GlobalAlloc 0x..."), empty when there are none.
std::string Outstanding();

// The data source manager's memory entry points, for OsMemSetCallbacks: the
// blocks come from the process heap, and each allocation is numbered and may
// fail like the others.
HANDLE WINAPI DsmAlloc(DWORD a_dwSize);
void WINAPI DsmFree(HANDLE a_handle);
void* WINAPI DsmLock(HANDLE a_handle);
void WINAPI DsmUnlock(HANDLE a_handle);
}  // namespace allocfail
