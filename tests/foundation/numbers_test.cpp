/*
 * Checks how numbers are read from text and written back to it, mostly through tables whose rows
 * become separately named tests. The three parameterised fixtures hold no state: each takes one
 * row, calls the functions under test and compares the outcome. The parsers report success apart
 * from the value, and ParseInt also moves the text position it is given past what it read.
 */
#include "foundation/numbers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

struct ParseIntCase {
    const char *name;
    std::u16string_view text;
    bool ok;
    int32_t value;
    size_t stop; // code units consumed
};
// Hex digits are taken in pairs, each pair one byte, and a digit left over makes a byte of its
// own: $ABC gives 0xAB, then 0x0C, so 0xAB0C. Sixteen digits are eight such groups, of which the
// last four remain in 32 bits. Decimal input wraps too: 4294967297 is 2^32 + 1 and gives 1.
const ParseIntCase kParseIntCases[] = {
    {"SpacesThenNegative", u"  -42x", true, -42, 5},
    {"Hex", u"$ff", true, 255, 3},
    {"HexEightDigits", u"$12345678", true, 0x12345678, 9},
    {"HexOddDigits", u"$ABC", true, 0xAB0C, 4},
    {"HexStopsAfterEightGroups", u"$0102030405060708", true, 0x05060708, 17},
    {"LoneMinus", u"-", false, 0, 1},
    {"Empty", u"", false, 0, 0},
    {"TabIsNoSpace", u"\t5", false, 0, 0},
    {"PlusIsNoSign", u"+5", false, 0, 0},
    {"WrapsWithoutCheck", u"4294967297", true, 1, 10},
    {"StopsAtSeparator",
     u"7\x01"
     u"8",
     true, 7, 1},
    {"LoneDollar", u"$x", false, 0, 1},
};

class ParseIntTable : public testing::TestWithParam<ParseIntCase> {};

TEST_P(ParseIntTable, Parses) {
    const ParseIntCase &C = GetParam();
    // P walks this copy, which must outlive it; a string_view alone promises no terminating zero.
    const std::u16string S(C.text);
    TTextPtr P = S.c_str();
    // No row expects -99, so the check of N also proves that a failed parse writes 0.
    int32_t N = -99;
    EXPECT_EQ(ParseInt(P, N), C.ok);
    EXPECT_EQ(N, C.value);
    EXPECT_EQ(static_cast<size_t>(P - TTextPtr(S.c_str())), C.stop);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ParseIntTable, testing::ValuesIn(kParseIntCases),
                         [](const auto &I) { return std::string(I.param.name); });

struct ParseFloatCase {
    const char *name;
    std::u16string_view text;
    bool ok;
    double value;
};
// Decimals past the twelfth are cut off, not rounded: 3.14159265358979 would round to
// 3.141592653590 but gives 3.141592653589.
const ParseFloatCase kParseFloatCases[] = {
    {"KeepsTwelveDecimals", u"3.14159265358979", true, 3.141592653589},
    {"CommaEndsNumber", u"1,5", true, 1},
    {"Negative", u" -2.5", true, -2.5},
    {"NoIntegerDigits", u".25", true, 0.25},
    {"Hex", u"$10", true, 16},
    {"NoExponent", u"2e3", true, 2},
    {"NoDigits", u"-.", false, 0},
    {"Letters", u"abc", false, 0},
    {"TenthIsExact", u"0.1", true, 0.1},
};

class ParseFloatTable : public testing::TestWithParam<ParseFloatCase> {};

TEST_P(ParseFloatTable, Parses) {
    const ParseFloatCase &C = GetParam();
    const std::u16string S(C.text);
    TTextPtr P = S.c_str();
    double X = -1;
    EXPECT_EQ(ParseFloat(P, X), C.ok);
    EXPECT_DOUBLE_EQ(X, C.value);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ParseFloatTable, testing::ValuesIn(kParseFloatCases),
                         [](const auto &I) { return std::string(I.param.name); });

