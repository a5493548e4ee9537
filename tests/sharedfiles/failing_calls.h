// The system calls with which the library creates shared files, behind this
// test program's import table: while armed on the calling thread each of them
// is numbered, and the numbered one fails as the system would (a full disk,
// a refused open) without being made. The library's code runs unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace failingcalls
{
// Points the import entries at the numbering versions; once per process.
void Install();

// Numbers the calling thread's calls from 1 on; call a_lFail fails (0: none).
void Arm(int32_t a_lFail);
// Stops numbering; how many calls were made while armed.
int32_t Disarm();
// The name of the call that was made to fail, empty when none was.
std::string Failed();
}  // namespace failingcalls
