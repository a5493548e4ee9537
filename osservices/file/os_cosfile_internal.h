// Conversions at the file module's boundary to the wide system interface,
// and the one way the module builds paths and search patterns.
#pragma once

#include "os_cosfile.h"

// Keeps a helper's locals out of a recursive caller's frame: a tree walk
// holds one frame per level.
#if defined(_MSC_VER)
#define OS_FILE_NOINLINE __declspec(noinline)
#else
#define OS_FILE_NOINLINE __attribute__((noinline))
#endif

// True when a UTF-8 path converts to at most OS_PATH_SIZE - 1 UTF-16 units,
// the longest path the system's file calls take.
bool OsFilePathFits(const char* a_szPath);

// A path in UTF-16 for a system call; false (and an empty text) when it does
// not fit the system's limit.
bool OsFileToWide(const char* a_szPath, wchar_t (&a_wszPath)[OS_PATH_SIZE]);

// A name from the system in UTF-8, cut to the caller's size.
void OsFileFromWide(const wchar_t* a_wszName, char* a_szName, int32_t a_lSize);

// Builds a normalised path: the directory alone (a_szName null), or the
// directory, a backslash and the name (a child path, or "*" for the search
// pattern of a folder). Every path and pattern of the module is built here:
// one that would pass the system's limit is refused with 3 and an empty
// text, never cut, since a cut path names another file or the folder itself.
EOSSTS OsFilePathBuild(char (&a_szPath)[OS_PATH_UTF8_SIZE], const char* a_szDirectory, const char* a_szName);

// True for the name of an entry below a folder: not empty (a name that did
// not convert), not "." or "..". A walk enters only these, so it never comes
// back to the folder it came from.
bool OsFileIsChildName(const char* a_szName);

// Calls a_visit(child path, entry) for every child entry of a folder. The
// folder's pattern that does not fit gives 3 at once; a child path that does
// not fit counts as that child's failure. The first failure is returned; with
// a_bStopAtFailure the walk ends there, otherwise it goes on with the others.
template <typename Visit>
EOSSTS OsFileWalkFolder(const char* a_szFolder, bool a_bStopAtFailure, Visit a_visit)
{
    char szPath[OS_PATH_UTF8_SIZE];
    EOSSTS sts = OsFilePathBuild(szPath, a_szFolder, "*");
    if (sts != OS_STS_SUCCESS) return sts;
    EOSSTS stsFirstFailure = OS_STS_SUCCESS;
    OsFileInfo info;
    for (sts = OsFileFindFirst(szPath, &info); sts == OS_STS_SUCCESS; sts = OsFileFindNext(&info))
    {
        if (!OsFileIsChildName(info.m_szName)) continue;
        EOSSTS stsChild = OsFilePathBuild(szPath, a_szFolder, info.m_szName);
        if (stsChild == OS_STS_SUCCESS) stsChild = a_visit(static_cast<const char*>(szPath), info);
        if (stsChild == OS_STS_SUCCESS) continue;
        if (stsFirstFailure == OS_STS_SUCCESS) stsFirstFailure = stsChild;
        if (a_bStopAtFailure) break;
    }
    OsFileFindClose(&info);
    return stsFirstFailure;
}

// Reports one failing system call of a whole-file write at debug level (its
// error and path), keeps the error as the last error, and turns it into a
// status that is never 0.
EOSSTS OsFileCallFailed(const char* a_szCall, const wchar_t* a_wszPath);

// Where a whole-file write puts its content: a path that is a symbolic link
// (or another reparse point) is replaced in place by the path of the file it
// leads to. 0, or the status of a link that leads nowhere. a_pdwAttributes
// receives the attributes of the file the path now names
// (INVALID_FILE_ATTRIBUTES when there is none).
EOSSTS OsFileFollowLink(wchar_t (&a_wszPath)[OS_PATH_SIZE], DWORD* a_pdwAttributes);

// The name of this thread's new version of a_wszTarget; false when it would
// not fit the system's limit.
bool OsFileNewVersionName(const wchar_t* a_wszTarget, wchar_t (&a_wszNew)[OS_PATH_SIZE]);

// Removes the new versions of a_wszTarget that killed writers left behind,
// when they may be there: not while this process's own clean search and
// save of the target are under a second old and its folder is unchanged.
void OsFileRemoveLeftovers(const wchar_t* a_wszTarget);

// Told after this process's new version of a_wszTarget took the name: the
// folder as it is now is the one its next write compares with.
void OsFileNoteSaved(const wchar_t* a_wszTarget);

// Told when this process leaves a new version of a_wszTarget behind (one it
// could not delete): the next write searches.
void OsFileNoteLeftover(const wchar_t* a_wszTarget);

// The access list and owner of a file that a whole-file write replaces, to
// be given to the new version: the list when it is created, the owner right
// after, before it takes the name.
class OsFileTargetSecurity
{
public:
    OsFileTargetSecurity();
    ~OsFileTargetSecurity();
    OsFileTargetSecurity(const OsFileTargetSecurity&) = delete;
    OsFileTargetSecurity& operator=(const OsFileTargetSecurity&) = delete;

    // Reads them from the file; false when there is nothing to give (no such
    // file, or a list this process may not read).
    bool Read(const wchar_t* a_wszTarget);
    // The attributes that create the new version with the file's access list
    // (its protection from inheritance included), in a_psa; null when there
    // is no list to give.
    SECURITY_ATTRIBUTES* ForNewVersion(SECURITY_ATTRIBUTES* a_psa);
    // Gives the file's owner to the new version (a_hfile, open with
    // READ_CONTROL, at a_wszFile) where it differs from the owner the process
    // gives its files and the process may set it.
    void GiveOwnerTo(HANDLE a_hfile, const wchar_t* a_wszFile) const;

private:
    void* m_pvDescriptor;   // self-relative: m_abInline or a block of its own
    BYTE m_abInline[1024];
    SECURITY_DESCRIPTOR m_sdNew;
};
