// The file module's functions on names: path text, existence and directory
// searches, deletion, move and copy, directory creation, access grants and
// attributes, the current directory and temporary names.
//
// Paths are UTF-8 in buffers of OS_PATH_SIZE bytes; every call into the system
// goes through its wide interface. None of these functions needs the services
// to be started.
#pragma once

#include "os_cosbase.h"
#include "os_cosfile_object.h"
#include "os_costime.h"

// What a directory entry is.
enum EOSFILEKIND : int32_t
{
    OS_FILEKIND_NONE = 0,        // nothing found
    OS_FILEKIND_DIRECTORY = 1,
    OS_FILEKIND_FILE = 2,
    OS_FILEKIND_SYSTEMFILE = 3   // a file with the system attribute
};

// Access to a file (OS_FILEACCESS_UNCHANGED only for OsFileGrantAccess).
enum EOSFILEACCESS : int32_t
{
    OS_FILEACCESS_READ = 1,
    OS_FILEACCESS_WRITE = 2,
    OS_FILEACCESS_READWRITE = 3,
    OS_FILEACCESS_UNCHANGED = 4
};

// One entry of a directory search; the caller owns it.
struct OsFileInfo
{
    char m_szName[OS_PATH_SIZE];       // as stored on disk
    char m_szLowerName[OS_PATH_SIZE];
    char m_szFullPath[OS_PATH_SIZE];   // absolute; "." and ".." end in "\." and "\.."
    uint32_t m_u32Size;                // low 32 bits of the size
    EOSFILEKIND m_eosfilekind;
    EOSFILEACCESS m_eosfileaccess;     // read (read-only attribute) or read-write
    OsTimeRecord m_timerecordAccess;   // universal time
    OsTimeRecord m_timerecordWrite;    // universal time
    HANDLE m_hFind;                    // the open search, null when none
};

// ---------------------------------------------------------------------------
// Path text. Every run of slashes and backslashes becomes one separator; two
// leading backslashes (a network path) stay as they are.
// ---------------------------------------------------------------------------
void OsFilePathNormalize(char* a_szPath, char a_chSeparator);
void OsFilePathCopy(char* a_szDest, int32_t a_lSize, const char* a_szSource);
void OsFilePathAppend(char* a_szDest, int32_t a_lSize, const char* a_szComponent);
void OsFilePathTrim(char* a_szPath);
void OsFilePathExe(char* a_szPath, int32_t a_lSize);
// Normalises in place; the directory length is the position of the last
// backslash (0 without one), the name what follows it. Both outputs optional.
void OsFilePathSplit(char* a_szPath, int32_t* a_plDirectoryLength, char** a_pszName);
// True for one plain folder or file name: not empty, not "." or "..", no
// separators, drive colon, wildcards or characters no file name may hold.
bool OsFilePathIsPlainName(const char* a_szName);
EOSSTS OsFilePathAbsolute(char* a_szAbsolute, int32_t a_lSize, const char* a_szName);
EOSSTS OsFileGetCurrentDirectory(char* a_szDirectory, int32_t a_lSize);
EOSSTS OsFileSetCurrentDirectory(const char* a_szDirectory);

// ---------------------------------------------------------------------------
// Existence and search.
// ---------------------------------------------------------------------------
bool OsFileExists(const char* a_szFilename);
EOSSTS OsFileFindFirst(const char* a_szFilename, OsFileInfo* a_posfileinfo);   // 257: nothing matches
EOSSTS OsFileFindNext(OsFileInfo* a_posfileinfo);                              // 257: no more
EOSSTS OsFileFindClose(OsFileInfo* a_posfileinfo);

// ---------------------------------------------------------------------------
// Changing the file system.
// ---------------------------------------------------------------------------
// Deletes a directory (kind 1, with everything below it when recursive) or a
// file (kind 2). The path must be of the kind given; wildcards are refused.
EOSSTS OsFileDelete(const char* a_szFilename, EOSFILEKIND a_eosfilekind, bool a_bRecursive);
EOSSTS OsFileMove(const char* a_szFilename, const char* a_szNewFilename);
EOSSTS OsFileCopy(const char* a_szFilename, const char* a_szNewFilename);   // never overwrites
void OsFileCopyTree(const char* a_szSource, const char* a_szDestination, bool a_bRecursive);
// 0 created (with any missing levels above), 261 already there, 1 failure.
EOSSTS OsFileCreateDirectory(const char* a_szDirectory, SECURITY_ATTRIBUTES* a_psa);
// Replaces the explicit access list by grants to everyone and the local users group.
EOSSTS OsFileGrantAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess);
// Read-only (access 1) or normal attributes (3), for a whole tree when recursive.
EOSSTS SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_bRecursive, int32_t a_lDepth);
EOSSTS OsFileGetTempDirectory(char* a_szTempDir, int32_t a_lSize);
EOSSTS OsFileGetTempName(const char* a_szTempDir, char* a_szTempName, const char* a_szTempPrefix, int32_t a_lSize);
