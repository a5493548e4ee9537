/// @file
/// Task messages: the numbers of a "<task " message read without parsing it,
/// and bounded containment tests on XML text.
///
/// A task message begins like <task id='7' reply='0' bytes='1024' ...>; only
/// the prefix and those three properties matter, in any order.
#pragma once

#include "os_cosbase.h"

/// The decimal value of id='...', reply='...' or bytes='...' of a task message,
/// read as a saturating signed 32-bit number and sign-extended. False when the
/// text is not a task message or the property is not in its start tag within
/// its first 256 characters. Any thread. This one reads id='...'.
/// @param a_szXml the message; null gives false (a warning line), as does a text that does not begin "<task ".
/// @param a_pu64Id receives the number; null gives false (a warning line). Untouched when false.
/// @return true when the number was read.
bool TaskGetId(const char* a_szXml, uint64_t* a_pu64Id);
/// The reply number of a task message; false when it has none. As TaskGetId, for reply='...'.
/// @param a_szXml the message; null gives false.
/// @param a_pu64Reply receives the number; null gives false.
/// @return true when the number was read.
bool TaskGetReply(const char* a_szXml, uint64_t* a_pu64Reply);
/// The byte count of a task message; false when it has none. As TaskGetId, for bytes='...'.
/// @param a_szXml the message; null gives false.
/// @param a_pu64Bytes receives the number; null gives false.
/// @return true when the number was read.
bool TaskGetBytes(const char* a_szXml, uint64_t* a_pu64Bytes);

/// Whether a_szString occurs in a_szXml: anywhere when a_lLimit is below 0,
/// otherwise wholly within its first a_lLimit characters. Any thread.
/// @param a_szXml the text; null gives false (a warning line).
/// @param a_szString the text looked for; null gives false (a warning line).
/// @param a_lLimit how many characters of a_szXml count; below 0 for all.
/// @return true when found.
bool XmlContains(const char* a_szXml, const char* a_szString, int32_t a_lLimit);
/// Whether both strings occur, by the same rule. Any thread.
/// @param a_szXml the text; null gives false.
/// @param a_szFirst the first text looked for.
/// @param a_szSecond the second text looked for.
/// @param a_lLimit how many characters of a_szXml count; below 0 for all.
/// @return true when both are found.
bool XmlContainsBoth(const char* a_szXml, const char* a_szFirst, const char* a_szSecond, int32_t a_lLimit);
