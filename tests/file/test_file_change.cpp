// Deleting, moving and copying; creating directories; grants and attributes; temporary names.
#include "os_coscfg.h"
#include "os_cosfile.h"
#include "os_testimports.h"
#include "os_testlisting.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>
#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// root\a\b with a read-only file, a hidden file and a plain one.
std::string MakeTree(const ostest::TempFolder& a_temp)
{
    std::string strRoot = a_temp.Join("root");
    CreateDirectoryA(strRoot.c_str(), nullptr);
    CreateDirectoryA((strRoot + "\\a").c_str(), nullptr);
    CreateDirectoryA((strRoot + "\\a\\b").c_str(), nullptr);
    ostest::WriteFile(strRoot + "\\top.txt", "t");
    ostest::WriteFile(strRoot + "\\a\\ro.txt", "r");
    ostest::WriteFile(strRoot + "\\a\\b\\hidden.txt", "h");
    SetFileAttributesA((strRoot + "\\a\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((strRoot + "\\a\\b\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((strRoot + "\\a").c_str(), FILE_ATTRIBUTE_READONLY);
    return strRoot;
}

std::wstring Wide(const std::string& a_str)
{
    std::wstring wstr(a_str.size() + 1, L'\0');
    int iUnits = MultiByteToWideChar(CP_UTF8, 0, a_str.c_str(), -1, &wstr[0], static_cast<int>(wstr.size()));
    wstr.resize(iUnits > 0 ? iUnits - 1 : 0);
    return wstr;
}

// The entries of a folder, read through the wide interface, as UTF-16 names.
std::vector<std::wstring> Entries(const std::string& a_strFolder)
{
    std::vector<std::wstring> awstr;
    WIN32_FIND_DATAW find;
    HANDLE hfind = FindFirstFileW((L"\\\\?\\" + Wide(a_strFolder) + L"\\*").c_str(), &find);
    if (hfind == INVALID_HANDLE_VALUE) return awstr;
    do
    {
        if (wcscmp(find.cFileName, L".") != 0 && wcscmp(find.cFileName, L"..") != 0) awstr.push_back(find.cFileName);
    } while (FindNextFileW(hfind, &find));
    FindClose(hfind);
    return awstr;
}

// Removes a tree through the long-path form, which reaches past the limit
// the library keeps to.
void RemoveLongTree(const std::wstring& a_wstrPath)
{
    const std::wstring wstrLong = L"\\\\?\\" + a_wstrPath;
    WIN32_FIND_DATAW find;
    HANDLE hfind = FindFirstFileW((wstrLong + L"\\*").c_str(), &find);
    if (hfind != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::wstring wstrName = find.cFileName;
            if (wstrName == L"." || wstrName == L"..") continue;
            if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveLongTree(a_wstrPath + L"\\" + wstrName);
            else DeleteFileW((wstrLong + L"\\" + wstrName).c_str());
        } while (FindNextFileW(hfind, &find));
        FindClose(hfind);
    }
    RemoveDirectoryW(wstrLong.c_str());
}

// CJK characters: three UTF-8 bytes, one UTF-16 unit each.
std::string Cjk(size_t a_sizetCount)
{
    std::string str;
    for (size_t i = 0; i < a_sizetCount; ++i) str += "\xe6\x97\xa5";
    return str;
}
}  // namespace

TEST(FileDelete, RecursiveDeleteRemovesTheWholeTree)
{
    ostest::TempFolder temp;
    std::string strRoot = MakeTree(temp);
    EXPECT_EQ(OS_STS_SUCCESS, OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, true));
    EXPECT_FALSE(ostest::PathExists(strRoot));
}

TEST(FileDelete, KindMustMatchAndNothingElseIsTouched)
{
    ostest::TempFolder temp;
    std::string strRoot = MakeTree(temp);
    std::string strFile = strRoot + "\\top.txt";
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(strFile.c_str(), OS_FILEKIND_DIRECTORY, true));
    EXPECT_TRUE(ostest::PathExists(strFile));
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(strRoot.c_str(), OS_FILEKIND_FILE, false));
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(strRoot.c_str(), OS_FILEKIND_NONE, true)) << "kind 0 deletes nothing";
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(temp.Join("missing").c_str(), OS_FILEKIND_DIRECTORY, true));
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete("", OS_FILEKIND_DIRECTORY, true)) << "nothing resolved, nothing deleted";
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileDelete((strRoot + "\\*").c_str(), OS_FILEKIND_FILE, false));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileDelete(nullptr, OS_FILEKIND_FILE, false));
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, false)) << "not empty";
    EXPECT_TRUE(ostest::PathExists(strRoot + "\\a\\b\\hidden.txt"));

    EXPECT_EQ(OS_STS_SUCCESS, OsFileDelete(strFile.c_str(), OS_FILEKIND_FILE, false));
    EXPECT_FALSE(ostest::PathExists(strFile));
    OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, true);
}

