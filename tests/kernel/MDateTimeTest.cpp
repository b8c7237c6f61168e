/*
 * Checks the date and time types in three ways: against answers from a python3 process, against
 * fixed expected values, and by converting values out and back again. In the Python comparisons
 * the inputs go to one script run as lines of text, and the answers are read back in the same
 * order, so both loops must walk the same container. Random inputs come from generators with
 * constant seeds, which makes a failing value turn up again on the next run. Tests of local time
 * set a POSIX zone rule first, so the machine's own zone does not affect the expected values.
 */
#include "kernel/MDateTime.h"

#include "kernel/MException.h"
#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStrings.h"
#include "tests/kernel/TestTimeZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using String = MStringT<60>;

std::string DateText(const MDate& date)
{
    return ToUTF8(date.GetString());
}

// GetString leaves the fraction out, so it is appended here; otherwise two values that differ by
// microseconds would look the same in a failure message. It is a plain count without padding: a
// Fraction of 5 shows as ".5" and means 5 microseconds, not half a second.
std::string DateTimeText(const MDateTime& value)
{
    return ToUTF8(value.GetString()) + "." + std::to_string(value.Time.Fraction);
}

// The fraction counts microseconds. Nothing is checked or corrected here, and some tests rely on
// that by passing month 0, month 13 or day 32.
MDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second, int fraction = 0)
{
    return MDateTime(MDate(year, month, day), MTime(hour, minute, second, fraction));
}

} // namespace

// --- Day numbers and the calendar ---------------------------------------------------------------

// Python's proleptic Gregorian calendar agrees with ours from year 1 on: its ordinal of
// 0001-01-01 is 1, its weekday() counts from Monday.
TEST(MDate, DayNumbersWeekdaysAndLeapYearsMatchPython)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not available";
    std::mt19937 random(1970);
    // These seven edge dates count towards the 4000, so the loop below adds 3993 random ones.
    std::vector<MDate> dates = {MDate(1, 1, 1),     MDate(1970, 1, 1), MDate(2000, 2, 29),
                                MDate(1900, 2, 28), MDate(1900, 3, 1), MDate(9999, 12, 31),
                                MDate(2024, 12, 31)};
    while (dates.size() < 4000) {
        const int year = static_cast<int>(random() % 9999) + 1;
        const int month = static_cast<int>(random() % 12) + 1;
        // The tables hold running totals of days, so a month's length is the difference of two
        // neighbours, as in entry 4 minus entry 3 for April. For December, month % 12 wraps to
        // entry 0 to stay off index 12, and the difference is then not a length; the next
        // statement uses 31 instead.
        const int monthLength = (MDate::IsLeapYear(year) ? MonthDaysLeap : MonthDays)[month % 12] -
                                (MDate::IsLeapYear(year) ? MonthDaysLeap : MonthDays)[month - 1];
        const int day = static_cast<int>(random() % (month == 12 ? 31 : monthLength)) + 1;
        dates.emplace_back(year, month, day);
    }
    std::ostringstream input;
    for (const MDate& date : dates)
        input << date.Year << ' ' << int(date.Month) << ' ' << int(date.Day) << '\n';
    // Day numbers start at 0 for 0001-01-01 while toordinal() starts at 1, hence the subtraction:
    // 1970-01-01 has ordinal 719163 and day number 719162.
    const std::string script = R"(
