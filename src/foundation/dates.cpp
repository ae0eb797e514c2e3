/*
 * Converts between a day count, calendar parts, text and 32-bit second stamps. The count is 0 at
 * 1899-12-30; its whole part is the day and its fraction the time of day. Text output goes through
 * DecodeDateTime, which rounds to milliseconds and refuses anything outside the years 1 to 9999,
 * shown as "?". CivilFromDays and DaysFromCivil are each other's inverse and count from
 * 0001-01-01, so their callers shift by kDaysTo1899.
 */
#include "foundation/dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/text.h"

// Starts at Sunday because DecodeDateTime numbers DayOfWeek that way: day 0, a Saturday, gives (0
// + 6) % 7 = 6.
const char16_t *const LongDayNames[7] = {u"zondag",    u"maandag", u"dinsdag", u"woensdag",
                                         u"donderdag", u"vrijdag", u"zaterdag"};
const char16_t *const ShortDayNames[7] = {u"zo", u"ma", u"di", u"wo", u"do", u"vr", u"za"};
const char16_t *const LongMonthNames[12] = {u"januari",   u"februari", u"maart",    u"april",
                                            u"mei",       u"juni",     u"juli",     u"augustus",
                                            u"september", u"oktober",  u"november", u"december"};
const char16_t *const ShortMonthNames[12] = {u"jan", u"feb", u"mrt", u"apr", u"mei", u"jun",
                                             u"jul", u"aug", u"sep", u"okt", u"nov", u"dec"};

static constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30 in the proleptic Gregorian calendar.
static constexpr int64_t kDaysTo1899 = 693593;
// The same distance as kDaysTo1899, negated; the two have to agree. The upper bound below is
// exclusive.
static constexpr double kMinDateTime = -693593; // 0001-01-01
static constexpr double kMaxDateTime = 2958466; // 10000-01-01

// Day number (days since 0001-01-01, that day being 0) to civil date.
static void CivilFromDays(int64_t N, int32_t &Y, int32_t &M, int32_t &D) {
    // Shift to an era-based count starting 0000-03-01 (Howard Hinnant's algorithm).
    int64_t Z = N + 306; // 0001-01-01 is 306 days after 0000-03-01
    // Rounds down for negative Z too. An era is 400 years, always 146097 days, so the leap year
    // pattern repeats exactly in each one.
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const int64_t Doe = Z - Era * 146097;
    // Takes out the leap days before dividing by 365. For 1899-12-30, N = 693593 gives Z = 693899,
    // Era 4, Doe 109511 and Yoe 299.
    const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    // Months count from March, so that the leap day comes last in the year; each five months from
    // March span 153 days. Continuing the example, Doy 304 gives Mp 9, thus D = 304 - 275 + 1 = 30
    // and M = 12.
    const int64_t Mp = (5 * Doy + 2) / 153;
    D = static_cast<int32_t>(Doy - (153 * Mp + 2) / 5 + 1);
    M = static_cast<int32_t>(Mp < 10 ? Mp + 3 : Mp - 9);
    // January and February belong to the year that began the March before, hence the extra 1.
    Y = static_cast<int32_t>(Yoe + Era * 400 + (M <= 2 ? 1 : 0));
}

// Needs a valid date, which EncodeDate checks beforehand. For 1970-01-01 the year becomes 1969,
// Era 4, Yoe 369, Doy 306 and Doe 135080, so the result is 719162; less kDaysTo1899 that is 25569,
// the number DateTimeNow uses.
static int64_t DaysFromCivil(int32_t Y, int32_t M, int32_t D) {
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const int64_t Yoe = Y - Era * 400;
    const int64_t Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + Doe - 306;
}

