// The time functions: records from the clock or a calendar time, the
// timestamp text, differences and sleeps. They keep no state.
#include "os_costime.h"
#include "os_cosstring.h"

#include <cstring>
#include <ctime>

// The memcpy calls below depend on this: a record that grew past a SYSTEMTIME would copy bytes
// that are not there, so a size change stops the build instead.
static_assert(sizeof(OsTimeRecord) == sizeof(SYSTEMTIME), "a time record is a SYSTEMTIME");

namespace
{
// Byte-for-byte copy, valid only because the record's fields follow SYSTEMTIME's order and the
// size check above holds.
void FromSystemTime(const SYSTEMTIME& a_st, OsTimeRecord* a_ptimerecord)
{
    memcpy(a_ptimerecord, &a_st, sizeof(*a_ptimerecord));
}

SYSTEMTIME ToSystemTime(const OsTimeRecord& a_timerecord)
{
    SYSTEMTIME st;
    memcpy(&st, &a_timerecord, sizeof(st));
    return st;
}

// _localtime64_s answers 0 on success; any other answer becomes false and, in OsTimeGetLocal, a
// failure status with an error line.
bool LocalBrokenDown(int64_t a_llTime, struct tm* a_ptm)
{
    __time64_t t = static_cast<__time64_t>(a_llTime);
    return _localtime64_s(a_ptm, &t) == 0;
}

// Worked example: 13:45:30.250 gives 46,800,000 + 2,700,000 + 30,000 + 250 = 49,530,250; the
// largest value, 86,399,999, fits an int32_t.
int32_t MillisecondsOfDay(const OsTimeRecord& a_timerecord)
{
    return a_timerecord.m_u16Hour * 3600000 + a_timerecord.m_u16Minute * 60000 + a_timerecord.m_u16Second * 1000 +
           a_timerecord.m_u16Millisecond;
}

// Joins the two halves of the FILETIME into one count of 100 ns ticks; false when
// SystemTimeToFileTime rejects the record, and the count is then left untouched.
bool ToTicks(const OsTimeRecord& a_timerecord, int64_t* a_pllTicks)
{
    FILETIME ft;
    if (!OsTimeToFileTime(a_timerecord, &ft)) return false;
    *a_pllTicks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return true;
}
}  // namespace

void OsTimeFromFileTime(const FILETIME& a_ft, OsTimeRecord* a_ptimerecord)
{
    // Zeroed first so that a file time FileTimeToSystemTime cannot convert leaves a record of
    // zeros rather than stack garbage.
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&a_ft, &st);
    FromSystemTime(st, a_ptimerecord);
}

bool OsTimeToFileTime(const OsTimeRecord& a_timerecord, FILETIME* a_pft)
{
    SYSTEMTIME st = ToSystemTime(a_timerecord);
    return SystemTimeToFileTime(&st, a_pft) != FALSE;
}

EOSSTS OsTimeGetLocal(OsTimeRecord* a_ptimerecord, int64_t a_llTime)
{
    if (!a_ptimerecord)
    {
        OSLOG(OS_LOG_ERROR, "a_ptimerecord is NULL...");
        return OS_STS_BADARGUMENT;
    }
    // Time 0 means now, read with GetLocalTime so milliseconds are filled; the calendar-time path
    // below has only whole seconds, hence the 0 at the end.
    if (a_llTime == 0)
    {
        SYSTEMTIME st;
        GetLocalTime(&st);
        FromSystemTime(st, a_ptimerecord);
        return OS_STS_SUCCESS;
    }
    struct tm tmLocal = {};
    if (!LocalBrokenDown(a_llTime, &tmLocal))
    {
        OSLOG(OS_LOG_ERROR, "localtime failed...");
        return OS_STS_FAILURE;
    }
    // struct tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
    a_ptimerecord->m_u16Year = static_cast<uint16_t>(tmLocal.tm_year + 1900);
    a_ptimerecord->m_u16Month = static_cast<uint16_t>(tmLocal.tm_mon + 1);
    a_ptimerecord->m_u16DayOfWeek = static_cast<uint16_t>(tmLocal.tm_wday);
    a_ptimerecord->m_u16Day = static_cast<uint16_t>(tmLocal.tm_mday);
    a_ptimerecord->m_u16Hour = static_cast<uint16_t>(tmLocal.tm_hour);
    a_ptimerecord->m_u16Minute = static_cast<uint16_t>(tmLocal.tm_min);
    a_ptimerecord->m_u16Second = static_cast<uint16_t>(tmLocal.tm_sec);
    a_ptimerecord->m_u16Millisecond = 0;
    return OS_STS_SUCCESS;
}

