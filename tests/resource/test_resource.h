// What the resource tests share: a memory manager whose books must balance at
// the end of each test, the library built beside the tests, and whole-file reads.
#pragma once

#include "os_cosmem.h"
#include "os_cosresource.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace restest
{
// The tracked allocator for the module's buffers; every block taken during a
// test must be back when it ends.
class ResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lBlocksBefore = m_mem.m_posmemimpl->pod.m_lCurrentCount;
        m_u32BytesBefore = m_mem.m_posmemimpl->pod.m_u32CurrentBytes;
    }
    void TearDown() override
    {
        EXPECT_EQ(m_lBlocksBefore, m_mem.m_posmemimpl->pod.m_lCurrentCount) << "blocks left allocated";
        EXPECT_EQ(m_u32BytesBefore, m_mem.m_posmemimpl->pod.m_u32CurrentBytes) << "bytes left allocated";
    }

    COsMem m_mem{OS_MEM_METHOD_GLOBALALLOC, true};
    int32_t m_lBlocksBefore = 0;
    uint32_t m_u32BytesBefore = 0;
};

// The library with resources MODULEDATA ("module bytes") and SECOND ("2").
inline std::string ModulePath()
{
    return ostest::SiblingProgram("resource_module.dll");
}

// True while the library at a_strPath is loaded as a module of this process.
inline bool IsLoaded(const std::string& a_strPath)
{
    return GetModuleHandleA(a_strPath.c_str()) != nullptr;
}

inline std::string ReadWhole(const std::string& a_strPath)
{
    std::string str;
    FILE* pfile = fopen(a_strPath.c_str(), "rb");
    if (!pfile) return str;
    char ach[65536];
    size_t sizet;
    while ((sizet = fread(ach, 1, sizeof(ach), pfile)) > 0) str.append(ach, sizet);
    fclose(pfile);
    return str;
}

inline void WriteWhole(const std::string& a_strPath, const std::string& a_strBytes)
{
    FILE* pfile = fopen(a_strPath.c_str(), "wb");
    ASSERT_NE(nullptr, pfile) << a_strPath;
    fwrite(a_strBytes.data(), 1, a_strBytes.size(), pfile);
    fclose(pfile);
}

inline std::string DataOf(COsResource& a_osresource)
{
    const char* pch = static_cast<const char*>(a_osresource.GetData());
    return pch ? std::string(pch, a_osresource.GetSize()) : std::string();
}
}  // namespace restest
