// Shared by the files of the XML module; not part of its public interface.
#pragma once

#include "os_cosxml.h"

#include <cstddef>

// The scans of a document copy look at 16 bytes at a time where the compiler
// targets SSE2: every x64 compiler does, and MSVC for x86 does by default.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define OSXML_SSE2 1
#include <emmintrin.h>
#endif

// A zero-filled block of the process-wide memory manager (a_eoslogflag
// OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL), or null when there is no manager,
// the size does not fit its 32-bit sizes, or it has no memory.
void* OsXmlAlloc(size_t a_sizetBytes, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

// Releases a block of OsXmlAlloc; null is ignored.
void OsXmlFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

// A block of at least a_sizetBytes for a document copy or an atom list: a
// block another object gave back when one of about that size is kept (see
// os_cosxml_cache.cpp), else a new one of the memory manager. *a_psizetBlock
// receives the bytes the caller may use (0 on failure). With a_bZeroed the
// block reads as zeros, as a new block does; without, a kept block still
// holds what its last object wrote. Null without a manager or memory. The
// manager's traces name a_szModule and a_iLine, as for OsXmlAlloc.
void* OsXmlTakeBlock(size_t a_sizetBytes, bool a_bZeroed, size_t* a_psizetBlock, const char* a_szModule, int a_iLine);

// Gives up a block of OsXmlTakeBlock (null is ignored): a_sizetBytes as
// OsXmlTakeBlock gave it, a_sizetWritten the bytes from its front that may
// not be zero. The cache keeps it for the next object, or it is released.
void OsXmlGiveBack(void* a_pv, size_t a_sizetBytes, size_t a_sizetWritten, const char* a_szModule, int a_iLine);

// Copies a_lLength bytes of a document to a_szCopy and terminates them there
// (a document inside the copy must not start before it); returns at least the
// number of atoms (elements and properties) a load of them can make.
int64_t OsXmlCopyDocument(char* a_szCopy, const char* a_szDocument, int32_t a_lLength);

// The one message of a facade without implementation, and its failure value.
#define OSXML_CHECK_IMPL(failure)                                    \
    do {                                                             \
        if (!m_posxmlimpl)                                           \
        {                                                            \
            OSLOG(OS_LOG_WARNING, "xml>>> m_posxmlimpl is null..."); \
            return failure;                                          \
        }                                                            \
    } while (0)

// Whether a_szText begins with "0x" in either case: the form of a value that
// gives a number instead of a name.
bool OsXmlIsHex(const char* a_szText);

// The hexadecimal number after "0x", read up to the first other character in
// the width of a pointer: a 32-bit conversion would cut 64-bit addresses.
// Digits beyond that width push the first ones out.
uintptr_t OsXmlHexToPointer(const char* a_szText);
