// Writers of one log file: 4 to 6 processes of 2 to 4 threads append numbered
// lines through the process log, their threads all starting at once so that
// the header is written while the other threads write. Writers are killed,
// half of the time while they hold the file's lock across processes.
// Promises, read from the file: every line whole, none twice, every line a
// thread reported written is there, and a killed writer loses at most the
// line each thread had in flight.
#include "soak.h"

#include "os_coslog_internal.h"

#include <cstdio>
#include <map>
#include <set>

namespace soak
{
namespace
{
bool Digits(const std::string& a_str, size_t* a_psizet, size_t a_sizetMin, size_t a_sizetMax)
{
    size_t sizetStart = *a_psizet;
    while (*a_psizet < a_str.size() && a_str[*a_psizet] >= '0' && a_str[*a_psizet] <= '9' &&
           *a_psizet - sizetStart < a_sizetMax)
        ++*a_psizet;
    return *a_psizet - sizetStart >= a_sizetMin;
}

bool Char(const std::string& a_str, size_t* a_psizet, char a_ch)
{
    if (*a_psizet >= a_str.size() || a_str[*a_psizet] != a_ch) return false;
    ++*a_psizet;
    return true;
}

// A number right-aligned in its column, as "%5d" writes it.
bool Column(const std::string& a_str, size_t* a_psizet)
{
    while (*a_psizet < a_str.size() && a_str[*a_psizet] == ' ') ++*a_psizet;
    Char(a_str, a_psizet, '-');
    return Digits(a_str, a_psizet, 1, 11);
}

// The writer's prefix: counter, time, module column, source line, last
// error, thread, state and level. Where the message starts, or npos.
size_t MessageStart(const std::string& a_strLine)
{
    size_t i = 0;
    if (!Digits(a_strLine, &i, 5, 10) || !Char(a_strLine, &i, ' ') || !Digits(a_strLine, &i, 9, 9) ||
        !Char(a_strLine, &i, ' '))
        return std::string::npos;
    i += 24;
    if (!Char(a_strLine, &i, ' ') || !Column(a_strLine, &i) || !Char(a_strLine, &i, ' ') || !Column(a_strLine, &i) ||
        !Char(a_strLine, &i, ' ') || !Char(a_strLine, &i, 'T') || !Digits(a_strLine, &i, 4, 10) ||
        !Char(a_strLine, &i, ' ') || !Char(a_strLine, &i, 'S') || !Digits(a_strLine, &i, 1, 3) ||
        !Char(a_strLine, &i, ' ') || !Char(a_strLine, &i, 'V') || i + 2 > a_strLine.size() || a_strLine[i + 1] != ' ')
        return std::string::npos;
    return i + 2;
}

struct Writer
{
    int m_iThreads = 0;
    bool m_bKilled = false;
    LONG m_alReported[SLOT_COUNTS] = {};
    std::vector<std::set<int>> m_asetSeen;
};

class LogSoak : public Subjects
{
public:
    ~LogSoak() override
    {
        if (m_pllHolder) UnmapViewOfFile(const_cast<LONG64*>(m_pllHolder));
        if (m_hblock) CloseHandle(m_hblock);
    }

    void Begin(Run& a_run) override
    {
        m_strFile = a_run.Folder() + "\\soak.log";
        int iWriters = static_cast<int>(a_run.Moments().Between(4, 6));
        for (int i = 0; i < iWriters; ++i) StartWriter(a_run);
    }

    void Ended(Run& a_run, const Child& a_child) override
    {
        Writer& writer = m_mapwriter[a_child.m_iSerial];
        writer.m_bKilled = a_child.m_bKilled;
        const Slot& slot = a_run.SlotOf(a_child);
        for (int i = 0; i < writer.m_iThreads; ++i) writer.m_alReported[i] = slot.m_alCount[i];
        if (!a_run.Stopping()) StartWriter(a_run);
    }

    bool Holding(Run&, const Child& a_child) override
    {
        return MapHolder() && HolderProcess() == a_child.m_pi.dwProcessId;
    }