TEST(FileDelete, SystemFileStopsTheRecursiveDelete)
{
    ostest::TempFolder temp;
    std::string strRoot = MakeTree(temp);
    std::string strSystem = strRoot + "\\a\\b\\sys.txt";
    ostest::WriteFile(strSystem, "s");
    SetFileAttributesA(strSystem.c_str(), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(OS_STS_FAILURE, OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, true));
    EXPECT_TRUE(ostest::PathExists(strSystem));
    SetFileAttributesA(strSystem.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(OS_STS_SUCCESS, OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, true));
}

// A folder whose path is 258 or 259 characters long leaves no room for the
// search pattern "path\*" or for any child path: the walk must refuse it,
// never search a cut pattern that finds the folder itself again.
TEST(FileTree, FolderAtThePathLimitEndsDeleteAndCopyWithoutCrashing)
{
    for (size_t sizetLength : {size_t(258), size_t(259)})
    {
        SCOPED_TRACE(sizetLength);
        ostest::TempFolder temp;
        const std::string strTree = temp.Join("tree");
        ASSERT_TRUE(CreateDirectoryA(strTree.c_str(), nullptr));
        const std::string strDeep = strTree + "\\" + std::string(sizetLength - strTree.size() - 1, 'd');
        ASSERT_EQ(sizetLength, strDeep.size());
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(strDeep)).c_str(), nullptr));

        OsFileCopyTree(strTree.c_str(), temp.Join("copy").c_str(), true);
        OsFileCopyTree(strDeep.c_str(), temp.Join("copy2").c_str(), true);
        EXPECT_TRUE(ostest::PathExists(temp.Join("copy")));

        EOSSTS sts = OsFileDelete(strTree.c_str(), OS_FILEKIND_DIRECTORY, true);
        EXPECT_EQ(sts == OS_STS_SUCCESS, !ostest::PathExists(strTree)) << sts;
        EXPECT_NE(OS_STS_SUCCESS, sts) << "the deep folder cannot be searched within the path limit";
        RemoveLongTree(Wide(temp.Path()));
    }
}

// The path limit is the system's: MAX_PATH UTF-16 units, whatever the UTF-8
// length. A path within it is created exactly; a longer one creates nothing.
TEST(FileDirectory, PathLimitIsJudgedInUtf16)
{
    const struct
    {
        std::vector<size_t> m_asizetLevels;   // CJK characters per level below the temporary folder
        EOSSTS m_stsExpected;
    } acases[] = {
        {{80}, OS_STS_SUCCESS},                 // 240 bytes of name, well within the limit
        {{80, 80}, OS_STS_SUCCESS},             // more than 480 bytes, still within it
        {{80, 80, 120}, OS_STS_BADARGUMENT},    // past 259 units: refused as a whole
    };
    for (const auto& c : acases)
    {
        ostest::TempFolder temp;
        std::string strPath = temp.Path();
        for (size_t sizetLevel : c.m_asizetLevels) strPath += "\\" + Cjk(sizetLevel);
        SCOPED_TRACE(Wide(strPath).size());
        EXPECT_EQ(c.m_stsExpected, OsFileCreateDirectory(strPath.c_str(), nullptr));
        std::vector<std::wstring> awstr = Entries(temp.Path());
        if (c.m_stsExpected != OS_STS_SUCCESS)
        {
            EXPECT_TRUE(awstr.empty()) << "nothing was created";
            continue;
        }
        ASSERT_EQ(1u, awstr.size());
        EXPECT_EQ(Wide(Cjk(c.m_asizetLevels[0])), awstr[0]) << "the exact name, not a cut one";
        EXPECT_TRUE(OsFileExists(strPath.c_str()));
        EXPECT_EQ(OS_STS_EXISTS, OsFileCreateDirectory(strPath.c_str(), nullptr));
        EXPECT_EQ(OS_STS_SUCCESS, OsFileDelete(temp.Join(Cjk(c.m_asizetLevels[0])).c_str(), OS_FILEKIND_DIRECTORY, true));
        EXPECT_TRUE(Entries(temp.Path()).empty());
    }
}