bool DecodeDateTime(TDateTime DT, TDateParts &Parts) {
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(DT >= kMinDateTime && DT < kMaxDateTime)) return false;
    // Whole milliseconds first, so that 0.99999999 of a day shows as the next day 00:00 and not as 23:59:59,1000.
    const int64_t Ms = std::llround(DT * kMsPerDay);
    const int64_t Days = Ms / kMsPerDay;
    // Before day 0 the fraction still counts forward from midnight: -1.25 is day -1 (the division
    // truncates towards zero) at 06:00, not 18:00 on the day before. Hence the absolute value
    // here.
    int64_t Time = (Ms < 0 ? -Ms : Ms) % kMsPerDay;
    CivilFromDays(Days + kDaysTo1899, Parts.Year, Parts.Month, Parts.Day);
    // Rounding can lift the last instant of 9999 to 10000-01-01. Year, Month and Day in Parts are
    // already overwritten by then.
    if (Parts.Year < 1 || Parts.Year > 9999) return false;
    Parts.Days = Days;
    Parts.MilliSecond = static_cast<int32_t>(Time % 1000);
    Time /= 1000;
    Parts.Second = static_cast<int32_t>(Time % 60);
    Time /= 60;
    Parts.Minute = static_cast<int32_t>(Time % 60);
    Parts.Hour = static_cast<int32_t>(Time / 60);
    // 1899-12-30 was a Saturday.
    Parts.DayOfWeek = static_cast<int32_t>(((Days + 6) % 7 + 7) % 7);
    return true;
}

// Gives midnight of the date, a whole number. DT keeps its old value when the date does not exist.
bool EncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime &DT) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
    static const int32_t MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // So 2000 is a leap year and 1900 is not.
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    if (Day > MonthDays[Month - 1] + (Month == 2 && Leap ? 1 : 0)) return false;
    DT = static_cast<TDateTime>(DaysFromCivil(Year, Month, Day) - kDaysTo1899);
    return true;
}

TDateTime DateTimeNow() {
    using namespace std::chrono;
    const auto Now = system_clock::now();
    const int64_t Ms = duration_cast<milliseconds>(Now.time_since_epoch()).count();
    const time_t Secs = static_cast<time_t>(Ms / 1000);
    std::tm Local{};
    localtime_r(&Secs, &Local);
    // The offset is the one in force at this moment, summer time included, so the result is local
    // wall-clock time and jumps when the clock changes.
    const int64_t LocalMs = Ms + static_cast<int64_t>(Local.tm_gmtoff) * 1000;
    // 1970-01-01 is day 25569.
    return 25569.0 + static_cast<double>(LocalMs) / kMsPerDay;
}

static std::u16string Ascii(const char *S) {
    return Latin1ToText(S);
}

std::u16string DateTimeStr(int32_t Kind, TDateTime DT) {
    // Zero means no date for the kinds that show one, so it gives empty text; the later kinds
    // format it like any other value.
    if (DT == 0 && Kind >= 0 && Kind <= 3) return {};
    if (Kind < 0 || Kind > 11) return {};
    TDateParts T;
    if (!DecodeDateTime(DT, T)) return u"?";
    // Kind 0 picks the shortest layout that loses no seconds: 1.5 becomes kind 2, "31/12/1899
    // 12:00". Milliseconds alone do not lengthen it.
    if (Kind == 0) Kind = T.Second != 0 ? 3 : (T.Hour != 0 || T.Minute != 0) ? 2 : 1;
    char Buf[64];
    switch (Kind) {
    case 1:
        std::snprintf(Buf, sizeof Buf, "%.2d/%.2d/%d", T.Day, T.Month, T.Year);
        break;
    case 2:
        std::snprintf(Buf, sizeof Buf, "%.2d/%.2d/%d %.2d:%.2d", T.Day, T.Month, T.Year, T.Hour, T.Minute);
        break;
    case 3:
        std::snprintf(Buf, sizeof Buf, "%.2d/%.2d/%d %.2d:%.2d:%.2d", T.Day, T.Month, T.Year, T.Hour, T.Minute,
                      T.Second);
        break;
    case 4:
        std::snprintf(Buf, sizeof Buf, "%.2d:%.2d", T.Hour, T.Minute);
        break;
    case 5:
        std::snprintf(Buf, sizeof Buf, "%.2d:%.2d:%.2d", T.Hour, T.Minute, T.Second);
        break;
    case 6:
        // Shows the value as a duration, with the days turned into hours: 1.5 gives "36:00:00".
        std::snprintf(Buf, sizeof Buf, "%.2lld:%.2d:%.2d", static_cast<long long>(T.Days * 24 + T.Hour), T.Minute,
                      T.Second);
        break;
    case 7:
        std::snprintf(Buf, sizeof Buf, "%.2d:%.2d:%.2d,%.3d", T.Hour, T.Minute, T.Second, T.MilliSecond);
        break;
    case 8:
        return FormatDateTime(u"dddd d mmmm yyyy", DT);
    case 9:
        std::snprintf(Buf, sizeof Buf, "%.4d%.2d%.2d", T.Year, T.Month, T.Day);
        break;
    case 10:
        std::snprintf(Buf, sizeof Buf, "%.4d%.2d%.2d%.2d%.2d%.2d", T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second);
        break;
    default: // 11
        std::snprintf(Buf, sizeof Buf, "%.4d%.2d%.2d%.2d%.2d%.2d.%.3d", T.Year, T.Month, T.Day, T.Hour, T.Minute,
                      T.Second, T.MilliSecond);
        break;
    }
    return Ascii(Buf);
}

