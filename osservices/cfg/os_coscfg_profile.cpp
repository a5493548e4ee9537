// The profile cache: finding, loading and checking slots, and reading keys.
#include "os_coscfg_profile_cache.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>

OsProfileSlot* s_aoscfgprofile[OS_PROFILE_SLOTS];
OsSpinWord s_lProfileLock = 0;

namespace
{
int64_t FileTimeOf(HANDLE a_hfile)
{
    FILETIME ftWrite = {};
    GetFileTime(a_hfile, nullptr, nullptr, &ftWrite);
    return static_cast<int64_t>((static_cast<uint64_t>(ftWrite.dwHighDateTime) << 32) | ftWrite.dwLowDateTime);
}

// Turns the raw bytes into the lines format in place: no byte-order mark, no
// carriage returns, one zero byte after each non-empty line, zeros after.
void ToLines(char* a_achData, DWORD a_dwBytes)
{
    DWORD dwIn = 0;
    DWORD dwOut = 0;
    if (a_dwBytes >= 3 && memcmp(a_achData, "\xEF\xBB\xBF", 3) == 0) dwIn = 3;
    for (; dwIn < a_dwBytes && a_achData[dwIn]; ++dwIn)
    {
        char ch = a_achData[dwIn];
        if (ch == '\r') continue;
        if (ch == '\n')
        {
            if (dwOut && a_achData[dwOut - 1]) a_achData[dwOut++] = 0;
            continue;
        }
        a_achData[dwOut++] = ch;
    }
    // The padding behind the data ends a last line that had no line feed.
    memset(a_achData + dwOut, 0, OS_PROFILE_DATASIZE + 4 - dwOut);
}

void FreeSlot(int a_iSlot)
{
    free(s_aoscfgprofile[a_iSlot]);
    s_aoscfgprofile[a_iSlot] = nullptr;
}

// Loads a file into a new slot. False when the file cannot be opened; the
// slot then stays with the path and no lines, so that a set can create it.
bool LoadSlot(int a_iSlot, const char* a_szPath, bool* a_pbAllocated)
{
    OsProfileSlot* pslot = static_cast<OsProfileSlot*>(calloc(1, sizeof(OsProfileSlot)));
    *a_pbAllocated = pslot != nullptr;
    if (!pslot)
    {
        OSLOG(OS_LOG_WARNING, "calloc failed...<%s>", a_szPath);
        return false;
    }
    s_aoscfgprofile[a_iSlot] = pslot;
    SStrCpy(pslot->m_szPath, sizeof(pslot->m_szPath), a_szPath);

    HANDLE hfile = OsProfileOpen(a_szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (hfile == INVALID_HANDLE_VALUE)
    {
        hfile = OsProfileOpen(a_szPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (hfile == INVALID_HANDLE_VALUE)
        {
            SetLastError(0);
            return false;
        }
        OSLOG_DEBUG("profile opened readonly...<%s>", a_szPath);
        SetLastError(0);
    }
    DWORD dwRead = 0;
    ReadFile(hfile, pslot->m_achData, OS_PROFILE_DATASIZE, &dwRead, nullptr);
    pslot->m_llWriteTime = FileTimeOf(hfile);
    CloseHandle(hfile);
    ToLines(pslot->m_achData, dwRead);
    return true;
}

// Reloads a cached file that changed on disk since it was loaded.
void RefreshSlot(int a_iSlot)
{
    OsProfileSlot* pslot = s_aoscfgprofile[a_iSlot];
    HANDLE hfile = OsProfileOpen(pslot->m_szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    SetLastError(0);
    if (hfile == INVALID_HANDLE_VALUE) return;   // the cached copy is all there is
    int64_t llWriteTime = FileTimeOf(hfile);
    CloseHandle(hfile);
    if (llWriteTime == pslot->m_llWriteTime) return;
    if (pslot->m_lDirty) OSLOG(OS_LOG_WARNING, "we're reloading over a dirty profile...");
    char szPath[OS_PATH_SIZE];
    SStrCpy(szPath, sizeof(szPath), pslot->m_szPath);
    FreeSlot(a_iSlot);
    bool bAllocated = false;
    LoadSlot(a_iSlot, szPath, &bAllocated);
}

// All eight slots hold other files: write the dirty ones back and start over.
void EvictAll()
{
    for (int i = 0; i < OS_PROFILE_SLOTS; ++i)
    {
        if (s_aoscfgprofile[i] && s_aoscfgprofile[i]->m_lDirty) OsProfileWriteSlot(s_aoscfgprofile[i]);
        FreeSlot(i);
    }
}

EOSSTS CopyValue(OsProfileSlot* a_pslot, const char* a_szSection, const char* a_szKey, char* a_szOut, int32_t a_lOutSize)
{
    char* pszHeader = OsProfileFindSection(a_pslot, a_szSection);
    if (!pszHeader || !a_szKey[0]) return OS_STS_FAILURE;
    for (char* psz = OsProfileNextLine(pszHeader); *psz && *psz != '['; psz = OsProfileNextLine(psz))
    {
        if (OsProfileIsKeyOf(psz, a_szKey))
        {
            SStrCpy(a_szOut, a_lOutSize, psz + strlen(a_szKey) + 1);
            return OS_STS_SUCCESS;
        }
    }
    return OS_STS_FAILURE;
}
}  // namespace

HANDLE OsProfileOpen(const char* a_szPath, DWORD a_dwAccess, DWORD a_dwShare, DWORD a_dwDisposition)
{
    wchar_t wszPath[OS_PATH_SIZE];
    if (!COsLocale::CopyStringFromUtf8(wszPath, OS_PATH_SIZE, a_szPath)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wszPath, a_dwAccess, a_dwShare, nullptr, a_dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int64_t OsProfileFileTime(const char* a_szPath)
{
    wchar_t wszPath[OS_PATH_SIZE];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!COsLocale::CopyStringFromUtf8(wszPath, OS_PATH_SIZE, a_szPath) ||
        !GetFileAttributesExW(wszPath, GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
}

int OsProfileFindSlot(const char* a_szFile, char (&a_szPath)[OS_PATH_SIZE])
{
    OsFilePathCopy(a_szPath, OS_PATH_SIZE, a_szFile);
    int i = 0;
    while (i < OS_PROFILE_SLOTS && s_aoscfgprofile[i] && _stricmp(s_aoscfgprofile[i]->m_szPath, a_szPath) != 0) ++i;
    return i;
}

char* OsProfileNextLine(char* a_pszLine)
{
    return a_pszLine + strlen(a_pszLine) + 1;
}

char* OsProfileDataEnd(OsProfileSlot* a_pslot)
{
    char* psz = OsProfileFirstLine(a_pslot);
    while (*psz) psz = OsProfileNextLine(psz);
    return psz;
}

bool OsProfileIsHeader(const char* a_szLine, const char* a_szSection)
{
    size_t sizetSection = strlen(a_szSection);
    return a_szLine[0] == '[' && strlen(a_szLine) == sizetSection + 2 && _strnicmp(a_szLine + 1, a_szSection, sizetSection) == 0 &&
           a_szLine[sizetSection + 1] == ']';
}

bool OsProfileIsKeyOf(const char* a_szLine, const char* a_szKey)
{
    size_t sizetKey = strlen(a_szKey);
    return _strnicmp(a_szLine, a_szKey, sizetKey) == 0 && a_szLine[sizetKey] == '=';
}

char* OsProfileFindSection(OsProfileSlot* a_pslot, const char* a_szSection)
{
    for (char* psz = OsProfileFirstLine(a_pslot); *psz; psz = OsProfileNextLine(psz))
    {
        if (OsProfileIsHeader(psz, a_szSection)) return psz;
    }
    return nullptr;
}

EOSSTS OsProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                    int32_t a_lOutSize)
{
    if (a_szOut && a_lOutSize >= 1) a_szOut[0] = 0;
    if (!a_szFile || !a_szSection || !a_szKey || !a_szOut) return OS_STS_FAILURE;

    OsProfileLock lock;
    char szPath[OS_PATH_SIZE];
    int iSlot = OsProfileFindSlot(a_szFile, szPath);
    if (iSlot == OS_PROFILE_SLOTS)
    {
        EvictAll();
        iSlot = 0;
    }
    if (!s_aoscfgprofile[iSlot])
    {
        bool bAllocated = false;
        if (!LoadSlot(iSlot, szPath, &bAllocated)) return OS_STS_FAILURE;
    }
    else
    {
        RefreshSlot(iSlot);
        if (!s_aoscfgprofile[iSlot]) return OS_STS_FAILURE;
    }
    return CopyValue(s_aoscfgprofile[iSlot], a_szSection, a_szKey, a_szOut, a_lOutSize);
}

void OsProfileFreeAll()
{
    for (int i = 0; i < OS_PROFILE_SLOTS; ++i) FreeSlot(i);
}

void OsProfileReset()
{
    OsProfileFreeAll();
    OsSpinUnlock(&s_lProfileLock);
}