TEST(FileChange, MoveAndCopyNeverOverwrite)
{
    ostest::TempFolder temp;
    ostest::WriteFile(temp.Join("a.txt"), "first");
    ostest::WriteFile(temp.Join("b.txt"), "second");
    EXPECT_EQ(OS_STS_FAILURE, OsFileCopy(temp.Join("a.txt").c_str(), temp.Join("b.txt").c_str()));
    EXPECT_EQ("second", ostest::ReadFile(temp.Join("b.txt")));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(OS_STS_SUCCESS, OsFileCopy(temp.Join("a.txt").c_str(), temp.Join("c.txt").c_str()));
    EXPECT_EQ("first", ostest::ReadFile(temp.Join("c.txt")));

    EXPECT_EQ(OS_STS_FAILURE, OsFileMove(temp.Join("a.txt").c_str(), temp.Join("b.txt").c_str()));
    EXPECT_EQ(OS_STS_SUCCESS, OsFileMove(temp.Join("a.txt").c_str(), temp.Join("d.txt").c_str()));
    EXPECT_FALSE(ostest::PathExists(temp.Join("a.txt")));
    EXPECT_EQ("first", ostest::ReadFile(temp.Join("d.txt")));

    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileMove(nullptr, "x"));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileCopy("x", nullptr));
}

TEST(FileChange, CopyTree)
{
    ostest::TempFolder temp;
    std::string strRoot = MakeTree(temp);
    SetFileAttributesA((strRoot + "\\a").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string strFlat = temp.Join("flat");
    std::string strDeep = temp.Join("deep");
    OsFileCopyTree(strRoot.c_str(), strFlat.c_str(), false);
    OsFileCopyTree(strRoot.c_str(), strDeep.c_str(), true);
    EXPECT_EQ("t", ostest::ReadFile(strFlat + "\\top.txt"));
    EXPECT_FALSE(ostest::PathExists(strFlat + "\\a"));
    EXPECT_EQ("h", ostest::ReadFile(strDeep + "\\a\\b\\hidden.txt"));
    EXPECT_EQ("r", ostest::ReadFile(strDeep + "\\a\\ro.txt"));
    OsFileDelete(strRoot.c_str(), OS_FILEKIND_DIRECTORY, true);
    OsFileDelete(strDeep.c_str(), OS_FILEKIND_DIRECTORY, true);
}

TEST(FileDirectory, CreatesMissingLevelsAndReportsExisting)
{
    ostest::TempFolder temp;
    std::string strDeep = temp.Path() + "/one//two\\three/";
    EXPECT_EQ(OS_STS_SUCCESS, OsFileCreateDirectory(strDeep.c_str(), nullptr));
    EXPECT_TRUE(ostest::PathExists(temp.Join("one\\two\\three")));
    EXPECT_EQ(OS_STS_EXISTS, OsFileCreateDirectory(temp.Join("one\\two\\three").c_str(), nullptr));
    EXPECT_EQ(OS_STS_FAILURE, OsFileCreateDirectory(nullptr, nullptr));

    // A level that is a file cannot become a folder.
    ostest::WriteFile(temp.Join("file"), "f");
    EXPECT_EQ(OS_STS_FAILURE, OsFileCreateDirectory(temp.Join("file\\below").c_str(), nullptr));
    EXPECT_EQ(0u, GetLastError());
}

TEST(FileDirectory, RootedPathIsBuiltAtTheRootNotBelowTheCurrentDirectory)
{
    ostest::TempFolder temp;
    char szOld[OS_PATH_SIZE];
    OsFileGetCurrentDirectory(szOld, sizeof(szOld));
    OsFileSetCurrentDirectory(temp.Path().c_str());
    std::string strName = "ostest_rooted_" + std::to_string(GetCurrentProcessId());
    std::string strRooted = "\\" + strName + "\\inner";
    EXPECT_EQ(OS_STS_SUCCESS, OsFileCreateDirectory(strRooted.c_str(), nullptr));
    std::string strAtRoot = std::string(temp.Path().substr(0, 2)) + "\\" + strName;
    EXPECT_TRUE(ostest::PathExists(strAtRoot + "\\inner"));
    EXPECT_FALSE(ostest::PathExists(temp.Join(strName)));
    OsFileSetCurrentDirectory(szOld);
    ostest::RemoveTree(strAtRoot);
}

namespace
{
// The access masks of the last list a grant handed to the system: Wine
// accepts a list without keeping it, so the test reads it on its way there.
decltype(&SetNamedSecurityInfoW) s_pfnSetNamedSecurityInfoW = nullptr;
std::vector<DWORD> s_adwGrantedMasks;

DWORD WINAPI WatchedSetNamedSecurityInfoW(LPWSTR a_wszName, SE_OBJECT_TYPE a_type, SECURITY_INFORMATION a_info,
                                          PSID a_psidOwner, PSID a_psidGroup, PACL a_pdacl, PACL a_psacl)
{
    s_adwGrantedMasks.clear();
    for (DWORD i = 0; a_pdacl && i < a_pdacl->AceCount; ++i)
    {
        ACCESS_ALLOWED_ACE* pace = nullptr;
        if (GetAce(a_pdacl, i, reinterpret_cast<void**>(&pace))) s_adwGrantedMasks.push_back(pace->Mask);
    }
    return s_pfnSetNamedSecurityInfoW(a_wszName, a_type, a_info, a_psidOwner, a_psidGroup, a_pdacl, a_psacl);
}
}  // namespace

// Read and write access for everyone and the users group is the right to
// modify (read, write, run, delete), never the right to change the list or
// the owner, with which any user could take over what others write there.
TEST(FileAccess, ReadWriteGrantIsModifyNotFullControl)
{
    ASSERT_TRUE(ostest::RedirectImport("SetNamedSecurityInfoW", &WatchedSetNamedSecurityInfoW, &s_pfnSetNamedSecurityInfoW));
    ostest::TempFolder temp;
    EXPECT_EQ(OS_STS_SUCCESS, OsFileGrantAccess(temp.Path().c_str(), OS_FILEACCESS_READWRITE));
    ASSERT_EQ(2u, s_adwGrantedMasks.size());
    for (DWORD dwMask : s_adwGrantedMasks)
    {
        EXPECT_EQ(0x001301BFu, dwMask);
        EXPECT_EQ(0u, dwMask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL));
    }
}