import sys, datetime, calendar
for line in sys.stdin:
    y, m, d = map(int, line.split())
    date = datetime.date(y, m, d)
    print(date.toordinal() - 1, date.weekday(), int(calendar.isleap(y)))
)";
    std::istringstream output(RunPython(script, input.str(), "date_numbers"));
    int checked = 0;
    for (const MDate& date : dates) {
        long long dayNumber = -1;
        int weekday = -1;
        int leap = -1;
        // The assertion leaves the test at the first missing line, so the -1 placeholders are not
        // compared for all the remaining dates.
        ASSERT_TRUE(output >> dayNumber >> weekday >> leap) << "python gave too few lines";
        SCOPED_TRACE(DateText(date));
        EXPECT_EQ(date.GetDayNumber(), dayNumber);
        EXPECT_EQ(date.GetDayOfWeek(), weekday);
        EXPECT_EQ(MDate::IsLeapYear(date.Year), leap == 1);
        // The inverse is fed Python's number rather than our own, so an error shared by both of
        // our conversions cannot cancel out.
        EXPECT_EQ(MDate::FromDayNumber(dayNumber), date);
        ++checked;
    }
    EXPECT_EQ(checked, 4000);
}

// Walks more than four million consecutive days, comparing each with the one before. It reports
// the first bad day and returns, because one wrong date would make the steps after it look wrong
// as well.
TEST(MDate, FromDayNumberWalksDayByDay)
{
    // Each day number gives the day after the previous one, also in the years of 0 and below
    // whose truncating formula makes some 366 days long.
    MDate previous = MDate::FromDayNumber(MDate(-1000, 1, 1).GetDayNumber());
    EXPECT_EQ(previous, MDate(-1000, 1, 1));
    const int64_t last = MDate(12000, 12, 31).GetDayNumber();
    for (int64_t n = MDate(-1000, 1, 1).GetDayNumber() + 1; n <= last; ++n) {
        const MDate date = MDate::FromDayNumber(n);
        // A step may take one of three forms: the next day of the same month, the first of the
        // next month, or the first of January a year later. So 2024-02-29 may be followed by
        // 2024-03-01 through nextMonth. Converting the date back must also give n.
        const bool nextDay =
            date.Year == previous.Year && date.Month == previous.Month && date.Day == previous.Day + 1;
        const bool nextMonth =
            date.Year == previous.Year && date.Month == previous.Month + 1 && date.Day == 1;
        const bool nextYear = date.Year == previous.Year + 1 && date.Month == 1 && date.Day == 1;
        if (!(nextDay || nextMonth || nextYear) || date.GetDayNumber() != n) {
            ADD_FAILURE() << "day " << n << " gives " << DateText(date) << " after " << DateText(previous);
            return;
        }
        // The nextDay form alone would let a month run on to day 32. From year 1 on that is a
        // failure; in year 0 and below it is let through, because of the 366-day years there.
        if (date.Year >= 1 && date.Day > 31) {
            ADD_FAILURE() << "day " << n << " gives " << DateText(date);
            return;
        }
        previous = date;
    }
    EXPECT_EQ(previous, MDate(12000, 12, 31));
}

// The two end dates must still convert exactly, and numbers beyond them stop at the nearer end.
// The years run from -32768 to 32767, the range of a signed 16-bit integer.
TEST(MDate, FromDayNumberClampsToTheRepresentableYears)
{
    EXPECT_EQ(MDate::FromDayNumber(MDate(32767, 12, 31).GetDayNumber()), MDate(32767, 12, 31));
    EXPECT_EQ(MDate::FromDayNumber(MDate(-32768, 1, 1).GetDayNumber()), MDate(-32768, 1, 1));
    EXPECT_EQ(MDate::FromDayNumber(INT64_MAX / 2), MDate(32767, 12, 31));
    EXPECT_EQ(MDate::FromDayNumber(INT64_MIN / 2), MDate(-32768, 1, 1));
}

// The leap year rule does not extend below year 1: even 0 and -400, both divisible by 400, count
// as ordinary. As 0001-01-01 is day 0, a year 0 of 365 days has to begin at -365.
TEST(MDate, YearsOfZeroAndBelowAreOrdinaryYears)
{
    EXPECT_FALSE(MDate::IsLeapYear(0));
    EXPECT_FALSE(MDate::IsLeapYear(-4));
    EXPECT_FALSE(MDate::IsLeapYear(-400));
    EXPECT_EQ(MDate(0, 1, 1).GetDayNumber(), -365);
    EXPECT_EQ(MDate(0, 3, 1).GetDayNumber() - MDate(0, 2, 28).GetDayNumber(), 1);
}

