// COsFileReplacement where real Windows and Wine differ: the rename request it
// makes and its fallback, the access list it hands to the new version, a
// symbolic link at the path, and readers that hold the file. Wine has no
// POSIX rename, no stored access lists and no links, so these cases watch the
// calls through this program's import entries and answer some of them as
// Windows would; every case still writes real files under Wine.
#include "os_cosfile.h"
#include "os_testimports.h"
#include "os_testlisting.h"
#include "os_testsupport.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace
{
const DWORD RENAME_CLASS_PLAIN = 3;    // FileRenameInfo
const DWORD RENAME_CLASS_POSIX = 22;   // FileRenameInfoEx
const DWORD RENAME_FLAGS_POSIX = 3;    // replace if it exists | POSIX semantics

// What the watched calls saw, and how they answer; idle unless armed.
struct Watch
{
    bool m_bArmed = false;
    std::vector<std::string> m_vstrCalls;    // in order: "rename 22 3", "move", "security <info>"
    std::deque<DWORD> m_dqdwRefusals;        // errors the next rename requests answer
    bool m_bPosixWorks = false;              // answer a POSIX rename as Windows 10 would
    std::string m_strLinkPath;               // a path that is a symbolic link...
    std::wstring m_wstrLinkTarget;           // ...to this file
    PSECURITY_DESCRIPTOR m_psdTarget = nullptr;   // the owner and access list the target "has"
    DWORD m_dwReadRefusal = 0;               // what reading them answers
    std::vector<std::vector<BYTE>> m_vvbAcls;     // the lists the new versions were created with
    std::vector<bool> m_vbProtected;
};
Watch s_watch;

decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle;
decltype(&MoveFileExW) s_pfnMoveFileExW;
decltype(&GetFileSecurityW) s_pfnGetFileSecurityW;
decltype(&CreateFileW) s_pfnCreateFileW;
decltype(&SetFileSecurityW) s_pfnSetFileSecurityW;
decltype(&GetFileAttributesW) s_pfnGetFileAttributesW;
decltype(&GetFinalPathNameByHandleW) s_pfnGetFinalPathNameByHandleW;
decltype(&FindFirstFileW) s_pfnFindFirstFileW;
int s_iLeftoverSearches = 0;

std::wstring Wide(const std::string& a_str)
{
    return std::wstring(a_str.begin(), a_str.end());
}

BOOL WINAPI WatchedSetFileInformationByHandle(HANDLE a_h, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv, DWORD a_dw)
{
    DWORD dwClass = static_cast<DWORD>(a_class);
    if (!s_watch.m_bArmed || (dwClass != RENAME_CLASS_PLAIN && dwClass != RENAME_CLASS_POSIX))
        return s_pfnSetFileInformationByHandle(a_h, a_class, a_pv, a_dw);
    DWORD dwFlags = *static_cast<DWORD*>(a_pv);
    s_watch.m_vstrCalls.push_back("rename " + std::to_string(dwClass) + " " + std::to_string(dwFlags));
    if (!s_watch.m_dqdwRefusals.empty())
    {
        SetLastError(s_watch.m_dqdwRefusals.front());
        s_watch.m_dqdwRefusals.pop_front();
        return FALSE;
    }
    if (dwClass != RENAME_CLASS_POSIX || !s_watch.m_bPosixWorks)
        return s_pfnSetFileInformationByHandle(a_h, a_class, a_pv, a_dw);
    // Done here as the plain request, which Wine takes: same layout, one flag.
    std::vector<BYTE> vbRequest(static_cast<BYTE*>(a_pv), static_cast<BYTE*>(a_pv) + a_dw);
    *reinterpret_cast<DWORD*>(vbRequest.data()) = TRUE;
    return s_pfnSetFileInformationByHandle(a_h, FileRenameInfo, vbRequest.data(), a_dw);
}

BOOL WINAPI WatchedMoveFileExW(LPCWSTR a_wszFrom, LPCWSTR a_wszTo, DWORD a_dwFlags)
{
    if (s_watch.m_bArmed) s_watch.m_vstrCalls.push_back("move");
    return s_pfnMoveFileExW(a_wszFrom, a_wszTo, a_dwFlags);
}

BOOL WINAPI WatchedGetFileSecurityW(LPCWSTR a_wszName, SECURITY_INFORMATION a_si, PSECURITY_DESCRIPTOR a_psd,
                                    DWORD a_dwSize, LPDWORD a_pdwNeeded)
{
    if (s_watch.m_bArmed && s_watch.m_dwReadRefusal)
    {
        SetLastError(s_watch.m_dwReadRefusal);
        return FALSE;
    }
    if (!s_watch.m_bArmed || !s_watch.m_psdTarget) return s_pfnGetFileSecurityW(a_wszName, a_si, a_psd, a_dwSize, a_pdwNeeded);
    // The caller asks for owner, group and list; the test's descriptor (self-relative) has all three.
    (void)a_wszName;
    (void)a_si;
    DWORD dwLength = GetSecurityDescriptorLength(s_watch.m_psdTarget);
    *a_pdwNeeded = dwLength;
    if (a_dwSize < dwLength)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(a_psd, s_watch.m_psdTarget, dwLength);
    return TRUE;
}

BOOL WINAPI WatchedSetFileSecurityW(LPCWSTR a_wszName, SECURITY_INFORMATION a_si, PSECURITY_DESCRIPTOR a_psd)
{
    bool bNewVersion = wcsstr(a_wszName, L".~") != nullptr;
    if (s_watch.m_bArmed) s_watch.m_vstrCalls.push_back("security " + std::to_string(a_si) + (bNewVersion ? " new" : " other"));
    return s_pfnSetFileSecurityW(a_wszName, a_si, a_psd);
}

HANDLE WINAPI WatchedCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                                 DWORD a_dwDisposition, DWORD a_dwFlags, HANDLE a_htemplate)
{
    if (s_watch.m_bArmed && a_wszName && wcsstr(a_wszName, L".~"))
    {
        bool bList = a_psa && a_psa->lpSecurityDescriptor;
        s_watch.m_vstrCalls.push_back(bList ? "create with a list" : "create");
        if (bList)
        {
            BOOL bPresent = FALSE;
            BOOL bDefaulted = FALSE;
            PACL pacl = nullptr;
            GetSecurityDescriptorDacl(a_psa->lpSecurityDescriptor, &bPresent, &pacl, &bDefaulted);
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD dwRevision = 0;
            GetSecurityDescriptorControl(a_psa->lpSecurityDescriptor, &control, &dwRevision);
            BYTE* pb = reinterpret_cast<BYTE*>(pacl);
            s_watch.m_vvbAcls.push_back(pacl ? std::vector<BYTE>(pb, pb + pacl->AclSize) : std::vector<BYTE>());
            s_watch.m_vbProtected.push_back((control & SE_DACL_PROTECTED) != 0);
        }
    }
    return s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwDisposition, a_dwFlags, a_htemplate);
}

