// The built-in values every configuration starts from.
#pragma once

#include "os_cosbase.h"

struct OsCfgDefault
{
    int32_t m_lSection;
    int32_t m_lTag;
    const char* m_szValue;
};

// Constant defaults (the ones that point at fields of the configuration are
// written by SetDefaults itself).
extern const OsCfgDefault s_aoscfgdefault[];
extern const size_t s_sizetOsCfgDefaults;

// The stop forgets the RIZOZERUD_VERSION text read by the defaults.
void OsCfgResetRizoZerud();
