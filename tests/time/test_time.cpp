// Time records, the timestamp text, differences and sleeps.
#include "os_costime.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Fields not passed in, such as the day of week, stay 0. Values are narrowed to uint16_t, so
// invalid values such as month 13 are passed on as given.
OsTimeRecord Record(int a_iYear, int a_iMonth, int a_iDay, int a_iHour, int a_iMinute, int a_iSecond, int a_iMs)
{
    OsTimeRecord record = {};
    record.m_u16Year = static_cast<uint16_t>(a_iYear);
    record.m_u16Month = static_cast<uint16_t>(a_iMonth);
    record.m_u16Day = static_cast<uint16_t>(a_iDay);
    record.m_u16Hour = static_cast<uint16_t>(a_iHour);
    record.m_u16Minute = static_cast<uint16_t>(a_iMinute);
    record.m_u16Second = static_cast<uint16_t>(a_iSecond);
    record.m_u16Millisecond = static_cast<uint16_t>(a_iMs);
    return record;
}
}  // namespace

TEST(TimeStamp, SeventeenDigitsAndTheTerminator)
{
    // Gives 4-digit year, 2-digit month, day, hour, minute and second, and 3-digit milliseconds:
    // 2026|03|07|09|05|04|021, which is 17 digits.
    OsTimeRecord record = Record(2026, 3, 7, 9, 5, 4, 21);
    char szTime[32];
    memset(szTime, 'x', sizeof(szTime));
    EXPECT_EQ(OS_STS_SUCCESS, OsTimeStamp(&record, szTime, OS_TIME_STAMPSIZE));
    EXPECT_STREQ("20260307090504021", szTime);
    // The buffer is filled with 'x' first, so any byte written beyond the stated size would show
    // here.
    EXPECT_EQ('x', szTime[OS_TIME_STAMPSIZE]) << "nothing past the size";

    memset(szTime, 'x', sizeof(szTime));
    EXPECT_EQ(OS_STS_SUCCESS, OsTimeStamp(&record, szTime, sizeof(szTime)));
    // With a 32-byte size, every byte from index 17 to 31 must be zero: the terminator and all the
    // rest.
    for (size_t i = 17; i < sizeof(szTime); ++i) EXPECT_EQ(0, szTime[i]) << "the whole buffer is cleared";

    memset(szTime, 'x', sizeof(szTime));
    // Seventeen bytes leave no room for the terminator, so the call fails before writing even the
    // first byte.
    EXPECT_EQ(OS_STS_FAILURE, OsTimeStamp(&record, szTime, 17));
    EXPECT_EQ('x', szTime[0]);
    EXPECT_EQ(OS_STS_FAILURE, OsTimeStamp(&record, nullptr, 18));
}

TEST(TimeCompare, SameDayAndAcrossDays)
{
    const struct
    {
        OsTimeRecord m_first, m_second;
        int64_t m_llExpected;
    } acases[] = {
        {Record(2026, 5, 1, 10, 0, 0, 250), Record(2026, 5, 1, 10, 0, 0, 0), 250},
        {Record(2026, 5, 1, 10, 0, 0, 0), Record(2026, 5, 1, 10, 0, 0, 250), -250},
        {Record(2026, 5, 2, 10, 0, 0, 0), Record(2026, 5, 1, 10, 0, 0, 0), 86400000},
        {Record(2026, 5, 1, 10, 0, 0, 0), Record(2026, 5, 2, 10, 0, 0, 0), -86400000},
        {Record(2027, 1, 1, 0, 0, 0, 1), Record(2026, 12, 31, 23, 59, 59, 999), 2},
        {Record(2026, 5, 1, 23, 59, 59, 999), Record(2026, 5, 1, 0, 0, 0, 0), 86399999},
    };
    for (const auto& c : acases) EXPECT_EQ(c.m_llExpected, OsTimeCompare(&c.m_first, &c.m_second));

    OsTimeRecord record = Record(2026, 5, 1, 0, 0, 0, 0);
    // A null record on either side, or an invalid date, gives -1.
    EXPECT_EQ(-1, OsTimeCompare(nullptr, &record));
    EXPECT_EQ(-1, OsTimeCompare(&record, nullptr));
    OsTimeRecord invalid = Record(2026, 13, 40, 0, 0, 0, 0);
    EXPECT_EQ(-1, OsTimeCompare(&invalid, &record));
}