// --- Conversions and order ----------------------------------------------------------------------

TEST(MDateTime, ConvertsToSecondsAndMicrosecondsSinceYearOne)
{
    struct Case
    {
        MDateTime value;
        int64_t seconds;
        int64_t microseconds;
    };
    // The epoch value is 719162 days of 86400 seconds, which is 62135596800. In the case of 1969,
    // 13, 32 the month counts as December, and its day 32 is 1970-01-01. The last case is the
    // largest date, whose microseconds still fit in 64 bits.
    const Case cases[] = {
        {MakeDateTime(1, 1, 1, 0, 0, 0), 0, 0},
        {MakeDateTime(1, 1, 1, 0, 0, 0, 1), 0, 1},
        {MakeDateTime(1970, 1, 1, 0, 0, 0), 62135596800, 62135596800000000},
        {MakeDateTime(1970, 1, 1, 0, 0, 0, 999999), 62135596800, 62135596800999999},
        {MakeDateTime(2024, 5, 7, 13, 4, 9, 250), 63850683849, 63850683849000250},
        // Months outside 1 to 12 count as the nearest month; days past the month's end run on.
        {MakeDateTime(1970, 0, 1, 0, 0, 0), 62135596800, 62135596800000000},
        {MakeDateTime(1970, -5, 1, 0, 0, 0), 62135596800, 62135596800000000},
        {MakeDateTime(1969, 13, 32, 0, 0, 0), 62135596800, 62135596800000000},
        {MakeDateTime(32767, 12, 31, 23, 59, 59, 999999), 1034026559999, 1034026559999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DateTimeText(c.value));
        EXPECT_EQ(c.value.DateTimeToSeconds(), c.seconds);
        // Despite its name, DateTimeToNanoSeconds is expected to count microseconds: one second
        // past the start would be 1000000, and the Fraction is added to that unscaled.
        EXPECT_EQ(c.value.DateTimeToNanoSeconds(), c.microseconds);
    }
    EXPECT_EQ(MDateTime::kUnixEpochSeconds, MakeDateTime(1970, 1, 1, 0, 0, 0).DateTimeToSeconds());
}

// 2000 is divisible by 400 and has a February 29, so March 1 comes two days after February 28.
// 1900 is divisible by 100 but not by 400 and has none.
TEST(MDateTime, LeapDaysSeparateTheEndsOfFebruary)
{
    EXPECT_EQ(MDate(2000, 3, 1).GetDayNumber() - MDate(2000, 2, 28).GetDayNumber(), 2);
    EXPECT_EQ(MDate(1900, 3, 1).GetDayNumber() - MDate(1900, 2, 28).GetDayNumber(), 1);
    EXPECT_EQ(MDate(1970, 1, 1).GetDayNumber(), 719162);
}

TEST(MDateTime, CompareOrdersToTheMicrosecond)
{
    const MDateTime base = MakeDateTime(2024, 5, 7, 13, 4, 9, 250);
    EXPECT_EQ(base.Compare(base), 0);
    EXPECT_EQ(base.Compare(MakeDateTime(2024, 5, 7, 13, 4, 9, 251)), -1);
    EXPECT_EQ(MakeDateTime(2024, 5, 7, 13, 4, 9, 251).Compare(base), 1);
    // The fraction falls from 250 to 0 here while the second rises from 9 to 10, so a comparison
    // that looked at the fraction before the seconds would fail.
    EXPECT_EQ(base.Compare(MakeDateTime(2024, 5, 7, 13, 4, 10, 0)), -1);
    EXPECT_EQ(MakeDateTime(2025, 1, 1, 0, 0, 0).Compare(base), 1);
    EXPECT_EQ(MakeDateTime(0, 1, 1, 0, 0, 0).Compare(MakeDateTime(1, 1, 1, 0, 0, 0)), -1);
}

