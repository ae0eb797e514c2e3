#include "kitchen/units.h"

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

class Units : public testing::Test {
protected:
    void SetUp() override { RxFree(rxUserUnits); }
};

struct ParseCase {
    const char *text;
    Quantity qty, base;
    int32_t type;
};
const ParseCase kParseCases[] = {
    {" KG ", 10000, 10000000, utWeight}, {" l ", 5000, 5000000, utVolume},        {"", 30000, 30000, utNone},
    {"gr", 2500000, 2500000, utWeight},  {"Kilogram", 10000, 10000000, utWeight}, {"dl", 20000, 2000000, utVolume},
    {"cm", 10000, 100000, utLength},     {"kgs", 10000, 10000, utUser},
};

TEST_F(Units, ParseUnit) {
    for (const ParseCase &C : kParseCases) {
        Quantity Base = -1;
        int32_t Type = -1;
        ParseUnit(Utf8ToText(C.text), C.qty, Base, Type);
        EXPECT_EQ(Base, C.base) << C.text;
        EXPECT_EQ(Type, C.type) << C.text;
    }
}

TEST_F(Units, UserUnitsAreNumberedInTheOrderMet) {
    Quantity Base;
    int32_t Blik, Blik2, Blikken, Snufje;
    ParseUnit(u"Blik", 30000, Base, Blik);
    ParseUnit(u" blik", 10000, Base, Blik2);
    ParseUnit(u"blik,blikken", 10000, Base, Blikken);
    ParseUnit(u"snufje", 0, Base, Snufje);
    EXPECT_EQ(Blik, utUser);
    EXPECT_EQ(Blik2, utUser);
    EXPECT_EQ(Blikken, utUser + 1);
    EXPECT_EQ(Snufje, utUser + 2);
    Quantity Shown;
    std::u16string Text;
    ShowUnit(Blik2, 30000, Shown, Text);
    EXPECT_EQ(U8(Text), "Blik"); // the one met first
    BuildUnitNames();
    EXPECT_EQ(RxCount(rxUnitNames, 0), 17);
    EXPECT_EQ(U8(RxLineAt(rxUnitNames, 9)), "L");
    EXPECT_EQ(U8(RxLineAt(rxUnitNames, 15)), "blik,blikken");
}

struct ShowCase {
    int32_t type;
    Quantity base;
    const char *text;
};
const ShowCase kShowCases[] = {
    {utWeight, 9990000, "999 g"}, {utWeight, 10000000, "1 kg"},    {utWeight, 12340000, "1,23 kg"},
    {utVolume, 90000, "9 ml"},    {utVolume, 100000, "1 cl"},      {utVolume, 990000, "9,9 cl"},
    {utVolume, 1000000, "1 dl"},  {utVolume, 9990000, "9,99 dl"},  {utVolume, 10000000, "1 L"},
    {utLength, 50000, "0,5 cm"},  {utLength, 10000000, "1 m"},     {utNone, 15000000, "1.500"},
    {utWeight, 8750000, "875 g"}, {utWeight, 12345678, "1,23 kg"},
};

TEST_F(Units, ShownAmounts) {
    for (const ShowCase &C : kShowCases) {
        Quantity Shown;
        std::u16string Text;
        ShowUnit(C.type, C.base, Shown, Text);
        EXPECT_EQ(U8(QuantityText(Text, Shown)), C.text) << C.base;
    }
}

TEST_F(Units, Words) {
    EXPECT_EQ(U8(QuantityText(u"stuk,stuks", 10000)), "1 stuk");
    EXPECT_EQ(U8(QuantityText(u"stuk,stuks", 20000)), "2 stuks");
    EXPECT_EQ(U8(QuantityText(u"stuk,stuks", 15000)), "1,5 stuks");
    EXPECT_EQ(U8(QuantityText(u"blik", 20000)), "2 blik");
    EXPECT_EQ(U8(QuantityText(u"\"a, b\",c", 10000)), "1 a, b");
    EXPECT_EQ(U8(QuantityText(u"", 25000)), "2,5");
    EXPECT_EQ(U8(PersonsWord(u"", true)), "persoon");
    EXPECT_EQ(U8(PersonsWord(u"", false)), "personen");
    EXPECT_EQ(U8(PersonsWord(u"taart,taarten", false)), "taarten");
}

TEST_F(Units, ScaledIngredientAmounts) {
    const struct {
        const char16_t *unit;
        Quantity planned, persons, qty;
        const char *text;
    } Cases[] = {
        {u"g", 30000, 20000, 2500000, "375 g"},
        {u"g", 50000, 10000, 2500000, "1,25 kg"},
        {u"g", 30000, 20000, 0, ""},
        {u"snufje", 30000, 20000, 0, " snufje"},
        {u"", 10000, 20000, 30000, "1,5"},
        // Scaled with one rounding at the end: a pie for 12 made for 4, 500 g for 6 made for 4.
        {u"g", 40000, 120000, 1500000, "50 g"},
        {u"g", 40000, 120000, 3000000, "100 g"},
        {u"g", 40000, 60000, 5000000, "333,33 g"},
        {u"g", 10000, 0, 1250000, "125 g"}, // a dish for 0 persons counts as for 1
    };
    for (const auto &C : Cases)
        EXPECT_EQ(U8(ScaledQuantityText(C.unit, C.planned, C.persons, C.qty)), C.text) << C.text;
    // The display rounds the exact amount, halves to even like every quantity.
    EXPECT_EQ(U8(QuantityText(u"g", 499950)), "50 g");
    EXPECT_EQ(U8(QuantityText(u"g", 499949)), "49,99 g");
    EXPECT_EQ(U8(QuantityText(u"g", 499850)), "49,98 g");
}

TEST(Quantities, RoundingAndStorage) {
    EXPECT_EQ(QuantityDiv(25, 10), 2); // 2.5 to even
    EXPECT_EQ(QuantityDiv(35, 10), 4); // 3.5 to even
    EXPECT_EQ(QuantityDiv(-25, 10), -2);
    EXPECT_EQ(QuantityDiv(26, 10), 3);
    EXPECT_EQ(QuantityMulDiv(INT64_MAX / 2, 4, 4), INT64_MAX / 2);
    EXPECT_EQ(QuantityFromFloat(2.5), 25000);
    EXPECT_EQ(QuantityFromFloat(1.23456), 12346);
    EXPECT_EQ(QuantityFromFloat(-0.3), -3000);
    EXPECT_EQ(U8(QuantityStr(25000)), "2.5");
    EXPECT_EQ(U8(QuantityStr(0)), "");
    const std::u16string Line = u"x\x01"
                                u"1.2345\x01"
                                u"7";
    EXPECT_EQ(ItemQuantity(Line.c_str(), 1), 12345);
    EXPECT_EQ(ItemQuantity(Line.c_str(), 2), 70000);
    EXPECT_EQ(ItemQuantity(Line.c_str(), 5), 0);
}

} // namespace