EOSSTS OsTimeGetUtc(OsTimeRecord* a_ptimerecord)
{
    if (!a_ptimerecord)
    {
        OSLOG(OS_LOG_ERROR, "a_ptimerecord is NULL...");
        return OS_STS_BADARGUMENT;
    }
    SYSTEMTIME st;
    GetSystemTime(&st);
    FromSystemTime(st, a_ptimerecord);
    return OS_STS_SUCCESS;
}

int64_t OsTimeNow()
{
    return static_cast<int64_t>(_time64(nullptr));
}

void OsTimeSleep(int32_t a_lMilliseconds)
{
    // Zero and negative values return at once; a negative value cast to DWORD would otherwise
    // become a very long wait.
    if (a_lMilliseconds > 0) Sleep(static_cast<DWORD>(a_lMilliseconds));
}

EOSSTS OsTimeStamp(const OsTimeRecord* a_ptimerecord, char* a_szTime, int32_t a_lTimeSize)
{
    if (!a_szTime)
    {
        OSLOG(OS_LOG_WARNING, "a_szTime is null...");
        return OS_STS_FAILURE;
    }
    // OS_TIME_STAMPSIZE is 17 digits plus the terminator, so a smaller buffer is refused before
    // anything is written.
    if (a_lTimeSize < OS_TIME_STAMPSIZE)
    {
        OSLOG(OS_LOG_WARNING, "a_lTimeSize must be at least 18...%d", static_cast<int>(a_lTimeSize));
        return OS_STS_FAILURE;
    }
    // The whole buffer is zeroed, so every byte after the 17 digits reads as a terminator.
    memset(a_szTime, 0, static_cast<size_t>(a_lTimeSize));
    // The precisions give the digits; the '0' flags beside them are redundant.
    OS_FORMAT_CHECK_OFF
    SStrPrintf(a_szTime, a_lTimeSize, "%0.4d%0.2d%0.2d%0.2d%0.2d%0.2d%0.3d", a_ptimerecord->m_u16Year,
               a_ptimerecord->m_u16Month, a_ptimerecord->m_u16Day, a_ptimerecord->m_u16Hour, a_ptimerecord->m_u16Minute,
               a_ptimerecord->m_u16Second, a_ptimerecord->m_u16Millisecond);
    // Each field is padded to its precision: hour 9 gives "09", millisecond 5 gives "005".
    OS_FORMAT_CHECK_ON
    return OS_STS_SUCCESS;
}

int64_t OsTimeCompare(const OsTimeRecord* a_ptimerecordFirst, const OsTimeRecord* a_ptimerecordSecond)
{
    if (!a_ptimerecordFirst || !a_ptimerecordSecond)
    {
        OSLOG(OS_LOG_WARNING, "argument is null...");
        return -1;
    }
    const OsTimeRecord& first = *a_ptimerecordFirst;
    const OsTimeRecord& second = *a_ptimerecordSecond;
    // Same day: only the time of day counts, with no FILETIME conversion; 10:00:00.000 against
    // 09:59:59.500 gives 36,000,000 - 35,999,500 = 500.
    if (first.m_u16Year == second.m_u16Year && first.m_u16Month == second.m_u16Month && first.m_u16Day == second.m_u16Day)
    {
        return static_cast<int64_t>(MillisecondsOfDay(first) - MillisecondsOfDay(second));
    }
    int64_t llFirst = 0;
    int64_t llSecond = 0;
    // A record that holds no valid date has no difference to give.
    if (!ToTicks(first, &llFirst) || !ToTicks(second, &llSecond))
    {
        OSLOG(OS_LOG_WARNING, "SystemTimeToFileTime failed...");
        return -1;
    }
    // File-time ticks are 100 ns, so dividing by 10,000 gives milliseconds; one day of ticks,
    // 864,000,000,000, gives 86,400,000.
    return (llFirst - llSecond) / 10000;
}