// --- Current time and the system clock -----------------------------------------------------------

TEST(MDateTime, FromUnixTimeUTCCrossesDayAndYearBoundaries)
{
    struct Case
    {
        int64_t seconds;
        MDateTime expected;
    };
    // The case of -1 needs division that rounds down. Dividing -1 by 86400 with truncation gives
    // day 0 and a time of -1 second, where the right answer is the last second of the day before.
    // The neighbouring pair 1709251199 and 1709251200 straddles the end of a leap day.
    const Case cases[] = {
        {0, MakeDateTime(1970, 1, 1, 0, 0, 0)},
        {-1, MakeDateTime(1969, 12, 31, 23, 59, 59)},
        {1709251199, MakeDateTime(2024, 2, 29, 23, 59, 59)},
        {1709251200, MakeDateTime(2024, 3, 1, 0, 0, 0)},
        {951868799, MakeDateTime(2000, 2, 29, 23, 59, 59)},
        {-62135596800, MakeDateTime(1, 1, 1, 0, 0, 0)},
        {253402300799, MakeDateTime(9999, 12, 31, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MDateTime::FromUnixTimeUTC(c.seconds), c.expected);
        EXPECT_EQ(c.expected.DateTimeToSeconds() - MDateTime::kUnixEpochSeconds, c.seconds);
    }
    // Beyond the representable years the date stops at the last day; nothing overflows.
    EXPECT_EQ(MDateTime::FromUnixTimeUTC(INT64_MAX).Date, MDate(32767, 12, 31));
    EXPECT_EQ(MDateTime::FromUnixTimeUTC(INT64_MIN).Date, MDate(-32768, 1, 1));
}

TEST(MDateTime, FromUnixTimeUTCMatchesPython)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not available";
    std::mt19937_64 random(2024);
    std::vector<int64_t> times;
    // 315537897600 is the number of seconds in the years 1 to 9999. After the shift the values run
    // from -62135596800, the start of year 1, to 253402300799, the last second of 9999, which is
    // the whole range Python's datetime can hold.
    for (int i = 0; i < 3000; ++i)
        times.push_back(static_cast<int64_t>(random() % 315537897600ULL) - 62135596800);
    std::ostringstream input;
    for (int64_t seconds : times)
        input << seconds << '\n';
    // Adding a timedelta to an epoch without a zone keeps local time out of the script and works
    // for negative seconds too.
    const std::string script = R"(
import sys, datetime
epoch = datetime.datetime(1970, 1, 1)
for line in sys.stdin:
    t = epoch + datetime.timedelta(seconds=int(line))
    print(t.year, t.month, t.day, t.hour, t.minute, t.second)
)";
    std::istringstream output(RunPython(script, input.str(), "unix_times"));
    for (int64_t seconds : times) {
        int year, month, day, hour, minute, second;
        ASSERT_TRUE(output >> year >> month >> day >> hour >> minute >> second)
            << "python gave too few lines";
        SCOPED_TRACE(seconds);
        EXPECT_EQ(MDateTime::FromUnixTimeUTC(seconds), MakeDateTime(year, month, day, hour, minute, second));
    }
}

// The first two inputs are both noon UTC, on a winter and a summer day, so they come out as 7:00
// with an offset of five hours and 8:00 with four. Time 0 falls on the previous day and year in
// this zone. The input 1000000000000 lies in about the year 33658, past the last year a date can
// hold.
TEST(MDateTime, FromUnixTimeLocalFollowsTheTimeZone)
{
    // A POSIX rule needs no zone files: US Eastern, daylight saving from March to November.
    const ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(1704110400), MakeDateTime(2024, 1, 1, 7, 0, 0));
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(1719835200), MakeDateTime(2024, 7, 1, 8, 0, 0));
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(0), MakeDateTime(1969, 12, 31, 19, 0, 0));
    // Years the date cannot hold, and those the system cannot convert, stop at the last day.
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(1000000000000).Date, MDate(32767, 12, 31));
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(INT64_MAX).Date, MDate(32767, 12, 31));
    EXPECT_EQ(MDateTime::FromUnixTimeLocal(INT64_MIN).Date, MDate(-32768, 1, 1));
}

