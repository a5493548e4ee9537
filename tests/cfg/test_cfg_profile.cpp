// The profile engine: reads, sets and writes through the eight-file cache.
#include "os_coscfg_profile.h"
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Section a ends with a comment and then a blank line before section b; the write tests show how
// these lines are laid out again.
const char s_szSample[] = "[a]\r\nx=1\r\n;note\r\n\r\n[b]\r\nz=3\r\n";

// The buffer starts as junk so a buffer left untouched shows. A success returns the value as it
// is; any other status wraps the buffer in angle brackets, so "<>" means a failure that emptied
// the buffer.
std::string Get(const std::string& a_strFile, const char* a_szSection, const char* a_szKey, EOSSTS* a_psts = nullptr)
{
    char szOut[64] = "junk";
    EOSSTS sts = OsProfileGet(a_strFile.c_str(), a_szSection, a_szKey, szOut, sizeof(szOut));
    if (a_psts) *a_psts = sts;
    return sts == OS_STS_SUCCESS ? std::string(szOut) : "<" + std::string(szOut) + ">";
}

// Every test starts and ends with an empty cache.
class Profile : public testing::Test
{
protected:
    // Resetting before and after keeps cached files, dirty or not, from carrying from one test
    // into the next.
    void SetUp() override { OsProfileReset(); }
    void TearDown() override { OsProfileReset(); }
    ostest::TempFolder m_temp;
};
}  // namespace

TEST_F(Profile, ReadsKeysOfSectionsIgnoringCase)
{
    std::string strFile = m_temp.Join("s.ini");
    ostest::WriteFile(strFile, s_szSample);
    EXPECT_EQ("1", Get(strFile, "a", "x"));
    EXPECT_EQ("1", Get(strFile, "A", "X"));
    EXPECT_EQ("3", Get(strFile, "b", "z"));
    // x exists only in section a, so the lookup is limited to the named section.
    EXPECT_EQ("<>", Get(strFile, "b", "x")) << "a key of another section";
    EXPECT_EQ("<>", Get(strFile, "c", "x"));
    // An empty key fails like a missing one and still empties the buffer.
    EXPECT_EQ("<>", Get(strFile, "a", ""));
    EXPECT_EQ("<>", Get(m_temp.Join("missing.ini"), "a", "x"));
}

// What the reference says ProfileGet answers, case by case: the size counts
// the terminator, and a value cut to fit is no success.
TEST_F(Profile, GetAnswersEachStatusTheReferenceNames)
{
    std::string strFile = m_temp.Join("sizes.ini");
    ostest::WriteFile(strFile, "[s]\r\nkey=0123456789abcdef\r\n");
    struct Case
    {
        const char* m_szKey;
        int32_t m_lSize;
        EOSSTS m_eossts;
        const char* m_szOut;
    };
    const Case acase[] = {
        {"key", 17, OS_STS_SUCCESS, "0123456789abcdef"},   // 16 characters and the terminator
        {"key", 16, OS_STS_NOMEMORY, "0123456789abcde"},   // cut, terminated
        {"key", 8, OS_STS_NOMEMORY, "0123456"},
        {"key", 1, OS_STS_NOMEMORY, ""},
        {"other", 17, OS_STS_FAILURE, ""},                 // missing key: empty
        {"key", 0, OS_STS_BADARGUMENT, "junk"},            // no room at all: untouched
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(std::string(c.m_szKey) + " in " + std::to_string(c.m_lSize));
        char szOut[32] = "junk";
        EXPECT_EQ(c.m_eossts, OsProfileGet(strFile.c_str(), "s", c.m_szKey, szOut, c.m_lSize));
        EXPECT_STREQ(c.m_szOut, szOut);
    }
    char szOut[8] = "junk";
    EXPECT_EQ(OS_STS_FAILURE, OsProfileGet(nullptr, "s", "key", szOut, sizeof(szOut)));
    EXPECT_STREQ("", szOut) << "a null argument empties the buffer too";
    // A null output buffer fails without being written to.
    EXPECT_EQ(OS_STS_FAILURE, OsProfileGet(strFile.c_str(), "s", "key", nullptr, sizeof(szOut)));
}

