// Every system call of the write path of each whole-file writer fails in
// turn: the operation fails, the file is byte-identical to before (or still
// missing), and no new version is left beside it. The calls go through this
// program's import entries, which point at counting versions here, so the
// library's real paths run unchanged.
#include "os_coscfg.h"
#include "os_coscfg_profile.h"
#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_cosresource.h"
#include "os_testimports.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <set>
#include <string>

namespace
{
enum Call
{
    CALL_CREATE,
    CALL_WRITE,
    CALL_FLUSH,
    CALL_CLAIM,
    CALL_RENAME,
    CALL_DELETE,
    CALLS
};
const char* const s_aszCall[CALLS] = {"CreateFileW", "WriteFile", "FlushFileBuffers", "the length's claim",
                                      "the rename", "DeleteFileW"};

// The file whose writes are counted, its new versions' handles, the counts,
// and the one call that fails.
std::wstring s_wstrTarget;
std::set<HANDLE> s_sethNewVersion;
int s_aiCount[CALLS];
Call s_callFailing = CALLS;
int s_iFailing = 0;

decltype(&CreateFileW) s_pfnCreateFileW;
decltype(&WriteFile) s_pfnWriteFile;
decltype(&FlushFileBuffers) s_pfnFlushFileBuffers;
decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle;
decltype(&MoveFileExW) s_pfnMoveFileExW;
decltype(&DeleteFileW) s_pfnDeleteFileW;
decltype(&CloseHandle) s_pfnCloseHandle;

bool StartsWithTarget(const wchar_t* a_wszPath, const wchar_t* a_wszAfter)
{
    if (s_wstrTarget.empty() || !a_wszPath || _wcsnicmp(a_wszPath, s_wstrTarget.c_str(), s_wstrTarget.size()) != 0)
        return false;
    const wchar_t* pwszRest = a_wszPath + s_wstrTarget.size();
    return a_wszAfter ? wcsncmp(pwszRest, a_wszAfter, wcslen(a_wszAfter)) == 0 : !*pwszRest;
}

bool IsNewVersion(const wchar_t* a_wszPath)
{
    return StartsWithTarget(a_wszPath, L".~");
}

// Counts a call; true when it is the one that must fail (its error is a full
// disk). A rename has fallbacks, each its own request: from the failing one
// on, every request fails.
bool Fails(Call a_call)
{
    ++s_aiCount[a_call];
    if (a_call != s_callFailing || !s_iFailing) return false;
    if (a_call == CALL_RENAME ? s_aiCount[a_call] < s_iFailing : s_aiCount[a_call] != s_iFailing) return false;
    SetLastError(ERROR_DISK_FULL);
    return true;
}

HANDLE WINAPI CountedCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                                 DWORD a_dwDisposition, DWORD a_dwFlags, HANDLE a_htemplate)
{
    bool bNew = IsNewVersion(a_wszName);
    if (bNew && Fails(CALL_CREATE)) return INVALID_HANDLE_VALUE;
    HANDLE h = s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwDisposition, a_dwFlags, a_htemplate);
    if (bNew && h != INVALID_HANDLE_VALUE) s_sethNewVersion.insert(h);
    return h;
}

BOOL WINAPI CountedWriteFile(HANDLE a_h, LPCVOID a_pv, DWORD a_dwBytes, LPDWORD a_pdwWritten, LPOVERLAPPED a_po)
{
    if (s_sethNewVersion.count(a_h) && Fails(CALL_WRITE)) return FALSE;
    return s_pfnWriteFile(a_h, a_pv, a_dwBytes, a_pdwWritten, a_po);
}

BOOL WINAPI CountedFlushFileBuffers(HANDLE a_h)
{
    if (s_sethNewVersion.count(a_h) && Fails(CALL_FLUSH)) return FALSE;
    return s_pfnFlushFileBuffers(a_h);
}

// The claim of a new version's length, and its rename through the handle
// (with POSIX semantics, which Wine refuses, then the plain request).
BOOL WINAPI CountedSetFileInformationByHandle(HANDLE a_h, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv, DWORD a_dw)
{
    const FILE_INFO_BY_HANDLE_CLASS RENAME_POSIX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    if (s_sethNewVersion.count(a_h))
    {
        if (a_class == FileAllocationInfo && Fails(CALL_CLAIM)) return FALSE;
        if ((a_class == FileRenameInfo || a_class == RENAME_POSIX) && Fails(CALL_RENAME)) return FALSE;
    }
    return s_pfnSetFileInformationByHandle(a_h, a_class, a_pv, a_dw);
}

