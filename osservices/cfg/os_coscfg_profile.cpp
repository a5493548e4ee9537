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
// The UTF-8 conversion keeps one unit of its capacity in reserve; one more
// unit lets every path that fits a slot (259 bytes at most) reach the system whole.
const int PROFILE_WIDEPATHSIZE = OS_PATH_SIZE + 1;

// How far a version's write time must lie behind the check that found it
// before its time alone tells a later save from it (in FILETIME units): FAT
// keeps times in 2-second steps, and a share's server stamps with its own
// clock. Until then a check also compares the file's identity, since a save
// by another process within the same step carries the same time (and often
// the same size).
const int64_t PROFILE_SETTLEDAFTER = 10LL * 10000000;

// How long a young version's identity, once asked, stands (in FILETIME
// units): each ask opens the file, and where the system has no POSIX rename
// (FAT, shares, older Windows, Wine) any open handle holds up another
// process's save of it; a reader asking at every read would starve writers.
// A save in the same time step is so seen within this time.
const int64_t PROFILE_IDENTITYSTANDS = 50LL * 10000;

int64_t Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Whether the file is another version than the slot's, asked of the file's
// identity: a handle for its attributes alone, which no sharing refuses. A
// file that cannot be asked keeps the cached copy, as an unchanged one does.
bool OtherVersion(OsProfileSlot* a_pslot)
{
    HANDLE hfile = OsProfileOpen(a_pslot->m_szPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (hfile == INVALID_HANDLE_VALUE) return false;
    OsFileVersion version;
    bool bKnown = OsFileVersionOf(hfile, &version);
    CloseHandle(hfile);
    if (!bKnown) return false;
    if (!OsFileSameVersion(version, a_pslot->m_version)) return true;
    OsProfileRecordVersion(a_pslot, version);
    return false;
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

// Why a file could not be opened or read. A file or folder that does not exist is 0:
// the slot stays, empty, so that a set can create the file. Any other failure
// (another program holds it exclusively, access denied) is the failure's
// status: a slot kept for such a file would let a write replace every line of
// it with the few keys set since.
EOSSTS UnreadableStatus(DWORD a_dwError)
{
    if (a_dwError == ERROR_FILE_NOT_FOUND || a_dwError == ERROR_PATH_NOT_FOUND) return OS_STS_SUCCESS;
    EOSSTS sts = OsStatusFromSystemError(a_dwError);
    return sts == OS_STS_SUCCESS ? OS_STS_FAILURE : sts;
}

// Opens the file for reading: for reading and writing when it may, else for
// reading only.
HANDLE OpenForLoad(const char* a_szPath)
{
    HANDLE hfile = OsProfileOpen(a_szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (hfile != INVALID_HANDLE_VALUE) return hfile;
    hfile = OsProfileOpen(a_szPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (hfile != INVALID_HANDLE_VALUE) OSLOG_DEBUG("profile opened readonly...<%s>", a_szPath);
    return hfile;
}

// Reads a file into a new slot that is not in the table yet: 0 when the slot
// holds the file's lines, or stays empty for a file that does not exist yet;
// any other status frees it. Another process's short hold on the file (its
// freshness check opens it without write sharing, its save renames over it)
// is waited out: a load that gave up at once answered "missing" for keys
// the file holds.
EOSSTS ReadSlot(const char* a_szPath, OsProfileSlot** a_ppslot)
{
    *a_ppslot = nullptr;
    OsProfileSlot* pslot = static_cast<OsProfileSlot*>(calloc(1, sizeof(OsProfileSlot)));
    if (!pslot)
    {
        OSLOG(OS_LOG_WARNING, "calloc failed...<%s>", a_szPath);
        return OS_STS_FAILURE;
    }
    SStrCpy(pslot->m_szPath, sizeof(pslot->m_szPath), a_szPath);

    OsFileHoldRetry retry;
    HANDLE hfile = OpenForLoad(a_szPath);
    while (hfile == INVALID_HANDLE_VALUE && retry.Again(GetLastError())) hfile = OpenForLoad(a_szPath);
    if (hfile == INVALID_HANDLE_VALUE)
    {
        EOSSTS sts = UnreadableStatus(GetLastError());
        SetLastError(0);
        if (sts != OS_STS_SUCCESS) free(pslot);
        else *a_ppslot = pslot;
        return sts;
    }
    SetLastError(0);
    DWORD dwRead = 0;
    if (!ReadFile(hfile, pslot->m_achData, OS_PROFILE_DATASIZE, &dwRead, nullptr))
    {
        // Bytes locked by another program: an empty copy would be written over them.
        EOSSTS sts = OsStatusFromSystemError(GetLastError());
        CloseHandle(hfile);
        SetLastError(0);
        free(pslot);
        return sts == OS_STS_SUCCESS ? OS_STS_FAILURE : sts;
    }
    OsFileVersion version;
    OsFileVersionOf(hfile, &version);
    OsProfileRecordVersion(pslot, version);
    CloseHandle(hfile);
    ToLines(pslot->m_achData, dwRead);
    *a_ppslot = pslot;
    return OS_STS_SUCCESS;
}

// Loads a file into a free slot of the table (see ReadSlot).
EOSSTS LoadSlot(int a_iSlot, const char* a_szPath)
{
    return ReadSlot(a_szPath, &s_aoscfgprofile[a_iSlot]);
}

// Reloads a cached file that changed on disk since it was loaded.
EOSSTS RefreshSlot(int a_iSlot)
{
    OsProfileSlot* pslot = s_aoscfgprofile[a_iSlot];
    // The usual case, a file unchanged since it was loaded, is told from its
    // attributes in one call, without opening it, once its version has
    // settled; before that its identity is asked too. Whether the check could
    // have opened it does not matter then: an unchanged file keeps the cached
    // copy either way.
    int64_t llAttributeTime = 0;
    uint64_t ullAttributeSize = 0;
    if (OsProfileReadAttributes(pslot->m_szPath, &llAttributeTime, &ullAttributeSize) &&
        llAttributeTime == pslot->m_version.m_llWriteTime && ullAttributeSize == pslot->m_version.m_ullSize &&
        (pslot->m_bSettled || Now() - pslot->m_llCheckedAt < PROFILE_IDENTITYSTANDS || !OtherVersion(pslot)))
    {
        SetLastError(0);
        return OS_STS_SUCCESS;
    }
    // Changed, or the attributes could not be read: the file must open for
    // reading and writing (so that no other program is writing it just now)
    // before the copy is replaced.
    HANDLE hfile = OsProfileOpen(pslot->m_szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    SetLastError(0);
    if (hfile == INVALID_HANDLE_VALUE) return OS_STS_SUCCESS;   // the cached copy is all there is
    OsFileVersion version;
    bool bKnown = OsFileVersionOf(hfile, &version);
    CloseHandle(hfile);
    if (bKnown && OsFileSameVersion(version, pslot->m_version)) return OS_STS_SUCCESS;
    // The cached copy goes only once the new one has been read: a file that
    // cannot be read just now keeps answering from the copy.
    OsProfileSlot* pslotNew = nullptr;
    if (ReadSlot(pslot->m_szPath, &pslotNew) != OS_STS_SUCCESS) return OS_STS_SUCCESS;
    if (pslot->m_lDirty) OSLOG(OS_LOG_WARNING, "we're reloading over a dirty profile...");
    FreeSlot(a_iSlot);
    s_aoscfgprofile[a_iSlot] = pslotNew;
    return OS_STS_SUCCESS;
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
            // A value cut to fit is no success: the caller would go on with
            // another value than the file's.
            const char* pszValue = psz + strlen(a_szKey) + 1;
            SStrCpy(a_szOut, a_lOutSize, pszValue);
            return strlen(pszValue) < static_cast<size_t>(a_lOutSize) ? OS_STS_SUCCESS : OS_STS_NOMEMORY;
        }
    }
    return OS_STS_FAILURE;
}
}  // namespace

HANDLE OsProfileOpen(const char* a_szPath, DWORD a_dwAccess, DWORD a_dwShare, DWORD a_dwDisposition)
{
    wchar_t wszPath[PROFILE_WIDEPATHSIZE];
    if (!COsLocale::CopyStringFromUtf8(wszPath, PROFILE_WIDEPATHSIZE, a_szPath))
    {
        // Not a path the system could name; never taken for a missing file.
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Delete sharing lets another process's write-back replace the file while it is open here.
    return CreateFileW(wszPath, a_dwAccess, a_dwShare | FILE_SHARE_DELETE, nullptr, a_dwDisposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void OsProfileRecordVersion(OsProfileSlot* a_pslot, const OsFileVersion& a_version)
{
    a_pslot->m_version = a_version;
    a_pslot->m_llCheckedAt = Now();
    a_pslot->m_bSettled = a_pslot->m_llCheckedAt - a_version.m_llWriteTime > PROFILE_SETTLEDAFTER;
}

bool OsProfileReadAttributes(const char* a_szPath, int64_t* a_pllWriteTime, uint64_t* a_pullSize)
{
    wchar_t wszPath[PROFILE_WIDEPATHSIZE];
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!COsLocale::CopyStringFromUtf8(wszPath, PROFILE_WIDEPATHSIZE, a_szPath) ||
        !GetFileAttributesExW(wszPath, GetFileExInfoStandard, &data))
        return false;
    *a_pllWriteTime = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                           data.ftLastWriteTime.dwLowDateTime);
    *a_pullSize = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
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

bool OsProfilePathFits(const char* a_szFile)
{
    // A cut path would name another file, and share that file's slot.
    if (strlen(a_szFile) < static_cast<size_t>(OS_PATH_SIZE)) return true;
    OSLOG(OS_LOG_ERROR, "a_szFile is too long...%d <%s>", static_cast<int>(strlen(a_szFile)), a_szFile);
    return false;
}

OsProfileSlot* OsProfileCached(const char* a_szFile, bool a_bRefresh, EOSSTS* a_psts)
{
    char szPath[OS_PATH_SIZE];
    int iSlot = OsProfileFindSlot(a_szFile, szPath);
    if (iSlot == OS_PROFILE_SLOTS)
    {
        EvictAll();
        iSlot = 0;
    }
    if (!s_aoscfgprofile[iSlot])
        *a_psts = LoadSlot(iSlot, szPath);
    else
        *a_psts = a_bRefresh ? RefreshSlot(iSlot) : OS_STS_SUCCESS;
    return s_aoscfgprofile[iSlot];
}

EOSSTS OsProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                    int32_t a_lOutSize)
{
    // Without room for even the terminator nothing can be copied: that is no success.
    if (a_lOutSize <= 0)
    {
        OSLOG(OS_LOG_ERROR, "a_lOutSize <= 0...%d", static_cast<int>(a_lOutSize));
        return OS_STS_BADARGUMENT;
    }
    if (a_szOut) a_szOut[0] = 0;
    if (!a_szFile || !a_szSection || !a_szKey || !a_szOut) return OS_STS_FAILURE;
    if (!OsProfilePathFits(a_szFile)) return OS_STS_BADARGUMENT;

    OsProfileLock lock;
    EOSSTS sts = OS_STS_SUCCESS;
    OsProfileSlot* pslot = OsProfileCached(a_szFile, true, &sts);
    if (!pslot) return OS_STS_FAILURE;
    return CopyValue(pslot, a_szSection, a_szKey, a_szOut, a_lOutSize);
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
