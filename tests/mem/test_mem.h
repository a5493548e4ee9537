// What the memory tests read back from a manager: its counters and its table.
#pragma once

#include "os_cosmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace memtest
{
struct Counters
{
    int32_t m_lAlloc;
    int32_t m_lCurrent;
    int32_t m_lFree;
    uint32_t m_u32Bytes;
    uint32_t m_u32Peak;
};

inline Counters CountersOf(const COsMem& a_osmem)
{
    const COsMemImpl::Pod& pod = a_osmem.m_posmemimpl->pod;
    return {pod.m_lAllocCount, pod.m_lCurrentCount, pod.m_lFreeCount, pod.m_u32CurrentBytes, pod.m_u32PeakBytes};
}

inline bool operator==(const Counters& a_a, const Counters& a_b)
{
    return a_a.m_lAlloc == a_b.m_lAlloc && a_a.m_lCurrent == a_b.m_lCurrent && a_a.m_lFree == a_b.m_lFree &&
           a_a.m_u32Bytes == a_b.m_u32Bytes && a_a.m_u32Peak == a_b.m_u32Peak;
}

inline std::ostream& operator<<(std::ostream& a_os, const Counters& a_c)
{
    return a_os << "AC " << a_c.m_lAlloc << " CC " << a_c.m_lCurrent << " FC " << a_c.m_lFree << " CB "
                << a_c.m_u32Bytes << " PB " << a_c.m_u32Peak;
}

// The entry whose slot holds the address, read straight from the table; null when none.
inline const OsMemItem* ItemOf(const COsMem& a_osmem, const void* a_pv)
{
    const COsMemImpl::Pod& pod = a_osmem.m_posmemimpl->pod;
    for (int32_t l = 0; l < OS_MEM_ITEMS; ++l)
    {
        if (a_pv && pod.m_apvSlot[l] == a_pv) return &pod.m_aosmemitem[l];
    }
    return nullptr;
}

inline int32_t SlotsInUse(const COsMem& a_osmem)
{
    int32_t lUsed = 0;
    for (void* pv : a_osmem.m_posmemimpl->pod.m_apvSlot) lUsed += pv ? 1 : 0;
    return lUsed;
}

inline bool AllZero(const void* a_pv, size_t a_sizetBytes)
{
    const unsigned char* pb = static_cast<const unsigned char*>(a_pv);
    for (size_t i = 0; i < a_sizetBytes; ++i)
    {
        if (pb[i]) return false;
    }
    return true;
}

// Heaps take blocks this large straight from the system and give their
// address space back on release, so a test can see the release happen.
const SIZE_T LARGE_BLOCK = 8 * 1024 * 1024;

inline bool AddressSpaceFree(const void* a_pv)
{
    MEMORY_BASIC_INFORMATION mbi = {};
    return VirtualQuery(a_pv, &mbi, sizeof(mbi)) && mbi.State == MEM_FREE;
}

inline const char* MethodName(EOSMEMMETHOD a_eosmemmethod)
{
    return a_eosmemmethod == OS_MEM_METHOD_MALLOC ? "malloc" : "globalalloc";
}

// The kind an ordinary block of the method gets.
inline EOSMEMTYPE KindOf(EOSMEMMETHOD a_eosmemmethod)
{
    return a_eosmemmethod == OS_MEM_METHOD_MALLOC ? OS_MEMTYPE_MALLOC : OS_MEMTYPE_GLOBALALLOC;
}

// Releases a block the manager handed out but does not track.
inline void ReleaseUntracked(EOSMEMMETHOD a_eosmemmethod, void* a_pv)
{
    if (a_eosmemmethod == OS_MEM_METHOD_MALLOC)
        free(a_pv);
    else
        GlobalFree(a_pv);
}

// Tests that run once for each allocation method.
class MemMethod : public ::testing::TestWithParam<EOSMEMMETHOD>
{
};

inline std::string MethodParamName(const ::testing::TestParamInfo<EOSMEMMETHOD>& a_info)
{
    return MethodName(a_info.param);
}
}  // namespace memtest

#define MEMTEST_BOTH_METHODS(suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Methods, suite, ::testing::Values(OS_MEM_METHOD_MALLOC, OS_MEM_METHOD_GLOBALALLOC), \
                             memtest::MethodParamName)
