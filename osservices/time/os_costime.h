/// @file
/// Time records, the 17-digit timestamp, differences and sleeps.
#pragma once

#include "os_cosbase.h"

class COsTime;

/// A broken-down time, field for field a SYSTEMTIME.
struct OsTimeRecord
{
    /// Year (four digits).
    uint16_t m_u16Year;
    uint16_t m_u16Month;       ///< 1-12
    uint16_t m_u16DayOfWeek;   ///< 0 = Sunday
    uint16_t m_u16Day;         ///< day of the month
    /// Hour, 0 to 23.
    uint16_t m_u16Hour;
    /// Minute.
    uint16_t m_u16Minute;
    /// Second.
    uint16_t m_u16Second;
    /// Millisecond.
    uint16_t m_u16Millisecond;
};

/// Size of the timestamp text: 17 digits and the terminator.
const int32_t OS_TIME_STAMPSIZE = 18;

/// Local time: now (milliseconds included) for calendar time 0, else the
/// given calendar time (seconds since 1970 UTC) with milliseconds 0.
EOSSTS OsTimeGetLocal(OsTimeRecord* a_ptimerecord, int64_t a_llTime);
/// The current UTC time.
EOSSTS OsTimeGetUtc(OsTimeRecord* a_ptimerecord);
/// A millisecond counter for measuring intervals.
int64_t OsTimeNow();
/// Sleeps a_lMilliseconds.
void OsTimeSleep(int32_t a_lMilliseconds);

/// "yyyymmddhhmmssmmm" into a buffer of at least 18 characters.
EOSSTS OsTimeStamp(const OsTimeRecord* a_ptimerecord, char* a_szTime, int32_t a_lTimeSize);

/// A file time (100 ns units, no time-zone change) as a record, and back;
/// false when the record holds no valid date.
void OsTimeFromFileTime(const FILETIME& a_ft, OsTimeRecord* a_ptimerecord);
/// A time record as a FILETIME; false for an invalid record.
bool OsTimeToFileTime(const OsTimeRecord& a_timerecord, FILETIME* a_pft);

/// Milliseconds from the second record to the first; -1 when either is null.
int64_t OsTimeCompare(const OsTimeRecord* a_ptimerecordFirst, const OsTimeRecord* a_ptimerecordSecond);

// ---------------------------------------------------------------------------
// The periodic timer: a callback on a worker thread of its own, the period
// counted from the end of one callback to the start of the next.
// ---------------------------------------------------------------------------
#include "os_costhread.h"

/// A timer's callback, given the timer's data word.
typedef void (*OsTimerCallback)(uint32_t a_u32Data);

class COsTimeImpl
{
public:
    COsThread m_osthread;           ///< owns the timer's worker and its stop event
    int32_t m_lPeriod;              ///< milliseconds between callbacks
    OsTimerCallback m_oscallbackTimer;
    uint32_t m_u32Data;             ///< handed to the callback
};

/// Time records and timers: one timer per object, which runs a callback on its own thread.
class COsTime
{
public:
    COsTime();
    ~COsTime();
    COsTime(const COsTime&) = delete;
    COsTime& operator=(const COsTime&) = delete;

    /// 0 started; 1 refused (period not positive, no callback, already running).
    EOSSTS StartTimer(int32_t a_lPeriod, OsTimerCallback a_oscallbackTimer, uint32_t a_u32Data);
    /// Asks the worker to end; does not wait. Always 0.
    EOSSTS StopTimer();
    /// OS_THREAD_ALIVE (2) while the worker runs, else 1.
    int32_t IsTimerRunning();
    /// The running timer's callback.
    OsTimerCallback GetTimerCallback();
    /// The running timer's data word.
    uint32_t GetTimerData();

    /// The implementation; null when its creation failed.
    COsTimeImpl* m_postimeimpl;
};

/// The timer's thread procedure: receives the thread object, whose argument is the COsTime.
uint32_t OsTimerProcStart(void* a_pvArg);