BOOL WINAPI CountedMoveFileExW(LPCWSTR a_wszExisting, LPCWSTR a_wszNew, DWORD a_dwFlags)
{
    if (StartsWithTarget(a_wszNew, nullptr) && Fails(CALL_RENAME)) return FALSE;
    return s_pfnMoveFileExW(a_wszExisting, a_wszNew, a_dwFlags);
}

BOOL WINAPI CountedDeleteFileW(LPCWSTR a_wszName)
{
    if (IsNewVersion(a_wszName) && Fails(CALL_DELETE)) return FALSE;
    return s_pfnDeleteFileW(a_wszName);
}

BOOL WINAPI CountedCloseHandle(HANDLE a_h)
{
    s_sethNewVersion.erase(a_h);
    return s_pfnCloseHandle(a_h);
}

void Install()
{
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    s_bInstalled = true;
    ostest::RedirectImport("CreateFileW", &CountedCreateFileW, &s_pfnCreateFileW);
    ostest::RedirectImport("WriteFile", &CountedWriteFile, &s_pfnWriteFile);
    ostest::RedirectImport("FlushFileBuffers", &CountedFlushFileBuffers, &s_pfnFlushFileBuffers);
    ostest::RedirectImport("SetFileInformationByHandle", &CountedSetFileInformationByHandle,
                           &s_pfnSetFileInformationByHandle);
    ostest::RedirectImport("MoveFileExW", &CountedMoveFileExW, &s_pfnMoveFileExW);
    ostest::RedirectImport("DeleteFileW", &CountedDeleteFileW, &s_pfnDeleteFileW);
    ostest::RedirectImport("CloseHandle", &CountedCloseHandle, &s_pfnCloseHandle);
}

// Counts the calls on a_strTarget's write path from now on; call a_iFailing
// of kind a_call fails (0: none).
void Arm(const std::string& a_strTarget, Call a_call, int a_iFailing)
{
    wchar_t wsz[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, a_strTarget.c_str(), -1, wsz, MAX_PATH);
    s_wstrTarget = wsz;
    for (int& i : s_aiCount) i = 0;
    s_callFailing = a_call;
    s_iFailing = a_iFailing;
}

void Disarm()
{
    s_wstrTarget.clear();
    s_iFailing = 0;
}

// New versions of a_strTarget in its folder.
int NewVersions(const std::string& a_strTarget)
{
    WIN32_FIND_DATAA data;
    HANDLE hfind = FindFirstFileA((a_strTarget + ".~*").c_str(), &data);
    if (hfind == INVALID_HANDLE_VALUE) return 0;
    int i = 0;
    do ++i;
    while (FindNextFileA(hfind, &data));
    FindClose(hfind);
    return i;
}

struct Operation
{
    const char* m_szName;
    std::string m_strTarget;
    bool m_bMayBeMissing;            // the operation creates the file when it is missing
    EOSSTS m_stsFailure;             // 0 for the memory report, which returns nothing
    std::function<EOSSTS()> m_run;
};

