// One line of the log: its prefix, the caller's last error, overlong
// messages, calls made from inside the writer, and many threads at once.
#include "test_log.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

using logtest::LogLine;
using logtest::LogTest;
using logtest::ScopedLog;

TEST_F(LogTest, PrefixShowsModuleLineLastErrorThreadStateAndLevel)
{
    struct Case
    {
        const char* m_szModulePath;
        uint32_t m_eoslogflag;
        const char* m_szColumn;   // the module column, 24 characters
        char m_chLevel;
    };
    const Case acase[] = {
        {".\\os_cosfile_path.cpp", OS_LOG_WARNING, "os_cosfile_path         ", 'A'},
        {"src/Sub/OS_COSMEM.CPP", OS_LOG_ERROR, "os_cosmem               ", 'E'},
        {".\\a_module_name_longer_than_the_column.cpp", OS_LOG_DEBUG, "a_module_name_longer_tha", '.'},
        {"c:\\src.d\\noextension", OS_LOG_MEMORY, "noextension             ", '.'},
    };
    {
        ScopedLog log(m_strPath, 0);
        log->SetEcho(0);
        for (size_t i = 0; i < sizeof(acase) / sizeof(acase[0]); ++i)
        {
            SetLastError(1234 + static_cast<DWORD>(i));
            log->Print(acase[i].m_szModulePath, 70 + static_cast<int>(i), acase[i].m_eoslogflag, "case %d <%s>",
                       static_cast<int>(i), "text");
            EXPECT_EQ(1234 + i, GetLastError()) << "the caller's last error survives the call";
        }
    }
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_EQ(sizeof(acase) / sizeof(acase[0]), alines.size());
    for (size_t i = 0; i < alines.size(); ++i)
    {
        SCOPED_TRACE(acase[i].m_szModulePath);
        EXPECT_EQ(acase[i].m_szColumn, alines[i].m_strModule);
        EXPECT_EQ(70 + static_cast<int>(i), alines[i].m_iLine);
        EXPECT_EQ(1234 + static_cast<long>(i), alines[i].m_lLastError);
        EXPECT_EQ(GetCurrentThreadId(), alines[i].m_ulThread);
        EXPECT_EQ(9, alines[i].m_iState) << "the own state byte starts at 9";
        EXPECT_EQ(acase[i].m_chLevel, alines[i].m_chLevel);
        EXPECT_EQ("case " + std::to_string(i) + " <text>", alines[i].m_strMessage);
    }
}

TEST_F(LogTest, StateByteComesFromTheStatePointer)
{
    uint8_t byState = 4;
    {
        ScopedLog log(m_strPath, 0);
        log->SetStatePointer(&byState);
        log->Print(OS_HERE, OS_LOG_ERROR, "four");
        log->SetState(7);
        EXPECT_EQ(7, byState);
        log->Print(OS_HERE, OS_LOG_ERROR, "seven");
        log->SetStatePointer(nullptr);
        EXPECT_EQ(0, log->GetStateCode()) << "the own byte 9 reads as state 0";
        log->Print(OS_HERE, OS_LOG_ERROR, "own");
    }
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_EQ(3u, alines.size());
    EXPECT_EQ(4, alines[0].m_iState);
    EXPECT_EQ(7, alines[1].m_iState);
    EXPECT_EQ(9, alines[2].m_iState);
}

