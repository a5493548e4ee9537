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
/// its first 256 characters.
bool TaskGetId(const char* a_szXml, uint64_t* a_pu64Id);
/// The reply number of a task message; false when it has none.
bool TaskGetReply(const char* a_szXml, uint64_t* a_pu64Reply);
/// The byte count of a task message; false when it has none.
bool TaskGetBytes(const char* a_szXml, uint64_t* a_pu64Bytes);

/// Whether a_szString occurs in a_szXml: anywhere when a_lLimit is below 0,
/// otherwise wholly within its first a_lLimit characters.
bool XmlContains(const char* a_szXml, const char* a_szString, int32_t a_lLimit);
/// Whether both strings occur, by the same rule.
bool XmlContainsBoth(const char* a_szXml, const char* a_szFirst, const char* a_szSecond, int32_t a_lLimit);
