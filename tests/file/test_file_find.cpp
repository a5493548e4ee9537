// Existence test and directory searches.
#include "os_cosfile.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

// Checks that OsFileExists answers true for a folder as well as a file and matches names without
// regard to case, since A.TXT finds the a.txt just written. It answers false, rather than failing,
// for a missing name, an empty string and a null pointer.
TEST(FileFind, ExistsForFilesAndFolders)
{
    ostest::TempFolder temp;
    ostest::WriteFile(temp.Join("a.txt"), "abc");
    EXPECT_TRUE(OsFileExists(temp.Path().c_str()));
    EXPECT_TRUE(OsFileExists(temp.Join("a.txt").c_str()));
    EXPECT_TRUE(OsFileExists(temp.Join("A.TXT").c_str()));
    EXPECT_FALSE(OsFileExists(temp.Join("b.txt").c_str()));
    EXPECT_FALSE(OsFileExists(""));
    EXPECT_FALSE(OsFileExists(nullptr));
}

// Lists a folder through OsFileFindFirst and OsFileFindNext and checks the OsFileInfo fields for a
// plain file, a read-only file, a system file and a subfolder: size, kind, access, lowered name,
// full path and write time.
TEST(FileFind, RecordsOfAFolder)
{
    ostest::TempFolder temp;
    ostest::WriteFile(temp.Join("Data.BIN"), std::string(1234, 'x'));
    ostest::WriteFile(temp.Join("ro.txt"), "r");
    SetFileAttributesA(temp.Join("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ostest::WriteFile(temp.Join("sys.txt"), "s");
    SetFileAttributesA(temp.Join("sys.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryA(temp.Join("Sub").c_str(), nullptr);

    OsFileInfo info;
    std::map<std::string, OsFileInfo> entries;
    // The pattern mixes in a forward slash, yet the next checks expect m_szFullPath to be the
    // folder, a backslash and the found name, so the search builds the full path itself rather
    // than echoing the pattern.
    std::string strPattern = temp.Path() + "/*";
    ASSERT_EQ(OS_STS_SUCCESS, OsFileFindFirst(strPattern.c_str(), &info));
    EXPECT_STREQ(".", info.m_szName) << "Wine lists \".\" first";
    EXPECT_EQ(temp.Path() + "\\.", info.m_szFullPath);
    // A do/while is used so that the entry OsFileFindFirst filled in is stored before
    // OsFileFindNext overwrites info; the loop ends at the first status other than success.
    do entries[info.m_szName] = info;
    while (OsFileFindNext(&info) == OS_STS_SUCCESS);
    // A failed OsFileFindNext leaves the search handle open, so the caller still owes
    // OsFileFindClose, which clears m_hFind and empties m_szName.
    EXPECT_NE(nullptr, info.m_hFind);
    EXPECT_EQ(OS_STS_SUCCESS, OsFileFindClose(&info));
    EXPECT_EQ(nullptr, info.m_hFind);
    EXPECT_STREQ("", info.m_szName);

    // The six entries are ".", "..", Data.BIN, ro.txt, sys.txt and Sub.
    ASSERT_EQ(6u, entries.size());
    EXPECT_EQ(temp.Path() + "\\..", entries[".."].m_szFullPath);
    const OsFileInfo& data = entries["Data.BIN"];
    // m_szName keeps the case as stored, while m_szLowerName holds the lowered copy.
    EXPECT_STREQ("data.bin", data.m_szLowerName);
    EXPECT_EQ(temp.Join("Data.BIN"), data.m_szFullPath);
    // 1234 is the length of the string of 'x' written into Data.BIN above.
    EXPECT_EQ(1234u, data.m_u32Size);
    EXPECT_EQ(OS_FILEKIND_FILE, data.m_eosfilekind);
    EXPECT_EQ(OS_FILEACCESS_READWRITE, data.m_eosfileaccess);
    // GetSystemTime gives UTC, so a matching year shows that m_timerecordWrite holds universal
    // time. Only the year is compared because the file was written moments earlier.
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, data.m_timerecordWrite.m_u16Year) << "universal time";
    // The read-only attribute maps to OS_FILEACCESS_READ, the system attribute to
    // OS_FILEKIND_SYSTEMFILE and a folder to OS_FILEKIND_DIRECTORY.
    EXPECT_EQ(OS_FILEACCESS_READ, entries["ro.txt"].m_eosfileaccess);
    EXPECT_EQ(OS_FILEKIND_SYSTEMFILE, entries["sys.txt"].m_eosfilekind);
    EXPECT_EQ(OS_FILEKIND_DIRECTORY, entries["Sub"].m_eosfilekind);
    // Puts both files back to normal attributes before temp goes out of scope.
    SetFileAttributesA(temp.Join("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(temp.Join("sys.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// OsFileFindFirst accepts a folder path with a trailing backslash and reports the folder itself as
// "sub". The raw search in the last test, given "Sub\", finds nothing.
TEST(FileFind, ExactPathTrailingBackslashAndNoMatch)
{
    ostest::TempFolder temp;
    CreateDirectoryA(temp.Join("sub").c_str(), nullptr);
    OsFileInfo info;
    std::string strTrailing = temp.Join("sub") + "\\";
    ASSERT_EQ(OS_STS_SUCCESS, OsFileFindFirst(strTrailing.c_str(), &info));
    EXPECT_STREQ("sub", info.m_szName);
    EXPECT_EQ(OS_FILEKIND_DIRECTORY, info.m_eosfilekind);
    OsFileFindClose(&info);

    // An unrelated error is preset so the check below proves that OsFileFindFirst resets the
    // thread's last-error value to 0 when nothing matches.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(OS_STS_NOTFOUND, OsFileFindFirst(temp.Join("*.none").c_str(), &info));
    EXPECT_EQ(0u, GetLastError());
    // A failed first search leaves m_hFind null, so OsFileFindNext on the same info returns
    // OS_STS_NOTFOUND instead of using a stale handle.
    EXPECT_EQ(nullptr, info.m_hFind);
    EXPECT_EQ(OS_STS_NOTFOUND, OsFileFindNext(&info));

    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileFindFirst(nullptr, &info));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileFindFirst("x", nullptr));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileFindNext(nullptr));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileFindClose(nullptr));
}

// A file created through the wide API must be found from its UTF-8 spelling, and the search
// returns m_szName in that same UTF-8 form.
TEST(FileFind, NonAsciiNamesComeBackAsUtf8)
{
    ostest::TempFolder temp;
    const char szName[] = "\xc3\x9c" "bersicht-\xe6\x97\xa5\xe6\x9c\xac.txt";   // Übersicht-日本.txt
    // The folder part is widened byte by byte, so this holds only while the temporary path is
    // ASCII.
    std::wstring wstrPath = std::wstring(temp.Path().begin(), temp.Path().end()) + L"\\\x00dc" L"bersicht-\x65e5\x672c.txt";
    // CREATE_NEW creates the empty file, and the handle is closed at once so only the file
    // remains.
    CloseHandle(CreateFileW(wstrPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    std::string strUtf8 = temp.Join(szName);
    EXPECT_TRUE(OsFileExists(strUtf8.c_str()));
    OsFileInfo info;
    ASSERT_EQ(OS_STS_SUCCESS, OsFileFindFirst(strUtf8.c_str(), &info));
    EXPECT_STREQ(szName, info.m_szName);
    // The lowered name differs from szName only in its first two bytes; the rest stays as it was.
    EXPECT_STREQ("\xc3\xbc" "bersicht-\xe6\x97\xa5\xe6\x9c\xac.txt", info.m_szLowerName);
    OsFileFindClose(&info);
}

// The existence test answers as a search for exactly that path would, for
// every form of path: plain names are looked at by their attributes, the rest
// searched, and both must give the search's answer.
TEST(FileFind, ExistsAnswersAsASearchForThePathWould)
{
    ostest::TempFolder temp;
    ostest::WriteFile(temp.Join("a.txt"), "abc");
    ostest::WriteFile(temp.Join("noext"), "n");
    CreateDirectoryA(temp.Join("Sub").c_str(), nullptr);
    ostest::WriteFile(temp.Join("Sub\\inner.txt"), "i");
    // held.txt stays open with no sharing, so any attempt to open it fails. The table still
    // expects it to exist, so the existence answer must not depend on opening the file.
    HANDLE hheld = CreateFileA(temp.Join("held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hheld);

    const std::string strBase = temp.Path();
    // Each case pairs a path with whether the raw search finds it. The cases cover separators,
    // case, missing parents, a file used as a folder, "..", wildcards, a trailing dot or blank, a
    // stream suffix, an invalid character and a drive root.
    const struct
    {
        std::string m_strPath;
        bool m_bExists;
    } acase[] = {
        {strBase + "\\a.txt", true},
        {strBase + "/a.txt", true},
        {strBase + "\\A.TXT", true},
        {strBase + "\\b.txt", false},
        {strBase + "\\missing\\a.txt", false},
        {strBase + "\\a.txt\\below", false},
        {strBase + "\\Sub", true},
        {strBase + "\\sub\\INNER.txt", true},
        {strBase + "\\Sub\\..\\a.txt", true},
        {strBase + "\\held.txt", true},
        {strBase + "\\*.txt", true},
        {strBase + "\\?.txt", true},
        {strBase + "\\*.none", false},
        {strBase + "\\Sub\\*", true},
        {strBase + "\\Sub\\", false},
        {strBase + "\\Sub\\.", true},
        {strBase + "\\Sub\\..", true},
        {strBase + "\\noext.", true},
        {strBase + "\\a.txt ", true},
        {strBase + "\\a.txt:stream", false},
        {strBase + "\\a<b", false},
        {"C:\\", false},
    };
    // For every path the raw FindFirstFileA result is the reference, and OsFileExists must agree
    // with it.
    for (const auto& c : acase)
    {
        WIN32_FIND_DATAA find;
        HANDLE hfind = FindFirstFileA(c.m_strPath.c_str(), &find);
        bool bSearch = hfind != INVALID_HANDLE_VALUE;
        if (bSearch) FindClose(hfind);
        // The error is preset so that a false answer which leaves the error untouched is caught by
        // the GetLastError check.
        SetLastError(ERROR_ACCESS_DENIED);
        bool bExists = OsFileExists(c.m_strPath.c_str());
        EXPECT_EQ(bSearch, bExists) << c.m_strPath;
        if (!bExists)
        {
            EXPECT_EQ(0u, GetLastError()) << c.m_strPath;
        }
        // What this system's search answers; the line above is the claim.
        EXPECT_EQ(c.m_bExists, bSearch) << c.m_strPath << " (the search itself)";
    }
    CloseHandle(hheld);
}