TEST(TimeRecords, LocalAndUtcFromTheClock)
{
    EXPECT_EQ(OS_STS_BADARGUMENT, OsTimeGetLocal(nullptr, 0));
    EXPECT_EQ(OS_STS_BADARGUMENT, OsTimeGetUtc(nullptr));

    SYSTEMTIME stBefore;
    GetLocalTime(&stBefore);
    OsTimeRecord local = {};
    ASSERT_EQ(OS_STS_SUCCESS, OsTimeGetLocal(&local, 0));
    EXPECT_EQ(stBefore.wYear, local.m_u16Year);
    EXPECT_GE(local.m_u16Month, 1);
    EXPECT_LE(local.m_u16Month, 12);

    OsTimeRecord utc = {};
    ASSERT_EQ(OS_STS_SUCCESS, OsTimeGetUtc(&utc));
    SYSTEMTIME stUtc;
    GetSystemTime(&stUtc);
    OsTimeRecord after;
    // The SYSTEMTIME fields are copied byte for byte into a record, so the two types are treated
    // as having the same layout.
    memcpy(&after, &stUtc, sizeof(after));
    // utc was read before after, so the difference must be non-negative and below a minute.
    int64_t llDelta = OsTimeCompare(&after, &utc);
    EXPECT_GE(llDelta, 0);
    EXPECT_LT(llDelta, 60000);
}

TEST(TimeRecords, CalendarTimeConvertsToLocalWithoutMilliseconds)
{
    int64_t llNow = OsTimeNow();
    EXPECT_GT(llNow, 1700000000);   // after November 2023

    // The same instant through the system's own conversion.
    FILETIME ftUtc;
    ULARGE_INTEGER ticks;
    // Converts seconds since 1970 to FILETIME ticks: seconds times 10,000,000 hundred-nanosecond
    // units, plus the tick count from 1601 to 1970.
    ticks.QuadPart = static_cast<ULONGLONG>(llNow) * 10000000ULL + 116444736000000000ULL;
    ftUtc.dwLowDateTime = ticks.LowPart;
    ftUtc.dwHighDateTime = ticks.HighPart;
    FILETIME ftLocal;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&ftUtc, &ftLocal);
    FileTimeToSystemTime(&ftLocal, &st);

    OsTimeRecord record = {};
    // Set to 999 first, so the expected 0 proves that OsTimeGetLocal writes the millisecond field.
    record.m_u16Millisecond = 999;
    ASSERT_EQ(OS_STS_SUCCESS, OsTimeGetLocal(&record, llNow));
    EXPECT_EQ(st.wYear, record.m_u16Year);
    EXPECT_EQ(st.wMonth, record.m_u16Month);
    EXPECT_EQ(st.wDay, record.m_u16Day);
    EXPECT_EQ(st.wDayOfWeek, record.m_u16DayOfWeek);
    EXPECT_EQ(st.wHour, record.m_u16Hour);
    EXPECT_EQ(st.wMinute, record.m_u16Minute);
    EXPECT_EQ(st.wSecond, record.m_u16Second);
    EXPECT_EQ(0, record.m_u16Millisecond);

    EXPECT_EQ(OS_STS_FAILURE, OsTimeGetLocal(&record, -1000000000000LL)) << "before any calendar";
}

TEST(TimeSleep, ZeroAndNegativeReturnAtOnce)
{
    ULONGLONG ullStart = GetTickCount64();
    for (int i = 0; i < 1000; ++i)
    {
        OsTimeSleep(0);
        OsTimeSleep(-5);
    }
    // Two thousand real sleeps would take seconds at the scheduler's granularity.
    EXPECT_LT(GetTickCount64() - ullStart, 1000u);
    ullStart = GetTickCount64();
    OsTimeSleep(50);
    // Asks for 50 ms but requires only 30 ms, to allow for the tick counter's granularity.
    EXPECT_GE(GetTickCount64() - ullStart, 30u);
}
