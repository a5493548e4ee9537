/// @file
/// The file module's functions on names: path text, existence and directory
/// searches, deletion, move and copy, directory creation, access grants and
/// attributes, the current directory and temporary names.
///
/// Paths are UTF-8; every call into the system goes through its wide
/// interface. The limit of a path is the system's own, judged on its UTF-16
/// form: at most OS_PATH_SIZE - 1 units. A path over it is refused with a
/// status, never cut. None of these functions needs the services to be started.
#pragma once

#include "os_cosbase.h"
#include "os_cosfile_object.h"
#include "os_coshandle.h"
#include "os_costime.h"

/// What a directory entry is.
enum EOSFILEKIND : int32_t
{
    OS_FILEKIND_NONE = 0,        ///< nothing found
    OS_FILEKIND_DIRECTORY = 1,
    OS_FILEKIND_FILE = 2,
    OS_FILEKIND_SYSTEMFILE = 3   ///< a file with the system attribute
};

/// Access to a file (OS_FILEACCESS_UNCHANGED only for OsFileGrantAccess).
enum EOSFILEACCESS : int32_t
{
    OS_FILEACCESS_READ = 1,
    OS_FILEACCESS_WRITE = 2,
    OS_FILEACCESS_READWRITE = 3,
    OS_FILEACCESS_UNCHANGED = 4
};

/// One entry of a directory search; the caller owns it. Its texts hold any
/// name or path within the system's limit in UTF-8.
struct OsFileInfo
{
    char m_szName[OS_PATH_UTF8_SIZE];       ///< as stored on disk
    /// The found entry's name in lower case.
    char m_szLowerName[OS_PATH_UTF8_SIZE];
    /// Absolute; "." and ".." end in "\." and "\..". Empty when the entry's
    /// path would be longer than the system's limit.
    char m_szFullPath[OS_PATH_UTF8_SIZE];
    uint32_t m_u32Size;                     ///< low 32 bits of the size
    /// Whether the entry is a file or a folder.
    EOSFILEKIND m_eosfilekind;
    EOSFILEACCESS m_eosfileaccess;          ///< read (read-only attribute) or read-write
    OsTimeRecord m_timerecordAccess;        ///< universal time
    OsTimeRecord m_timerecordWrite;         ///< universal time
    HANDLE m_hFind;                         ///< the open search, null when none
    char m_szSearchFolder[OS_PATH_UTF8_SIZE];   ///< absolute, with its final backslash
};

// ---------------------------------------------------------------------------
// Path text. Every run of slashes and backslashes becomes one separator; two
// leading backslashes (a network path) stay as they are.
// ---------------------------------------------------------------------------
/// Normalises a path in place: every run of slashes and backslashes becomes one a_chSeparator.
void OsFilePathNormalize(char* a_szPath, char a_chSeparator);
/// Copies a path into a_szDest (capacity a_lSize), separators turned into backslashes.
void OsFilePathCopy(char* a_szDest, int32_t a_lSize, const char* a_szSource);
/// Appends a path component with one backslash between.
void OsFilePathAppend(char* a_szDest, int32_t a_lSize, const char* a_szComponent);
/// Removes trailing backslashes and spaces.
void OsFilePathTrim(char* a_szPath);
/// The full path of the running program into a_szPath.
void OsFilePathExe(char* a_szPath, int32_t a_lSize);
/// Normalises in place; the directory length is the position of the last
/// backslash (0 without one), the name what follows it. Both outputs optional.
void OsFilePathSplit(char* a_szPath, int32_t* a_plDirectoryLength, char** a_pszName);
/// True for one plain folder or file name: not empty, not "." or "..", no
/// separators, drive colon, wildcards or characters no file name may hold, not
/// ending in a dot or a blank, and no device name ("nul", "CON.txt", "com1",
/// "lpt9.log": CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, with or
/// without an extension).
bool OsFilePathIsPlainName(const char* a_szName);
/// The absolute form of a_szName (relative to the current folder).
EOSSTS OsFilePathAbsolute(char* a_szAbsolute, int32_t a_lSize, const char* a_szName);
/// The current folder of the process.
EOSSTS OsFileGetCurrentDirectory(char* a_szDirectory, int32_t a_lSize);
/// Changes the current folder of the process.
EOSSTS OsFileSetCurrentDirectory(const char* a_szDirectory);

// ---------------------------------------------------------------------------
// Existence and search.
// ---------------------------------------------------------------------------
/// Whether a file or folder of that name exists.
bool OsFileExists(const char* a_szFilename);
/// 257: nothing matches; 3: the pattern is longer than the system's limit.
EOSSTS OsFileFindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo);
EOSSTS OsFileFindNext(OsFileInfo* a_posfileinfo);                              ///< 257: no more
/// Ends a search begun with OsFileFindFirst.
EOSSTS OsFileFindClose(OsFileInfo* a_posfileinfo);

