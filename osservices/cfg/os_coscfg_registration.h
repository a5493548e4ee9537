// Reading the flat element documents of the service start: the registration
// document and the service-arguments document.
#pragma once

#include "os_coscfg.h"

// Copies the value of <a_szName>...</a_szName> into a_szValue (cut to fit).
// False, with an empty value, when the element or its closing text is missing.
bool OsCfgReadElement(const char* a_szDocument, const char* a_szName, char* a_szValue, int32_t a_lCapacity);

// Reads a log path or filter element: a _T("...") wrapping is removed, and
// "0" or "NULL" (any case) read as no value.
bool OsCfgReadLogElement(const char* a_szDocument, const char* a_szName, char* a_szValue, int32_t a_lCapacity);

// Fills the version block from <version> or, without it, from the file version
// of the application module.
void OsCfgReadVersion(const char* a_szDocument, OsCfgVersion a_aszVersion);

EOSCFGENTITY OsCfgEntityFromText(const char* a_szEntity);
