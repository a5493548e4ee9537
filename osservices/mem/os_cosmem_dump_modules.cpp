// The module list of the memory report: base address, image size and file of
// every module of the process, ordered by address.
#include "os_cosmem_dump.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <psapi.h>

#include <cstdlib>
#include <cstring>

namespace
{
int CompareLines(const void* a_pvFirst, const void* a_pvSecond)
{
    return strcmp(static_cast<const char*>(a_pvFirst), static_cast<const char*>(a_pvSecond));
}

// How many of the process's modules the table holds; logs when there are more.
bool EnumerateModules(const COsMemPsapi& a_psapi, HMODULE (&a_ahmodule)[OS_MEM_MODULES], int32_t* a_plModules)
{
    DWORD dwNeeded = 0;
    BOOL bOk = a_psapi.m_pfnEnumProcessModules(GetCurrentProcess(), a_ahmodule, sizeof(a_ahmodule), &dwNeeded);
    if (!bOk && GetLastError() != ERROR_BAD_LENGTH)
    {
        // The message is the one the report has always written for this failure.
        OSLOG(OS_LOG_ERROR, "mem>>> QueryWorkingSet failed...");
        return false;
    }
    int32_t lModules = static_cast<int32_t>(dwNeeded / sizeof(HMODULE));
    if (!bOk || lModules > OS_MEM_MODULES)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> Only got %d of %d modules...", static_cast<int>(OS_MEM_MODULES),
              static_cast<int>(lModules));
        lModules = OS_MEM_MODULES;
    }
    *a_plModules = lModules;
    return true;
}

// "%p %10d %s\r\n": base address, image size, file path (UTF-8).
void FormatModule(const COsMemPsapi& a_psapi, HMODULE a_hmodule, char* a_szLine)
{
    MODULEINFO moduleinfo = {};
    a_psapi.m_pfnGetModuleInformation(GetCurrentProcess(), a_hmodule, &moduleinfo, sizeof(moduleinfo));
    wchar_t wszFile[OS_PATH_SIZE] = L"";
    DWORD dwLength = GetModuleFileNameW(a_hmodule, wszFile, OS_PATH_SIZE);
    if (dwLength >= static_cast<DWORD>(OS_PATH_SIZE)) wszFile[OS_PATH_SIZE - 1] = 0;
    char szFile[OS_PATH_SIZE] = "";
    COsLocale::CopyUtf8FromUnicode(szFile, sizeof(szFile), wszFile);
    SStrPrintf(a_szLine, OS_MEM_MODULELINESIZE, "%p %10d %s\r\n", moduleinfo.lpBaseOfDll,
               static_cast<int>(moduleinfo.SizeOfImage), szFile);
}
}  // namespace

bool OsMemWriteModules(COsMemReportFile& a_report, const COsMemPsapi& a_psapi)
{
    HMODULE ahmodule[OS_MEM_MODULES] = {};
    int32_t lModules = 0;
    if (!EnumerateModules(a_psapi, ahmodule, &lModules)) return false;

    a_report.Text("DLLs\r\nAddress    Size     Filename\r\n");
    a_report.Rule();

    char* pszLines = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(OS_MEM_MODULES) * OS_MEM_MODULELINESIZE));
    if (!pszLines)
    {
        // The key and the page map still follow.
        OSLOG(OS_LOG_ERROR, "mem>>> GlobalAlloc failed...");
        return true;
    }
    int32_t lLines = 0;
    for (; lLines < lModules && ahmodule[lLines]; ++lLines)
        FormatModule(a_psapi, ahmodule[lLines], pszLines + lLines * OS_MEM_MODULELINESIZE);
    // The addresses are fixed-width hexadecimal, so text order is address order.
    qsort(pszLines, static_cast<size_t>(lLines), OS_MEM_MODULELINESIZE, CompareLines);
    for (int32_t l = 0; l < lLines; ++l) a_report.Text(pszLines + l * OS_MEM_MODULELINESIZE);
    GlobalFree(pszLines);
    return true;
}
