// What the shared-memory tests need beside the manager: files read and
// written behind the manager's back, and questions about handles and views.
#pragma once

#include "test_mem.h"
#include "os_testlisting.h"
#include "os_testsupport.h"

#include <string>

namespace memtest
{
inline std::string ReadWholeFile(const std::string& a_strPath)
{
    return ostest::ReadOpenFile(a_strPath);
}

inline void WriteWholeFile(const std::string& a_strPath, const std::string& a_strData)
{
    HANDLE hfile = CreateFileA(a_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hfile);
    DWORD dwWritten = 0;
    if (!a_strData.empty()) WriteFile(hfile, a_strData.data(), static_cast<DWORD>(a_strData.size()), &dwWritten, nullptr);
    CloseHandle(hfile);
    ASSERT_EQ(a_strData.size(), dwWritten);
}

inline uint64_t FileSizeOf(const std::string& a_strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(a_strPath.c_str(), GetFileExInfoStandard, &data)) return UINT64_MAX;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// True when nobody else has the file open: an open that shares nothing succeeds.
inline bool NoHandleOpen(const std::string& a_strPath)
{
    HANDLE hfile = CreateFileA(a_strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hfile == INVALID_HANDLE_VALUE) return false;
    CloseHandle(hfile);
    return true;
}

// Bytes whose value depends on their position, so that a view at the wrong offset shows.
inline std::string Pattern(size_t a_sizetBytes)
{
    std::string str(a_sizetBytes, '\0');
    for (size_t i = 0; i < a_sizetBytes; ++i) str[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return str;
}

inline bool ViewReleased(const void* a_pv)
{
    MEMORY_BASIC_INFORMATION mbi = {};
    return VirtualQuery(a_pv, &mbi, sizeof(mbi)) && mbi.State == MEM_FREE;
}

inline OsMemSettings SettingsOf(COsMem& a_osmem, const void* a_pv)
{
    OsMemSettings osmemsettings = {};
    EXPECT_EQ(OS_STS_SUCCESS, a_osmem.OsMemGetSettings(a_pv, &osmemsettings, false));
    return osmemsettings;
}
}  // namespace memtest
