// Processor records of the platform cache, filled with the processor
// identification instruction on each processor of the affinity mask.
#pragma once

#include "os_cosbase.h"

struct OsProcessorRecord
{
    int32_t m_lIndex;
    char m_szVendor[13];
    int32_t m_lFamily;
    int32_t m_lModel;
    char m_szBrand[49];
    int32_t m_lStepping;
    int32_t m_lSpeed;          // MHz; -1 when its registry key cannot be opened
    int32_t m_lCacheSize;      // second-level cache in KB
    int32_t m_lReserved;
    int32_t m_lProcessWordSize;
    int32_t m_lMachineWordSize;
    uint8_t m_byFpu, m_byMmx, m_bySse, m_bySse2, m_bySse3, m_bySsse3, m_bySse41, m_bySse42, m_bySse4a, m_byPopcnt,
        m_by3dnow;
    // The other leaf-1 flags of the fourth register (bits 1-9, 11-19, 21-22, 24, 27, 28), by bit number.
    uint8_t m_abyOtherFlags[32];
};

// Fills one record for the processor the calling thread runs on.
void OsProcessorIdentify(OsProcessorRecord* a_posrecord, int32_t a_lIndex, int32_t a_lProcessWordSize,
                         int32_t a_lMachineWordSize);

// Fills records for the processors of the process's affinity mask, in mask
// order, at most a_lRecords; returns how many were filled.
int32_t OsProcessorFillRecords(OsProcessorRecord* a_aosrecord, int32_t a_lRecords, int32_t a_lProcessWordSize,
                               int32_t a_lMachineWordSize);