TEST(FileAccess, GrantsAndAttributes)
{
    ostest::TempFolder temp;
    std::string strRoot = MakeTree(temp);
    SetFileAttributesA((strRoot + "\\a").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(OS_STS_SUCCESS, OsFileGrantAccess(strRoot.c_str(), OS_FILEACCESS_UNCHANGED));
    EXPECT_EQ(OS_STS_FAILURE, OsFileGrantAccess(strRoot.c_str(), static_cast<EOSFILEACCESS>(5)));
    // Wine accepts the list without keeping it: the status is what can be checked here.
    EXPECT_EQ(OS_STS_SUCCESS, OsFileGrantAccess((strRoot + "\\").c_str(), OS_FILEACCESS_READWRITE));

    EXPECT_EQ(OS_STS_SUCCESS, SetFileAccess(strRoot.c_str(), OS_FILEACCESS_READ, true, 0));
    // Wine keeps no read-only attribute on folders: the files show the walk.
    for (const char* szChild : {"\\a\\ro.txt", "\\a\\b\\hidden.txt", "\\top.txt"})
    {
        DWORD dwAttributes = GetFileAttributesA((strRoot + szChild).c_str());
        EXPECT_TRUE(dwAttributes & FILE_ATTRIBUTE_READONLY) << szChild;
        EXPECT_FALSE(dwAttributes & FILE_ATTRIBUTE_HIDDEN) << szChild << ": read-only alone";
    }
    EXPECT_EQ(OS_STS_SUCCESS, SetFileAccess((strRoot + "/").c_str(), OS_FILEACCESS_READWRITE, true, 0));
    EXPECT_FALSE(GetFileAttributesA((strRoot + "\\a\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(OS_STS_BADARGUMENT, SetFileAccess(strRoot.c_str(), OS_FILEACCESS_WRITE, false, 0));
    EXPECT_EQ(OS_STS_NOTFOUND, SetFileAccess(temp.Join("missing").c_str(), OS_FILEACCESS_READ, false, 0));
    EXPECT_EQ(OS_STS_BADARGUMENT, SetFileAccess(nullptr, OS_FILEACCESS_READ, false, 0));
}

TEST(FileTemp, NamesInAFolder)
{
    ostest::TempFolder temp;
    char szName[OS_PATH_SIZE];
    ASSERT_EQ(OS_STS_SUCCESS, OsFileGetTempName(temp.Path().c_str(), szName, "osx", sizeof(szName)));
    EXPECT_EQ(0u, std::string(szName).find(temp.Path() + "\\osx"));
    EXPECT_TRUE(ostest::PathExists(szName)) << "the system creates the empty file";

    strcpy(szName, "junk");
    EXPECT_EQ(OS_STS_FAILURE, OsFileGetTempName(temp.Join("missing").c_str(), szName, "osx", sizeof(szName)));
    EXPECT_STREQ("", szName);
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileGetTempName(nullptr, szName, "osx", sizeof(szName)));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileGetTempName(temp.Path().c_str(), nullptr, "osx", sizeof(szName)));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileGetTempName(temp.Path().c_str(), szName, nullptr, sizeof(szName)));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileGetTempDirectory(nullptr, 10));
}

