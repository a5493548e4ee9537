// The log owner's housekeeping: "log.lock" marks this run's log folder as in
// use, and old log folders that no running process holds are pruned.
#include "os_coscfg.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>

namespace
{
const int HOUSEKEEPING_CANDIDATES = 16;
const int64_t HOUSEKEEPING_MINIMUM_AGE_MS = 10000;

typedef char Candidate[OS_PATH_SIZE];

// a_szDirectory\a_szName; false (and an empty text) when it does not fit.
// Never cut: a cut lock path would probe another file, find nothing there and
// let a folder that a running process holds be pruned.
bool JoinPath(Candidate& a_szPath, const char* a_szDirectory, const char* a_szName)
{
    char szJoined[2 * OS_PATH_SIZE];
    SStrCpy(szJoined, sizeof(szJoined), a_szDirectory);
    OsFilePathAppend(szJoined, sizeof(szJoined), a_szName);
    a_szPath[0] = 0;
    if (SStrLength(szJoined, OS_PATH_SIZE) < 0) return false;
    SStrCpy(a_szPath, OS_PATH_SIZE, szJoined);
    return true;
}

bool IsOldEnough(const OsFileInfo& a_info)
{
    OsTimeRecord now;
    OsTimeGetUtc(&now);
    return OsTimeCompare(&now, &a_info.m_timerecordWrite) >= HOUSEKEEPING_MINIMUM_AGE_MS;
}

// Old log folders beside this run's, at most 16; later ones overwrite the first.
int CollectCandidates(const char* a_szLogDirectory, Candidate (&a_aszCandidate)[HOUSEKEEPING_CANDIDATES])
{
    Candidate szParent;
    SStrCpy(szParent, sizeof(szParent), a_szLogDirectory);
    char* pszSlash = strrchr(szParent, '\\');
    if (pszSlash) *pszSlash = 0;
    Candidate szPattern;
    if (!JoinPath(szPattern, szParent, "log.*")) return 0;

    int iFill = 0;
    int iFilled = 0;
    OsFileInfo info;
    for (EOSSTS sts = OsFileFindFirst(szPattern, &info); sts == OS_STS_SUCCESS; sts = OsFileFindNext(&info))
    {
        if (info.m_eosfilekind != OS_FILEKIND_DIRECTORY || !IsOldEnough(info)) continue;
        if (iFill == HOUSEKEEPING_CANDIDATES) iFill = 0;
        // A full path that does not fit a candidate (the search leaves it
        // empty when it passes the limit) is never pruned.
        if (SStrLength(info.m_szFullPath, OS_PATH_SIZE) <= 0) continue;
        OsFilePathNormalize(info.m_szFullPath, '\\');
        if (_stricmp(info.m_szFullPath, a_szLogDirectory) == 0) continue;
        SStrCpy(a_aszCandidate[iFill], OS_PATH_SIZE, info.m_szFullPath);
        ++iFill;
        if (iFill > iFilled) iFilled = iFill;
    }
    OsFileFindClose(&info);
    return iFilled;
}

// Newest first: the names carry their start time.
void SortDescending(Candidate (&a_aszCandidate)[HOUSEKEEPING_CANDIDATES], int a_iFilled)
{
    for (bool bSwapped = true; bSwapped;)
    {
        bSwapped = false;
        for (int i = 0; i + 1 < a_iFilled; ++i)
        {
            if (strcmp(a_aszCandidate[i], a_aszCandidate[i + 1]) < 0)
            {
                Candidate szSwap;
                memcpy(szSwap, a_aszCandidate[i], sizeof(szSwap));
                memcpy(a_aszCandidate[i], a_aszCandidate[i + 1], sizeof(szSwap));
                memcpy(a_aszCandidate[i + 1], szSwap, sizeof(szSwap));
                bSwapped = true;
            }
        }
    }
}

// Deletes a folder unless a running process holds its "log.lock".
void PruneUnlessHeld(const char* a_szFolder)
{
    Candidate szLock;
    if (!JoinPath(szLock, a_szFolder, "log.lock")) return;
    COsFile probe;
    if (probe.Open(szLock, OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_NONE) ==
        OS_STS_SHARINGVIOLATION)
        return;
    probe.Close();
    OsFileDelete(a_szFolder, OS_FILEKIND_DIRECTORY, true);
}
}  // namespace

void COsCfgImpl::RunLogHousekeeping()
{
    Candidate szLock;
    if (JoinPath(szLock, m_szLogDirectory, "log.lock"))
    {
        m_posfileLogLock = OsMemNew<COsFile>(OS_HERE, "COsFile");
        if (!m_posfileLogLock) return;
        m_posfileLogLock->Open(szLock, OS_FILEOPEN_CREATETEMPORARY, OS_FILEACCESS_READWRITE, OS_FILESHARE_NONE);
    }
    else
    {
        OSLOG(OS_LOG_WARNING, "log.lock path too long...<%s>", m_szLogDirectory);
    }

    long lKeep = strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGBACKUP), nullptr, 0);
    if (lKeep == -1) return;
    bool bDebug = OsLogDebugOn() || strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG), nullptr, 0) != 0;
    if (lKeep != 0 && bDebug) lKeep += 2;

    Candidate aszCandidate[HOUSEKEEPING_CANDIDATES] = {};
    int iFilled = CollectCandidates(m_szLogDirectory, aszCandidate);
    SortDescending(aszCandidate, iFilled);
    long lKept = 0;
    for (int i = 0; i < iFilled; ++i)
    {
        if (lKeep != 0 && lKept < lKeep)
        {
            ++lKept;
            continue;
        }
        PruneUnlessHeld(aszCandidate[i]);
    }
}
