// A process killed while it holds the lock that every writer of one log file
// takes around its line: the other processes go on writing, and only the
// dead process's own unfinished line is lost.
#include "test_dying.h"

#include "os_coslog.h"

#include <map>
#include <thread>
#include <vector>

using dyingtest::DyingChild;

namespace
{
// The end of the line that dying_child leaves unfinished.
const char s_szUnfinishedEnd[] = "this line never ends";

std::vector<std::string> Lines(const std::string& a_strText)
{
    std::vector<std::string> astrLines;
    size_t sizetStart = 0;
    while (sizetStart < a_strText.size())
    {
        size_t sizetEnd = a_strText.find("\r\n", sizetStart);
        if (sizetEnd == std::string::npos) sizetEnd = a_strText.size();
        astrLines.push_back(a_strText.substr(sizetStart, sizetEnd - sizetStart));
        sizetStart = sizetEnd + 2;
    }
    return astrLines;
}

bool Digits(const std::string& a_strText, size_t a_sizetFrom, size_t a_sizetCount)
{
    for (size_t i = a_sizetFrom; i < a_sizetFrom + a_sizetCount; ++i)
    {
        if (i >= a_strText.size() || a_strText[i] < '0' || a_strText[i] > '9') return false;
    }
    return true;
}

// A line that starts with the writer's prefix (counter, time, module column,
// source line, last error, thread); its message, or false.
bool WholeLine(const std::string& a_strLine, std::string* a_pstrMessage)
{
    if (!Digits(a_strLine, 0, 5) || a_strLine[5] != ' ' || !Digits(a_strLine, 6, 9) || a_strLine[15] != ' ' ||
        a_strLine.size() < 54 || a_strLine[40] != ' ' || a_strLine[46] != ' ' || a_strLine[52] != ' ' ||
        a_strLine[53] != 'T')
        return false;
    size_t sizetLevel = a_strLine.find(" V", 54);
    if (sizetLevel == std::string::npos || sizetLevel + 4 > a_strLine.size()) return false;
    *a_pstrMessage = a_strLine.substr(sizetLevel + 4);
    return true;
}
}  // namespace

TEST(DyingLog, AWriterKilledInTheMiddleOfItsLineLosesThatLineAndNoOther)
{
    ostest::TempFolder temp;
    ostest::EnvScope debugdir("ORB_DEBUGDIR", nullptr);
    const std::string strPath = temp.Join("run.log");
    const int iLines = 20;
    DWORD dwTheirs = 0xFFFFFFFF;
    {
        COsLog oslog("dyingtest", nullptr, 0, nullptr);
        oslog.Configure(strPath.c_str(), OS_LOGMODE_APPEND, nullptr, nullptr);
        oslog.Print(OS_HERE, OS_LOG_ERROR, "before");

        DyingChild child("log \"" + strPath + "\"");
        ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();
        // This process and another one come to the lock while the child holds
        // it, and go on once it is dead.
        std::thread ours([&] {
            for (int i = 0; i < iLines; ++i) oslog.Print(OS_HERE, OS_LOG_ERROR, "ours n%d", i);
        });
        std::thread theirs([&] {
            dwTheirs = dyingtest::RunChild("write \"" + strPath + "\" theirs " + std::to_string(iLines));
        });
        child.Kill();
        ours.join();
        theirs.join();
        oslog.Print(OS_HERE, OS_LOG_ERROR, "after");
    }
    EXPECT_EQ(0u, dwTheirs);

    std::map<std::string, int> mapSeen;
    int iUnfinished = 0;
    for (const std::string& strLine : Lines(ostest::ReadFile(strPath)))
    {
        std::string strMessage;
        if (WholeLine(strLine, &strMessage))
        {
            ++mapSeen[strMessage];
            continue;
        }
        // The dead process's line ends where it stopped, and nothing is glued to it.
        ++iUnfinished;
        EXPECT_EQ(strLine.size() - strlen(s_szUnfinishedEnd), strLine.rfind(s_szUnfinishedEnd)) << strLine;
    }
    EXPECT_EQ(1, iUnfinished);
    std::vector<std::string> astrExpected = {"before", "after"};
    for (int i = 0; i < iLines; ++i)
    {
        astrExpected.push_back("ours n" + std::to_string(i));
        astrExpected.push_back("theirs n" + std::to_string(i));
    }
    for (const std::string& strMessage : astrExpected) EXPECT_EQ(1, mapSeen[strMessage]) << strMessage;
}
