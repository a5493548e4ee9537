// The slots of the profile cache and the operations the engine's files share.
#pragma once

#include "os_coscfg_profile.h"
#include "os_cosfile.h"

struct OsProfileSlot
{
    int32_t m_lDirty;
    OsFileVersion m_version;   // the file's version when it was loaded or written
    bool m_bSettled;           // whether its time alone now tells a later save (see OsProfileRecordVersion)
    int64_t m_llCheckedAt;     // when a load, a save or a check last found that version (FILETIME)
    char m_szPath[OS_PATH_SIZE];
    char m_achData[OS_PROFILE_DATASIZE + 4];   // lines, each ended by a zero byte; zeros after
};

extern OsProfileSlot* s_aoscfgprofile[OS_PROFILE_SLOTS];
extern OsSpinWord s_lProfileLock;

// Holds the profile lock for one operation.
class OsProfileLock
{
public:
    OsProfileLock() { OsSpinLock(&s_lProfileLock); }
    ~OsProfileLock() { OsSpinUnlock(&s_lProfileLock); }
    OsProfileLock(const OsProfileLock&) = delete;
    OsProfileLock& operator=(const OsProfileLock&) = delete;
};

// False, logged, for a path longer than a slot's path buffer takes.
bool OsProfilePathFits(const char* a_szFile);

// The slot of a file, loaded when it is not cached yet, and with a_bRefresh
// loaded again when it changed on disk (the lock is held by the caller). A file that does not exist gets an empty slot
// that a set can fill. Null when the file cannot be read for another reason;
// a_psts then holds that reason's status.
OsProfileSlot* OsProfileCached(const char* a_szFile, bool a_bRefresh, EOSSTS* a_psts);

// The slot index of the file, or of the first free slot; OS_PROFILE_SLOTS when
// all are held by other files. a_szPath receives the normalised path.
int OsProfileFindSlot(const char* a_szFile, char (&a_szPath)[OS_PATH_SIZE]);

// Lines of a slot's data: the first line, the next one, and the end of the data.
inline char* OsProfileFirstLine(OsProfileSlot* a_pslot) { return a_pslot->m_achData; }
char* OsProfileNextLine(char* a_pszLine);
char* OsProfileDataEnd(OsProfileSlot* a_pslot);

bool OsProfileIsHeader(const char* a_szLine, const char* a_szSection);
bool OsProfileIsKeyOf(const char* a_szLine, const char* a_szKey);
char* OsProfileFindSection(OsProfileSlot* a_pslot, const char* a_szSection);

// Writes a slot back to its file (the lock is held by the caller).
EOSSTS OsProfileWriteSlot(OsProfileSlot* a_pslot);
// The last-write time and size of a file from its attributes, without
// opening it; false when they cannot be read.
bool OsProfileReadAttributes(const char* a_szPath, int64_t* a_pllWriteTime, uint64_t* a_pullSize);
// Records the version of the file a slot now holds (found by a load or a
// check, or written by our own save).
void OsProfileRecordVersion(OsProfileSlot* a_pslot, const OsFileVersion& a_version);
HANDLE OsProfileOpen(const char* a_szPath, DWORD a_dwAccess, DWORD a_dwShare, DWORD a_dwDisposition);