DWORD WINAPI WatchedGetFileAttributesW(LPCWSTR a_wszName)
{
    if (!s_watch.m_bArmed || s_watch.m_strLinkPath.empty() || _wcsicmp(a_wszName, Wide(s_watch.m_strLinkPath).c_str()) != 0)
        return s_pfnGetFileAttributesW(a_wszName);
    DWORD dw = s_pfnGetFileAttributesW(a_wszName);
    return (dw == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_ARCHIVE : dw) | FILE_ATTRIBUTE_REPARSE_POINT;
}

HANDLE WINAPI CountedFindFirstFileW(LPCWSTR a_wszPattern, LPWIN32_FIND_DATAW a_pdata)
{
    if (a_wszPattern && wcsstr(a_wszPattern, L".~*")) ++s_iLeftoverSearches;
    return s_pfnFindFirstFileW(a_wszPattern, a_pdata);
}

DWORD WINAPI WatchedGetFinalPathNameByHandleW(HANDLE a_h, LPWSTR a_wszPath, DWORD a_dwSize, DWORD a_dwFlags)
{
    if (!s_watch.m_bArmed || s_watch.m_wstrLinkTarget.empty())
        return s_pfnGetFinalPathNameByHandleW(a_h, a_wszPath, a_dwSize, a_dwFlags);
    std::wstring wstr = L"\\\\?\\" + s_watch.m_wstrLinkTarget;
    if (a_dwSize <= wstr.size()) return static_cast<DWORD>(wstr.size() + 1);
    wcscpy(a_wszPath, wstr.c_str());
    return static_cast<DWORD>(wstr.size());
}

