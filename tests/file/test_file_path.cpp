// Path text helpers, absolute paths and the current directory.
#include "os_cosfile.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

// OsFilePathNormalize works in place. It turns either slash into the given separator and folds
// each run into one. Only a leading pair of backslashes survives as a network prefix. A null
// pointer is accepted and returns without effect.
TEST(FilePath, NormalizeCollapsesSeparatorRuns)
{
    const struct
    {
        const char* m_szIn;
        const char* m_szOut;
    } acases[] = {
        {"c:/a//b\\\\/c/", "c:\\a\\b\\c\\"},
        {"\\\\server//share\\x", "\\\\server\\share\\x"},   // a network path keeps its pair
        {"/\\x", "\\x"},                                      // a slash and a backslash are no pair
        {"a", "a"},
        {"", ""},
        {"///", "\\"},
    };
    for (const auto& c : acases)
    {
        // Every input fits in the 64-byte buffer.
        char sz[64];
        strcpy(sz, c.m_szIn);
        OsFilePathNormalize(sz, '\\');
        EXPECT_STREQ(c.m_szOut, sz) << c.m_szIn;
    }
    OsFilePathNormalize(nullptr, '\\');
}

// OsFilePathCopy normalizes while it copies, and OsFilePathAppend joins two parts without doubling
// the separator between them. OsFilePathTrim removes all trailing separators but leaves a path
// that ends in a name. OsFilePathExe adds ".exe" only when that ending is missing, without regard
// to case, and normalizes separators too.
TEST(FilePath, CopyAppendTrimExe)
{
    char sz[32];
    OsFilePathCopy(sz, sizeof(sz), "c:/x//y/");
    EXPECT_STREQ("c:\\x\\y\\", sz);
    OsFilePathAppend(sz, sizeof(sz), "/z.txt");
    EXPECT_STREQ("c:\\x\\y\\z.txt", sz) << "no doubled separator at the joint";
    OsFilePathTrim(sz);
    EXPECT_STREQ("c:\\x\\y\\z.txt", sz);
    strcpy(sz, "c:\\x\\\\");
    OsFilePathTrim(sz);
    EXPECT_STREQ("c:\\x", sz);

    strcpy(sz, "tool");
    OsFilePathExe(sz, sizeof(sz));
    EXPECT_STREQ("tool.exe", sz);
    strcpy(sz, "dir/TOOL.EXE");
    OsFilePathExe(sz, sizeof(sz));
    EXPECT_STREQ("dir\\TOOL.EXE", sz);
    OsFilePathExe(nullptr, 10);

    char szSmall[8] = "";
    // szSmall has 8 bytes, so it takes seven characters, "c:\abcd", plus the terminator.
    OsFilePathCopy(szSmall, sizeof(szSmall), "c:/abcdefgh");
    EXPECT_STREQ("c:\\abcd", szSmall) << "cut to the size";
}

// For a bare name, the folder length is 0 and the name is the whole string. A full path is
// normalized in place first, then lLength counts "c:\dir", which is 6 characters without the final
// separator. Both out-parameters may be null.
TEST(FilePath, Split)
{
    char szBare[] = "name.txt";
    int32_t lLength = -1;
    char* pszName = nullptr;
    OsFilePathSplit(szBare, &lLength, &pszName);
    EXPECT_EQ(0, lLength);
    EXPECT_STREQ("name.txt", pszName);

    char szFull[] = "c:/dir//file.ini";
    OsFilePathSplit(szFull, &lLength, &pszName);
    EXPECT_STREQ("c:\\dir\\file.ini", szFull);
    EXPECT_EQ(6, lLength);
    EXPECT_STREQ("file.ini", pszName);
    OsFilePathSplit(szFull, nullptr, nullptr);
}

