/*
 * Lists a folder's entries and reads a whole file with the system's own calls, with the file
 * opened in shared mode so that it can be read while other processes still have it open.
 */
#include "os_testlisting.h"

#include <windows.h>

#include <cstring>

namespace ostest
{
std::vector<std::string> FilesIn(const std::string& a_strFolder)
{
    std::vector<std::string> astr;
    WIN32_FIND_DATAA find;
    HANDLE hfind = FindFirstFileA((a_strFolder + "\\*").c_str(), &find);
    if (hfind == INVALID_HANDLE_VALUE) return astr;
    do
    {
        // Dropping "." and ".." keeps the result to real entries.
        if (strcmp(find.cFileName, ".") != 0 && strcmp(find.cFileName, "..") != 0) astr.push_back(find.cFileName);
    } while (FindNextFileA(hfind, &find));
    FindClose(hfind);
    return astr;
}

std::string ReadOpenFile(const std::string& a_strPath)
{
    // These share flags let the open succeed even when another handle holds the file for writing
    // or deleting.
    HANDLE hfile = CreateFileA(a_strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hfile == INVALID_HANDLE_VALUE) return std::string();
    std::string str(GetFileSize(hfile, nullptr), '\0');
    DWORD dwRead = 0;
    if (!str.empty()) ReadFile(hfile, &str[0], static_cast<DWORD>(str.size()), &dwRead, nullptr);
    CloseHandle(hfile);
    // Trimming to the count actually read means a failed or short read gives fewer bytes, not
    // trailing zeros.
    str.resize(dwRead);
    return str;
}
}  // namespace ostest
