// Telling versions of a file apart: time, size and the file's identity.
#include "os_cosfile.h"

bool OsFileVersionOf(HANDLE a_hfile, OsFileVersion* a_pversion)
{
    *a_pversion = OsFileVersion();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(a_hfile, &info)) return false;
    a_pversion->m_llWriteTime = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                                     info.ftLastWriteTime.dwLowDateTime);
    a_pversion->m_ullSize = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    a_pversion->m_u32Volume = info.dwVolumeSerialNumber;
    a_pversion->m_ullIndex = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool OsFileSameVersion(const OsFileVersion& a_version1, const OsFileVersion& a_version2)
{
    return a_version1.m_llWriteTime == a_version2.m_llWriteTime && a_version1.m_ullSize == a_version2.m_ullSize &&
           a_version1.m_u32Volume == a_version2.m_u32Volume && a_version1.m_ullIndex == a_version2.m_ullIndex;
}