// One plain name: what a caller's text must be before it becomes a folder or
// file name. Device names open the device in any folder, and Windows drops a
// trailing dot or blank, so each would put the caller's files elsewhere.
TEST(FilePath, PlainNames)
{
    const struct
    {
        const char* m_szName;
        bool m_bPlain;
    } acase[] = {
        {"acme", true},        {"Acme Corp", true},  {"con1", true},       {"console", true},
        {"com10", true},       {"nul_x", true},      {".hidden", true},    {"a.b.c", true},
        {"", false},           {".", false},         {"..", false},        {"a\\b", false},
        {"a/b", false},        {"C:", false},        {"a*", false},        {"tab\there", false},
        {"nul", false},        {"NUL", false},       {"CON", false},       {"prn", false},
        {"aux.txt", false},    {"Aux.tar.gz", false}, {"com1", false},     {"COM9.log", false},
        {"lpt9.log", false},   {"lpt1 .txt", false}, {"conin$", false},    {"CONOUT$.x", false},
        {"name.", false},      {"name ", false},     {"name. ", false},
    };
    // Only exact device names count, with or without an extension, so con1, console and com10 stay
    // plain while aux.txt and COM9.log are refused. Blanks before the dot, as in "lpt1 .txt", do
    // not hide a device name.
    for (const auto& c : acase) EXPECT_EQ(c.m_bPlain, OsFilePathIsPlainName(c.m_szName)) << "<" << c.m_szName << ">";
}

// Switches into temp and restores the saved directory at the end. OsFilePathAbsolute resolves a
// relative name against the current directory and normalizes it.
TEST(FilePath, AbsoluteAndCurrentDirectory)
{
    ostest::TempFolder temp;
    char szOld[OS_PATH_SIZE];
    ASSERT_EQ(OS_STS_SUCCESS, OsFileGetCurrentDirectory(szOld, sizeof(szOld)));
    ASSERT_EQ(OS_STS_SUCCESS, OsFileSetCurrentDirectory(temp.Path().c_str()));

    char szAbsolute[OS_PATH_SIZE];
    EXPECT_EQ(OS_STS_SUCCESS, OsFilePathAbsolute(szAbsolute, sizeof(szAbsolute), "sub//x.txt"));
    EXPECT_EQ(temp.Join("sub\\x.txt"), szAbsolute);
    char szSmall[8];
    // An 8-byte buffer is too small, which gives OS_STS_FAILURE here, while
    // OsFileGetCurrentDirectory reports OS_STS_NOMEMORY for the same size.
    EXPECT_EQ(OS_STS_FAILURE, OsFilePathAbsolute(szSmall, sizeof(szSmall), "sub//x.txt"));
    EXPECT_EQ(OS_STS_FAILURE, OsFilePathAbsolute(nullptr, 10, "x"));
    EXPECT_EQ(OS_STS_FAILURE, OsFilePathAbsolute(szAbsolute, sizeof(szAbsolute), nullptr));

    char szCurrent[OS_PATH_SIZE];
    EXPECT_EQ(OS_STS_SUCCESS, OsFileGetCurrentDirectory(szCurrent, sizeof(szCurrent)));
    EXPECT_EQ(temp.Path(), szCurrent);
    EXPECT_EQ(OS_STS_NOMEMORY, OsFileGetCurrentDirectory(szSmall, sizeof(szSmall)));

    // A missing folder gives OS_STS_FAILURE and leaves the last error at 0.
    EXPECT_EQ(OS_STS_FAILURE, OsFileSetCurrentDirectory(temp.Join("missing").c_str()));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(OS_STS_BADARGUMENT, OsFileSetCurrentDirectory(nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, OsFileSetCurrentDirectory(szOld));
}

TEST(FilePath, LongestPathThatReachesTheSystem)
{
    // 259 characters and the terminator fill the 260 UTF-16 units a system
    // path may have; one more is refused.
    std::string strOk = "c:\\" + std::string(256, 'a');
    // strOk is "c:\" plus 256 characters, 259 in all, and strLong is 260.
    std::string strLong = strOk + "a";
    EXPECT_FALSE(OsFileExists(strOk.c_str()));   // converts, and simply is not there
    EXPECT_FALSE(OsFileExists(strLong.c_str()));
    char szAbsolute[OS_PATH_SIZE];
    // Neither path exists, so OsFileExists cannot tell them apart; the refusal of the longer path
    // shows only here.
    EXPECT_EQ(OS_STS_FAILURE, OsFilePathAbsolute(szAbsolute, sizeof(szAbsolute), strLong.c_str()));
}
