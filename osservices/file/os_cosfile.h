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
/// Normalises a path in place: every run of slashes and backslashes becomes one a_chSeparator. The path
/// functions work on the caller's text only: any thread.
/// @param a_szPath the path, changed in place; null does nothing.
/// @param a_chSeparator the separator to write ('\\' or '/').
void OsFilePathNormalize(char* a_szPath, char a_chSeparator);
/// Copies a path into a_szDest (capacity a_lSize), separators turned into backslashes.
/// @param a_szDest the destination; a longer path is cut to fit (a warning line).
/// @param a_lSize its size in bytes, terminator included.
/// @param a_szSource the path; null empties the destination.
void OsFilePathCopy(char* a_szDest, int32_t a_lSize, const char* a_szSource);
/// Appends a path component with one backslash between, then normalises the whole path.
/// @param a_szDest the path to extend; what does not fit is cut (a warning line).
/// @param a_lSize its size in bytes, terminator included.
/// @param a_szComponent the component; null appends only the backslash.
void OsFilePathAppend(char* a_szDest, int32_t a_lSize, const char* a_szComponent);
/// Normalises the path to backslashes and removes the one trailing backslash that leaves; blanks stay.
/// @param a_szPath the path, changed in place; null does nothing.
void OsFilePathTrim(char* a_szPath);
/// Gives a program name its ".exe": appends it unless the name already ends with ".exe" (any case), then
/// normalises to backslashes.
/// @param a_szPath the name, changed in place; null does nothing (a warning line).
/// @param a_lSize its size in bytes, terminator included; an extension that does not fit is cut.
void OsFilePathExe(char* a_szPath, int32_t a_lSize);
/// Normalises in place; the directory length is the position of the last
/// backslash (0 without one), the name what follows it. Both outputs optional.
/// @param a_szPath the path, normalised in place; null does nothing.
/// @param a_plDirectoryLength receives the directory's length in bytes; null when not wanted.
/// @param a_pszName receives a pointer into a_szPath at the name; null when not wanted.
void OsFilePathSplit(char* a_szPath, int32_t* a_plDirectoryLength, char** a_pszName);
/// True for one plain folder or file name: not empty, not "." or "..", no
/// separators, drive colon, wildcards or characters no file name may hold, not
/// ending in a dot or a blank, and no device name ("nul", "CON.txt", "com1",
/// "lpt9.log": CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, with or
/// without an extension).
/// @param a_szName the name; null gives false.
/// @return true for a plain name.
bool OsFilePathIsPlainName(const char* a_szName);
/// The absolute form of a_szName (relative to the current folder), normalised to backslashes. Any thread; the
/// current folder is the process's.
/// @param a_szAbsolute receives the path; null is refused.
/// @param a_lSize its size in bytes, terminator included.
/// @param a_szName the path; null is refused.
/// @return 0 written; 1 a null argument, a path past the limit or that does not convert, or a result that does
/// not fit a_lSize (a warning line each).
EOSSTS OsFilePathAbsolute(char* a_szAbsolute, int32_t a_lSize, const char* a_szName);
/// The current folder of the process. Any thread.
/// @param a_szDirectory receives the folder (UTF-8); null gives 1.
/// @param a_lSize its size in bytes, terminator included.
/// @return 0 written; 2 it does not fit (the buffer is left as it was); 1 a null buffer or the system could not
/// tell.
EOSSTS OsFileGetCurrentDirectory(char* a_szDirectory, int32_t a_lSize);
/// Changes the current folder of the process: every thread's relative paths follow it.
/// @param a_szDirectory the folder (UTF-8); null is refused.
/// @return 0 changed; 1 no such folder, a path past the limit, or a refusal of the system; 3 a null path.
EOSSTS OsFileSetCurrentDirectory(const char* a_szDirectory);

// ---------------------------------------------------------------------------
// Existence and search.
// ---------------------------------------------------------------------------
/// Whether a file or folder of that name exists. Any thread.
/// @param a_szFilename the path (UTF-8); a pattern with wildcards asks whether anything matches. Null gives false
/// (an error line).
/// @return true when it exists; false otherwise, also for a path past the limit.
bool OsFileExists(const char* a_szFilename);
/// Starts a search: the first entry that matches a path or a pattern (wildcards in its last component; a
/// trailing backslash is dropped, so a folder's path finds the folder itself). Any thread, one search per
/// record.
/// @param a_szFilename the path or pattern (UTF-8); null is refused.
/// @param a_posfileinfo receives the entry and the open search, zeroed first; null is refused. End the search
/// with OsFileFindClose, whatever the later calls answer.
/// @return 0 found; 257 nothing matches; 3 a null argument or a pattern past the system's limit.
EOSSTS OsFileFindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo);
/// The next entry of the search begun with OsFileFindFirst, into the same record.
/// @param a_posfileinfo the search's record; null is refused.
/// @return 0 found; 257 no more (or no open search); 3 a null record.
EOSSTS OsFileFindNext(OsFileInfo* a_posfileinfo);
/// Ends a search begun with OsFileFindFirst.
/// @param a_posfileinfo the search's record, zeroed afterwards; null is refused.
/// @return 0 ended (also when no search was open); 3 a null record.
EOSSTS OsFileFindClose(OsFileInfo* a_posfileinfo);

