// The log call per line against its floor: a loop that opens the file, moves
// to its end, writes the same bytes and closes it, as every log line does at
// the least. Measured on one thread, on eight threads and in four processes
// writing one file, each side in alternating rounds of the same run; prints
// one table row per case: both medians per line, their spreads and the ratio.
//
//   bench_log                          the three cases
//   bench_log child <log|floor> <file> <lines> <ready> <start> <result>
//                                      one writer process of the last case
#include "os_bench.h"
#include "os_coslog.h"
#include "os_coslog_internal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int s_iRounds = 7;

// What one ordinary line of the log looks like on disk, prefix included.
std::string FloorBytes()
{
    return "00001 120000000 bench_log                   47     0 T0042 S9 VE bench line 12345\r\n";
}

std::wstring Wide(const std::string& a_str)
{
    return std::wstring(a_str.begin(), a_str.end());
}

// With a_poslogrunlock, the file's lock across processes is held around the
// move and the write: the floor with it tells what the lock alone adds.
void FloorLines(const std::wstring& a_wstrPath, const std::string& a_strBytes, int a_iLines,
                OsLogRunLock* a_poslogrunlock = nullptr)
{
    for (int i = 0; i < a_iLines; ++i)
    {
        HANDLE hfile = CreateFileW(a_wstrPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hfile == INVALID_HANDLE_VALUE) continue;
        bool bTakenOver = false;
        bool bLocked = a_poslogrunlock && a_poslogrunlock->Lock(&bTakenOver);
        LARGE_INTEGER liZero = {};
        SetFilePointerEx(hfile, liZero, nullptr, FILE_END);
        DWORD dwWritten = 0;
        WriteFile(hfile, a_strBytes.data(), static_cast<DWORD>(a_strBytes.size()), &dwWritten, nullptr);
        if (bLocked) a_poslogrunlock->Unlock();
        CloseHandle(hfile);
    }
}

void LogLines(COsLog* a_poslog, int a_iLines)
{
    for (int i = 0; i < a_iLines; ++i) a_poslog->Print(OS_HERE, OS_LOG_ERROR, "bench line %d", 10000 + i);
}

// Runs a_fnLines on a_iThreads threads at once; seconds of the whole batch.
template <typename F>
double TimeThreads(int a_iThreads, F a_fnLines)
{
    double dStart = osbench::NowSeconds();
    std::vector<std::thread> athread;
    for (int i = 0; i < a_iThreads; ++i) athread.emplace_back(a_fnLines);
    for (std::thread& thread : athread) thread.join();
    return osbench::NowSeconds() - dStart;
}

// One table row: the log's rounds against the floor's, in ns per line.
void PrintCase(const char* a_szCase, const char* a_szOurs, const std::vector<double>& a_adOurs,
               const std::vector<double>& a_adFloor)
{
    osbench::PrintRounds(a_szCase, a_szOurs, a_adOurs, "open+seek+write+close", a_adFloor);
}

// Both sides a_iThreads threads of a_iLines lines each, rounds alternating.
void ThreadCase(const char* a_szCase, COsLog* a_poslog, const std::wstring& a_wstrPath, int a_iThreads, int a_iLines)
{
    const std::string strBytes = FloorBytes();
    std::vector<double> adOurs;
    std::vector<double> adFloor;
    for (int iRound = 0; iRound < s_iRounds; ++iRound)
    {
        double dOurs = TimeThreads(a_iThreads, [&] { LogLines(a_poslog, a_iLines); });
        double dFloor = TimeThreads(a_iThreads, [&] { FloorLines(a_wstrPath, strBytes, a_iLines); });
        adOurs.push_back(dOurs * 1e9 / (a_iThreads * a_iLines));
        adFloor.push_back(dFloor * 1e9 / (a_iThreads * a_iLines));
    }
    PrintCase(a_szCase, "COsLog line", adOurs, adFloor);
}

// One writer process: ready, wait for the start, write, report its seconds.
int Child(char* a_aszArgs[])
{
    bool bLog = strcmp(a_aszArgs[0], "log") == 0;
    const char* szFile = a_aszArgs[1];
    int iLines = atoi(a_aszArgs[2]);
    COsLog oslog("bench_log", nullptr, 0, nullptr);
    oslog.Configure(szFile, OS_LOGMODE_APPEND, nullptr, nullptr);
    std::wstring wstrPath = Wide(szFile);
    const std::string strBytes = FloorBytes();
    // The header and the first opens are no part of the figure.
    if (bLog) LogLines(&oslog, 1);
    else FloorLines(wstrPath, strBytes, 1);
    HANDLE hready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, a_aszArgs[3]);
    HANDLE hstart = OpenEventA(SYNCHRONIZE, FALSE, a_aszArgs[4]);
    if (!hready || !hstart) return 3;
    ReleaseSemaphore(hready, 1, nullptr);
    WaitForSingleObject(hstart, 120000);
    double dStart = osbench::NowSeconds();
    if (bLog) LogLines(&oslog, iLines);
    else FloorLines(wstrPath, strBytes, iLines);
    double dSeconds = osbench::NowSeconds() - dStart;
    FILE* pfile = fopen(a_aszArgs[5], "w");
    if (!pfile) return 4;
    fprintf(pfile, "%.9f\n", dSeconds);
    fclose(pfile);
    return 0;
}

