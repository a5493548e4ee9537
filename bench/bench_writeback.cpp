// What whole-file write-backs cost: a profile set with its write-back (new
// version beside the file, flushed, put in place) against a plain in-place
// rewrite of the same bytes, which a kill or a full disk can cut; a trailer
// update (one resource of three behind a 200 KB file) against rewriting the
// tail in place; and the flush alone, the part no in-place rewrite pays.
// bench_cfg holds the same profile row against WritePrivateProfileStringA.
#include "os_bench.h"
#include "os_coscfg_profile.h"
#include "os_cosfile.h"
#include "os_cosmem.h"
#include "os_cosresource.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string ReadWhole(const std::string& a_strPath)
{
    std::string str;
    FILE* pfile = fopen(a_strPath.c_str(), "rb");
    if (!pfile) return str;
    char ach[65536];
    size_t sizet;
    while ((sizet = fread(ach, 1, sizeof(ach), pfile)) > 0) str.append(ach, sizet);
    fclose(pfile);
    return str;
}

// The old way: the file cut to a_u32Keep bytes and the rest written behind them.
void RewriteInPlace(const std::string& a_strPath, uint32_t a_u32Keep, const std::string& a_strTail, bool a_bRead)
{
    HANDLE hfile = CreateFileA(a_strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, a_u32Keep ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hfile == INVALID_HANDLE_VALUE) return;
    DWORD dw = 0;
    if (a_bRead)
    {
        // An update reads the whole file before it changes it.
        std::vector<char> ach(GetFileSize(hfile, nullptr));
        ReadFile(hfile, ach.data(), static_cast<DWORD>(ach.size()), &dw, nullptr);
    }
    SetFilePointer(hfile, static_cast<LONG>(a_u32Keep), nullptr, FILE_BEGIN);
    SetEndOfFile(hfile);
    WriteFile(hfile, a_strTail.data(), static_cast<DWORD>(a_strTail.size()), &dw, nullptr);
    CloseHandle(hfile);
}

void BenchProfile(const std::string& a_strFolder)
{
    std::string strOurs = a_strFolder + "\\ours.ini";
    std::string strPeer = a_strFolder + "\\peer.ini";
    for (int i = 0; i < 200; ++i)
        OsProfileSet(strOurs.c_str(), ("section" + std::to_string(i / 20)).c_str(), ("key" + std::to_string(i)).c_str(),
                     ("value of key " + std::to_string(i)).c_str());
    OsProfileWrite(strOurs.c_str());
    std::string strText = ReadWhole(strOurs);

    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 40;
    int32_t lFlip = 0;
    osbench::Compare(
        "profile set + write-back, 200 keys",
        {"ProfileSet+ProfileWrite",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
             {
                 OsProfileSet(strOurs.c_str(), "section5", "key100", (++lFlip & 1) ? "one" : "two");
                 OsProfileWrite(strOurs.c_str());
             }
         }},
        {"rewrite in place",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l) RewriteInPlace(strPeer, 0, strText, false);
         }},
        settings);
}

void BenchTrailer(const std::string& a_strFolder)
{
    std::string strOurs = a_strFolder + "\\ours.bin";
    std::string strPeer = a_strFolder + "\\peer.bin";
    const uint32_t u32Base = 200 * 1024;
    FILE* pfile = fopen(strOurs.c_str(), "wb");
    if (!pfile) return;
    fwrite(std::string(u32Base, 'b').data(), 1, u32Base, pfile);
    fclose(pfile);
    COsResource osresource;
    std::vector<std::string> astrData = {std::string(20 * 1024, '0'), std::string(35 * 1024, '1'),
                                         std::string(50 * 1024, '2')};
    for (size_t i = 0; i < astrData.size(); ++i)
        osresource.Update(strOurs.c_str(), ("r" + std::to_string(i)).c_str(), OS_RESOURCETYPE_RCDATA,
                          static_cast<uint32_t>(astrData[i].size()), astrData[i].data(), true);
    std::string strWhole = ReadWhole(strOurs);
    pfile = fopen(strPeer.c_str(), "wb");
    if (!pfile) return;
    fwrite(strWhole.data(), 1, strWhole.size(), pfile);
    fclose(pfile);
    std::string strTail = strWhole.substr(u32Base);

    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 20;
    int32_t lFlip = 0;
    osbench::Compare(
        "trailer update, 35 KB of 105 KB behind 200 KB",
        {"Update (trailer)",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
             {
                 astrData[1][0] = (++lFlip & 1) ? 'x' : 'y';
                 osresource.Update(strOurs.c_str(), "r1", OS_RESOURCETYPE_RCDATA,
                                   static_cast<uint32_t>(astrData[1].size()), astrData[1].data(), true);
             }
         }},
        {"rewrite tail in place",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l) RewriteInPlace(strPeer, u32Base, strTail, true);
         }},
        settings);
}