// ---------------------------------------------------------------------------
// Changing the file system.
// ---------------------------------------------------------------------------
/// Deletes a directory (kind 1, with everything below it when recursive) or a
/// file (kind 2). The path must be of the kind given; wildcards are refused.
/// A folder whose search pattern or child paths would pass the path limit
/// stops the delete with 3; the rest of the tree stays.
/// Read-only attributes are cleared first; a junction or link is removed itself, never what it leads to.
/// Any thread.
/// @param a_szFilename the path (UTF-8); null, a '*' in it, or a path past the limit is refused.
/// @param a_eosfilekind OS_FILEKIND_DIRECTORY or OS_FILEKIND_FILE; any other kind deletes nothing.
/// @param a_bRecursive true deletes a directory's contents first; false deletes only an empty one.
/// @return 0 deleted; 1 the path is not of that kind (or does not exist), another kind, or the system refused
/// (a folder not empty, a file in use); 3 a refused path; in a recursive delete, the first failure below.
EOSSTS OsFileDelete(const char* a_szFilename, EOSFILEKIND a_eosfilekind, bool a_bRecursive);
/// Moves or renames a file or folder; an existing target is not replaced. Any thread.
/// @param a_szFilename the path (UTF-8); null is refused.
/// @param a_szNewFilename the new path; null is refused.
/// @return 0 moved; 1 the system refused (the target exists, no source, a folder across volumes) or a path
/// past the limit; 3 a null path.
EOSSTS OsFileMove(const char* a_szFilename, const char* a_szNewFilename);
/// Copies a file; never overwrites. Any thread.
/// @param a_szFilename the file (UTF-8); null is refused.
/// @param a_szNewFilename the copy's path; null is refused.
/// @return 0 copied; 1 the system refused (the target exists, no source) or a path past the limit; 3 a null
/// path.
EOSSTS OsFileCopy(const char* a_szFilename, const char* a_szNewFilename);
/// Copies the files of a_szSource into a_szDestination (with the sub-folders when a_bRecursive).
/// The destination is created; files already there are kept. Failures are not reported: an entry whose copy
/// cannot be made, or whose path would pass the limit, is left out. Any thread.
/// @param a_szSource the folder to copy; null does nothing.
/// @param a_szDestination the folder to copy into; null does nothing.
/// @param a_bRecursive true copies the sub-folders too.
void OsFileCopyTree(const char* a_szSource, const char* a_szDestination, bool a_bRecursive);
/// 0 created (with any missing levels above), 261 already there, 1 failure,
/// 3 longer than the path limit (nothing is created). Any thread.
/// @param a_szDirectory the folder (UTF-8); null gives 1.
/// @param a_psa security attributes for every level created, borrowed; null for the system's default.
/// @return 0 created; 261 something of that name exists already; 1 a null path, or a level that could not be
/// made (the levels made before stay); 3 a path past the limit.
EOSSTS OsFileCreateDirectory(const char* a_szDirectory, SECURITY_ATTRIBUTES* a_psa);
/// Replaces the explicit access list by grants to everyone and the local users group, inherited by what lies
/// below. Windows 2000 and older are left alone. Wine answers 0 but keeps no list. Any thread.
/// @param a_szFilename the file or folder (UTF-8); null is refused.
/// @param a_eosfileaccess OS_FILEACCESS_READ (read), _WRITE (write), _READWRITE (modify: never the rights to
/// change the list or the owner) or _UNCHANGED (nothing is done).
/// @return 0 granted, or nothing to do (also with a null path then); 1 another access value, or the system
/// refused (no such file, access denied); 3 a null path or one past the limit.
EOSSTS OsFileGrantAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);
/// Read-only (access 1) or normal attributes (3), for a whole tree when recursive. Any thread.
/// @param a_szFilename the file or folder (UTF-8); null is refused.
/// @param a_eosfileaccess OS_FILEACCESS_READ or OS_FILEACCESS_READWRITE.
/// @param a_bRecursive true also sets everything below a folder (the children's failures are not reported).
/// @param a_lDepth 0 for the caller; the recursion passes the depth below (a top-level change on Vista and
/// later pauses for a moment).
/// @return 0 set; 257 no such file or folder; 1 the system refused; 3 a null path, one past the limit
/// (also of a child's), or another access value.
EOSSTS SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_bRecursive, int32_t a_lDepth);
/// The folder for temporary files: the configuration's TmpDirectory (the run's log folder + "\\tmp"), empty
/// before the start. The first call of the process creates it (the whole folder, whatever the buffer). Any thread.
/// @param a_szTempDir receives the folder; null is refused.
/// @param a_lSize its size in bytes, terminator included; a longer folder is cut (a warning line).
/// @return 0 written (also when empty); 2 the folder did not fit: a_szTempDir holds its first a_lSize - 1 bytes,
/// terminated, which name another folder (nothing is written for a size of 0 or less); 3 a null buffer.
EOSSTS OsFileGetTempDirectory(char* a_szTempDir, int32_t a_lSize);
/// A unique temporary file name in a_szTempDir that begins with a_szTempPrefix. The system creates the file,
/// empty; the caller deletes it. Any thread.
/// @param a_szTempDir the folder (UTF-8); null is refused.
/// @param a_szTempName receives the file's path; emptied on failure. Null is refused.
/// @param a_szTempPrefix the name's beginning (the system uses its first three characters); null is refused.
/// @param a_lSize a_szTempName's size in bytes, terminator included.
/// @return 0 created; 2 the path did not fit a_lSize: a_szTempName is left empty (when it has room for a
/// terminator) and the file is deleted again; 1 the system refused (no such folder) or a path past the limit;
/// 3 a null argument.
EOSSTS OsFileGetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix, int32_t a_lSize);

