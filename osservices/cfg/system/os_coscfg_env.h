/// @file
/// Environment variables and registry values, with the library's argument
/// checks, defaults, size rules and log lines.
#pragma once

#include "os_cosbase.h"

#include <cstddef>

/// Registry roots that GetRegistryValue reads below.
enum EOSCFGREGISTRY : int32_t
{
    OS_CFGREGISTRY_LOCALMACHINE = 1,
    OS_CFGREGISTRY_CURRENTUSER = 2
};

/// Reads a variable into a_szValue (a_sizetBytes with the terminator). A missing
/// or empty variable gives the default (or the empty text without one). With
/// a_bUtf8 the variable is read through the wide interface and returned as UTF-8.
/// 0 success, 2 the value or the default does not fit (buffer left empty), 3 bad argument.
/// Any thread (the process environment is the system's, locked by it).
/// @param a_szEnvName the variable's name; null or empty is refused.
/// @param a_szDefault the text for a missing or empty variable; null for none (the buffer is then empty).
/// @param a_sizetBytes a_szValue's size in bytes, terminator included; 2 to 2,147,483,647.
/// @param a_szValue receives the value (or the default); null is refused.
/// @param a_bUtf8 true reads through the wide interface and gives UTF-8; false gives the ANSI code page's text.
/// @return 0 read (or the default, or empty); 2 the value or the default does not fit, or (UTF-8) no memory
/// for the wide copy; 3 a bad argument (an error line).
EOSSTS GetEnv(const char* a_szEnvName, const char* a_szDefault, size_t a_sizetBytes, char* a_szValue,
              bool a_bUtf8 = false);

/// "true"/"1" and "false"/"0" (any case); anything else gives the default (a warning line for an unknown
/// text), as does a missing or empty value, or one longer than 15 characters. Any thread.
/// @param a_szEnvName the variable's name; null gives false (a warning line), whatever the default.
/// @param a_bDefault the answer when the variable says neither.
/// @return the value read, or the default.
bool GetEnvBool(const char* a_szEnvName, bool a_bDefault);

/// The value as the runtime's atoi reads it (blanks, a sign, leading decimal digits: a text without digits is 0),
/// or the default when the variable is missing, empty or longer than 31 characters. Any thread.
/// @param a_szEnvName the variable's name; null gives 0 (a warning line).
/// @param a_lDefault the answer for a missing or empty variable.
/// @return the value, or the default.
int32_t GetEnvInt(const char* a_szEnvName, int32_t a_lDefault);

/// True when no variable of that name exists (an empty one exists). Any thread.
/// @param a_szEnvName the variable's name; null gives true (a warning line).
/// @return whether the variable is missing.
bool IsEnvMissing(const char* a_szEnvName);

/// Sets a variable of the process environment, which children inherit; a null value removes it. Any thread.
/// @param a_szEnvName the variable's name; null is refused.
/// @param a_szValue the value (ANSI code page), copied by the system; null removes the variable.
/// @return 0 set or removed (removing a missing variable too); 2 the system refused the value (an error line);
/// 3 a null name (an error line).
EOSSTS SetEnv(const char* a_szEnvName, const char* a_szValue);

/// Reads the raw data of a registry value: a_szKey is "key\value" below the root
/// (slashes count as backslashes); a path without a backslash names the key's default value.
/// 0 read; 3 a bad argument, no such key or value, or a value larger than a_sizetBytes;
/// 2 a text value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) stored without its terminator
/// that fills the buffer, which then holds the empty text. Text always comes back
/// terminated: the registry keeps it as it was written, and a terminator missing
/// there is added behind the data. Reads the 64-bit view from a 32-bit process too. Any thread.
/// @param a_eoscfgregistry the root: OS_CFGREGISTRY_LOCALMACHINE or OS_CFGREGISTRY_CURRENTUSER.
/// @param a_szKey "key\\value" below the root, 255 characters at most (a longer one is refused, not cut).
/// @param a_szBuffer receives the value's data as stored (text in the ANSI code page); null is refused.
/// @param a_sizetBytes a_szBuffer's size in bytes.
/// @return 0 read; 2 text without its terminator that fills the buffer (the buffer holds the empty text);
/// 3 a null argument, an unknown root, a key too long, no such key or value, access denied, or a value larger
/// than the buffer.
EOSSTS GetRegistryValue(EOSCFGREGISTRY a_eoscfgregistry, const char* a_szKey, void* a_szBuffer, size_t a_sizetBytes);
