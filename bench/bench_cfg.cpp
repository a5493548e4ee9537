// The configuration service against the system's own INI functions: a read
// of one key of a cached 200-key profile, a set of one key with its
// write-back, and, with no peer to hold it against, one start and stop of the
// services. Our side and the peer's each work on a file of their own with
// the same contents, so that neither sees the other's writes.
#include "os_bench.h"
#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
const char s_szRegistration[] =
    "<arguments>\n\t<uniquename>osbench</uniquename>\n\t<entity>application</entity>\n</arguments>";

// 10 sections of 20 keys; the key read and set lies in the middle of the file.
const int s_iSections = 10;
const int s_iKeysPerSection = 20;
const char s_szSection[] = "section5";
const char s_szKey[] = "key10";

std::string ProfileText()
{
    std::string strText;
    for (int iSection = 0; iSection < s_iSections; ++iSection)
    {
        strText += "[section" + std::to_string(iSection) + "]\r\n";
        for (int iKey = 0; iKey < s_iKeysPerSection; ++iKey)
        {
            strText += "key" + std::to_string(iKey) + "=value of key " + std::to_string(iKey) + " in section " +
                       std::to_string(iSection) + "\r\n";
        }
        strText += "\r\n";
    }
    return strText;
}

void WriteWholeFile(const std::string& a_strPath, const std::string& a_strText)
{
    FILE* pfile = fopen(a_strPath.c_str(), "wb");
    if (!pfile) return;
    fwrite(a_strText.data(), 1, a_strText.size(), pfile);
    fclose(pfile);
}

// Dates the file's last write a minute back: a profile read again and again
// was saved long before. A version saved in the last seconds is checked more
// closely (a save by another process in the same time step keeps its time),
// which a read of a settled file does not pay.
void DateBack(const std::string& a_strPath)
{
    HANDLE hfile = CreateFileA(a_strPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hfile == INVALID_HANDLE_VALUE) return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER uli = {{ft.dwLowDateTime, ft.dwHighDateTime}};
    uli.QuadPart -= 60ULL * 10000000ULL;
    ft.dwLowDateTime = uli.LowPart;
    ft.dwHighDateTime = uli.HighPart;
    SetFileTime(hfile, nullptr, nullptr, &ft);
    CloseHandle(hfile);
}

// A fresh folder below the temporary folder; the services' folder tree goes there too.
std::string MakeScratchFolder()
{
    char szTemp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, szTemp);
    std::string strFolder = std::string(szTemp) + "osbench_cfg_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(strFolder.c_str(), nullptr);
    return strFolder;
}

void BenchProfiles(const std::string& a_strFolder)
{
    std::string strText = ProfileText();
    std::string strOursRead = a_strFolder + "\\ours_read.ini";
    std::string strPeerRead = a_strFolder + "\\peer_read.ini";
    std::string strOursWrite = a_strFolder + "\\ours_write.ini";
    std::string strPeerWrite = a_strFolder + "\\peer_write.ini";
    for (const std::string& strPath : {strOursRead, strPeerRead, strOursWrite, strPeerWrite})
    {
        WriteWholeFile(strPath, strText);
        DateBack(strPath);
    }

    char szValue[260] = "";
    osbench::Settings settingsRead;
    settingsRead.m_lRuns = 7;
    settingsRead.m_lOperations = 200;
    osbench::Compare(
        "profile read, cached, 200 keys",
        {"ProfileGet",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
                 g_poscfg->ProfileGet(strOursRead.c_str(), s_szSection, s_szKey, szValue, sizeof(szValue));
         }},
        {"GetPrivateProfileStringA",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
                 GetPrivateProfileStringA(s_szSection, s_szKey, "", szValue, sizeof(szValue), strPeerRead.c_str());
         }},
        settingsRead);

    // Each set changes the value, so every write-back has something to write.
    osbench::Settings settingsWrite;
    settingsWrite.m_lRuns = 7;
    settingsWrite.m_lOperations = 40;
    int32_t lOursFlip = 0;
    int32_t lPeerFlip = 0;
    osbench::Compare(
        "profile set + write-back",
        {"ProfileSet+ProfileWrite",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
             {
                 g_poscfg->ProfileSet(strOursWrite.c_str(), s_szSection, s_szKey, (++lOursFlip & 1) ? "one" : "two");
                 g_poscfg->ProfileWrite(strOursWrite.c_str());
             }
         }},
        {"WritePrivateProfileStringA",
         [&](int32_t a_lOperations) {
             for (int32_t l = 0; l < a_lOperations; ++l)
                 WritePrivateProfileStringA(s_szSection, s_szKey, (++lPeerFlip & 1) ? "one" : "two",
                                            strPeerWrite.c_str());
         }},
        settingsWrite);
}

void BenchStartStop()
{
    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 5;
    osbench::Measure("start + stop of the services",
                     {"OsServicesStart+Stop",
                      [](int32_t a_lOperations) {
                          for (int32_t l = 0; l < a_lOperations; ++l)
                          {
                              OsServicesStart(nullptr);
                              OsServicesStop();
                          }
                      }},
                     settings);
}
}  // namespace

int main()
{
    osbench::Settings settings;
    settings.m_lRuns = 7;
    settings.m_lOperations = 200;
    osbench::PrintHeader("bench_cfg: profiles (200 ops a round), start + stop (5 a round)", settings);

    // The services' folder tree goes into the scratch folder, not into the machine's shared folders.
    std::string strFolder = MakeScratchFolder();
    SetEnv("ORB_SHGETFOLDERPATH", strFolder.c_str());
    OsServicesSetRegistration(s_szRegistration);

    OsServicesStart(nullptr);
    if (!g_poscfg)
    {
        fprintf(stderr, "bench_cfg: the services did not start\n");
        return 1;
    }
    BenchProfiles(strFolder);
    OsServicesStop();

    BenchStartStop();

    OsFileDelete(strFolder.c_str(), OS_FILEKIND_DIRECTORY, true);
    return 0;
}
