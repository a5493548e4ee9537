/// @file
/// The profile engine: INI files read and changed through a process-wide cache
/// of eight files, each held as its non-empty lines.
#pragma once

#include "os_cosbase.h"

/// INI files the profile cache holds at once.
const int OS_PROFILE_SLOTS = 8;
/// Largest INI file the cache reads, in bytes.
const int32_t OS_PROFILE_DATASIZE = 131072;

/// 0 and the value; 1 and an empty out when the file, the section or the key is missing.
/// Sections and keys are matched without case; a key line is "key=value" (no blank before the '='), and the
/// value is the rest of the line as it stands. A cached file that changed on disk is read again first. The
/// process-wide cache is locked around the call: any thread.
/// @param a_szFile the INI file's path (UTF-8), normalised; 259 bytes at most.
/// @param a_szSection the section name, without brackets.
/// @param a_szKey the key; an empty key finds nothing.
/// @param a_szOut receives the value, always terminated; emptied first (also on failure).
/// @param a_lOutSize a_szOut's size in bytes, terminator included.
/// @return 0 the whole value was copied; 2 the value did not fit: a_szOut holds its first a_lOutSize - 1
/// bytes, terminated; 1 the file, the section or the key is missing, the file cannot be read (held by another
/// program, access denied), or a_szFile, a_szSection, a_szKey or a_szOut is null; 3 a_lOutSize is 0 or
/// less, or the path is too long (an error line).
EOSSTS OsProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                    int32_t a_lOutSize);
/// Changes or adds the key in the cached copy and marks it dirty. A missing section is added at the end, a new
/// key after the section's last key. The file is loaded when it is not cached (a missing file gives an empty
/// copy) but a cached copy is not checked against the disk. With eight other files cached, all of them are
/// written back (when dirty) and dropped first. Any thread (the cache is locked around the call).
/// @param a_szFile the INI file's path (UTF-8); 259 bytes at most.
/// @param a_szSection the section name, without brackets.
/// @param a_szKey the key; empty is refused within an existing section.
/// @param a_szValue the value, copied; null is refused (nothing deletes a key).
/// @return 0 set (the copy is dirty until OsProfileWrite); 1 a null argument, an empty key, a file over 128 KB
/// once changed (the copy is unchanged), no memory for the copy, or a file that cannot be read; 258 or 260 the
/// file exists but access is denied or another program holds it; 3 the path is too long (an error line).
EOSSTS OsProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue);
/// Writes the cached copy back when it is dirty: the whole text goes to a new file beside it, which then takes
/// the file's name in one rename, so the file on disk is the old or the new version, never a cut one. Any
/// thread (the cache is locked around the call).
/// @param a_szFile the INI file's path (UTF-8); 259 bytes at most.
/// @return 0 written, or nothing to write (the copy is not dirty); 1 a null path, a file not in the cache, or
/// the write failed (read-only file, full disk, a rename held up by another program for about a second): the
/// file is unchanged and the copy stays dirty; 3 the path is too long (an error line).
EOSSTS OsProfileWrite(const char* a_szFile);

/// Drops every cached file without writing it (the destruction of a configuration). Takes no lock: no
/// other thread may use the profiles meanwhile.
void OsProfileFreeAll();
/// The service stop: the table empty and the lock free. As OsProfileFreeAll, no other thread may use the
/// profiles meanwhile.
void OsProfileReset();