struct FloatStrCase {
    const char *name;
    double value;
    int32_t decimals;
    const char *storage;     // FloatStr
    const char *fixed_trim;  // FloatFixedStr, trimmed
    const char *number_trim; // FloatNumberStr, trimmed, zero hidden
};
// A value of 0 gives an empty text, while 0.00001 only rounds to zero at four decimals and gives
// "0". The sum 0.1 + 0.2 lies slightly above 0.3 in binary, and twelve decimals round that away.
const FloatStrCase kFloatStrCases[] = {
    {"Zero", 0, 4, "", "", ""},
    {"TrailingZerosGo", 10, 4, "10", "10", "10"},
    {"Half", 2.5, 4, "2.5", "2,5", "2,5"},
    {"SumOfTenths", 0.1 + 0.2, 12, "0.3", "0,3", "0,3"},
    {"Thousands", 1234.5, 2, "1234.5", "1234,5", "1.234,5"},
    {"Millions", -1234567.125, 3, "-1234567.125", "-1234567,125", "-1.234.567,125"},
    {"Rounded", 2.71828, 2, "2.72", "2,72", "2,72"},
    {"NoDecimals", 7.6, 0, "8", "8", "8"},
    {"Tiny", 0.00001, 4, "0", "0", "0"},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), 4, "overflow", "overflow", "overflow"},
    {"Infinite", HUGE_VAL, 4, "overflow", "overflow", "overflow"},
};

class FloatStrTable : public testing::TestWithParam<FloatStrCase> {};

TEST_P(FloatStrTable, Writes) {
    const FloatStrCase &C = GetParam();
    EXPECT_EQ(U8(FloatStr(C.decimals, C.value)), C.storage);
    EXPECT_EQ(U8(FloatFixedStr(C.decimals, true, C.value)), C.fixed_trim);
    EXPECT_EQ(U8(FloatNumberStr(C.decimals, true, false, C.value)), C.number_trim);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FloatStrTable, testing::ValuesIn(kFloatStrCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(Numbers, DisplayFormsKeepZerosUnlessAsked) {
    EXPECT_EQ(U8(FloatFixedStr(2, false, 3)), "3,00");
    EXPECT_EQ(U8(FloatNumberStr(2, false, true, 0)), "0,00");
    EXPECT_EQ(U8(FloatNumberStr(2, true, true, 0)), "0");
    EXPECT_EQ(U8(FloatNumberStr(0, true, false, 1234567)), "1.234.567");
}

TEST(Numbers, ZeroSurvivesTheRoundTrip) {
    // IntStrNZ writes 0 as an empty text; ParseInt fails on that but still sets Back to 0, so only
    // Back is compared. The smallest value is written as a subtraction since 2147483648 does not
    // fit an int.
    for (int32_t N : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        const std::u16string S = IntStrNZ(N);
        TTextPtr P = S.c_str();
        int32_t Back = -5;
        ParseInt(P, Back);
        EXPECT_EQ(Back, N) << U8(S);
    }
    EXPECT_EQ(IntStrNZ(0), u"");
}

// The top byte is a prefix and the low 24 bits are the number: 0x05000001 gives 5-1, and a prefix
// of 0 is left out. Prefixes up to 99 (0x63) use this form; from 0x64 on the whole value is
// written in hex.
TEST(Numbers, IdStrForms) {
    EXPECT_EQ(U8(IdStr(0)), "");
    EXPECT_EQ(U8(IdStr(42)), "42");
    EXPECT_EQ(U8(IdStr(0xFFFFFF)), "16777215");
    EXPECT_EQ(U8(IdStr(0x05000001)), "5-1");
    EXPECT_EQ(U8(IdStr(0x63FFFFFF)), "99-16777215");
    EXPECT_EQ(U8(IdStr(0x64000000)), "$64000000");
    EXPECT_EQ(U8(IdStr(0xDEADBEEF)), "$deadbeef");
}

TEST(Numbers, HexAndVersion) {
    const unsigned char Bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(U8(HexStr(Bytes, 3, 0)), "00ab7f");
    EXPECT_EQ(U8(HexStr(Bytes, 3, u' ')), "00 ab 7f");
    EXPECT_EQ(U8(HexStr(Bytes, 0, u' ')), "");
    EXPECT_EQ(U8(VersionStr()), "1.3");
}

} // namespace