TEST_F(Profile, SpacesAreNeverTrimmedAndTheMarkIsSkipped)
{
    std::string strFile = m_temp.Join("t.ini");
    // The file begins with a UTF-8 byte order mark and uses bare LF line ends.
    ostest::WriteFile(strFile, "\xEF\xBB\xBF[a] \n[b]\nk = v\nk2=  spaced\n[c]\nlast=no line end");
    EXPECT_EQ("<>", Get(strFile, "a", "k"));
    // The key on disk is "k " with its trailing space, so "k" is not found.
    EXPECT_EQ("<>", Get(strFile, "b", "k"));
    EXPECT_EQ("  spaced", Get(strFile, "b", "k2"));
    EXPECT_EQ("no line end", Get(strFile, "c", "last"));
    ostest::WriteFile(strFile + "2", "[x]\r\nk=v\r\n");
    ostest::WriteFile(strFile + "3", "\xEF\xBB\xBF[x]\r\nk=v\r\n");
    // The same content reads alike with and without the mark.
    EXPECT_EQ("v", Get(strFile + "2", "x", "k"));
    EXPECT_EQ("v", Get(strFile + "3", "x", "k"));
}

TEST_F(Profile, SetInsertsAfterTheLastKeyAndWriteAddsBlankLines)
{
    std::string strFile = m_temp.Join("s.ini");
    ostest::WriteFile(strFile, s_szSample);
    // The set changes only the cached copy: the next Get sees it, while the file on disk does not.
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "a", "y", "2"));
    EXPECT_EQ("2", Get(strFile, "a", "y"));
    EXPECT_EQ(s_szSample, ostest::ReadFile(strFile)) << "nothing on disk before the write";
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    // y follows x, the last key of section a. The write then puts a blank line after the section's
    // keys, so the original comment and blank line come out as blank line first, then the comment
    // directly before [b].
    EXPECT_EQ("[a]\r\nx=1\r\ny=2\r\n\r\n;note\r\n[b]\r\nz=3\r\n", ostest::ReadFile(strFile));
}

TEST_F(Profile, SetReplacesValuesAndAppendsSections)
{
    std::string strFile = m_temp.Join("s.ini");
    ostest::WriteFile(strFile, s_szSample);
    // Section and key match regardless of case, and the stored key keeps its lowercase spelling.
    // The other sets show an empty value kept as "z=", a new section appended at the end after a
    // blank line, and a new key in b inserted after z.
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "A", "X", "a much longer value"));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "b", "z", ""));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "s3", "k", "v"));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "b", "w", "4"));
    EXPECT_EQ(OS_STS_FAILURE, OsProfileSet(strFile.c_str(), "a", "", "v")) << "an existing section needs a key";
    EXPECT_EQ("a much longer value", Get(strFile, "a", "x"));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    EXPECT_EQ("[a]\r\nx=a much longer value\r\n\r\n;note\r\n[b]\r\nz=\r\nw=4\r\n\r\n[s3]\r\nk=v\r\n", ostest::ReadFile(strFile));
}

TEST_F(Profile, SetOnAMissingFileCreatesItOnWrite)
{
    std::string strFile = m_temp.Join("new.ini");
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "Main", "Key", "Value"));
    // The set succeeds for a file that is not on disk, and nothing is created until the write.
    EXPECT_FALSE(ostest::PathExists(strFile));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str()));
    EXPECT_EQ("[Main]\r\nKey=Value\r\n", ostest::ReadFile(strFile));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileWrite(strFile.c_str())) << "clean: nothing to do";
    // A file that was never loaded or set has nothing in the cache to write, so the write fails.
    EXPECT_EQ(OS_STS_FAILURE, OsProfileWrite(m_temp.Join("never.ini").c_str()));
}