// ---------------------------------------------------------------------------
// Changing the file system.
// ---------------------------------------------------------------------------
/// Deletes a directory (kind 1, with everything below it when recursive) or a
/// file (kind 2). The path must be of the kind given; wildcards are refused.
/// A folder whose search pattern or child paths would pass the path limit
/// stops the delete with 3; the rest of the tree stays.
EOSSTS OsFileDelete(const char* a_szFilename, EOSFILEKIND a_eosfilekind, bool a_bRecursive);
/// Moves or renames a file or folder.
EOSSTS OsFileMove(const char* a_szFilename, const char* a_szNewFilename);
EOSSTS OsFileCopy(const char* a_szFilename, const char* a_szNewFilename);   ///< never overwrites
/// Copies the files of a_szSource into a_szDestination (with the sub-folders when a_bRecursive).
void OsFileCopyTree(const char* a_szSource, const char* a_szDestination, bool a_bRecursive);
/// 0 created (with any missing levels above), 261 already there, 1 failure,
/// 3 longer than the path limit (nothing is created).
EOSSTS OsFileCreateDirectory(const char* a_szDirectory, SECURITY_ATTRIBUTES* a_psa);
/// Replaces the explicit access list by grants to everyone and the local users group.
EOSSTS OsFileGrantAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);
/// Read-only (access 1) or normal attributes (3), for a whole tree when recursive.
EOSSTS SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_bRecursive, int32_t a_lDepth);
/// The system's folder for temporary files.
EOSSTS OsFileGetTempDirectory(char* a_szTempDir, int32_t a_lSize);
/// A unique temporary file name in a_szTempDir that begins with a_szTempPrefix.
EOSSTS OsFileGetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix, int32_t a_lSize);

/// Loads a system library (a_wszName, "shfolder.dll" say) by its full path in
/// the system folder, never through the search path, which begins in the
/// program's own folder: a copy planted there would run with the rights of
/// the program that loads it (an installer, a service). Null when it cannot
/// be loaded; the caller frees what it gets with FreeLibrary.
HMODULE OsFileLoadSystemLibrary(const wchar_t* a_wszName);

// ---------------------------------------------------------------------------
/// How long, in all, a file call that meets another program's short hold on
/// the file is tried again, in milliseconds.
const DWORD OS_FILE_HOLDPATIENCEMS = 1000;

/// Paces the retries of a file call that met another program's hold (a sharing
/// or lock violation): pauses that double from 5 ms up to 40 ms, for at most the patience
/// given. Holds by scanners, indexers and other writers of the same file are
/// short; a longer one fails the call, with the file as it was. One object per
/// call; any thread.
class OsFileHoldRetry
{
public:
    /// a_dwPatienceMs: the most the pauses add up to. a_bAccessDeniedPasses:
    /// whether "access denied" counts as a hold too (a rename over a file that
    /// another program holds open, or that is still being deleted).
    explicit OsFileHoldRetry(DWORD a_dwPatienceMs = OS_FILE_HOLDPATIENCEMS, bool a_bAccessDeniedPasses = false);
    /// True, after a pause, when a_dwError (a system error code) is a hold and
    /// patience remains; false when the call should fail with that error.
    bool Again(DWORD a_dwError);

private:
    DWORD m_dwPatienceMs;
    DWORD m_dwWaitedMs;
    DWORD m_dwPauseMs;
    bool m_bAccessDeniedPasses;
};

// ---------------------------------------------------------------------------
/// Whole-file writes. A file that outlives the process (a profile, a file with
/// stored resources, a report) is never rewritten in place: Begin opens a new
/// version beside it, Write appends to it, and Commit flushes it and puts it
/// in place in one step, so that the path always names the whole old content
/// or the whole new content. Any failure removes the new version and leaves
/// the file as it was; a new version a killed writer left behind is removed by
/// the next write of the same file. The new version is named
/// "<file name>.~<process id>.<thread id>" in hexadecimal.
class COsFileReplacement
{
public:
    /// An object with no new version started.
    COsFileReplacement();
    ~COsFileReplacement();   ///< discards a new version that was not committed
    COsFileReplacement(const COsFileReplacement&) = delete;
    COsFileReplacement& operator=(const COsFileReplacement&) = delete;

    /// Starts the new version of a_szPath; a_u32Length, when not 0, is the
    /// length the caller will write, claimed at once. 0 started; 258 the file
    /// is read-only; 3 a path with no room for the new version's name; the
    /// status of the failing system call otherwise.
    EOSSTS Begin(const char* a_szPath, uint32_t a_u32Length);
    /// Appends bytes; false (and every later call false) once one write failed.
    bool Write(const void* a_pvData, uint32_t a_u32Bytes);
    /// Puts the new version in place: 0, or the status of the first failure
    /// (write, set end, flush, rename); on failure the file is unchanged. The
    /// new version keeps the old file's hidden, system and archive attributes;
    /// its access list is the folder's. A rename held up by another program's
    /// open handle is tried again for about a second.
    EOSSTS Commit();
    /// Drops the new version; the file stays as it was.
    void Discard();
    /// The last-write time (a FILETIME as a 64-bit number) that the new version
    /// carried when it took the file's name, 0 before a successful Commit. Taken
    /// from the new version itself, not read back by path: another process's
    /// save right after ours must not pass for ours.
    int64_t WrittenTime() const { return m_llWrittenTime; }

private:
    EOSSTS SetLength(uint32_t a_u32Length);
    void StampWriteTime();
    EOSSTS PutInPlace();
    void RemoveLeftovers();

    OsHandle<OsFileHandleTraits> m_hfile;   // the new version, open while it is written
    EOSSTS m_stsWrite;
    int64_t m_llWrittenTime;
    uint32_t m_u32Reserved;
    uint32_t m_u32Written;
    wchar_t m_wszTarget[OS_PATH_SIZE];
    wchar_t m_wszNew[OS_PATH_SIZE];
};
