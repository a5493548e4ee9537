/*
 * Helpers the log tests share for reading log files, holding a logger and running helper programs.
 * ReadFile feeds ReadLines, which feeds ParseLine through ParsedLines; OrdinaryLines, HeaderLines
 * and Messages build on that, so every reader also asserts that each line of the file is a log
 * line. ScopedLog makes its COsLog the process logger g_poslog for its lifetime and checks on
 * deletion that it was cleared. RunCapturing starts a command with its standard output and
 * standard error on separate pipes.
 */
#include "test_log.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace logtest
{
// A file that cannot be opened yields an empty string, which ReadLines turns into no lines.
std::string ReadFile(const std::string& a_strPath)
{
    std::ifstream file(a_strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& a_strPath)
{
    std::string strText = ReadFile(a_strPath);
    std::vector<std::string> astrLines;
    size_t sizetStart = 0;
    while (sizetStart < strText.size())
    {
        // Lines are split on CRLF: "a\r\nb" gives {"a","b"}, and "a\r\n" gives just {"a"}, because
        // the loop stops at the end of the text.
        size_t sizetEnd = strText.find("\r\n", sizetStart);
        if (sizetEnd == std::string::npos)
        {
            astrLines.push_back(strText.substr(sizetStart));
            break;
        }
        astrLines.push_back(strText.substr(sizetStart, sizetEnd - sizetStart));
        sizetStart = sizetEnd + 2;
    }
    return astrLines;
}

bool ParseLine(const std::string& a_strText, LogLine* a_plogline)
{
    // Only the prefix is matched; the message may be very long.
    static const std::regex s_regexPrefix(
        "^(\\d{5,}) (\\d{9}) (.{24}) ( *-?\\d+) ( *-?\\d+) T(\\d{4,}) S(\\d+) V(.) ");
    std::smatch match;
    // The regex is anchored at the start, so the match length measured on this slice is also the
    // message's offset in the full text.
    std::string strPrefix = a_strText.substr(0, 200);
    if (!std::regex_search(strPrefix, match, s_regexPrefix)) return false;
    a_plogline->m_strCounter = match[1];
    a_plogline->m_strTime = match[2];
    a_plogline->m_strModule = match[3];
    // The line and last-error fields may be space-padded and negative; stoi and stol skip the
    // leading spaces.
    a_plogline->m_iLine = std::stoi(match[4]);
    a_plogline->m_lLastError = std::stol(match[5]);
    a_plogline->m_ulThread = std::stoul(match[6]);
    a_plogline->m_iState = std::stoi(match[7]);
    a_plogline->m_chLevel = match.str(8)[0];
    a_plogline->m_strMessage = a_strText.substr(static_cast<size_t>(match.length(0)));
    return true;
}

namespace
{
std::vector<LogLine> ParsedLines(const std::string& a_strPath, bool a_bHeader)
{
    std::vector<LogLine> alines;
    for (const std::string& strText : ReadLines(a_strPath))
    {
        LogLine line;
        // Any line that does not parse fails the calling test, yet the loop keeps going; such a
        // line is then classified by its empty message, so it is kept as an ordinary line.
        EXPECT_TRUE(ParseLine(strText, &line)) << "not a log line: " << strText.substr(0, 200);
        // A message starting with "### " marks a header line.
        bool bHeader = line.m_strMessage.compare(0, 4, "### ") == 0;
        if (bHeader == a_bHeader) alines.push_back(line);
    }
    return alines;
}
}  // namespace

std::vector<LogLine> OrdinaryLines(const std::string& a_strPath)
{
    return ParsedLines(a_strPath, false);
}

std::vector<LogLine> HeaderLines(const std::string& a_strPath)
{
    return ParsedLines(a_strPath, true);
}

std::vector<std::string> Messages(const std::string& a_strPath)
{
    std::vector<std::string> astrMessages;
    for (const LogLine& line : OrdinaryLines(a_strPath)) astrMessages.push_back(line.m_strMessage);
    return astrMessages;
}

ScopedLog::ScopedLog(const std::string& a_strPath, int32_t a_lLevel, const char* a_szFilter, const char* a_szName)
    : m_poslog(new COsLog(a_szName, a_strPath.c_str(), a_lLevel, a_szFilter))
{
    // The new logger becomes the process logger, so code that logs through g_poslog reaches this
    // file.
    g_poslog = m_poslog;
}

ScopedLog::~ScopedLog()
{
    delete m_poslog;
    // The COsLog destructor itself is expected to reset g_poslog, since this holder never clears
    // it.
    EXPECT_EQ(nullptr, g_poslog) << "destruction clears the process logger";
}

// Runs a helper with its standard output and standard error captured apart.
// The helpers write little, so both pipes are read after the child has ended.
Captured RunCapturing(const std::string& a_strCommandLine)
{
    Captured captured;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE ahread[2] = {};
    HANDLE ahwrite[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // If a pipe cannot be made, the default Captured is returned without starting anything.
        if (!CreatePipe(&ahread[i], &ahwrite[i], &sa, 65536)) return captured;
        // Only the write ends are inherited, so the child cannot hold open the ends the parent
        // reads.
        SetHandleInformation(ahread[i], HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = ahwrite[0];
    si.hStdError = ahwrite[1];
    PROCESS_INFORMATION pi = {};
    std::vector<char> achCommand(a_strCommandLine.begin(), a_strCommandLine.end());
    achCommand.push_back(0);
    BOOL bStarted = CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent closes its copies of the write ends right after starting the child, so DrainPipe
    // reaches the end of the data once the child has exited.
    CloseHandle(ahwrite[0]);
    CloseHandle(ahwrite[1]);
    if (bStarted)
    {
        // A child still running after 60 seconds is ended, and its exit code is reported as
        // 0xDEAD.
        if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 0xDEAD);
        GetExitCodeProcess(pi.hProcess, &captured.m_dwExitCode);
        captured.m_strOut = ostest::DrainPipe(ahread[0]);
        captured.m_strErr = ostest::DrainPipe(ahread[1]);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(ahread[0]);
    CloseHandle(ahread[1]);
    return captured;
}
}  // namespace logtest