class Inject : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Install();
        s_ptemp = new ostest::TempFolder;
        s_penvironment = new ostest::StartEnvironment(s_ptemp->Path());
        OsServicesSetRegistration("<uniquename>durability</uniquename><entity>application</entity>");
        OsServicesStart(nullptr);
    }
    static void TearDownTestSuite()
    {
        OsServicesStop();
        delete s_penvironment;
        delete s_ptemp;
    }

    std::vector<Operation> Operations()
    {
        std::string strData = s_ptemp->Join("data");
        CreateDirectoryA(strData.c_str(), nullptr);
        std::string strProfile = strData + "\\settings.ini";
        std::string strCarrier = strData + "\\carrier.bin";
        std::string strLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
        return {
            {"profile write", strProfile, true, OS_STS_FAILURE,
             [strProfile] {
                 OsProfileFreeAll();
                 for (int i = 0; i < 20; ++i)
                 {
                     std::string strKey = "Key" + std::to_string(i);
                     OsProfileSet(strProfile.c_str(), "Section", strKey.c_str(), "a new value");
                 }
                 return OsProfileWrite(strProfile.c_str());
             }},
            {"trailer update", strCarrier, false, OS_STS_FAILURE,
             [strCarrier] {
                 COsResource osresource;
                 std::string strData(30000, 'n');
                 return osresource.Update(strCarrier.c_str(), "res", OS_RESOURCETYPE_RCDATA,
                                          static_cast<uint32_t>(strData.size()), strData.data(), true);
             }},
            {"configuration report", strData + "\\orboscfg.txt", true, OS_STS_CANNOTCREATE,
             [strData] { return g_poscfg->WriteReport(strData.c_str()); }},
            {"memory report", strLog + "\\OrbMem.txt", true, OS_STS_SUCCESS,
             [] {
                 g_posmem->DumpSystem(nullptr);
                 return OS_STS_SUCCESS;
             }},
        };
    }

    // The file as it was before each run, and a new version a killed writer
    // left behind (its process does not exist), which the write must remove.
    static void Prepare(const Operation& a_op, bool a_bExists)
    {
        DeleteFileA(a_op.m_strTarget.c_str());
        if (a_bExists) ostest::WriteFile(a_op.m_strTarget, s_strOld);
        ostest::WriteFile(a_op.m_strTarget + ".~fffffff0.1", "left by a killed writer");
    }

    static void ExpectUnchanged(const Operation& a_op, bool a_bExists, const std::string& a_strCase)
    {
        if (a_bExists)
        {
            EXPECT_EQ(s_strOld, ostest::ReadFile(a_op.m_strTarget)) << a_strCase;
        }
        else
        {
            EXPECT_FALSE(ostest::PathExists(a_op.m_strTarget)) << a_strCase;
        }
    }

    static ostest::TempFolder* s_ptemp;
    static ostest::StartEnvironment* s_penvironment;
    static const std::string s_strOld;
};

ostest::TempFolder* Inject::s_ptemp = nullptr;
ostest::StartEnvironment* Inject::s_penvironment = nullptr;
const std::string Inject::s_strOld = "[Old]\r\nkept=whole\r\n" + std::string(5000, 'o');

TEST_F(Inject, EachFailingCallLeavesTheFileAsItWasAndNothingBeside)
{
    for (const Operation& op : Operations())
    {
        for (bool bExists : {true, false})
        {
            if (!bExists && !op.m_bMayBeMissing) continue;
            std::string strCase = std::string(op.m_szName) + (bExists ? " over the file" : " of a new file");
            Prepare(op, bExists);
            Arm(op.m_strTarget, CALLS, 0);
            EOSSTS sts = op.m_run();
            Disarm();
            EXPECT_EQ(OS_STS_SUCCESS, sts) << strCase;
            EXPECT_TRUE(ostest::PathExists(op.m_strTarget)) << strCase;
            EXPECT_EQ(0, NewVersions(op.m_strTarget)) << strCase << ": the leftover is removed";
            int aiClean[CALLS];
            std::copy(s_aiCount, s_aiCount + CALLS, aiClean);
            EXPECT_EQ(1, aiClean[CALL_CREATE]) << strCase;
            EXPECT_EQ(1, aiClean[CALL_FLUSH]) << strCase;
            EXPECT_EQ(2, aiClean[CALL_RENAME]) << strCase << ": POSIX semantics (refused), then the plain request";
            EXPECT_EQ(1, aiClean[CALL_DELETE]) << strCase;

            for (int iCall = 0; iCall < CALLS; ++iCall)
            {
                for (int iFailing = 1; iFailing <= aiClean[iCall]; ++iFailing)
                {
                    std::string strRun = strCase + ", " + s_aszCall[iCall] + " #" + std::to_string(iFailing) + " fails";
                    Prepare(op, bExists);
                    Arm(op.m_strTarget, static_cast<Call>(iCall), iFailing);
                    sts = op.m_run();
                    Disarm();
                    if (iCall == CALL_DELETE)
                    {
                        // Only the leftover's removal deletes on a clean run: the
                        // write goes on, and the next write removes it.
                        EXPECT_EQ(OS_STS_SUCCESS, sts) << strRun;
                        EXPECT_EQ(1, NewVersions(op.m_strTarget)) << strRun;
                        op.m_run();
                        EXPECT_EQ(0, NewVersions(op.m_strTarget)) << strRun << ", then a clean write";
                        continue;
                    }
                    if (op.m_stsFailure != OS_STS_SUCCESS)
                    {
                        EXPECT_EQ(op.m_stsFailure, sts) << strRun;
                    }
                    ExpectUnchanged(op, bExists, strRun);
                    EXPECT_EQ(0, NewVersions(op.m_strTarget)) << strRun;
                }
            }
        }
    }
}
}  // namespace
