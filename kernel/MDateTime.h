#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// Days of an ordinary year before the first day of each month (January first).
extern const int32_t MonthDays[12];
/// Days of a leap year before the first day of each month.
extern const int32_t MonthDaysLeap[12];

/// A time of day: hour, minute, second and microseconds of the second. A plain value; the
/// fields are not checked against their ranges (an hour 25 stays as it was set or read).
class MTime
{
public:
    /// Midnight, fraction 0.
    constexpr MTime() = default;
    /// The given fields, each narrowed to its width.
    constexpr MTime(int hour, int minute, int second, int fraction = 0)
        : Hour(static_cast<int8_t>(hour)), Minute(static_cast<int8_t>(minute)),
          Second(static_cast<int8_t>(second)), Fraction(fraction)
    {}

    /// "hh:mm:ss"; with withFraction not 0, then "." and the fraction as a plain integer (5 gives ".5").
    [[nodiscard]] MStringT<60> GetString(int withFraction) const;
    /// Reads "hh:mm:ss.f" over 00:00:00.0: the first field without a number becomes 0 and the
    /// fields after it keep 0. Never throws.
    [[nodiscard]] static MTime ParseString(const MStringT<60>& text);

    /// Equal when every field is.
    bool operator==(const MTime& other) const = default;

    int8_t Hour = 0;      ///< 0 to 23
    int8_t Minute = 0;    ///< 0 to 59
    int8_t Second = 0;    ///< 0 to 59
    int32_t Fraction = 0; ///< microseconds of the second
};

/// A date of the proleptic Gregorian calendar: year, month 1 to 12, day 1 to 31. A plain value;
/// the fields are not checked against the calendar.
class MDate
{
public:
    /// 1 January 1980, the default of stored dates and of ParseString.
    constexpr MDate() = default;
    /// The given fields, each narrowed to its width.
    constexpr MDate(int year, int month, int day)
        : Year(static_cast<int16_t>(year)), Month(static_cast<int8_t>(month)), Day(static_cast<int8_t>(day))
    {}

    /// Divisible by 4 and either not by 100 or by 400; years of 0 and below are never leap years.
    [[nodiscard]] static bool IsLeapYear(int year);
    /// Days since 0001-01-01 (day 0); a month below 1 counts as 1, above 12 as 12, and the day
    /// is used as it is, even past the month's end. 1970-01-01 is day 719162.
    [[nodiscard]] int64_t GetDayNumber() const;
    /// The date whose GetDayNumber is dayNumber; numbers beyond the years -32768 to 32767 give
    /// the first or last day of that range.
    [[nodiscard]] static MDate FromDayNumber(int64_t dayNumber);
    /// 0 for Monday to 6 for Sunday.
    [[nodiscard]] int GetDayOfWeek() const;

    /// "YYYY-MM-DD", each field filled with zeros.
    [[nodiscard]] MStringT<60> GetString() const;
    /// Reads "YYYY-MM-DD" over 1980-01-01: the first field without a number becomes 0 and the
    /// fields after it keep their defaults ("abc" gives 0-01-01). Never throws.
    [[nodiscard]] static MDate ParseString(const MStringT<60>& text);

    /// Equal when every field is.
    bool operator==(const MDate& other) const = default;

    int16_t Year = 1980; ///< counted from year 1; 0 and below are allowed
    int8_t Month = 1;    ///< 1 to 12
    int8_t Day = 1;      ///< 1 to 31
};

/// A calendar date and time: an MTime followed by an MDate, 1980-01-01 00:00:00 by default.
/// A plain value, written "YYYY-MM-DD hh:mm:ss" and read back by ParseString.
class MDateTime
{
public:
    /// Seconds from 0001-01-01 00:00:00 to the Unix epoch, 1970-01-01 00:00:00.
    static constexpr int64_t kUnixEpochSeconds = 62135596800;

    /// 1980-01-01 00:00:00.
    constexpr MDateTime() = default;
    /// The date at the time.
    constexpr MDateTime(const MDate& date, const MTime& time) : Time(time), Date(date) {}

    /// The current date and time in UTC, fraction 0.
    [[nodiscard]] static MDateTime GetCurrentUTC();
    /// The current date and time in the local time zone, fraction 0.
    [[nodiscard]] static MDateTime GetCurrent();
    /// Seconds since the Unix epoch broken down in UTC, fraction 0.
    [[nodiscard]] static MDateTime FromUnixTimeUTC(int64_t seconds);
    /// Seconds since the Unix epoch broken down in the local time zone (TZ), fraction 0;
    /// in UTC when the system cannot convert them.
    [[nodiscard]] static MDateTime FromUnixTimeLocal(int64_t seconds);

    /// Seconds since 0001-01-01 00:00:00, the fraction ignored.
    [[nodiscard]] int64_t DateTimeToSeconds() const;
    /// Microseconds (not nanoseconds) since 0001-01-01 00:00:00, the fraction included.
    [[nodiscard]] int64_t DateTimeToNanoSeconds() const;
    /// -1, 0 or 1 as this value is earlier than, equal to (to the microsecond) or later than other.
    [[nodiscard]] int Compare(const MDateTime& other) const;

    /// The date text, a blank, and the time text without fraction.
    [[nodiscard]] MStringT<60> GetString() const;
    /// Trims codes 32 and below from both ends and reads the date before the first blank and
    /// the time after it; throws MException (code 0) "Invalid datetime format." without a blank.
    [[nodiscard]] static MDateTime ParseString(const MStringT<60>& text);

    /// Equal when every field is.
    bool operator==(const MDateTime& other) const = default;

    MTime Time; ///< the time of day
    MDate Date; ///< the calendar day
};