// The whole-file writer against the least a safe save does: the same bytes
// written beside, flushed and renamed over the file. What the writer adds
// (the leftover search, the access list handed on, the rename by handle tried
// first) should stay within a fifth of it.
void BenchSave(const std::string& a_strFolder)
{
    std::string strOurs = a_strFolder + "\\save_ours.bin";
    std::wstring wstrPeer = std::wstring(a_strFolder.begin(), a_strFolder.end()) + L"\\save_peer.bin";
    std::wstring wstrBeside = wstrPeer + L".new";
    std::string strBytes(45 * 1024, 's');
    auto bare = [&](int32_t a_lOperations) {
        for (int32_t l = 0; l < a_lOperations; ++l)
        {
            HANDLE hfile = CreateFileW(wstrBeside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD dw = 0;
            WriteFile(hfile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dw, nullptr);
            FlushFileBuffers(hfile);
            CloseHandle(hfile);
            MoveFileExW(wstrBeside.c_str(), wstrPeer.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }
    };
    bare(1);
    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 40;
    osbench::Compare("whole-file save of 45 KB over the file",
                     {"COsFileReplacement",
                      [&](int32_t a_lOperations) {
                          for (int32_t l = 0; l < a_lOperations; ++l)
                          {
                              COsFileReplacement file;
                              file.Begin(strOurs.c_str(), static_cast<uint32_t>(strBytes.size()));
                              file.Write(strBytes.data(), static_cast<uint32_t>(strBytes.size()));
                              file.Commit();
                          }
                      }},
                     {"write beside+flush+rename", bare}, settings);
}

// The flush alone: what the disk's write-through costs on this machine.
void BenchFlush(const std::string& a_strFolder)
{
    std::string strPath = a_strFolder + "\\flush.bin";
    std::string strBytes(45 * 1024, 'f');
    HANDLE hfile = CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    auto write = [&](int32_t a_lOperations, bool a_bFlush) {
        for (int32_t l = 0; l < a_lOperations; ++l)
        {
            DWORD dw = 0;
            SetFilePointer(hfile, 0, nullptr, FILE_BEGIN);
            WriteFile(hfile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dw, nullptr);
            if (a_bFlush) FlushFileBuffers(hfile);
        }
    };
    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 40;
    osbench::Compare("45 KB written, then flushed",
                     {"WriteFile+FlushFileBuffers", [&](int32_t a_lOperations) { write(a_lOperations, true); }},
                     {"WriteFile", [&](int32_t a_lOperations) { write(a_lOperations, false); }}, settings);
    CloseHandle(hfile);
}
}  // namespace

int main()
{
    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 40;
    osbench::PrintHeader("bench_writeback: whole-file write-backs against in-place rewrites", settings);
    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    std::string strFolder = std::string(szTemp) + "osbench_writeback_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(strFolder.c_str(), nullptr);
    {
        // The trailer update takes its file copy from the tracked allocator.
        COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
        BenchProfile(strFolder);
        BenchTrailer(strFolder);
        BenchSave(strFolder);
        BenchFlush(strFolder);
    }
    OsProfileFreeAll();
    OsFileDelete(strFolder.c_str(), OS_FILEKIND_DIRECTORY, true);
    return 0;
}