// Drops the nanoseconds, which rounds down to the second that has begun.
time_t RealtimeSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(MDateTime, CurrentTimeFollowsTheSystemClock)
{
    // POSIX offsets are counted westwards, so "-3" means three hours ahead of UTC and local minus
    // UTC is +10800 seconds.
    const ScopedTimeZone zone("XST-3");
    // Retried when a second boundary falls between the readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The exact clock the type reads: time() reads a coarse one that may lag it by a tick,
        // so both of its readings could fall before a boundary the type's reading is after.
        const time_t before = RealtimeSeconds();
        const MDateTime utc = MDateTime::GetCurrentUTC();
        const MDateTime local = MDateTime::GetCurrent();
        const time_t after = RealtimeSeconds();
        // Only when both outer readings show the same second must the two values read between them
        // belong to that second too. Otherwise the round proves nothing and is repeated.
        if (before != after)
            continue;
        EXPECT_EQ(utc.DateTimeToSeconds() - MDateTime::kUnixEpochSeconds, before);
        EXPECT_EQ(local.DateTimeToSeconds() - utc.DateTimeToSeconds(), 3 * 3600);
        EXPECT_EQ(utc.Time.Fraction, 0);
        EXPECT_EQ(local.Time.Fraction, 0);
        return;
    }
    FAIL() << "the clock kept crossing second boundaries";
}

// --- Text forms ----------------------------------------------------------------------------------

TEST(MDateTime, WritesFilledDateAndTimeTexts)
{
    // The year is filled to four digits but not cut to four, so 5 gives "0005" and 12345 stays
    // whole. For a time, a nonzero argument adds the fraction: 1 and 7 both do, 0 does not.
    EXPECT_EQ(ToUTF8(MakeDateTime(2024, 5, 7, 13, 4, 9, 250).GetString()), "2024-05-07 13:04:09");
    EXPECT_EQ(ToUTF8(MakeDateTime(5, 1, 2, 0, 0, 0).GetString()), "0005-01-02 00:00:00");
    EXPECT_EQ(ToUTF8(MDateTime().GetString()), "1980-01-01 00:00:00");
    EXPECT_EQ(ToUTF8(MTime(13, 4, 9, 250).GetString(1)), "13:04:09.250");
    EXPECT_EQ(ToUTF8(MTime(13, 4, 9, 5).GetString(7)), "13:04:09.5");
    EXPECT_EQ(ToUTF8(MTime(13, 4, 9, 5).GetString(0)), "13:04:09");
    EXPECT_EQ(ToUTF8(MDate(12345, 12, 31).GetString()), "12345-12-31");
}

