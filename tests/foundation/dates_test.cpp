/*
 * Checks how dates are encoded, formatted by kind number or pattern, and converted to and from
 * whole-second stamps. A TDateTime counts days, with the time of day as the fraction, and day 0 is
 * 30 December 1899. That is why the tests can add parts of a day to an encoded date.
 */
#include "foundation/dates.h"

#include <cmath>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

// 2019-03-05 (a Tuesday) 14:07:09.250
TDateTime Sample() {
    TDateTime D = 0;
    EncodeDate(2019, 3, 5, D);
    return D + (14 * 3600 + 7 * 60 + 9.25) / 86400.0;
}

struct KindCase {
    int32_t kind;
    const char *text;
};
// Kind 6 is absent because it formats a duration, tested separately; kinds outside the known range
// give an empty text.
const KindCase kKindCases[] = {
    {0, "05/03/2019 14:07:09"},
    {1, "05/03/2019"},
    {2, "05/03/2019 14:07"},
    {3, "05/03/2019 14:07:09"},
    {4, "14:07"},
    {5, "14:07:09"},
    {7, "14:07:09,250"},
    {8, "dinsdag 5 maart 2019"},
    {9, "20190305"},
    {10, "20190305140709"},
    {11, "20190305140709.250"},
    {12, ""},
    {-1, ""},
};

class DateKinds : public testing::TestWithParam<KindCase> {};

TEST_P(DateKinds, Formats) {
    EXPECT_EQ(U8(DateTimeStr(GetParam().kind, Sample())), GetParam().text);
}

// A test name may not contain a minus sign.
INSTANTIATE_TEST_SUITE_P(Dates, DateKinds, testing::ValuesIn(kKindCases), [](const auto &I) {
    return I.param.kind < 0 ? std::string("Negative") : "Kind" + std::to_string(I.param.kind);
});

TEST(Dates, KindZeroPicksTheShortestForm) {
    TDateTime Day = 0;
    ASSERT_TRUE(EncodeDate(2024, 12, 31, Day));
    EXPECT_EQ(U8(DateTimeStr(0, Day)), "31/12/2024");
    // Half a day is 12:00 exactly, so the seconds are left out; a single second brings them back.
    EXPECT_EQ(U8(DateTimeStr(0, Day + 0.5)), "31/12/2024 12:00");
    EXPECT_EQ(U8(DateTimeStr(0, Day + 1.0 / 86400)), "31/12/2024 00:00:01");
}

TEST(Dates, ZeroAndFailures) {
    // Day 0 stands for no date in kinds 0 and 1, while the time kind and the compact kind still
    // format it. Values out of range and NaN give a question mark.
    EXPECT_EQ(U8(DateTimeStr(1, 0)), "");
    EXPECT_EQ(U8(DateTimeStr(0, 0)), "");
    EXPECT_EQ(U8(DateTimeStr(4, 0)), "00:00");
    EXPECT_EQ(U8(DateTimeStr(9, 0)), "18991230");
    EXPECT_EQ(U8(DateTimeStr(1, 1e9)), "?");
    EXPECT_EQ(U8(DateTimeStr(1, std::nan(""))), "?");
}

TEST(Dates, DurationsAddDaysToHours) {
    // 1.25 days are 30 hours, not wrapped at 24.
    EXPECT_EQ(U8(DateTimeStr(6, 1.25)), "30:00:00");
    EXPECT_EQ(U8(DateTimeStr(6, 0.5 / 24)), "00:30:00");
}

TEST(Dates, AlmostMidnightRoundsToTheNextDay) {
    TDateTime Day = 0;
    ASSERT_TRUE(EncodeDate(2020, 2, 28, Day));
    // About 9 microseconds before midnight: rounding has to carry into the date, here to a leap
    // day.
    EXPECT_EQ(U8(DateTimeStr(3, Day + 0.9999999999)), "29/02/2020 00:00:00");
}

TEST(Dates, DutchPatterns) {
    TDateTime Day = 0;
    ASSERT_TRUE(EncodeDate(2026, 12, 20, Day));
    EXPECT_EQ(U8(FormatDateTime(u"dddd d mmmm", Day)), "zondag 20 december");
    // Quoted text is copied literally, and nn stands for minutes.
    EXPECT_EQ(U8(FormatDateTime(u"ddd dd-mm-yy \"om\" hh:nn", Day + 0.25)), "zo 20-12-26 om 06:00");
}

TEST(Dates, EncodeRejectsImpossibleDates) {
    TDateTime D = 0;
    EXPECT_FALSE(EncodeDate(2023, 2, 29, D));
    EXPECT_TRUE(EncodeDate(2024, 2, 29, D));
    EXPECT_FALSE(EncodeDate(2024, 13, 1, D));
    EXPECT_TRUE(EncodeDate(1899, 12, 30, D));
    EXPECT_EQ(D, 0);
    EXPECT_TRUE(EncodeDate(1, 1, 1, D));
    EXPECT_EQ(U8(DateTimeStr(1, D)), "01/01/1");
}

TEST(Dates, Stamps) {
    EXPECT_EQ(DateTimeToStamp(kStampEpoch), 0u);
    // Stamps are unsigned, so moments before the epoch become 0 instead of wrapping round.
    EXPECT_EQ(DateTimeToStamp(kStampEpoch - 5), 0u);
    EXPECT_EQ(DateTimeToStamp(kStampEpoch + 1), 86400u);
    EXPECT_EQ(DateTimeToStamp(kStampEpoch + 1.4 / 86400), 1u);
    // Stamp 0 turns into date 0, not into the epoch.
    EXPECT_EQ(StampToDateTime(0), 0);
    EXPECT_DOUBLE_EQ(StampToDateTime(86400), kStampEpoch + 1);
    const uint32_t Now = DateTimeToStamp(DateTimeNow());
    EXPECT_GT(Now, 900000000u); // after 2024
    // The day fraction is inexact, yet the way back must not lose a second.
    EXPECT_EQ(DateTimeToStamp(StampToDateTime(Now)), Now);
}

} // namespace
