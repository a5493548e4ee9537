// Child processes: the command line, what the child inherits, and the object
// watching, waiting for and killing its child. The child is thread_child.
#include "test_thread.h"

#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_costhread_internal.h"
#include "os_testsupport.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace threadtest;

namespace
{
const char s_szRegistration[] = "<uniquename>threadtest</uniquename><entity>application</entity>";

// The zero-terminated fields thread_child reports.
std::vector<std::string> Fields(const std::string& a_strReport)
{
    // Splits the report at each '\0'. Text after the last terminator is dropped, so "a\0b\0" gives
    // {"a", "b"} and an empty report gives no fields.
    std::vector<std::string> astr;
    size_t sizetStart = 0;
    for (size_t sizetEnd; (sizetEnd = a_strReport.find('\0', sizetStart)) != std::string::npos;
         sizetStart = sizetEnd + 1)
    {
        astr.push_back(a_strReport.substr(sizetStart, sizetEnd - sizetStart));
    }
    return astr;
}

DWORD ChildExitCode(COsThread& a_osthread)
{
    // The child is waited for first, because GetSpawnExitCode answers BUSY while the child runs.
    // If the code cannot be read, 0xFFFFFFFF is returned.
    EXPECT_EQ(OS_STS_SUCCESS, a_osthread.WaitSpawn(s_dwLongMs));
    DWORD dwExitCode = 0xFFFFFFFF;
    EXPECT_EQ(OS_STS_SUCCESS, a_osthread.GetSpawnExitCode(&dwExitCode));
    return dwExitCode;
}

std::wstring Wide(const std::string& a_str)
{
    // size + 1 units is enough, because each UTF-16 unit comes from at least one UTF-8 byte. The
    // -1 length makes the count include the terminator, which resize then drops; a failed
    // conversion gives an empty string.
    std::wstring wstr(a_str.size() + 1, L'\0');
    int iUnits = MultiByteToWideChar(CP_UTF8, 0, a_str.c_str(), -1, &wstr[0], static_cast<int>(wstr.size()));
    wstr.resize(iUnits > 0 ? iUnits - 1 : 0);
    return wstr;
}

std::string FolderOf(const std::string& a_strPath)
{
    // Without a backslash, find_last_of gives npos and the whole path is returned.
    return a_strPath.substr(0, a_strPath.find_last_of('\\'));
}

// A child reports to a fresh file; the services run so that Spawn has its
// memory manager and a service-arguments document to hand on.
class ThreadSpawn : public testing::Test
{
protected:
    ostest::TempFolder m_folder;
    // Members start in the order they are declared, so m_folder exists before the environment, the
    // report path and THREADTEST_OUT are built from it.
    ostest::StartEnvironment m_environment{m_folder.Path()};
    std::string m_strReport = m_folder.Join("report.bin");
    // The child writes its report to the file named in THREADTEST_OUT.
    ostest::EnvScope m_out{"THREADTEST_OUT", m_strReport.c_str()};
    std::string m_strChild = ostest::SiblingProgram("thread_child.exe");

    void SetUp() override
    {
        OsServicesSetRegistration(s_szRegistration);
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_posmem);
        // Spawn hands this document on, so an empty one would make the child's check prove
        // nothing.
        ASSERT_STRNE("", OsServicesGetArguments());
    }
    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
};
}  // namespace

TEST(ThreadCommandLine, ArgumentsAreQuotedSoThatTheChildReadsThemBack)
{
    const struct
    {
        std::vector<const char*> m_aszArgs;
        const char* m_szExpected;
    } acases[] = {
        {{}, "\"p.exe\" "},
        {{"a b", "c"}, "\"p.exe\" \"a b\" \"c\" "},
        {{""}, "\"p.exe\" \"\" "},
        {{"x\\y"}, "\"p.exe\" \"x\\y\" "},                        // backslashes inside stay as they are
        {{"say \"hi\""}, "\"p.exe\" \"say \\\"hi\\\"\" "},        // quotes are escaped
        {{"c:\\dir\\"}, "\"p.exe\" \"c:\\dir\\\\\" "},             // a final backslash would escape the closing quote
        {{"a\\\\\"b"}, "\"p.exe\" \"a\\\\\\\\\\\"b\" "},           // backslashes before a quote are doubled
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szExpected);
        // The buffer starts non-empty, so a call that wrote nothing fails the comparison.
        char szLine[256] = "x";
        EXPECT_EQ(OS_STS_SUCCESS, OsThreadBuildCommandLine(szLine, sizeof(szLine), "p.exe", c.m_aszArgs.data(),
                                                           static_cast<int32_t>(c.m_aszArgs.size())));
        EXPECT_STREQ(c.m_szExpected, szLine);
    }
}