// Width is a minimum: 7 in width 2 becomes "07", while 12 in width 1 stays "12".
static void AppendNumber(std::u16string &R, int64_t N, int Width) {
    char Buf[24];
    std::snprintf(Buf, sizeof Buf, "%.*lld", Width, static_cast<long long>(N));
    R += Ascii(Buf);
}

// Reads the pattern as runs of one letter. Each case sets Run to what it has used, so a longer run
// goes on as a new field: "hhh" is read as "hh" and then "h". Letters are case-sensitive, and
// minutes are "n" because "m" is the month.
std::u16string FormatDateTime(std::u16string_view Pattern, TDateTime DT) {
    TDateParts T;
    if (!DecodeDateTime(DT, T)) return u"?";
    std::u16string R;
    size_t I = 0;
    while (I < Pattern.size()) {
        const char16_t C = Pattern[I];
        size_t Run = 1;
        while (I + Run < Pattern.size() && Pattern[I + Run] == C)
            ++Run;
        switch (C) {
        case u'd':
            if (Run >= 4)
                R += LongDayNames[T.DayOfWeek], Run = 4;
            else if (Run == 3)
                R += ShortDayNames[T.DayOfWeek];
            else
                AppendNumber(R, T.Day, static_cast<int>(Run));
            break;
        case u'm':
            if (Run >= 4)
                R += LongMonthNames[T.Month - 1], Run = 4;
            else if (Run == 3)
                R += ShortMonthNames[T.Month - 1];
            else
                AppendNumber(R, T.Month, static_cast<int>(Run));
            break;
        case u'y':
            if (Run >= 4)
                AppendNumber(R, T.Year, 4), Run = 4;
            else if (Run >= 2)
                AppendNumber(R, T.Year % 100, 2), Run = 2;
            else
                AppendNumber(R, T.Year % 100, 1);
            break;
        case u'h':
            Run = Run > 2 ? 2 : Run;
            AppendNumber(R, T.Hour, static_cast<int>(Run));
            break;
        case u'n':
            Run = Run > 2 ? 2 : Run;
            AppendNumber(R, T.Minute, static_cast<int>(Run));
            break;
        case u's':
            Run = Run > 2 ? 2 : Run;
            AppendNumber(R, T.Second, static_cast<int>(Run));
            break;
        case u'z':
            Run = Run >= 3 ? 3 : 1;
            AppendNumber(R, T.MilliSecond, static_cast<int>(Run));
            break;
        case u'"': {
            size_t End = Pattern.find(u'"', I + 1);
            if (End == std::u16string_view::npos) End = Pattern.size();
            R += Pattern.substr(I + 1, End - I - 1);
            Run = End - I + 1;
            break;
        }
        default:
            R.append(Run, C);
            break;
        }
        I += Run;
    }
    return R;
}

uint32_t DateTimeToStamp(TDateTime DT) {
    // NaN and everything up to the epoch become 0, the stamp for no date.
    if (!(DT > kStampEpoch)) return 0;
    const double Secs = std::round((DT - kStampEpoch) * 86400.0);
    // Stamps are 32 bits wide in every file; the year 2132 is far enough.
    if (Secs >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(Secs);
}

TDateTime StampToDateTime(uint32_t Stamp) {
    // Gives back 0 rather than the epoch, so that DateTimeStr shows an unset stamp as empty in
    // kinds 0 to 3.
    if (Stamp == 0) return 0;
    return static_cast<double>(Stamp) / 86400.0 + kStampEpoch;
}
