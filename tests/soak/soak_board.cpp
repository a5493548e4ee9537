// The board the driver and its children share, and the lines the log writers
// write: the pieces both sides of a soak use.
#include "soak.h"

#include <cstdio>

namespace soak
{
BoardMapping::BoardMapping(const std::string& a_strName, bool a_bCreate)
{
    m_hmapping = a_bCreate ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Board),
                                                a_strName.c_str())
                           : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, a_strName.c_str());
    if (!m_hmapping) return;
    m_pboard = static_cast<Board*>(MapViewOfFile(m_hmapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Board)));
}

BoardMapping::~BoardMapping()
{
    if (m_pboard) UnmapViewOfFile(m_pboard);
    if (m_hmapping) CloseHandle(m_hmapping);
}

std::string LogMessage(int a_iSerial, int a_iThread, int a_iLine)
{
    char szHead[48];
    snprintf(szHead, sizeof(szHead), "w%d.%d n%d ", a_iSerial, a_iThread, a_iLine);
    std::string str = szHead;
    for (int i = 0; i < 32; ++i) str += static_cast<char>('a' + (a_iSerial * 7 + a_iThread * 13 + a_iLine * 3 + i) % 26);
    return str;
}

}  // namespace soak
