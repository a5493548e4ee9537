// Shared pieces of the log tests: a logger made the process logger for one
// test, and the log file read back line by line.
#pragma once

#include "os_coslog.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logtest
{
// One line of the log file, split into the fields of its prefix.
struct LogLine
{
    std::string m_strCounter;
    std::string m_strTime;
    std::string m_strModule;   // the 24-character column, blanks included
    int m_iLine = 0;
    long m_lLastError = 0;
    unsigned long m_ulThread = 0;
    int m_iState = 0;
    char m_chLevel = 0;
    std::string m_strMessage;
};

std::string ReadFile(const std::string& a_strPath);

// The file's lines without their CR LF; a last line without CR LF is kept as
// it is, so that a test sees it.
std::vector<std::string> ReadLines(const std::string& a_strPath);

// Parses a line's prefix; false when the line does not have the prefix format.
bool ParseLine(const std::string& a_strText, LogLine* a_plogline);

// The parsed lines whose message does not start with "### " (the ordinary lines).
std::vector<LogLine> OrdinaryLines(const std::string& a_strPath);

// The parsed header lines (message starting with "### ").
std::vector<LogLine> HeaderLines(const std::string& a_strPath);

// The messages of the ordinary lines.
std::vector<std::string> Messages(const std::string& a_strPath);

// A helper program's exit code and what it wrote to standard output and
// standard error, captured apart. The helpers write little: both pipes are
// read after the child has ended (or was ended after a minute).
struct Captured
{
    DWORD m_dwExitCode = 0xFFFFFFFF;
    std::string m_strOut;
    std::string m_strErr;
};
Captured RunCapturing(const std::string& a_strCommandLine);

// A logger that is the process logger (g_poslog) for the life of this object.
class ScopedLog
{
public:
    ScopedLog(const std::string& a_strPath, int32_t a_lLevel, const char* a_szFilter = nullptr,
              const char* a_szName = "logtest");
    ~ScopedLog();
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;
    COsLog* operator->() { return m_poslog; }
    COsLog& Get() { return *m_poslog; }
    COsLogImpl& Impl() { return *m_poslog->m_poslogimpl; }

private:
    COsLog* m_poslog;
};

// A temporary folder with the log file path "run.log" in it, and no
// ORB_DEBUGDIR inherited from the caller.
class LogTest : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    ostest::EnvScope m_debugdir{"ORB_DEBUGDIR", nullptr};
    std::string m_strPath = m_temp.Join("run.log");
};
}  // namespace logtest
