// Shared by the files of the XML module; not part of its public interface.
#pragma once

#include "os_cosxml.h"

#include <cstddef>

// A zero-filled block of the process-wide memory manager (a_eoslogflag
// OS_LOG_MEMORY or OS_LOG_MEMORYVIRTUAL), or null when there is no manager,
// the size does not fit its 32-bit sizes, or it has no memory.
void* OsXmlAlloc(size_t a_sizetBytes, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);

// Releases a block of OsXmlAlloc; null is ignored.
void OsXmlFree(void* a_pvMem, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag);
