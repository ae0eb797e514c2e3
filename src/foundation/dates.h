// Dates and times. A date-time value counts days since 1899-12-30 00:00; its fraction is the time of day.
// Stamps count whole seconds since 1996-01-01 00:00 local time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

inline constexpr TDateTime kStampEpoch = 35065; // 1996-01-01 00:00

struct TDateParts {
    int32_t Year, Month, Day;                  // 1..9999, 1..12, 1..31
    int32_t Hour, Minute, Second, MilliSecond; // time of day
    int32_t DayOfWeek;                         // 0 = Sunday
    int64_t Days;                              // whole days of the value (for durations)
};

// The Dutch names the program shows; index 0 is Sunday (days) and January (months).
extern const char16_t *const LongDayNames[7];
extern const char16_t *const ShortDayNames[7];
extern const char16_t *const LongMonthNames[12];
extern const char16_t *const ShortMonthNames[12];

// Splits DT; false when it lies outside the years 1..9999 or is not a number.
bool DecodeDateTime(TDateTime DT, TDateParts &Parts);
// The value of a calendar date; false for a date that does not exist.
bool EncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime &DT);
// The current local date and time.
TDateTime DateTimeNow();

// The fixed forms of the program (kinds 0-11); empty for DT = 0 with kinds 0-3 and for unknown kinds, "?" when
// DT cannot be written.
std::u16string DateTimeStr(int32_t Kind, TDateTime DT);
// A pattern with the Dutch names: d dd ddd dddd (day, weekday), m mm mmm mmmm (month), yy yyyy, h hh, n nn
// (minutes), s ss, z zzz (milliseconds); text in double quotes and every other character are copied. "?" when DT
// cannot be written.
std::u16string FormatDateTime(std::u16string_view Pattern, TDateTime DT);

// Seconds since 1996-01-01 00:00, rounded; 0 for DT at or before that moment.
uint32_t DateTimeToStamp(TDateTime DT);
// 0 for 0, else the date-time value of the stamp.
TDateTime StampToDateTime(uint32_t Stamp);
