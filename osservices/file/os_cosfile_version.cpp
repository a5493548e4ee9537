// Telling versions of a file apart: time, size and the file's index.
//
// The index comes from the file system's own record of the file (what
// GetFileInformationByHandle reports as nFileIndex), asked alone: the call
// that also gives the volume's serial number costs more than half a
// millisecond under Wine (it asks the mount manager), twice the rest of a
// save, and at one path the volume does not change while it is mounted.
#include "os_cosfile.h"

namespace
{
typedef LONG(WINAPI* PFNNTQUERYINFORMATIONFILE)(HANDLE, void*, void*, ULONG, int);
const int FILE_INTERNAL_INFORMATION_CLASS = 6;

// The system's status block of a query: a status or pointer, then a count.
struct OsIoStatus
{
    void* m_pvStatus;
    ULONG_PTR m_ulptrInformation;
};

bool FileIndexOf(HANDLE a_hfile, uint64_t* a_pullIndex)
{
    static const PFNNTQUERYINFORMATIONFILE s_pfn = reinterpret_cast<PFNNTQUERYINFORMATIONFILE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (s_pfn)
    {
        OsIoStatus osiostatus = {};
        LARGE_INTEGER liIndex = {};
        if (s_pfn(a_hfile, &osiostatus, &liIndex, sizeof(liIndex), FILE_INTERNAL_INFORMATION_CLASS) != 0) return false;
        *a_pullIndex = static_cast<uint64_t>(liIndex.QuadPart);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(a_hfile, &info)) return false;
    *a_pullIndex = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}
}  // namespace

bool OsFileVersionOf(HANDLE a_hfile, OsFileVersion* a_pversion)
{
    *a_pversion = OsFileVersion();
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    uint64_t ullIndex = 0;
    if (!GetFileInformationByHandleEx(a_hfile, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(a_hfile, FileStandardInfo, &standard, sizeof(standard)) ||
        !FileIndexOf(a_hfile, &ullIndex))
        return false;
    a_pversion->m_llWriteTime = basic.LastWriteTime.QuadPart;
    a_pversion->m_ullSize = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    a_pversion->m_ullIndex = ullIndex;
    return true;
}

bool OsFileSameVersion(const OsFileVersion& a_version1, const OsFileVersion& a_version2)
{
    return a_version1.m_llWriteTime == a_version2.m_llWriteTime && a_version1.m_ullSize == a_version2.m_ullSize &&
           a_version1.m_ullIndex == a_version2.m_ullIndex;
}
