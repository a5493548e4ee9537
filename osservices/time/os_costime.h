// Time records, the 17-digit timestamp, differences and sleeps.
#pragma once

#include "os_cosbase.h"

// A broken-down time, field for field a SYSTEMTIME.
struct OsTimeRecord
{
    uint16_t m_u16Year;
    uint16_t m_u16Month;       // 1-12
    uint16_t m_u16DayOfWeek;   // 0 = Sunday
    uint16_t m_u16Day;         // day of the month
    uint16_t m_u16Hour;
    uint16_t m_u16Minute;
    uint16_t m_u16Second;
    uint16_t m_u16Millisecond;
};

// Size of the timestamp text: 17 digits and the terminator.
const int32_t OS_TIME_STAMPSIZE = 18;

// Local time: now (milliseconds included) for calendar time 0, else the
// given calendar time (seconds since 1970 UTC) with milliseconds 0.
EOSSTS OsTimeGetLocal(OsTimeRecord* a_ptimerecord, int64_t a_llTime);
EOSSTS OsTimeGetUtc(OsTimeRecord* a_ptimerecord);
int64_t OsTimeNow();
void OsTimeSleep(int32_t a_lMilliseconds);

// "yyyymmddhhmmssmmm" into a buffer of at least 18 characters.
EOSSTS OsTimeStamp(const OsTimeRecord* a_ptimerecord, char* a_szTime, int32_t a_lTimeSize);

// Milliseconds from the second record to the first; -1 when either is null.
int64_t OsTimeCompare(const OsTimeRecord* a_ptimerecordFirst, const OsTimeRecord* a_ptimerecordSecond);