// The rename requests and moves seen, in order.
std::vector<std::string> Renames()
{
    std::vector<std::string> vstr;
    for (const std::string& str : s_watch.m_vstrCalls)
        if (str.compare(0, 6, "rename") == 0 || str == "move") vstr.push_back(str);
    return vstr;
}

// The owner this process gives the files it creates, as text: a new file's.
std::wstring DefaultOwner(const std::string& a_strNewFile)
{
    ostest::WriteFile(a_strNewFile, "");
    BYTE ab[SECURITY_MAX_SID_SIZE + 64];
    DWORD dw = 0;
    PSID psid = nullptr;
    BOOL bDefaulted = FALSE;
    LPWSTR wsz = nullptr;
    if (s_pfnGetFileSecurityW(Wide(a_strNewFile).c_str(), OWNER_SECURITY_INFORMATION, ab, sizeof(ab), &dw) &&
        GetSecurityDescriptorOwner(ab, &psid, &bDefaulted) && psid)
        ConvertSidToStringSidW(psid, &wsz);
    DeleteFileA(a_strNewFile.c_str());
    std::wstring wstr = wsz ? wsz : L"";
    LocalFree(wsz);
    return wstr;
}

class FileReplace : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ostest::RedirectImport("SetFileInformationByHandle", &WatchedSetFileInformationByHandle,
                               &s_pfnSetFileInformationByHandle);
        ostest::RedirectImport("MoveFileExW", &WatchedMoveFileExW, &s_pfnMoveFileExW);
        ostest::RedirectImport("GetFileSecurityW", &WatchedGetFileSecurityW, &s_pfnGetFileSecurityW);
        ostest::RedirectImport("SetFileSecurityW", &WatchedSetFileSecurityW, &s_pfnSetFileSecurityW);
        ostest::RedirectImport("CreateFileW", &WatchedCreateFileW, &s_pfnCreateFileW);
        ostest::RedirectImport("GetFileAttributesW", &WatchedGetFileAttributesW, &s_pfnGetFileAttributesW);
        ostest::RedirectImport("GetFinalPathNameByHandleW", &WatchedGetFinalPathNameByHandleW,
                               &s_pfnGetFinalPathNameByHandleW);
        ostest::RedirectImport("FindFirstFileW", &CountedFindFirstFileW, &s_pfnFindFirstFileW);
    }
    void SetUp() override
    {
        s_watch = Watch();
        m_strFile = m_temp.Join("saved.ini");
        ostest::WriteFile(m_strFile, "old content");
    }
    void TearDown() override
    {
        if (s_watch.m_psdTarget) LocalFree(s_watch.m_psdTarget);
        s_watch = Watch();
    }

    static EOSSTS Save(const std::string& a_strPath, const std::string& a_strBytes)
    {
        COsFileReplacement file;
        EOSSTS sts = file.Begin(a_strPath.c_str(), 0);
        if (sts != OS_STS_SUCCESS) return sts;
        file.Write(a_strBytes.data(), static_cast<uint32_t>(a_strBytes.size()));
        return file.Commit();
    }

    // True when nothing but the named files is in the folder (no new version left behind).
    bool OnlyFiles(size_t a_sizetCount) const { return ostest::FilesIn(m_temp.Path()).size() == a_sizetCount; }

    ostest::TempFolder m_temp;
    std::string m_strFile;
};
}  // namespace

