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
EOSSTS GetEnv(const char* a_szEnvName, const char* a_szDefault, size_t a_sizetBytes, char* a_szValue,
              bool a_bUtf8 = false);

/// "true"/"1" and "false"/"0" (any case); anything else gives the default.
bool GetEnvBool(const char* a_szEnvName, bool a_bDefault);

/// The decimal value of the variable's leading digits, or the default.
int32_t GetEnvInt(const char* a_szEnvName, int32_t a_lDefault);

/// True when no variable of that name exists (an empty one exists).
bool IsEnvMissing(const char* a_szEnvName);

/// Sets a variable of the process environment, which children inherit; a null value removes it.
EOSSTS SetEnv(const char* a_szEnvName, const char* a_szValue);

/// Reads the raw data of a registry value: a_szKey is "key\value" below the root
/// (slashes count as backslashes); a path without a backslash names the key's default value.
/// 0 read; 3 a bad argument, no such key or value, or a value larger than a_sizetBytes;
/// 2 a text value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) stored without its terminator
/// that fills the buffer, which then holds the empty text. Text always comes back
/// terminated: the registry keeps it as it was written, and a terminator missing
/// there is added behind the data.
EOSSTS GetRegistryValue(EOSCFGREGISTRY a_eoscfgregistry, const char* a_szKey, void* a_szBuffer, size_t a_sizetBytes);
