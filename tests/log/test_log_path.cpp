// Where the lines go: the path forms, ORB_DEBUGDIR, missing folders, and the
// last-resort file.
#include "test_log.h"

#include <regex>
#include <string>
#include <vector>

using logtest::LogTest;
using logtest::ScopedLog;

namespace
{
std::string LogFilename(COsLog& a_oslog)
{
    char szPath[OS_PATH_SIZE] = "";
    a_oslog.GetLogFilename(szPath, sizeof(szPath));
    return szPath;
}

// The folder that holds the test program's folder, lowercase: the "suite" that
// names a log file given as @VARIABLE@file at creation.
std::string SuiteName()
{
    char szModule[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    std::string strModule(szModule);
    for (char& ch : strModule)
    {
        if (ch == '/') ch = '\\';
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    size_t sizetName = strModule.rfind('\\');
    size_t sizetFolder = strModule.rfind('\\', sizetName - 1);
    size_t sizetSuite = strModule.rfind('\\', sizetFolder - 1);
    return strModule.substr(sizetSuite + 1, sizetFolder - sizetSuite - 1);
}
}  // namespace

TEST_F(LogTest, VariablePathFormsAtCreationAndInConfigure)
{
    ostest::EnvScope root("LOGROOT", m_temp.Path().c_str());
    ostest::EnvScope unset("LOGUNSET", nullptr);
    const std::string strSuite = SuiteName();
    struct Case
    {
        const char* m_szPath;
        bool m_bConfigure;
        std::string m_strExpected;
    };
    const Case acase[] = {
        // At creation: the extension goes, the suite name and ".log" come.
        {"@LOGROOT@\\scan.txt", false, m_temp.Join("scan_" + strSuite + ".log")},
        {"@LOGROOT@/sub.d//scan", false, m_temp.Join("sub.d\\scan_" + strSuite + ".log")},
        {"@LOGUNSET@\\scan.txt", false, ".\\scan_" + strSuite + ".log"},
        {"@single.log", false, "@single.log"},
        // In Configure: the variable's value and the file part, nothing else.
        {"@LOGROOT@\\scan.txt", true, m_temp.Join("scan.txt")},
        {"@single.log", true, "@single.log"},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(testing::Message() << c.m_szPath << " configure " << c.m_bConfigure);
        ScopedLog log(c.m_bConfigure ? m_strPath.c_str() : c.m_szPath, 0);
        if (c.m_bConfigure) log->Configure(c.m_szPath, 0, nullptr, nullptr);
        EXPECT_EQ(c.m_strExpected, LogFilename(log.Get()));
    }
}

// ORB_DEBUGDIR sends the log to a new file in that folder, named by the local
// time of the first line, creating the folder.
TEST_F(LogTest, DebugDirRedirectsToATimeNamedFile)
{
    std::string strDebugDir = m_temp.Join("debug\\deeper");
    ostest::EnvScope debugdir("ORB_DEBUGDIR", strDebugDir.c_str());
    std::string strFile;
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "redirected");
        strFile = LogFilename(log.Get());
    }
    ASSERT_EQ(strDebugDir + "\\", strFile.substr(0, strDebugDir.size() + 1));
    EXPECT_TRUE(std::regex_match(strFile.substr(strDebugDir.size() + 1), std::regex("\\d{17}\\.log")));
    EXPECT_EQ(std::vector<std::string>{"redirected"}, logtest::Messages(strFile));
    EXPECT_FALSE(ostest::PathExists(m_strPath));
}

// Until the log's folder has been seen, lines are dropped; after that, a file
// whose folders are missing gets them created.
TEST_F(LogTest, MissingFolderDropsLinesUntilSeenThenFoldersAreCreated)
{
    std::string strLater = m_temp.Join("later");
    std::string strDeep = m_temp.Join("a\\b\\c\\deep.log");
    {
        ScopedLog log(strLater + "\\run.log", 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "dropped");
        CreateDirectoryA(strLater.c_str(), nullptr);
        log->Print(OS_HERE, OS_LOG_ERROR, "kept");
        log->Configure(strDeep.c_str(), 0, nullptr, nullptr);
        log->Print(OS_HERE, OS_LOG_ERROR, "deep");
    }
    EXPECT_EQ(std::vector<std::string>{"kept"}, logtest::Messages(strLater + "\\run.log"));
    EXPECT_EQ(std::vector<std::string>{"deep"}, logtest::Messages(strDeep));
}

// A path without a folder is never written, and flushing creates no file.
TEST_F(LogTest, PathWithoutFolderNeverWrites)
{
    std::string strName = "oslog_nofolder_" + std::to_string(GetCurrentProcessId()) + ".log";
    {
        ScopedLog log(strName, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "nowhere");
        log->Print(OS_HERE, OS_LOG_ERROR, "still nowhere");
        log->Flush();
        EXPECT_EQ(strName, LogFilename(log.Get()));
    }
    EXPECT_FALSE(ostest::PathExists(strName));
}

// A file that cannot be opened even after its folders are created is
// replaced by c:\<log name>.log; when that fails too the log stays off.
TEST_F(LogTest, UnopenableFileFallsBackToTheDriveRootThenGivesUp)
{
    struct Case
    {
        std::string m_strName;
        bool m_bWritten;
    };
    const Case acase[] = {
        {"oslog_fallback_" + std::to_string(GetCurrentProcessId()), true},
        {"oslog|invalid", false},
    };
    // The log path names an existing folder: its parent exists, the open fails.
    std::string strFolder = m_temp.Join("afolder");
    CreateDirectoryA(strFolder.c_str(), nullptr);
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_strName);
        std::string strFallback = "c:\\" + c.m_strName + ".log";
        {
            ScopedLog log(strFolder, 0, nullptr, c.m_strName.c_str());
            log->Print(OS_HERE, OS_LOG_ERROR, "first");
            log->Print(OS_HERE, OS_LOG_ERROR, "second");
            EXPECT_EQ(strFallback, LogFilename(log.Get()));
            EXPECT_EQ(c.m_bWritten ? 0 : 1, log->Suspend(0));
        }
        if (c.m_bWritten)
        {
            std::vector<std::string> astrExpected = {"first", "second"};
            EXPECT_EQ(astrExpected, logtest::Messages(strFallback));
            DeleteFileA(strFallback.c_str());
        }
    }
}