TEST(ThreadCommandLine, CommandLineThatDoesNotFitIsRefusedNotCut)
{
    const char* aszArgs[] = {"a"};
    // The line is 8 characters. A 9-byte buffer fits it with its terminator, while an 8-byte
    // buffer is refused and left empty rather than cut.
    const int32_t lLength = static_cast<int32_t>(strlen("\"p\" \"a\" "));
    char szLine[OS_SPAWN_COMMANDSIZE];
    EXPECT_EQ(OS_STS_SUCCESS, OsThreadBuildCommandLine(szLine, lLength + 1, "p", aszArgs, 1));
    EXPECT_EQ(OS_STS_NOMEMORY, OsThreadBuildCommandLine(szLine, lLength, "p", aszArgs, 1));
    EXPECT_STREQ("", szLine);

    // The quoted program must fit a path buffer.
    const std::string strProgram(OS_PATH_SIZE - 3, 'p');
    EXPECT_EQ(OS_STS_SUCCESS, OsThreadBuildCommandLine(szLine, sizeof(szLine), strProgram.c_str(), nullptr, 0));
    EXPECT_EQ(OS_STS_NOMEMORY,
              OsThreadBuildCommandLine(szLine, sizeof(szLine), (strProgram + "p").c_str(), nullptr, 0));
    // No file name holds a quote, and the program word cannot escape one.
    EXPECT_EQ(OS_STS_BADARGUMENT, OsThreadBuildCommandLine(szLine, sizeof(szLine), "p\" \"q", nullptr, 0));
}

