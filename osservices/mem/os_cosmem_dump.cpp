// DumpSystem: the memory report file in the log folder, on request as
// "OrbMem.txt" and after a failed allocation as "OrbMemCrash.txt".
#include "os_cosmem_dump.h"
#include "os_coscfg.h"
#include "os_coscfg_platform.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosmem_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// The report's path: the log folder and a plain file name. False without a
// log folder, for a name that would lead out of it, or when the path is too long.
bool ReportPath(const char* a_szFile, char (&a_szPath)[OS_PATH_SIZE])
{
    SStrCpy(a_szPath, OS_PATH_SIZE, a_szFile);
    const char* szFolder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : nullptr;
    if (!szFolder || !szFolder[0] || !OsFilePathIsPlainName(a_szFile)) return false;
    if (strlen(szFolder) + 1 + strlen(a_szFile) >= static_cast<size_t>(OS_PATH_SIZE)) return false;
    OsFilePathCopy(a_szPath, OS_PATH_SIZE, szFolder);
    OsFilePathAppend(a_szPath, OS_PATH_SIZE, a_szFile);
    return true;
}

// The path of a module as UTF-8, at most a_dwChars characters long.
void ModulePath(HMODULE a_hmodule, DWORD a_dwChars, char (&a_szPath)[OS_PATH_SIZE])
{
    wchar_t wszPath[OS_PATH_SIZE] = L"";
    DWORD dwLength = GetModuleFileNameW(a_hmodule, wszPath, a_dwChars);
    if (dwLength >= a_dwChars) wszPath[a_dwChars - 1] = 0;
    a_szPath[0] = 0;
    COsLocale::CopyUtf8FromUnicode(a_szPath, OS_PATH_SIZE, wszPath);
}
}  // namespace

void OsMemWriteReport(COsMemReportFile& a_report, const COsMemPsapi& a_psapi)
{
    COsMemWorkingSet workingset;
    OsMemSnapshot snapshot;
    if (!workingset.Query(a_psapi, &snapshot)) return;
    OsMemAnalyzeWorkingSet(&snapshot, static_cast<uint64_t>(GetPlatformInt64(OS_PLATFORM_VIRTUALTOTAL, 0)));

    OsTimeRecord timerecord = {};
    OsTimeGetLocal(&timerecord, 0);
    char szApplication[OS_PATH_SIZE];
    char szModule[OS_PATH_SIZE];
    ModulePath(nullptr, 256, szApplication);
    ModulePath(GetApplicationModule(), OS_PATH_SIZE, szModule);
    OsMemWriteSummary(a_report, snapshot, timerecord, szApplication, szModule);
    OsMemWriteChunks(a_report, snapshot);
    if (!OsMemWriteModules(a_report, a_psapi)) return;
    OsMemWriteKey(a_report);
    OsMemWritePageMap(a_report, snapshot);
}

void COsMemImpl::DumpSystem(const char* a_szFile)
{
    OSLOG_DEBUG("mem>>> DumpSystem running...");
    char szPath[OS_PATH_SIZE];
    // The new report is written whole beside the old one and replaces it in
    // one step, even when it is cut short; a failed write or replace leaves
    // the old report whole.
    COsFileReplacement file;
    if (!ReportPath(a_szFile ? a_szFile : "OrbMem.txt", szPath) || file.Begin(szPath, 0) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s>", szPath);
        return;
    }
    COsMemPsapi psapi;
    if (psapi.Load(true))
    {
        COsMemReportFile report(file);
        OsMemWriteReport(report, psapi);
    }
    if (file.Commit() != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "mem>>> error creating...<%s>", szPath);
}

void COsMem::DumpSystem(const char* a_szFile)
{
    if (!m_posmemimpl)
    {
        OSLOG(OS_LOG_WARNING, OSMEM_NOIMPL);
        return;
    }
    m_posmemimpl->DumpSystem(a_szFile);
}
