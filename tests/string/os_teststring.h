// Fixtures shared by the string tests.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ostest
{
// Bytes placed at the very end of a readable and writable page that is
// followed by an inaccessible one: touching one byte past them faults, so a
// function that reads beyond the count it was given crashes the test.
class GuardedBytes
{
public:
    GuardedBytes(const void* a_pvData, size_t a_sizetBytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    char* Chars() const { return static_cast<char*>(m_pvData); }
    wchar_t* WideChars() const { return static_cast<wchar_t*>(m_pvData); }

private:
    void* m_pvBase = nullptr;
    void* m_pvData = nullptr;
};
}  // namespace ostest