TEST_F(Profile, ChangesOnDiskAreReadAgainButOurOwnWriteIsNoChange)
{
    std::string strFile = m_temp.Join("s.ini");
    ostest::WriteFile(strFile, s_szSample);
    EXPECT_EQ("1", Get(strFile, "a", "x"));
    Sleep(20);
    ostest::WriteFile(strFile, "[a]\r\nx=changed\r\n");
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    HANDLE h = CreateFileA(strFile.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // 10,000,000 units of 100 ns make one second.
    ft.dwLowDateTime += 10000000;   // make sure the time differs whatever the clock's grain
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    // The later write time makes the engine load the file again instead of answering from the
    // cached copy.
    EXPECT_EQ("changed", Get(strFile, "a", "x"));

    // A set after our own write survives the next read.
    OsProfileSet(strFile.c_str(), "a", "one", "1");
    OsProfileWrite(strFile.c_str());
    OsProfileSet(strFile.c_str(), "a", "two", "2");
    // Had our own write looked like a change on disk, the reload would have dropped the unwritten
    // "two".
    EXPECT_EQ("1", Get(strFile, "a", "one"));
    EXPECT_EQ("2", Get(strFile, "a", "two"));
}

TEST_F(Profile, NinthFileWritesBackAndDropsTheOthers)
{
    std::string strFirst = m_temp.Join("f0.ini");
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFirst.c_str(), "s", "k", "dirty"));
    // f0 is dirty and exists only in the cache. Files f1 onward take the remaining slots, so the
    // cache is full and f0 is still not on disk.
    for (int i = 1; i < OS_PROFILE_SLOTS; ++i)
    {
        std::string strFile = m_temp.Join("f" + std::to_string(i) + ".ini");
        ostest::WriteFile(strFile, "[s]\r\nk=" + std::to_string(i) + "\r\n");
        EXPECT_EQ(std::to_string(i), Get(strFile, "s", "k"));
    }
    EXPECT_FALSE(ostest::PathExists(strFirst));
    std::string strNinth = m_temp.Join("f8.ini");
    // One file more than there are slots forces an eviction, and the dirty f0 is written back as
    // it leaves.
    ostest::WriteFile(strNinth, "[s]\r\nk=8\r\n");
    EXPECT_EQ("8", Get(strNinth, "s", "k"));
    EXPECT_EQ("[s]\r\nk=dirty\r\n", ostest::ReadFile(strFirst)) << "the dirty file was written back";
}

TEST_F(Profile, DataThatWouldNotFitIsRefusedUnchanged)
{
    std::string strFile = m_temp.Join("big.ini");
    // The value leaves 100 bytes of OS_PROFILE_DATASIZE, less the section header, "k=" and the
    // line ends around it.
    std::string strValue(OS_PROFILE_DATASIZE - 100, 'v');
    ostest::WriteFile(strFile, "[s]\r\nk=" + strValue + "\r\n");
    EOSSTS sts = OS_STS_SUCCESS;
    // Get's 64-byte buffer holds 63 characters and the terminator, and the cut read reports
    // OS_STS_NOMEMORY.
    EXPECT_EQ("<" + strValue.substr(0, 63) + ">", Get(strFile, "s", "k", &sts)) << "cut to the buffer";
    EXPECT_EQ(OS_STS_NOMEMORY, sts);
    // Each of these three sets would add at least 200 bytes, more than the room left, and fails
    // with the data unchanged. The nine bytes of "small=1" and its line end still fit.
    EXPECT_EQ(OS_STS_FAILURE, OsProfileSet(strFile.c_str(), "s", "more", std::string(200, 'm').c_str()));
    EXPECT_EQ(OS_STS_FAILURE, OsProfileSet(strFile.c_str(), "s", "k", (strValue + std::string(200, 'm')).c_str()));
    EXPECT_EQ(OS_STS_FAILURE, OsProfileSet(strFile.c_str(), "new", "k", std::string(200, 'm').c_str()));
    EXPECT_EQ(OS_STS_SUCCESS, OsProfileSet(strFile.c_str(), "s", "small", "1"));
    EXPECT_EQ("1", Get(strFile, "s", "small"));
}

TEST(ProfileFacade, ReachedThroughTheConfigurationAndDroppedAtItsEnd)
{
    ostest::TempFolder temp;
    std::string strFile = temp.Join("f.ini");
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    OsServicesSetRegistration("<uniquename>p</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    // g_poscfg is checked only after OsServicesStart has run; ProfileSet and ProfileGet are then
    // called through it.
    ASSERT_NE(nullptr, g_poscfg);
    EXPECT_EQ(OS_STS_SUCCESS, g_poscfg->ProfileSet(strFile.c_str(), "s", "k", "v"));
    char szOut[16];
    EXPECT_EQ(OS_STS_SUCCESS, g_poscfg->ProfileGet(strFile.c_str(), "s", "k", szOut, sizeof(szOut)));
    EXPECT_STREQ("v", szOut);
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    // The unsaved change went with the configuration.
    EXPECT_EQ(OS_STS_FAILURE, OsProfileWrite(strFile.c_str()));
    EXPECT_FALSE(ostest::PathExists(strFile));
}