// a_iProcesses writers started at once; the seconds of the slowest.
double TimeProcesses(const char* a_szSide, const std::string& a_strFile, int a_iProcesses, int a_iLines, int a_iRound)
{
    char szSelf[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szSelf, MAX_PATH);
    std::string strTag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(a_iRound) + a_szSide;
    std::string strReady = "Global\\bench_log_ready_" + strTag;
    std::string strStart = "Global\\bench_log_start_" + strTag;
    HANDLE hready = CreateSemaphoreA(nullptr, 0, a_iProcesses, strReady.c_str());
    HANDLE hstart = CreateEventA(nullptr, TRUE, FALSE, strStart.c_str());
    std::vector<HANDLE> ahprocess;
    std::vector<std::string> astrResult;
    for (int i = 0; i < a_iProcesses; ++i)
    {
        astrResult.push_back(a_strFile + "." + strTag + "." + std::to_string(i) + ".txt");
        std::string strCommand = "\"" + std::string(szSelf) + "\" child " + a_szSide + " \"" + a_strFile + "\" " +
                                 std::to_string(a_iLines) + " " + strReady + " " + strStart + " \"" +
                                 astrResult.back() + "\"";
        std::vector<char> achCommand(strCommand.begin(), strCommand.end());
        achCommand.push_back(0);
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            continue;
        CloseHandle(pi.hThread);
        ahprocess.push_back(pi.hProcess);
    }
    for (size_t i = 0; i < ahprocess.size(); ++i) WaitForSingleObject(hready, 120000);
    SetEvent(hstart);
    double dSlowest = 0;
    for (size_t i = 0; i < ahprocess.size(); ++i)
    {
        WaitForSingleObject(ahprocess[i], INFINITE);
        CloseHandle(ahprocess[i]);
        FILE* pfile = fopen(astrResult[i].c_str(), "r");
        double dSeconds = 0;
        if (pfile && fscanf(pfile, "%lf", &dSeconds) == 1) dSlowest = std::max(dSlowest, dSeconds);
        if (pfile) fclose(pfile);
        DeleteFileA(astrResult[i].c_str());
    }
    CloseHandle(hready);
    CloseHandle(hstart);
    return dSlowest;
}

void ProcessCase(const char* a_szCase, const std::string& a_strFile, int a_iProcesses, int a_iLines)
{
    std::vector<double> adOurs;
    std::vector<double> adFloor;
    for (int iRound = 0; iRound < s_iRounds; ++iRound)
    {
        adOurs.push_back(TimeProcesses("log", a_strFile, a_iProcesses, a_iLines, iRound) * 1e9 /
                         (a_iProcesses * a_iLines));
        adFloor.push_back(TimeProcesses("floor", a_strFile, a_iProcesses, a_iLines, iRound) * 1e9 /
                          (a_iProcesses * a_iLines));
    }
    PrintCase(a_szCase, "COsLog line", adOurs, adFloor);
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 8 && strcmp(argv[1], "child") == 0) return Child(argv + 2);

    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    std::string strFile = std::string(szTemp) + "bench_log_" + std::to_string(GetCurrentProcessId()) + ".log";
    std::wstring wstrFile = Wide(strFile);
    printf("bench_log: one log line against open+seek+write+close (%d-bit; median of %d rounds per side,\n"
           "alternating; 400 lines per round on 1 thread, 100 per thread on 8, 200 per process in 4)\n",
           static_cast<int>(sizeof(void*) * 8), s_iRounds);
    osbench::PrintTableHeading();

    COsLog* poslog = new COsLog("bench_log", strFile.c_str(), 0, nullptr);
    LogLines(poslog, 10);   // the header and the first opens are no part of the figure
    FloorLines(wstrFile, FloorBytes(), 10);
    ThreadCase("log line, 1 thread", poslog, wstrFile, 1, 400);
    ThreadCase("log line, 8 threads", poslog, wstrFile, 8, 100);
    {
        // The lock's own share, on one thread: the floor with and without it.
        const std::string strBytes = FloorBytes();
        OsLogRunLock oslogrunlock = {};
        oslogrunlock.Open((strFile + ".floor").c_str());
        std::vector<double> adLocked;
        std::vector<double> adFloor;
        for (int iRound = 0; iRound < s_iRounds; ++iRound)
        {
            adLocked.push_back(TimeThreads(1, [&] { FloorLines(wstrFile, strBytes, 400, &oslogrunlock); }) * 1e9 /
                               400);
            adFloor.push_back(TimeThreads(1, [&] { FloorLines(wstrFile, strBytes, 400); }) * 1e9 / 400);
        }
        oslogrunlock.Close();
        PrintCase("the lock alone, 1 thread", "floor + file lock", adLocked, adFloor);
    }
    delete poslog;
    ProcessCase("log line, 4 processes", strFile, 4, 200);
    DeleteFileA(strFile.c_str());
    return 0;
}