// A message longer than the line buffer keeps its beginning and its CR LF.
// Formatting it makes the bounded formatter report the truncation through the
// log, from inside the writer, under the write lock: that call must be dropped
// (written, it would wait for the lock forever) and the next line must be
// written normally.
TEST_F(LogTest, OverlongMessageIsCutAndTheNestedReportIsDropped)
{
    std::string strHuge(OS_LOG_LINEBUFFERSIZE + 1000, 'x');
    {
        ScopedLog log(m_strPath, 0);
        log->SetEcho(0);
        log->Print(OS_HERE, OS_LOG_ERROR, "%s", strHuge.c_str());
        log->Print(OS_HERE, OS_LOG_ERROR, "after");
    }
    std::string strText = logtest::ReadFile(m_strPath);
    EXPECT_EQ(std::string::npos, strText.find("failed")) << "the nested report is not written";
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_EQ(2u, alines.size());
    size_t sizetLong = strText.find("xxxx");
    size_t sizetEnd = strText.find("\r\n", sizetLong);
    size_t sizetLineStart = strText.rfind("\r\n", sizetLong) + 2;
    EXPECT_EQ(static_cast<size_t>(OS_LOG_LINEBUFFERSIZE - 1), sizetEnd + 2 - sizetLineStart)
        << "the buffer's room, its terminator left out";
    EXPECT_EQ("after", alines[1].m_strMessage);
    EXPECT_EQ(std::stoi(alines[0].m_strCounter) + 1, std::stoi(alines[1].m_strCounter));
}

TEST_F(LogTest, SuspendSilencesTheLogAndGivesThePreviousSwitch)
{
    {
        ScopedLog log(m_strPath, 0);
        EXPECT_EQ(0, log->Suspend(1));
        log->Print(OS_HERE, OS_LOG_ERROR, "silenced");
        EXPECT_EQ(1, log->Suspend(0));
        log->Print(OS_HERE, OS_LOG_ERROR, "written");
    }
    EXPECT_EQ(std::vector<std::string>{"written"}, logtest::Messages(m_strPath));

    // A facade whose implementation could not be made stays silent and neutral.
    COsLog oslog("none", m_strPath.c_str(), 5, nullptr);
    delete oslog.m_poslogimpl;
    oslog.m_poslogimpl = nullptr;
    oslog.Print(OS_HERE, OS_LOG_ERROR, "nothing");
    EXPECT_EQ(0, oslog.GetDebug());
    EXPECT_EQ(1, oslog.Suspend(0));
    EXPECT_EQ(0, oslog.GetState());
    char szPath[OS_PATH_SIZE] = "unchanged";
    oslog.GetLogFilename(szPath, sizeof(szPath));
    EXPECT_STREQ("unchanged", szPath);
}

TEST_F(LogTest, EntryPointsFollowTheProcessLogger)
{
    char szPath[OS_PATH_SIZE] = "stale";
    OsLogGetFilename(szPath, sizeof(szPath));
    EXPECT_STREQ("", szPath) << "no logger, no file";
    EXPECT_FALSE(OsLogDebugOn());
    {
        ScopedLog log(m_temp.Path() + "/run.log", 1);
        log->SetEcho(0);
        OsLogGetFilename(szPath, sizeof(szPath));
        EXPECT_EQ(m_strPath, szPath) << "separators come back as backslashes";
        EXPECT_TRUE(OsLogDebugOn());
        SetLastError(77);
        OSLOG(OS_LOG_WARNING, "through the macro %d", 1);
        EXPECT_EQ(77u, GetLastError());
        log->SetDebug(0);
        EXPECT_FALSE(OsLogDebugOn());
        OSLOG_DEBUG("not issued while debug is off");
    }
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_EQ(1u, alines.size());
    EXPECT_EQ("through the macro 1", alines[0].m_strMessage);
    EXPECT_EQ("test_log_line           ", alines[0].m_strModule);
    EXPECT_EQ(77, alines[0].m_lLastError);
}

