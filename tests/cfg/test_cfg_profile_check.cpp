// The profile engine's check for changes on disk and its write-back of whole files.
#include "os_coscfg_profile.h"
#include "os_coslocale.h"
#include "os_testimports.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace
{
class ProfileCheck : public testing::Test
{
protected:
    void SetUp() override { OsProfileReset(); }
    void TearDown() override { OsProfileReset(); }
    ostest::TempFolder m_temp;
};

std::wstring Wide(const std::string& a_strPath)
{
    wchar_t wszPath[MAX_PATH];
    COsLocale::CopyStringFromUtf8(wszPath, MAX_PATH, a_strPath.c_str());
    return wszPath;
}

std::string Get(const std::string& a_strFile, const char* a_szSection, const char* a_szKey)
{
    char szOut[64] = "junk";
    EOSSTS sts = OsProfileGet(a_strFile.c_str(), a_szSection, a_szKey, szOut, sizeof(szOut));
    return sts == OS_STS_SUCCESS ? std::string(szOut) : "<" + std::string(szOut) + ">";
}

// Rewrites the file and moves its last-write time a second on, so that the
// change shows whatever the clock's grain.
void ChangeOnDisk(const std::string& a_strFile, const std::string& a_strBytes)
{
    ostest::WriteFile(a_strFile, a_strBytes);
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER uli = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    uli.QuadPart += 10000000;
    ft.dwLowDateTime = uli.LowPart;
    ft.dwHighDateTime = uli.HighPart;
    HANDLE h = CreateFileW(Wide(a_strFile).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

HANDLE Hold(const std::string& a_strFile, DWORD a_dwAccess, DWORD a_dwShare)
{
    return CreateFileW(Wide(a_strFile).c_str(), a_dwAccess, a_dwShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}
}  // namespace

// A cached file is replaced only when it changed and can be opened for reading
// and writing; in every other state the cached copy answers, and leaves the
// last error clear.
TEST_F(ProfileCheck, TheCachedCopyAnswersUnlessTheFileChangedAndCanBeOpened)
{
    struct Case
    {
        const char* m_szName;
        bool m_bChange;
        std::function<HANDLE(const std::string&)> m_fnHold;   // held while the value is read; may be null
        const char* m_szExpected;
    };
    auto noHold = [](const std::string&) { return INVALID_HANDLE_VALUE; };
    auto exclusive = [](const std::string& a_str) { return Hold(a_str, GENERIC_READ, 0); };
    auto writer = [](const std::string& a_str) {
        return Hold(a_str, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    };
    auto removed = [](const std::string& a_str) {
        DeleteFileW(Wide(a_str).c_str());
        return INVALID_HANDLE_VALUE;
    };
    const Case acase[] = {
        {"unchanged", false, noHold, "1"},
        {"unchanged, held exclusively", false, exclusive, "1"},
        {"changed", true, noHold, "2"},
        {"changed, held exclusively", true, exclusive, "1"},
        {"changed, open for writing elsewhere", true, writer, "1"},
        {"removed", false, removed, "1"},
    };
    int i = 0;
    for (const Case& c : acase)
    {
        std::string strFile = m_temp.Join("c" + std::to_string(i++) + ".ini");
        ostest::WriteFile(strFile, "[a]\r\nx=1\r\n");
        ASSERT_EQ("1", Get(strFile, "a", "x")) << c.m_szName;
        if (c.m_bChange) ChangeOnDisk(strFile, "[a]\r\nx=2\r\n");
        HANDLE hheld = c.m_fnHold(strFile);
        SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(c.m_szExpected, Get(strFile, "a", "x")) << c.m_szName;
        if (std::string(c.m_szExpected) == "1")
        {
            EXPECT_EQ(0u, GetLastError()) << c.m_szName;
        }
        if (hheld != INVALID_HANDLE_VALUE) CloseHandle(hheld);
    }
}

namespace
{
// Opens that meet another process's short hold on the file (its freshness
// check opens it without write sharing, its save renames over it): after
// s_iPassing opens that go through, the next s_iRefusing fail with a sharing
// violation.
decltype(&CreateFileW) s_pfnCreateFileW = nullptr;
int s_iPassing = 0;
int s_iRefusing = 0;

HANDLE WINAPI HeldCreateFileW(LPCWSTR a_wszName, DWORD a_dwAccess, DWORD a_dwShare, LPSECURITY_ATTRIBUTES a_psa,
                              DWORD a_dwDisposition, DWORD a_dwFlags, HANDLE a_htemplate)
{
    if (s_iPassing > 0)
    {
        --s_iPassing;
    }
    else if (s_iRefusing > 0)
    {
        --s_iRefusing;
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return s_pfnCreateFileW(a_wszName, a_dwAccess, a_dwShare, a_psa, a_dwDisposition, a_dwFlags, a_htemplate);
}
}  // namespace

// A present key never reads as missing because the file is held for a moment
// while a changed copy is loaded: a short hold is waited out, a long one
// leaves the cached copy answering. A set that must load the file waits the
// same way instead of failing with a sharing violation.
TEST_F(ProfileCheck, AHoldDuringAReloadNeverMakesAKeyMissing)
{
    ASSERT_TRUE(ostest::RedirectImport("CreateFileW", &HeldCreateFileW, &s_pfnCreateFileW));
    struct Case
    {
        const char* m_szName;
        int m_iRefusing;
        const char* m_szExpected;
    };
    const Case acase[] = {
        {"short hold", 3, "2"},
        {"long hold", 1000000, "1"},
    };
    int i = 0;
    for (const Case& c : acase)
    {
        std::string strFile = m_temp.Join("h" + std::to_string(i++) + ".ini");
        ostest::WriteFile(strFile, "[a]\r\nx=1\r\n");
        ASSERT_EQ("1", Get(strFile, "a", "x")) << c.m_szName;
        ChangeOnDisk(strFile, "[a]\r\nx=2\r\n");
        // The freshness check's own open goes through; the loads after it are refused.
        s_iPassing = 1;
        s_iRefusing = c.m_iRefusing;
        EXPECT_EQ(c.m_szExpected, Get(strFile, "a", "x")) << c.m_szName;
        s_iRefusing = 0;
        EXPECT_EQ("2", Get(strFile, "a", "x")) << c.m_szName << ": the change is read once the hold ends";
    }

    std::string strFile = m_temp.Join("set.ini");
    ostest::WriteFile(strFile, "[a]\r\nx=1\r\n");
    s_iPassing = 0;
    s_iRefusing = 3;
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "a", "y", "2"));
    s_iRefusing = 0;
    EXPECT_EQ("1", Get(strFile, "a", "x"));
}

namespace
{
// Another process saves the file right after our save has taken its name:
// once our new version's handle is closed after its rename through it, or
// after a rename by path.
decltype(&MoveFileExW) s_pfnMoveFileExW = nullptr;
decltype(&SetFileInformationByHandle) s_pfnSetFileInformationByHandle = nullptr;
decltype(&CloseHandle) s_pfnCloseHandle = nullptr;
std::string s_strSaveAfterOurs;   // the file to save again; empty: nothing happens
std::atomic<HANDLE> s_hRenamed(nullptr);

void SaveAfterOurs()
{
    if (s_strSaveAfterOurs.empty()) return;
    std::string strFile = s_strSaveAfterOurs;
    s_strSaveAfterOurs.clear();
    ChangeOnDisk(strFile, "[a]\r\nx=theirs\r\n");
}

BOOL WINAPI SavedAgainMoveFileExW(LPCWSTR a_wszExisting, LPCWSTR a_wszNew, DWORD a_dwFlags)
{
    BOOL bMoved = s_pfnMoveFileExW(a_wszExisting, a_wszNew, a_dwFlags);
    if (bMoved) SaveAfterOurs();
    return bMoved;
}

BOOL WINAPI SavedAgainSetFileInformationByHandle(HANDLE a_h, FILE_INFO_BY_HANDLE_CLASS a_class, LPVOID a_pv, DWORD a_dw)
{
    BOOL bDone = s_pfnSetFileInformationByHandle(a_h, a_class, a_pv, a_dw);
    bool bRename = a_class == FileRenameInfo || a_class == static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    if (bDone && bRename && !s_strSaveAfterOurs.empty()) s_hRenamed = a_h;
    return bDone;
}

BOOL WINAPI SavedAgainCloseHandle(HANDLE a_h)
{
    BOOL bClosed = s_pfnCloseHandle(a_h);
    HANDLE hRenamed = a_h;
    if (a_h && s_hRenamed.compare_exchange_strong(hRenamed, nullptr)) SaveAfterOurs();
    return bClosed;
}
}  // namespace

// The time of our own save is the one our new version carried: read back by
// path after the rename, it would be another process's save made in between,
// and that save would never be read.
TEST_F(ProfileCheck, ASaveRightAfterOursIsReadAgain)
{
    ASSERT_TRUE(ostest::RedirectImport("MoveFileExW", &SavedAgainMoveFileExW, &s_pfnMoveFileExW));
    ASSERT_TRUE(ostest::RedirectImport("SetFileInformationByHandle", &SavedAgainSetFileInformationByHandle,
                                       &s_pfnSetFileInformationByHandle));
    ASSERT_TRUE(ostest::RedirectImport("CloseHandle", &SavedAgainCloseHandle, &s_pfnCloseHandle));
    std::string strFile = m_temp.Join("race.ini");
    ostest::WriteFile(strFile, "[a]\r\nx=1\r\n");
    ASSERT_EQ("1", Get(strFile, "a", "x"));
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "a", "x", "ours"));
    s_strSaveAfterOurs = strFile;
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    EXPECT_TRUE(s_strSaveAfterOurs.empty()) << "the other save was made";
    EXPECT_EQ("theirs", Get(strFile, "a", "x"));
}

namespace
{
FILETIME WriteTimeOf(const std::string& a_strFile)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(Wide(a_strFile).c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Another process's whole-file save, whose new version carries a_ftWrite:
// a FAT volume's 2-second step, or a writer that sets the time, gives two
// saves the same time.
void SaveWithTime(const std::string& a_strFile, const std::string& a_strBytes, const FILETIME& a_ftWrite)
{
    std::wstring wstrBeside = Wide(a_strFile) + L".theirs";
    HANDLE h = CreateFileW(wstrBeside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD dw = 0;
    WriteFile(h, a_strBytes.data(), static_cast<DWORD>(a_strBytes.size()), &dw, nullptr);
    SetFileTime(h, nullptr, nullptr, &a_ftWrite);
    CloseHandle(h);
    MoveFileExW(wstrBeside.c_str(), Wide(a_strFile).c_str(), MOVEFILE_REPLACE_EXISTING);
}
}  // namespace

// Saves by another process that keep the cached copy's time and size are
// still read: each whole-file save makes a new file, and a version whose time
// has not settled is also told by its identity, asked at most every 50 ms
// (each ask opens the file). Both the copy loaded from the file and the one
// our own save recorded are checked.
TEST_F(ProfileCheck, SavesWithinOneTimeStepAreReadAgain)
{
    std::string strFile = m_temp.Join("step.ini");
    ostest::WriteFile(strFile, "[a]\r\nx=1\r\n");
    ASSERT_EQ("1", Get(strFile, "a", "x"));
    SaveWithTime(strFile, "[a]\r\nx=2\r\n", WriteTimeOf(strFile));
    Sleep(80);
    EXPECT_EQ("2", Get(strFile, "a", "x")) << "a save with the loaded copy's time and size";

    ASSERT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "a", "x", "3"));
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    std::string strOurs = ostest::ReadFile(strFile);
    size_t sizetValue = strOurs.find("x=3");
    ASSERT_NE(std::string::npos, sizetValue);
    std::string strTheirs = strOurs;
    strTheirs[sizetValue + 2] = '4';
    SaveWithTime(strFile, strTheirs, WriteTimeOf(strFile));
    Sleep(80);
    EXPECT_EQ("4", Get(strFile, "a", "x")) << "a save with our own save's time and size";
    EXPECT_EQ("4", Get(strFile, "a", "x"));
}

// A file of many sections, keys and comments goes back to disk byte for byte,
// far past any piece a write could be split into.
TEST_F(ProfileCheck, ALargeFileIsWrittenBackWhole)
{
    std::string strIn;
    std::string strExpected;
    for (int iSection = 0; iSection < 40; ++iSection)
    {
        std::string strHeader = "[section" + std::to_string(iSection) + "]\r\n";
        strIn += strHeader;
        strExpected += strHeader;   // the comment before it already ended the section
        for (int iKey = 0; iKey < 100; ++iKey)
        {
            std::string strLine = "key" + std::to_string(iKey) + "=value of key " + std::to_string(iKey) + "\r\n";
            strIn += strLine;
            strExpected += strLine;
        }
        strIn += ";end of section\r\n\r\n";
        strExpected += "\r\n;end of section\r\n";
    }
    std::string strFile = m_temp.Join("large.ini");
    ostest::WriteFile(strFile, strIn);
    ASSERT_GT(strIn.size(), 64u * 1024u);
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "section0", "key0", "value of key 0"));
    ASSERT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    EXPECT_TRUE(ostest::ReadFile(strFile) == strExpected) << "size " << ostest::ReadFile(strFile).size() << " expected "
                                                          << strExpected.size();
    EXPECT_EQ("value of key 99", Get(strFile, "section39", "key99"));
}
