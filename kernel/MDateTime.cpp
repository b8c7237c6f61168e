#include "kernel/MDateTime.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringScanner.h"

#include <algorithm>
#include <ctime>

const int32_t MonthDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int32_t MonthDaysLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kUnixEpochDay = 719162;
constexpr int kFirstYear = -32768;
constexpr int kLastYear = 32767;

int64_t FloorDivide(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

const int32_t* GetMonthTable(int year)
{
    return MDate::IsLeapYear(year) ? MonthDaysLeap : MonthDays;
}

// The divisions truncate on purpose: years of 0 and below follow the same formula, which is
// what every stored day number was made with.
int64_t GetDayNumberOf(int64_t year, int month, int64_t day)
{
    const int32_t* const table = GetMonthTable(static_cast<int>(year));
    const int monthIndex = std::clamp(month, 1, 12) - 1;
    return 365 * year + (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400 + table[monthIndex] + day - 366;
}

int64_t GetSecondOfDay(const MTime& time)
{
    return time.Hour * int64_t{3600} + time.Minute * int64_t{60} + time.Second;
}

MTime GetTimeOfDay(int64_t secondOfDay)
{
    return MTime(static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay % 3600 / 60),
                 static_cast<int>(secondOfDay % 60));
}

} // namespace

// --- MTime -------------------------------------------------------------------------------------

MStringT<60> MTime::GetString(int withFraction) const
{
    if (withFraction == 0)
        return MStringFormatter("{0:02}:{1:02}:{2:02}").arg(Hour).arg(Minute).arg(Second);
    return MStringFormatter("{0:02}:{1:02}:{2:02}.{3}").arg(Hour).arg(Minute).arg(Second).arg(Fraction);
}

MTime MTime::ParseString(const MStringT<60>& text)
{
    char hour = 0;
    char minute = 0;
    char second = 0;
    int fraction = 0;
    MStringScanner("{0:02}:{1:02}:{2:02}.{3}", text).arg(hour).arg(minute).arg(second).arg(fraction);
    return MTime(hour, minute, second, fraction);
}

// --- MDate -------------------------------------------------------------------------------------

bool MDate::IsLeapYear(int year)
{
    return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t MDate::GetDayNumber() const
{
    return GetDayNumberOf(Year, Month, Day);
}

// The year is estimated from the mean Gregorian year and then corrected against the day
// numbers of the neighbouring new years, so the result inverts GetDayNumber exactly, also for
// the years of 0 and below whose truncating leap-day terms make some years 366 days long.
MDate MDate::FromDayNumber(int64_t dayNumber)
{
    dayNumber = std::clamp(dayNumber, GetDayNumberOf(kFirstYear, 1, 1), GetDayNumberOf(kLastYear, 12, 31));
    int64_t year = std::clamp<int64_t>(FloorDivide(dayNumber * 400, 146097) + 1, kFirstYear, kLastYear);
    while (year > kFirstYear && GetDayNumberOf(year, 1, 1) > dayNumber)
        --year;
    while (year < kLastYear && GetDayNumberOf(year + 1, 1, 1) <= dayNumber)
        ++year;
    const auto dayOfYear = static_cast<int32_t>(dayNumber - GetDayNumberOf(year, 1, 1));
    const int32_t* const table = GetMonthTable(static_cast<int>(year));
    int month = 12;
    while (month > 1 && table[month - 1] > dayOfYear)
        --month;
    return MDate(static_cast<int>(year), month, dayOfYear - table[month - 1] + 1);
}

int MDate::GetDayOfWeek() const
{
    // Day 0, 0001-01-01, was a Monday.
    const int64_t day = GetDayNumber();
    return static_cast<int>(day - FloorDivide(day, 7) * 7);
}

MStringT<60> MDate::GetString() const
{
    return MStringFormatter("{0:04}-{1:02}-{2:02}").arg(Year).arg(Month).arg(Day);
}

MDate MDate::ParseString(const MStringT<60>& text)
{
    short year = 1980;
    char month = 1;
    char day = 1;
    MStringScanner("{0:04}-{1:02}-{2:02}", text).arg(year).arg(month).arg(day);
    return MDate(year, month, day);
}

// --- MDateTime ---------------------------------------------------------------------------------

MDateTime MDateTime::GetCurrentUTC()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FromUnixTimeUTC(now.tv_sec);
}

MDateTime MDateTime::GetCurrent()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FromUnixTimeLocal(now.tv_sec);
}

MDateTime MDateTime::FromUnixTimeUTC(int64_t seconds)
{
    // The remainder is taken directly: days times 86400 overflows for the extreme inputs.
    const int64_t remainder = seconds % kSecondsPerDay;
    const int64_t secondOfDay = remainder < 0 ? remainder + kSecondsPerDay : remainder;
    const int64_t days = FloorDivide(seconds, kSecondsPerDay);
    return MDateTime(MDate::FromDayNumber(days + kUnixEpochDay), GetTimeOfDay(secondOfDay));
}

MDateTime MDateTime::FromUnixTimeLocal(int64_t seconds)
{
    const auto time = static_cast<time_t>(seconds);
    tm local{};
    // localtime_r fills our own record; localtime's shared buffer is not safe between threads.
    if (localtime_r(&time, &local) == nullptr)
        return FromUnixTimeUTC(seconds);
    const int64_t year = int64_t{local.tm_year} + 1900;
    if (year < kFirstYear || year > kLastYear)
        return FromUnixTimeUTC(seconds);
    return MDateTime(MDate(static_cast<int>(year), local.tm_mon + 1, local.tm_mday),
                     MTime(local.tm_hour, local.tm_min, local.tm_sec));
}

int64_t MDateTime::DateTimeToSeconds() const
{
    return Date.GetDayNumber() * kSecondsPerDay + GetSecondOfDay(Time);
}

int64_t MDateTime::DateTimeToNanoSeconds() const
{
    return Date.GetDayNumber() * kSecondsPerDay * kMicrosecondsPerSecond +
           GetSecondOfDay(Time) * kMicrosecondsPerSecond + Time.Fraction;
}

int MDateTime::Compare(const MDateTime& other) const
{
    const int64_t mine = DateTimeToNanoSeconds();
    const int64_t theirs = other.DateTimeToNanoSeconds();
    return mine < theirs ? -1 : mine > theirs ? 1 : 0;
}

MStringT<60> MDateTime::GetString() const
{
    return MStringFormatter("{0} {1}").arg(Date.GetString()).arg(Time.GetString(0));
}

MDateTime MDateTime::ParseString(const MStringT<60>& text)
{
    using Whitespace = MStringT<60>::CutOffClassificators::Whitespace;
    MStringT<60> trimmed(text);
    trimmed.CutOffFromBeginningT<Whitespace>();
    trimmed.CutOffFromEndT<Whitespace>();
    const int blank = trimmed.SearchCST(" ", 0);
    if (blank < 0)
        throw MException("", "Invalid datetime format.", 0);
    return MDateTime(MDate::ParseString(trimmed.GetSubString(0, blank)),
                     MTime::ParseString(trimmed.GetSubString(blank + 1, trimmed.GetLength() - blank - 1)));
}
