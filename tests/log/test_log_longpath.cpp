// Log paths at and beyond the length of a path buffer: a path that fills the
// buffer is written, a longer one switches the log off with one line on
// standard error, and neither brings the writer into its own warnings.
#include "os_cosfile.h"
#include "test_log.h"

#include <algorithm>
#include <string>
#include <vector>

using logtest::Captured;
using logtest::LogTest;
using logtest::RunCapturing;
using logtest::ScopedLog;

namespace
{
// A path of exactly a_sizetLength characters below a_strBase, ending in a
// file name; its folders (at most 100 characters each) are created when asked.
std::string PathOfLength(const std::string& a_strBase, size_t a_sizetLength, bool a_bCreateFolders)
{
    std::string strPath = a_strBase;
    char chFolder = 'a';
    while (strPath.size() + 1 + 100 + 1 + 12 <= a_sizetLength)
    {
        strPath += '\\';
        strPath.append(100, chFolder++);
        if (a_bCreateFolders) CreateDirectoryA(strPath.c_str(), nullptr);
    }
    size_t sizetName = a_sizetLength - strPath.size() - 1;
    strPath += '\\';
    strPath.append(sizetName - 4, 'f');
    strPath += ".log";
    return strPath;
}

size_t CountLines(const std::string& a_strText, const std::string& a_strPart)
{
    size_t sizetCount = 0;
    for (size_t sizet = a_strText.find(a_strPart); sizet != std::string::npos;
         sizet = a_strText.find(a_strPart, sizet + 1))
        ++sizetCount;
    return sizetCount;
}

const char s_szRefused[] = "Log path cannot be used, the log is off...<";

// The folder that holds the helper program: the family name a utility's log
// file is named after.
std::string HelperFolderName()
{
    std::string strHelper = ostest::SiblingProgram("log_child.exe");
    for (char& ch : strHelper)
    {
        if (ch == '/') ch = '\\';
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    strHelper.resize(strHelper.rfind('\\'));
    return strHelper.substr(strHelper.rfind('\\') + 1);
}
}  // namespace

// 259 characters and the terminator fill a path buffer: such a log file is
// written where it was asked for, not at the last-resort file.
TEST_F(LogTest, LogFileWhosePathFillsAPathBufferIsWritten)
{
    std::string strPath = PathOfLength(m_temp.Path(), 259, true);
    ASSERT_EQ(259u, strPath.size());
    {
        ScopedLog log(strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "long path line");
        char szKept[OS_PATH_SIZE] = "";
        log->GetLogFilename(szKept, sizeof(szKept));
        EXPECT_EQ(strPath, szKept);
    }
    EXPECT_EQ(std::vector<std::string>{"long path line"}, logtest::Messages(strPath));
}

// Warnings echo and flush: with a path that the conversion refused this once
// recursed until the stack overflowed. A path that fills the buffer is kept;
// a longer one is refused with one line and the log stays off.
TEST_F(LogTest, WarningsOnLongLogPathsEchoOnceEach)
{
    struct Case
    {
        size_t m_sizetLength;
        bool m_bKept;
    };
    for (const Case& c : {Case{259, true}, Case{300, false}})
    {
        SCOPED_TRACE(c.m_sizetLength);
        std::string strPath = PathOfLength(m_temp.Path(), c.m_sizetLength, true);
        Captured captured =
            RunCapturing("\"" + ostest::SiblingProgram("log_child.exe") + "\" path \"" + strPath + "\"");
        EXPECT_EQ(0u, captured.m_dwExitCode);
        EXPECT_EQ(c.m_bKept ? strPath : std::string(), captured.m_strOut);
        EXPECT_EQ(3u, CountLines(captured.m_strErr, "<warning %d>\r\n")) << captured.m_strErr.substr(0, 2000);
        EXPECT_EQ(c.m_bKept ? 0u : 1u, CountLines(captured.m_strErr, s_szRefused)) << captured.m_strErr.substr(0, 2000);
        EXPECT_EQ(c.m_bKept ? 3u : 4u, CountLines(captured.m_strErr, "\r\n")) << "nothing else on standard error";
        EXPECT_EQ(c.m_bKept ? 3u : 0u, logtest::Messages(strPath).size());
    }
}

// A utility of a run whose inherited log path is long starts and stops as
// usual; one whose log file comes to exactly 259 characters writes it.
TEST_F(LogTest, UtilityWithALongInheritedLogPathStartsAndStops)
{
    const std::string strFamily = HelperFolderName();
    // <logpath>\longpathu\longpathu_<family>.log
    const size_t sizetFileTail = std::string("\\longpathu\\longpathu_.log").size() + strFamily.size();
    ostest::StartEnvironment environment(m_temp.Path());
    for (size_t sizetLogPath : {size_t(259), size_t(300), 259 - sizetFileTail})
    {
        SCOPED_TRACE(sizetLogPath);
        std::string strLogPath = m_temp.Join("run");
        strLogPath += std::string(sizetLogPath - strLogPath.size(), 'r');
        std::string strArguments = "<arguments>\n\t<logpath>" + strLogPath +
                                   "</logpath>\n\t<loglevel>0</loglevel>\n\t<callersuniquename>host"
                                   "</callersuniquename>\n</arguments>";
        ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", strArguments.c_str());
        Captured captured = RunCapturing("\"" + ostest::SiblingProgram("log_child.exe") + "\" utility");
        EXPECT_EQ(0u, captured.m_dwExitCode);
        EXPECT_GT(20u, CountLines(captured.m_strErr, "\r\n")) << captured.m_strErr.substr(0, 2000);
        if (sizetLogPath + sizetFileTail == 259)
        {
            EXPECT_EQ(strLogPath + "\\longpathu\\longpathu_" + strFamily + ".log", captured.m_strOut);
            std::vector<std::string> astrMessages = logtest::Messages(captured.m_strOut);
            EXPECT_NE(astrMessages.end(), std::find(astrMessages.begin(), astrMessages.end(), "utility line"));
        }
        else
        {
            // Refused, not cut: a cut path names another file, or sent the
            // lines to the last-resort file of the root.
            EXPECT_EQ("", captured.m_strOut);
            EXPECT_EQ(1u, CountLines(captured.m_strErr, s_szRefused)) << captured.m_strErr.substr(0, 2000);
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("c:\\longpathu.log"));
        }
        DeleteFileA("c:\\longpathu.log");
    }
}