TEST_F(ThreadSpawn, ChildGetsItsArgumentsItsFolderAndThisProcessesServiceArguments)
{
    // Whatever the variable held before, the child gets the current document.
    SetEnvironmentVariableA("ORB_OSSERVICESARGUMENTS", "<arguments>stale</arguments>");
    // These are the quoting cases of ThreadCommandLine. Neither "arg0" nor "ninth" shows up in the
    // child's line.
    const char* aszArgs[] = {"report", "a b", "c", "say \"hi\"", "c:\\dir\\", "", "x\\\\y", "8th"};
    COsThread osthread;
    // Memory held before the spawn, compared after the child has ended.
    OsMemHeld osmemheldBefore;
    ASSERT_EQ(OS_STS_SUCCESS, g_posmem->GetHeld(&osmemheldBefore));
    ASSERT_EQ(OS_STS_SUCCESS, osthread.Spawn(OS_SPAWN_NOWINDOW, m_strChild.c_str(), "arg0", aszArgs[0], aszArgs[1],
                                             aszArgs[2], aszArgs[3], aszArgs[4], aszArgs[5], aszArgs[6], aszArgs[7],
                                             "ninth", nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitSpawn(s_dwLongMs));
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    // 42 is the exit code the child gives after writing its report.
    EXPECT_EQ(42u, ChildExitCode(osthread));

    std::vector<std::string> astrField = Fields(ostest::ReadFile(m_strReport));
    // The report holds the command line, the child's folder, its service arguments, then one field
    // for each of the seven arguments after "report".
    ASSERT_EQ(3u + 7u, astrField.size());
    const std::string strExpectedLine = "\"" + m_strChild +
                                        "\" \"report\" \"a b\" \"c\" \"say \\\"hi\\\"\" \"c:\\dir\\\\\" \"\" "
                                        "\"x\\\\y\" \"8th\" ";
    EXPECT_EQ(strExpectedLine, astrField[0]);
    // The line's block went back once the child had its copy: a leak check finds nothing of the spawn's.
    EXPECT_EQ(nullptr, osthread.m_posthreadimpl->pod.m_szCommandLine);
    OsMemHeld osmemheldAfter;
    ASSERT_EQ(OS_STS_SUCCESS, g_posmem->GetHeld(&osmemheldAfter));
    EXPECT_EQ(osmemheldBefore.m_lBlocks, osmemheldAfter.m_lBlocks);
    EXPECT_EQ(osmemheldBefore.m_u32Bytes, osmemheldAfter.m_u32Bytes);
    // Equal blocks and bytes with one more release show that the command line's block was taken
    // and given back once.
    EXPECT_EQ(osmemheldBefore.m_lReleases + 1, osmemheldAfter.m_lReleases);
    // The comparison ignores case because Windows paths do.
    EXPECT_EQ(0, _stricmp(FolderOf(m_strChild).c_str(), astrField[1].c_str())) << astrField[1];
    // The child sees the document of the running services, not the stale value set above.
    EXPECT_EQ(OsServicesGetArguments(), astrField[2]);
    // The child's run-time library gives every argument back as it was passed; the ninth never went out.
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(aszArgs[i], astrField[2 + i]);
}

// Paths and arguments are UTF-8: a program below a folder with a non-ASCII
// name starts there and reads every argument as it was given.
TEST_F(ThreadSpawn, NonAsciiFolderAndArgumentsReachTheChildUnchanged)
{
    // The folder name holds non-ASCII UTF-8 bytes and a space.
    const std::string strFolder = m_folder.Join("Jos\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
    const std::string strProgram = strFolder + "\\thread_child.exe";
    // The narrow clean-up of the temporary folder cannot name these: remove them here.
    struct Cleanup
    {
        std::wstring m_wstrFolder, m_wstrProgram;
        // The program is deleted first because RemoveDirectoryW removes only an empty folder. The
        // destructor also runs when an ASSERT returns early.
        ~Cleanup()
        {
            DeleteFileW(m_wstrProgram.c_str());
            RemoveDirectoryW(m_wstrFolder.c_str());
        }
    } cleanup{Wide(strFolder), Wide(strProgram)};
    ASSERT_TRUE(CreateDirectoryW(cleanup.m_wstrFolder.c_str(), nullptr));
    // TRUE makes the copy fail if the file is already there.
    ASSERT_TRUE(CopyFileW(Wide(m_strChild).c_str(), cleanup.m_wstrProgram.c_str(), TRUE));

    const char* aszArgs[] = {"report", "Jos\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc3\xbc", "plain"};
    COsThread osthread;
    ASSERT_EQ(OS_STS_SUCCESS,
              osthread.Spawn(OS_SPAWN_NOWINDOW, strProgram.c_str(), "arg0", aszArgs[0], aszArgs[1], aszArgs[2],
                             aszArgs[3], nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitSpawn(s_dwLongMs));
    EXPECT_EQ(42u, ChildExitCode(osthread));

    std::vector<std::string> astrField = Fields(ostest::ReadFile(m_strReport));
    // Three fixed fields plus the three arguments after "report".
    ASSERT_EQ(3u + 3u, astrField.size());
    EXPECT_EQ("\"" + strProgram + "\" \"report\" \"" + aszArgs[1] + "\" \"" + aszArgs[2] + "\" \"plain\" ",
              astrField[0]);
    EXPECT_EQ(0, _stricmp(strFolder.c_str(), astrField[1].c_str())) << astrField[1];
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(aszArgs[i], astrField[2 + i]);
}

TEST_F(ThreadSpawn, OneChildAtATimeUntilItEndsOrIsKilled)
{
    // In "wait" mode the child waits on this event and ends with 3 once it is set. The process id
    // keeps the name apart from other test runs.
    const std::string strEvent = "ostest_thread_" + std::to_string(GetCurrentProcessId());
    Handle hevent(CreateEventA(nullptr, TRUE, FALSE, strEvent.c_str()));
    ASSERT_NE(nullptr, hevent.Get());
    COsThread osthread;
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    EXPECT_FALSE(osthread.IsSpawnBusy());
    // Before any spawn, WaitSpawn succeeds at once and GetSpawnExitCode fails, setting the code to
    // 0, and a null pointer is a bad argument.
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitSpawn(0));
    DWORD dwExitCode = 99;
    EXPECT_EQ(OS_STS_FAILURE, osthread.GetSpawnExitCode(&dwExitCode)) << "no child yet";
    EXPECT_EQ(0u, dwExitCode);
    EXPECT_EQ(OS_STS_BADARGUMENT, osthread.GetSpawnExitCode(nullptr));

    ASSERT_EQ(OS_STS_SUCCESS, osthread.Spawn(0, m_strChild.c_str(), "arg0", "wait", strEvent.c_str(), nullptr));
    EXPECT_EQ(osthread.m_posthreadimpl->pod.m_processinformation.hProcess, osthread.IsSpawnRunning());
    EXPECT_TRUE(osthread.IsSpawnBusy());
    // The child is still waiting on its event, so a short wait times out.
    EXPECT_EQ(OS_STS_TIMEOUT, osthread.WaitSpawn(20));
    EXPECT_EQ(OS_STS_BUSY, osthread.GetSpawnExitCode(&dwExitCode)) << "still running";
    // A second child is refused while the first still runs.
    EXPECT_EQ(OS_STS_FAILURE, osthread.Spawn(0, m_strChild.c_str(), "arg0", "report", nullptr));

    osthread.KillSpawn();
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    EXPECT_FALSE(osthread.IsSpawnBusy());
    EXPECT_EQ(0u, ChildExitCode(osthread));   // terminated, not ended on its own

    ASSERT_EQ(OS_STS_SUCCESS, osthread.Spawn(0, m_strChild.c_str(), "arg0", "wait", strEvent.c_str(), nullptr));
    EXPECT_TRUE(osthread.IsSpawnBusy());
    SetEvent(hevent.Get());
    EXPECT_EQ(OS_STS_SUCCESS, osthread.WaitSpawn(s_dwLongMs));
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    EXPECT_EQ(3u, ChildExitCode(osthread));
    // Neither child ran "report", so no file was written.
    EXPECT_FALSE(ostest::PathExists(m_strReport));
}

TEST_F(ThreadSpawn, RefusedSpawnStartsNothing)
{
    const std::string strMissing = m_folder.Join("missing.exe");
    const std::string strQuoted = m_strChild + "\" \"report";
    // An argument of OS_SPAWN_COMMANDSIZE characters cannot fit beside the program and the quotes.
    const std::string strLong(OS_SPAWN_COMMANDSIZE, 'a');
    const struct
    {
        const char* m_szCase;
        const char* m_szProgram;
        const char* m_szArg0;
        const char* m_szArg;
    } acases[] = {
        {"no program", nullptr, "arg0", "report"},
        {"no arg0", m_strChild.c_str(), nullptr, nullptr},
        {"missing program", strMissing.c_str(), "arg0", "report"},
        {"quote in the program", strQuoted.c_str(), "arg0", nullptr},
        {"command line too long", m_strChild.c_str(), "arg0", strLong.c_str()},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szCase);
        COsThread osthread;
        // Only the "no arg0" case ends the list right after the null arg0.
        if (c.m_szArg0)
        {
            EXPECT_EQ(OS_STS_FAILURE, osthread.Spawn(0, c.m_szProgram, c.m_szArg0, "report", c.m_szArg, nullptr));
        }
        else
        {
            EXPECT_EQ(OS_STS_FAILURE, osthread.Spawn(0, c.m_szProgram, nullptr, nullptr));
        }
        EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
        // After each refusal, no process handle is kept.
        EXPECT_EQ(nullptr, osthread.m_posthreadimpl->pod.m_processinformation.hProcess);
    }
}

TEST(ThreadSpawnWithoutServices, SpawnNeedsTheMemoryManagerForItsCommandLine)
{
    // Without the fixture, no services are started, so g_posmem is null. The missing report file
    // shows that no child was started.
    ASSERT_EQ(nullptr, g_posmem);
    ostest::TempFolder folder;
    const std::string strReport = folder.Join("report.bin");
    ostest::EnvScope out("THREADTEST_OUT", strReport.c_str());
    COsThread osthread;
    EXPECT_EQ(OS_STS_FAILURE,
              osthread.Spawn(0, ostest::SiblingProgram("thread_child.exe").c_str(), "arg0", "report", nullptr));
    EXPECT_EQ(nullptr, osthread.IsSpawnRunning());
    EXPECT_EQ(nullptr, osthread.m_posthreadimpl->pod.m_processinformation.hProcess);
    EXPECT_FALSE(ostest::PathExists(strReport));
}