    void End(Run& a_run) override
    {
        std::string strText = ostest::ReadFile(m_strFile);
        size_t sizetLine = 0;
        while (sizetLine < strText.size())
        {
            size_t sizetEnd = strText.find("\r\n", sizetLine);
            bool bTerminated = sizetEnd != std::string::npos;
            std::string strLine = strText.substr(sizetLine, bTerminated ? sizetEnd - sizetLine : std::string::npos);
            sizetLine = bTerminated ? sizetEnd + 2 : strText.size();
            if (!Whole(strLine, bTerminated)) a_run.Violation("a torn line: \"" + strLine.substr(0, 160) + "\"");
        }
        for (auto& entry : m_mapwriter) CheckWriter(a_run, entry.first, entry.second);
        for (const std::string& str : m_astrDuplicate) a_run.Violation("line " + str + " is there twice");
        a_run.Figures().m_llOperations = m_llLines;
    }

private:
    void StartWriter(Run& a_run)
    {
        int iThreads = static_cast<int>(a_run.Moments().Between(2, 4));
        int iLines = static_cast<int>(a_run.Moments().Between(20, 120));
        Child* pchild = a_run.Start("log", "\"" + m_strFile + "\" " + std::to_string(iThreads) + " " +
                                               std::to_string(iLines), true);
        if (!pchild) return;
        Writer& writer = m_mapwriter[pchild->m_iSerial];
        writer.m_iThreads = iThreads;
        writer.m_asetSeen.resize(static_cast<size_t>(iThreads));
    }

    // The lock's block, which its first writer creates: the holder word is
    // its first 64 bits (process id << 32 | thread id, 0 free).
    bool MapHolder()
    {
        if (m_pllHolder) return true;
        wchar_t wszBlock[OS_LOG_RUNLOCKNAMESIZE];
        wchar_t wszMutex[OS_LOG_RUNLOCKNAMESIZE];
        OsLogRunLockNames(m_strFile.c_str(), wszBlock, wszMutex);
        m_hblock = OpenFileMappingW(FILE_MAP_READ, FALSE, wszBlock);
        if (!m_hblock) return false;
        m_pllHolder = static_cast<volatile LONG64*>(MapViewOfFile(m_hblock, FILE_MAP_READ, 0, 0, sizeof(LONG64)));
        return m_pllHolder != nullptr;
    }

    DWORD HolderProcess() const { return static_cast<DWORD>(static_cast<uint64_t>(*m_pllHolder) >> 32); }

    // A line of the writer's form; one of ours is recorded.
    bool Whole(const std::string& a_strLine, bool a_bTerminated)
    {
        size_t sizetMessage = MessageStart(a_strLine);
        if (!a_bTerminated || sizetMessage == std::string::npos) return false;
        if (a_strLine.find_first_of("\r\n") != std::string::npos) return false;
        std::string strMessage = a_strLine.substr(sizetMessage);
        int iSerial = 0;
        int iThread = 0;
        int iLine = 0;
        if (strMessage.size() < 2 || strMessage[0] != 'w' || strMessage[1] < '0' || strMessage[1] > '9')
            return true;   // a line of the library's own (the header among them)
        if (sscanf(strMessage.c_str(), "w%d.%d n%d ", &iSerial, &iThread, &iLine) != 3 ||
            strMessage != LogMessage(iSerial, iThread, iLine))
            return false;
        auto it = m_mapwriter.find(iSerial);
        if (it == m_mapwriter.end() || iThread < 0 || iThread >= it->second.m_iThreads) return false;
        if (!it->second.m_asetSeen[static_cast<size_t>(iThread)].insert(iLine).second)
            m_astrDuplicate.push_back(strMessage.substr(0, strMessage.find(' ', strMessage.find(' ') + 1)));
        ++m_llLines;
        return true;
    }

    void CheckWriter(Run& a_run, int a_iSerial, const Writer& a_writer)
    {
        for (int iThread = 0; iThread < a_writer.m_iThreads; ++iThread)
        {
            const std::set<int>& setSeen = a_writer.m_asetSeen[static_cast<size_t>(iThread)];
            int iReported = static_cast<int>(a_writer.m_alReported[iThread]);
            std::string strThread = "w" + std::to_string(a_iSerial) + "." + std::to_string(iThread);
            // The lines whose print returned are all there; a killed writer's
            // thread may have written one more, its line in flight.
            for (int i = 0; i < iReported; ++i)
            {
                if (setSeen.count(i)) continue;
                a_run.Violation("line " + strThread + " n" + std::to_string(i) + " is missing (the thread had written " +
                                std::to_string(iReported) + (a_writer.m_bKilled ? ", then was killed)" : ")"));
            }
            int iMost = iReported + (a_writer.m_bKilled ? 1 : 0);
            if (!setSeen.empty() && *setSeen.rbegin() >= iMost)
                a_run.Violation("line " + strThread + " n" + std::to_string(*setSeen.rbegin()) +
                                " is more than the thread wrote (" + std::to_string(iReported) + ")");
        }
    }

    std::string m_strFile;
    std::map<int, Writer> m_mapwriter;
    HANDLE m_hblock = nullptr;
    volatile LONG64* m_pllHolder = nullptr;
    std::vector<std::string> m_astrDuplicate;
    long long m_llLines = 0;
};
}  // namespace

std::unique_ptr<Subjects> MakeLog()
{
    return std::unique_ptr<Subjects>(new LogSoak);
}
}  // namespace soak