// Lines of many threads come out whole, each with its own counter value.
// (The first line goes first: while it checks the log's folder, lines of
// other threads are dropped.)
TEST_F(LogTest, ConcurrentThreadsWriteWholeLines)
{
    const int iThreads = 8;
    const int iLines = 100;
    {
        ScopedLog log(m_strPath, 0);
        log->Print(OS_HERE, OS_LOG_ERROR, "first");
        std::vector<std::thread> athreads;
        for (int t = 0; t < iThreads; ++t)
        {
            athreads.emplace_back([&log, t] {
                for (int i = 0; i < iLines; ++i) log->Print(OS_HERE, OS_LOG_ERROR, "thread %d line %d", t, i);
            });
        }
        for (std::thread& thread : athreads) thread.join();
    }
    std::vector<LogLine> alines = logtest::OrdinaryLines(m_strPath);
    ASSERT_EQ(static_cast<size_t>(iThreads * iLines + 1), alines.size());
    std::set<std::string> setMessages;
    std::set<int> setCounters;
    for (const LogLine& line : alines)
    {
        setMessages.insert(line.m_strMessage);
        setCounters.insert(std::stoi(line.m_strCounter));
    }
    EXPECT_EQ(alines.size(), setMessages.size()) << "every line once";
    EXPECT_EQ(alines.size(), setCounters.size()) << "no counter value twice";
    EXPECT_EQ(5, *setCounters.begin()) << "after the five header lines";
    EXPECT_EQ(5 + iThreads * iLines, *setCounters.rbegin());
}

namespace
{
struct Holder
{
    ScopedLog* m_plog;
    int m_iIndex;
    HANDLE m_hready;
    HANDLE m_hrelease;
};

DWORD WINAPI HoldSlot(void* a_pvHolder)
{
    Holder* pholder = static_cast<Holder*>(a_pvHolder);
    (*pholder->m_plog)->Print(OS_HERE, OS_LOG_ERROR, "holder %d", pholder->m_iIndex);
    SetEvent(pholder->m_hready);
    WaitForSingleObject(pholder->m_hrelease, INFINITE);
    return 0;
}

void LogOnNewThread(ScopedLog& a_log, const char* a_szMessage)
{
    std::thread thread([&a_log, a_szMessage] { a_log->Print(OS_HERE, OS_LOG_ERROR, "%s", a_szMessage); });
    thread.join();
}
}  // namespace

// 64 live threads own every slot: a 65th gets no line. Once an owner has
// ended, the next new thread takes its slot.
TEST_F(LogTest, SixtyFourLiveThreadsOwnEverySlotUntilOneEnds)
{
    HANDLE hrelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hreleaseFirst = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<Holder> aholder(OS_LOG_SLOTS);
    std::vector<HANDLE> ahthread(OS_LOG_SLOTS);
    {
        ScopedLog log(m_strPath, 0);
        // A thread that has ended leaves its slot free; its line checks the
        // log's folder, which drops the lines of other threads meanwhile.
        LogOnNewThread(log, "first");
        for (int i = 0; i < OS_LOG_SLOTS; ++i)
        {
            aholder[i] = {&log, i, CreateEventA(nullptr, TRUE, FALSE, nullptr), i == 0 ? hreleaseFirst : hrelease};
            ahthread[i] = CreateThread(nullptr, 0, HoldSlot, &aholder[i], 0, nullptr);
            ASSERT_NE(nullptr, ahthread[i]);
        }
        for (Holder& holder : aholder) EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.m_hready, 60000));

        LogOnNewThread(log, "extra");
        // The first holder ends; its handle stays open here, yet its slot is free.
        SetEvent(hreleaseFirst);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ahthread[0], 60000));
        LogOnNewThread(log, "late");

        SetEvent(hrelease);
        for (HANDLE hthread : ahthread) WaitForSingleObject(hthread, 60000);
    }
    for (HANDLE hthread : ahthread) CloseHandle(hthread);
    for (Holder& holder : aholder) CloseHandle(holder.m_hready);
    CloseHandle(hrelease);
    CloseHandle(hreleaseFirst);

    std::vector<std::string> astrMessages = logtest::Messages(m_strPath);
    EXPECT_EQ(OS_LOG_SLOTS, std::count_if(astrMessages.begin(), astrMessages.end(),
                                          [](const std::string& str) { return str.compare(0, 7, "holder ") == 0; }));
    EXPECT_EQ(0, std::count(astrMessages.begin(), astrMessages.end(), "extra"));
    EXPECT_EQ(1, std::count(astrMessages.begin(), astrMessages.end(), "late"));
}