// A path or name cut to fit the caller's buffer names another file: the call
// answers 2, with the cut text terminated and nothing written past the buffer
// (a temporary name is not handed out cut at all, and its file goes again).
// One byte more answers 0 with the whole text.
TEST(FileCut, ShortBufferAnswersTwo)
{
    ostest::TempFolder temp;
    ostest::StartEnvironment environment(temp.Path());
    const OsCfgVersion aszVersion = {};
    // A configuration without an entity resolves no folders: nothing but its store.
    COsCfg oscfg("filetest", OS_CFGENTITY_NONE, nullptr, aszVersion);
    ASSERT_EQ(&oscfg, g_poscfg);
    const std::string strTempDir = temp.Join("run\\tmp");
    oscfg.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_TMPDIRECTORY, strTempDir.c_str());

    const std::string strOpened = temp.Join("opened.txt");
    COsFile osfile;
    ASSERT_EQ(OS_STS_SUCCESS,
              osfile.Open(strOpened.c_str(), OS_FILEOPEN_CREATEALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE));

    // Every temporary name of that folder and prefix is as long as this one.
    char szProbe[OS_PATH_SIZE];
    ASSERT_EQ(OS_STS_SUCCESS, OsFileGetTempName(temp.Path().c_str(), szProbe, "osx", sizeof(szProbe)));
    ASSERT_TRUE(DeleteFileA(szProbe));
    auto countTempFiles = [&temp] {
        std::vector<std::string> vstr = ostest::FilesIn(temp.Path());
        return std::count_if(vstr.begin(), vstr.end(),
                             [](const std::string& a_str) { return _strnicmp(a_str.c_str(), "osx", 3) == 0; });
    };

    struct Case
    {
        const char* m_szWhat;
        std::function<EOSSTS(char*, int32_t)> m_call;
        std::string m_strWhole;   // the whole text, or one of its length for a temporary name
        std::string m_strFixed;   // what every whole text begins with
        bool m_bCutShown;         // 2 leaves the cut text; else the buffer is emptied
    };
    const Case acase[] = {
        {"OsFileGetTempDirectory", [](char* a_sz, int32_t a_l) { return OsFileGetTempDirectory(a_sz, a_l); },
         strTempDir, strTempDir, true},
        {"COsFile::GetName", [&osfile](char* a_sz, int32_t a_l) { return osfile.GetName(a_sz, a_l); }, strOpened,
         strOpened, true},
        {"OsFileGetTempName",
         [&temp](char* a_sz, int32_t a_l) { return OsFileGetTempName(temp.Path().c_str(), a_sz, "osx", a_l); },
         szProbe, temp.Join("osx"), false},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_szWhat);
        const int32_t lLength = static_cast<int32_t>(c.m_strWhole.size());
        char achBuffer[OS_PATH_SIZE + 8];
        memset(achBuffer, 'x', sizeof(achBuffer));
        EXPECT_EQ(OS_STS_NOMEMORY, c.m_call(achBuffer, lLength)) << "one byte short";
        EXPECT_EQ(c.m_bCutShown ? c.m_strWhole.substr(0, lLength - 1) : std::string(), std::string(achBuffer));
        EXPECT_EQ('x', achBuffer[lLength]) << "nothing past the buffer";

        memset(achBuffer, 'x', sizeof(achBuffer));
        EXPECT_EQ(OS_STS_SUCCESS, c.m_call(achBuffer, lLength + 1)) << "just room";
        EXPECT_EQ(lLength, static_cast<int32_t>(strlen(achBuffer)));
        EXPECT_EQ(0u, std::string(achBuffer).find(c.m_strFixed));
    }
    EXPECT_EQ(1, countTempFiles()) << "the file of a name that did not fit is gone";
    EXPECT_FALSE(ostest::PathExists(strTempDir.substr(0, strTempDir.size() - 1))) << "no folder under a cut name";
}
