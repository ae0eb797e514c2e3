/*
 * Checks the text RxMakeLine joins from values of mixed kinds; the second argument picks the
 * separator, 1 showing as ¹ and 2 as ².
 */
#include "records/rx_make_line.h"

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

TEST(RxMakeLine, TextFormsOfEachKind) {
    const std::u16string Owned = u"eigen";
    EXPECT_EQ(U8(RxMakeLine({12, TRxCurrency{25000}, u"ui"}, 1)), "12¹2.5¹ui");
    EXPECT_EQ(U8(RxMakeLine({0, 0.0, false, true}, 1)), "¹¹¹1");
    EXPECT_EQ(U8(RxMakeLine({'A', u'\u20ac', "crème", Owned}, 2)), "A²€²crème²eigen");
    EXPECT_EQ(U8(RxMakeLine({3.14159265358979, 1.0 / 3}, 1)), "3.14159265359¹0.333333333333");
    // Currency counts ten-thousandths, so -12345 reads -1.2345, while a zero leaves its field
    // empty behind the separator.
    EXPECT_EQ(U8(RxMakeLine({TRxCurrency{-12345}, TRxCurrency{-1}, TRxCurrency{0}}, 1)), "-1.2345¹-0.0001¹");
    EXPECT_EQ(U8(RxMakeLine({int64_t{1234567890123456789}, uint32_t{4000000000u}}, 1)),
              "1234567890123456789¹4000000000");
    EXPECT_EQ(U8(RxMakeLine({}, 1)), "");
    const std::u16string Line = T("a¹b");
    EXPECT_EQ(U8(RxMakeLine({TTextPtr(Line.c_str())}, 2)), "a¹b");
}

TEST(RxMakeLine, PointersAsLowByteFirstHex) {
    const void *P = reinterpret_cast<const void *>(uintptr_t{0x0102030A});
    const std::string S = U8(RxMakeLine({P}, 1));
    // The low byte 0A comes first, and each byte takes two digits after the dollar sign.
    EXPECT_EQ(S.substr(0, 9), "$0a030201");
    EXPECT_EQ(S.size(), 1 + 2 * sizeof(void *));
}

} // namespace