// The rename asks for POSIX semantics first; a refusal that is not a hold
// moves on to the plain request on the same handle, and a refusal of that to
// the rename by path. Holds are waited out with the same request.
TEST_F(FileReplace, RenameTriesPosixSemanticsFirstAndFallsBackOnARefusal)
{
    const std::string strPosix = "rename " + std::to_string(RENAME_CLASS_POSIX) + " " + std::to_string(RENAME_FLAGS_POSIX);
    const std::string strPlain = "rename " + std::to_string(RENAME_CLASS_PLAIN) + " 1";
    struct Case
    {
        const char* m_szName;
        std::vector<DWORD> m_vdwRefusals;
        bool m_bPosixWorks;
        std::vector<std::string> m_vstrCalls;
    };
    const Case acase[] = {
        {"Windows 10 on NTFS", {}, true, {strPosix}},
        {"an older system or Wine", {ERROR_INVALID_PARAMETER}, false, {strPosix, strPlain}},
        {"FAT or a share", {ERROR_NOT_SUPPORTED}, false, {strPosix, strPlain}},
        {"no rename through a handle", {ERROR_INVALID_FUNCTION, ERROR_INVALID_FUNCTION}, false,
         {strPosix, strPlain, "move"}},
        {"a short hold", {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}, true, {strPosix, strPosix, strPosix}},
        {"a hold after a refusal", {ERROR_NOT_SUPPORTED, ERROR_ACCESS_DENIED}, false, {strPosix, strPlain, strPlain}},
    };
    for (const Case& c : acase)
    {
        s_watch.m_vstrCalls.clear();
        s_watch.m_dqdwRefusals.assign(c.m_vdwRefusals.begin(), c.m_vdwRefusals.end());
        s_watch.m_bPosixWorks = c.m_bPosixWorks;
        s_watch.m_bArmed = true;
        EOSSTS sts = Save(m_strFile, std::string("new content: ") + c.m_szName);
        s_watch.m_bArmed = false;
        EXPECT_EQ(OS_STS_SUCCESS, sts) << c.m_szName;
        EXPECT_EQ(c.m_vstrCalls, Renames()) << c.m_szName;
        EXPECT_EQ(std::string("new content: ") + c.m_szName, ostest::ReadFile(m_strFile)) << c.m_szName;
        EXPECT_TRUE(OnlyFiles(1)) << c.m_szName;
    }
}

// A reader that shares delete does not stop a save: Windows 10 renames over
// it at once; where POSIX semantics are refused (Wine), the plain rename waits
// for the reader to let go. A reader that does not share delete and holds on
// past the patience fails the save, and the file stays whole.
TEST_F(FileReplace, ReadersThatShareDeleteAreWaitedOutOrPassed)
{
    s_watch.m_bArmed = true;
    HANDLE hreader = CreateFileA(m_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hreader);
    std::thread release([hreader] {
        Sleep(200);
        CloseHandle(hreader);
    });
    EXPECT_EQ(OS_STS_SUCCESS, Save(m_strFile, "saved past a reader"));
    release.join();
    EXPECT_EQ("saved past a reader", ostest::ReadFile(m_strFile));
    ASSERT_FALSE(Renames().empty());
    EXPECT_EQ("rename 22 3", Renames()[0]);

    hreader = CreateFileA(m_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hreader);
    EXPECT_NE(OS_STS_SUCCESS, Save(m_strFile, "never saved"));
    CloseHandle(hreader);
    EXPECT_EQ("saved past a reader", ostest::ReadFile(m_strFile));
    EXPECT_TRUE(OnlyFiles(1));
}

// The new version is created with the replaced file's access list
// (protection from the folder's inheritance included) and gets its owner
// before it takes the name; an owner the process gives its files anyway is
// not set again. A new file, or one whose list cannot be read, gets the
// folder's.
TEST_F(FileReplace, TheNewVersionGetsTheFilesAccessListBeforeItTakesTheName)
{
    const std::wstring wstrList = L"D:P(A;;FA;;;BA)(A;;FR;;;BU)";
    struct Case
    {
        const char* m_szName;
        std::wstring m_wstrOwner;   // empty: the file has no descriptor to read
        DWORD m_dwReadRefusal;
        std::vector<std::string> m_vstrCalls;
    };
    const Case acase[] = {
        {"owned by another", L"SY", 0, {"create with a list", "security 1 new", "rename 22 3"}},
        {"owned as the process owns its files", DefaultOwner(m_temp.Join("fresh.ini")), 0, {"create with a list", "rename 22 3"}},
        {"a list this process may not read", L"SY", ERROR_ACCESS_DENIED, {"create", "rename 22 3"}},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_szName);
        TearDown();
        std::wstring wstrDescriptor = L"O:" + c.m_wstrOwner + wstrList;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(wstrDescriptor.c_str(), SDDL_REVISION_1,
                                                                         &s_watch.m_psdTarget, nullptr));
        s_watch.m_dwReadRefusal = c.m_dwReadRefusal;
        s_watch.m_bArmed = true;
        s_watch.m_bPosixWorks = true;
        ASSERT_EQ(OS_STS_SUCCESS, Save(m_strFile, c.m_szName));
        s_watch.m_bArmed = false;
        EXPECT_EQ(c.m_vstrCalls, s_watch.m_vstrCalls);
        EXPECT_EQ(c.m_szName, ostest::ReadFile(m_strFile));
        if (c.m_dwReadRefusal) continue;
        BOOL bPresent = FALSE;
        BOOL bDefaulted = FALSE;
        PACL paclTarget = nullptr;
        GetSecurityDescriptorDacl(s_watch.m_psdTarget, &bPresent, &paclTarget, &bDefaulted);
        BYTE* pb = reinterpret_cast<BYTE*>(paclTarget);
        ASSERT_EQ(1u, s_watch.m_vvbAcls.size());
        EXPECT_EQ(std::vector<BYTE>(pb, pb + paclTarget->AclSize), s_watch.m_vvbAcls[0])
            << "the list handed on is the file's, entry for entry";
        EXPECT_TRUE(s_watch.m_vbProtected[0]);
    }

    TearDown();
    s_watch.m_bArmed = true;
    s_watch.m_bPosixWorks = true;
    ASSERT_EQ(OS_STS_SUCCESS, Save(m_temp.Join("new.ini"), "a new file"));
    EXPECT_EQ((std::vector<std::string>{"create", "rename 22 3"}), s_watch.m_vstrCalls)
        << "a new file keeps the folder's list";
}