TEST(MDateTime, ParseStringReadsWhatTheTextHolds)
{
    struct Case
    {
        const char* text;
        MDateTime expected;
    };
    // A number ends at the first character that is not a digit, so "3x" reads as 3. In "2024-xx-07
    // 13:xx:09" the month becomes 0 and the day keeps its default 1 although the text holds 07;
    // the time part is read separately in the same way. The digits after the point are a whole
    // number of microseconds, so ".5" gives 5.
    const Case cases[] = {
        {"2024-05-07 13:04:09", MakeDateTime(2024, 5, 7, 13, 4, 9)},
        {"  2024-05-07 13:04:09  ", MakeDateTime(2024, 5, 7, 13, 4, 9)},
        {"\t\n2024-05-07 13:04:09\r\n", MakeDateTime(2024, 5, 7, 13, 4, 9)},
        {"2024-05-07 13:04", MakeDateTime(2024, 5, 7, 13, 4, 0)},
        {"2024-05-07 13:04:09.250", MakeDateTime(2024, 5, 7, 13, 4, 9, 250)},
        {"2024-05-07 13:04:09.5", MakeDateTime(2024, 5, 7, 13, 4, 9, 5)},
        {"2024-05-07 3x:04:09", MakeDateTime(2024, 5, 7, 3, 4, 9)},
        // The first field without a number becomes 0; the later ones keep their defaults.
        {"2024-xx-07 13:xx:09", MakeDateTime(2024, 0, 1, 13, 0, 0)},
        {"2024-05-07 later", MakeDateTime(2024, 5, 7, 0, 0, 0)},
        // Values are not checked against the calendar.
        {"2024-13-45 25:61:99", MakeDateTime(2024, 13, 45, 25, 61, 99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MDateTime::ParseString(c.text), c.expected);
    }
}

// The separator must be a space: a "T" or a tab between date and time does not count. Blanks
// around the text do not help either, as the text of three spaces shows. A date on its own is
// refused here, though MDate::ParseString reads it.
TEST(MDateTime, ParseStringRejectsTextsWithoutABlank)
{
    for (const char* text : {"2024-05-07T13:04:09", "", "   ", "2024-05-07", "2024-05-07\t13:04:09"}) {
        SCOPED_TRACE(text);
        try {
            (void)MDateTime::ParseString(text);
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            EXPECT_EQ(ToUTF8(e.message), "Invalid datetime format.");
            EXPECT_EQ(ToUTF8(e.title), "");
            EXPECT_EQ(e.code, 0);
        }
    }
}

TEST(MDateTime, GetStringReadsBack)
{
    std::mt19937 random(5);
    for (int i = 0; i < 500; ++i) {
        // The range runs from the year 1811 to about 6847. The cast comes before the
        // multiplication so that the product is a signed 64-bit number. The values are whole
        // seconds, so the fraction that GetString omits costs nothing; the MTime check below
        // covers fractions.
        const MDateTime value =
            MDateTime::FromUnixTimeUTC(static_cast<int64_t>(random()) * 37 - 5000000000LL);
        SCOPED_TRACE(DateTimeText(value));
        EXPECT_EQ(MDateTime::ParseString(value.GetString()), value);
    }
    const MTime time(23, 59, 58, 999999);
    EXPECT_EQ(MTime::ParseString(time.GetString(1)), time);
}

// An empty text leaves the whole default date of 1980-01-01, while a text without a number sets
// the year to 0. In "2024/05/07" the number stops at the slash and no hyphen follows, so month and
// day stay 1.
TEST(MDate, ParseStringKeepsDefaultsForMissingFields)
{
    struct Case
    {
        const char* text;
        MDate expected;
    };
    const Case cases[] = {
        {"", MDate(1980, 1, 1)},
        {"2024-05", MDate(2024, 5, 1)},
        {"abc", MDate(0, 1, 1)},
        {"2024", MDate(2024, 1, 1)},
        {"2024-05-07", MDate(2024, 5, 7)},
        {"2024/05/07", MDate(2024, 1, 1)},
        {"2024-05-07x", MDate(2024, 5, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MDate::ParseString(c.text), c.expected);
    }
}

// In "x:04:09" the hour is the first field without a number and ends the reading, so 04 and 09 are
// not picked up. A point with no digits after it gives a fraction of 0.
TEST(MTime, ParseStringKeepsDefaultsForMissingFields)
{
    struct Case
    {
        const char* text;
        MTime expected;
    };
    const Case cases[] = {
        {"", MTime(0, 0, 0, 0)},
        {"13", MTime(13, 0, 0, 0)},
        {"13:04:09.", MTime(13, 4, 9, 0)},
        {"x:04:09", MTime(0, 0, 0, 0)},
        {"13:04:09.123456", MTime(13, 4, 9, 123456)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MTime::ParseString(c.text), c.expected);
    }
}
