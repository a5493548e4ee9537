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
EOSSTS OsProfileGet(const char* a_szFile, const char* a_szSection, const char* a_szKey, char* a_szOut,
                    int32_t a_lOutSize);
/// Changes or adds the key in the cached copy and marks it dirty.
EOSSTS OsProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue);
/// Writes the cached copy back when it is dirty.
EOSSTS OsProfileWrite(const char* a_szFile);

/// Drops every cached file without writing it (the destruction of a configuration).
void OsProfileFreeAll();
/// The service stop: the table empty and the lock free.
void OsProfileReset();