// A symbolic link at the path stays a link: the file it leads to gets the new
// content. A link that leads nowhere fails the save; nothing is created.
TEST_F(FileReplace, ASymbolicLinkAtThePathIsFollowed)
{
    std::string strLink = m_temp.Join("link.ini");
    ostest::WriteFile(strLink, "the link itself");
    char szFull[MAX_PATH];
    GetFullPathNameA(m_strFile.c_str(), MAX_PATH, szFull, nullptr);
    s_watch.m_strLinkPath = strLink;
    s_watch.m_wstrLinkTarget = Wide(szFull);
    s_watch.m_bArmed = true;
    EXPECT_EQ(OS_STS_SUCCESS, Save(strLink, "through the link"));
    EXPECT_EQ("through the link", ostest::ReadFile(m_strFile));
    EXPECT_EQ("the link itself", ostest::ReadFile(strLink));
    EXPECT_TRUE(OnlyFiles(2));

    s_watch.m_strLinkPath = m_temp.Join("dangling.ini");
    s_watch.m_wstrLinkTarget.clear();
    EXPECT_EQ(OS_STS_NOTFOUND, Save(s_watch.m_strLinkPath, "nowhere"));
    EXPECT_TRUE(OnlyFiles(2));
}

// New versions left by killed writers go at the next save once anything has
// changed in the folder; right after this process's own clean save, with the
// folder as that save left it, the search is spared. A version whose writer
// still runs is left alone, and keeps the next save searching.
TEST_F(FileReplace, LeftoversGoAtTheNextSaveAfterTheFolderChanged)
{
    ASSERT_EQ(OS_STS_SUCCESS, Save(m_strFile, "first"));
    s_iLeftoverSearches = 0;
    ASSERT_EQ(OS_STS_SUCCESS, Save(m_strFile, "second"));
    EXPECT_EQ(0, s_iLeftoverSearches) << "the folder is as our own save left it";

    ostest::WriteFile(m_strFile + ".~fffffff0.1", "left by a killed writer");
    ASSERT_EQ(OS_STS_SUCCESS, Save(m_strFile, "third"));
    EXPECT_EQ(1, s_iLeftoverSearches);
    EXPECT_TRUE(OnlyFiles(1)) << "the killed writer's version is removed";

    // A version of a thread that still runs: this process's other thread.
    HANDLE hstop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> dwThreadId(0);
    std::thread writer([hstop, &dwThreadId] {
        dwThreadId = GetCurrentThreadId();
        WaitForSingleObject(hstop, INFINITE);
    });
    while (!dwThreadId) Sleep(1);
    char szLive[32];
    snprintf(szLive, sizeof(szLive), ".~%lx.%lx", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(dwThreadId.load()));
    ostest::WriteFile(m_strFile + szLive, "being written");
    for (const char* szSave : {"fourth", "fifth"}) ASSERT_EQ(OS_STS_SUCCESS, Save(m_strFile, szSave));
    EXPECT_EQ(3, s_iLeftoverSearches) << "a live writer's version keeps every save searching";
    EXPECT_TRUE(OnlyFiles(2)) << "the live writer's version stays";
    SetEvent(hstop);
    writer.join();
    CloseHandle(hstop);
}