/// Loads a system library (a_wszName, "shfolder.dll" say) by its full path in
/// the system folder, never through the search path, which begins in the
/// program's own folder: a copy planted there would run with the rights of
/// the program that loads it (an installer, a service). Null when it cannot
/// be loaded; the caller frees what it gets with FreeLibrary. Any thread.
/// @param a_wszName the library's file name, without a folder.
/// @return the module, owned by the caller; null when the system folder cannot be read, the path would pass
/// the limit, or the library does not load.
HMODULE OsFileLoadSystemLibrary(const wchar_t* a_wszName);

/// Renames the file open as a_hfile (opened with DELETE access) to
/// a_wszNewPath, replacing a file of that name. With a_bPosixSemantics the
/// request is the one Windows 10 1607 and later offer on NTFS: the file of
/// that name goes even while other programs hold it open with delete sharing,
/// and their handles keep reading the old content. Systems, file systems and
/// shares without it (Wine among them) refuse that request, typically with
/// ERROR_INVALID_PARAMETER or ERROR_NOT_SUPPORTED; the caller then falls back
/// to the plain request, and where that is refused too, to a rename by path. False with the system's error as the last error; any thread.
/// @param a_hfile the open file, borrowed; it stays open under its new name.
/// @param a_wszNewPath the new path, made absolute; past the path limit gives false (ERROR_FILENAME_EXCED_RANGE).
/// @param a_bPosixSemantics true asks for the POSIX rename; false for the plain one (replace if it exists).
/// @return true renamed; false otherwise.
bool OsFileRenameByHandle(HANDLE a_hfile, const wchar_t* a_wszNewPath, bool a_bPosixSemantics);

/// What tells one version of a file at one path from another. A whole-file
/// write makes a new file, so the index changes with every save even where
/// two saves carry the same time: FAT keeps times in 2-second steps.
struct OsFileVersion
{
    int64_t m_llWriteTime;   ///< last-write time, a FILETIME as a 64-bit number
    uint64_t m_ullSize;      ///< size in bytes
    uint64_t m_ullIndex;     ///< the file's index on its volume (the path's volume does not change while mounted)
};

