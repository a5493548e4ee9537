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
/// given calendar time (seconds since 1970 UTC) with milliseconds 0. Any thread.
/// @param a_ptimerecord receives the time; null is refused.
/// @param a_llTime 0 for now, else a calendar time in seconds since 1970 UTC.
/// @return 0 filled; 1 the calendar time has no local form (negative, or past the year 3000); 3 null record.
EOSSTS OsTimeGetLocal(OsTimeRecord* a_ptimerecord, int64_t a_llTime);
/// The current UTC time. Any thread.
/// @param a_ptimerecord receives the time; null is refused.
/// @return 0 filled; 3 null record.
EOSSTS OsTimeGetUtc(OsTimeRecord* a_ptimerecord);
/// The calendar time: whole seconds since 1970 UTC, from the system clock (it follows clock changes). Any
/// thread.
/// @return the seconds since 1970 UTC.
int64_t OsTimeNow();
/// Sleeps a_lMilliseconds; 0 or less returns at once. Any thread.
/// @param a_lMilliseconds the time to sleep.
void OsTimeSleep(int32_t a_lMilliseconds);

/// "yyyymmddhhmmssmmm" into a buffer of at least 18 characters. Any thread.
/// @param a_ptimerecord the time to write; must not be null.
/// @param a_szTime the destination, zeroed over a_lTimeSize bytes first; null is refused.
/// @param a_lTimeSize its size in characters; at least OS_TIME_STAMPSIZE (18).
/// @return 0 written; 1 a null buffer or a size below 18 (a warning line; the buffer is untouched).
EOSSTS OsTimeStamp(const OsTimeRecord* a_ptimerecord, char* a_szTime, int32_t a_lTimeSize);

/// A file time (100 ns units, no time-zone change) as a record. A file time the system cannot convert gives
/// a record of zeros. Any thread.
/// @param a_ft the file time.
/// @param a_ptimerecord receives the record; must not be null.
void OsTimeFromFileTime(const FILETIME& a_ft, OsTimeRecord* a_ptimerecord);
/// A time record as a FILETIME (no time-zone change; the day of the week is ignored). Any thread.
/// @param a_timerecord the record.
/// @param a_pft receives the file time; must not be null.
/// @return true converted; false when the record holds no valid date or time.
bool OsTimeToFileTime(const OsTimeRecord& a_timerecord, FILETIME* a_pft);

/// Milliseconds from the second record to the first; -1 when either is null. Records of the same day are
/// compared by their time of day alone; others through their file times. Any thread.
/// @param a_ptimerecordFirst the later time, usually; null gives -1 (a warning line).
/// @param a_ptimerecordSecond the earlier time; null gives -1 (a warning line).
/// @return first minus second in milliseconds (negative when the first is earlier); also -1, with a warning
/// line, when either record of different days holds no valid date.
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

/// Time records and timers: one timer per object, which runs a callback on its own thread. The owner starts
/// and stops the timer from one thread at a time; the getters may be called from any thread.
class COsTime
{
public:
    COsTime();
    ~COsTime();
    COsTime(const COsTime&) = delete;
    COsTime& operator=(const COsTime&) = delete;

    /// 0 started; 1 refused (period not positive, no callback, already running).
    /// The callback runs on the timer's worker, first after one period, then a period after each return; it must
    /// not stop or destroy this object. A timer whose worker ended is cleaned up and started again.
    /// @param a_lPeriod milliseconds between callbacks; positive.
    /// @param a_oscallbackTimer the callback, run on the worker thread; not null.
    /// @param a_u32Data handed to every call of the callback.
    /// @return 0 started (also when the worker thread itself could not be created: that is logged, and
    /// IsTimerRunning answers 1); 1 a period not positive, a null callback, a timer already running on this
    /// object or no implementation.
    EOSSTS StartTimer(int32_t a_lPeriod, OsTimerCallback a_oscallbackTimer, uint32_t a_u32Data);
    /// Asks the worker to end; does not wait. Always 0. A callback already running completes; the destructor
    /// waits for the worker (up to its stop bounds).
    /// @return 0.
    EOSSTS StopTimer();
    /// OS_THREAD_ALIVE (2) while the worker runs, else 1. Any thread.
    /// @return 2 running; 1 not (or no implementation).
    int32_t IsTimerRunning();
    /// The running timer's callback. Any thread.
    /// @return the callback given to StartTimer; null when no timer ran or it ended by a stop.
    OsTimerCallback GetTimerCallback();
    /// The running timer's data word. Any thread.
    /// @return the word given to StartTimer; 0 when no timer ran or it ended by a stop.
    uint32_t GetTimerData();

    /// The implementation; null when its creation failed.
    COsTimeImpl* m_postimeimpl;
};

/// The timer's thread procedure: receives the thread object, whose argument is the COsTime. StartTimer runs it;
/// a program does not.
/// @param a_pvArg the COsThread of the timer; null ends at once (an error line).
/// @return 0.
uint32_t OsTimerProcStart(void* a_pvArg);