/// Reads the version of the file open as a_hfile (a handle with
/// FILE_READ_ATTRIBUTES, or opened for its attributes only) into a_pversion, which the caller owns.
/// False, and a_pversion all zeros, when the system cannot tell; any thread.
/// @param a_hfile the open file, borrowed.
/// @param a_pversion receives the version; must not be null.
/// @return true read; false when the system cannot tell.
bool OsFileVersionOf(HANDLE a_hfile, OsFileVersion* a_pversion);
/// True when a_version1 and a_version2 are the same version: same time, size and index. Any thread.
/// @param a_version1 one version.
/// @param a_version2 the other.
/// @return whether all three fields are equal.
bool OsFileSameVersion(const OsFileVersion& a_version1, const OsFileVersion& a_version2);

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
    /// @param a_dwPatienceMs the most the pauses add up to, in milliseconds.
    /// @param a_bAccessDeniedPasses true to count ERROR_ACCESS_DENIED as a hold.
    explicit OsFileHoldRetry(DWORD a_dwPatienceMs = OS_FILE_HOLDPATIENCEMS, bool a_bAccessDeniedPasses = false);
    /// True when a_dwError (a system error code) is a hold this object waits out.
    /// @param a_dwError the error of the failed call.
    /// @return true for a sharing or lock violation (and access denied when asked); false otherwise.
    bool IsHold(DWORD a_dwError) const;
    /// True, after a pause, when a_dwError (a system error code) is a hold and
    /// patience remains; false when the call should fail with that error.
    /// @param a_dwError the error of the failed call; the last error is set to it again after the pause.
    /// @return true: try the call again; false: give up.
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
/// a later write of the same file (the next one, unless this process saved the
/// file less than a second before and its folder has not changed since). The new version is named
/// "<file name>.~<process id>.<thread id>" in hexadecimal, so a thread writes one new version of a file at a
/// time, and one thread uses an object.
class COsFileReplacement
{
public:
    /// An object with no new version started.
    COsFileReplacement();
    ~COsFileReplacement();   ///< discards a new version that was not committed
    COsFileReplacement(const COsFileReplacement&) = delete;
    COsFileReplacement& operator=(const COsFileReplacement&) = delete;

    /// Starts the new version of a_szPath; a_u32Length, when not 0, is the
    /// length the caller will write, reserved at once where the file system reserves space. 0 started; 258 the file
    /// is read-only; 3 a path with no room for the new version's name; the
    /// status of the failing system call otherwise. A new version begun before is discarded first.
    /// @param a_szPath the file (UTF-8); it need not exist. Null or past the path limit gives 3.
    /// @param a_u32Length the bytes the caller will write, or 0 when not known.
    /// @return 0 started; 258 the file is read-only or a folder, or access is denied; 3 a null path, one past the
    /// limit or with no room for the new version's name; otherwise the status of the failing system call (a link
    /// that leads nowhere, the new version's creation, its access list, the claim of its length on a full disk):
    /// 257, 258, 259, 260, 261 or 1 (a full disk among them).
    EOSSTS Begin(const char* a_szPath, uint32_t a_u32Length);
    /// Appends bytes; false (and every later call false) once one write failed.
    /// @param a_pvData the bytes, copied to the new version.
    /// @param a_u32Bytes how many; 0 writes nothing (true).
    /// @return true written; false without a begun version, or once a write failed or fell short (Commit then
    /// answers that failure's status).
    bool Write(const void* a_pvData, uint32_t a_u32Bytes);
    /// Puts the new version in place: 0, or the status of the first failure
    /// (write, flush, rename); on failure the file is unchanged. The
    /// new version keeps the old file's hidden, system and archive attributes,
    /// its access list, and its owner where the process may set it. A symbolic
    /// link at the path stays: the file it leads to is replaced. The rename
    /// passes readers that share delete where the system offers POSIX
    /// semantics (Windows 10 1607 and later, NTFS); a rename held up by another
    /// program's open handle is tried again for about a second.
    /// @return 0 in place; 1 no version begun (or Begin failed); else the status of the first failure: a write's
    /// (a full disk is 1), the flush or the rename (258 or 260 when another program held the
    /// file past the second).
    EOSSTS Commit();
    /// Drops the new version; the file stays as it was.
    void Discard();
    /// The version (write time, size and file index) the new version
    /// carried when it took the file's name, all zeros before a successful
    /// Commit. Taken from the new version itself, not read back by path:
    /// another process's save right after ours must not pass for ours.
    /// @return the version, owned by this object and valid while it lives (the next Begin clears it).
    const OsFileVersion& Written() const { return m_versionWritten; }

private:
    EOSSTS ClaimLength(uint32_t a_u32Length);
    void StampWriteTime();
    EOSSTS PutInPlace();

    OsHandle<OsFileHandleTraits> m_hfile;   // the new version, open while it is written
    EOSSTS m_stsWrite;
    OsFileVersion m_versionWritten;
    wchar_t m_wszTarget[OS_PATH_SIZE];
    wchar_t m_wszNew[OS_PATH_SIZE];
};
