#include "kitchen/units.h"

#include <gtest/gtest.h>

#include "foundation/last_error.h"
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

// The forms a recipe writes a unit in are one unit on the list; pieces are no unit.
TEST_F(Units, ListUnitJoinsTheFormsOfAUnit) {
    const struct {
        const char *text, *unit;
    } Cases[] = {
        {"stuks", ""},
        {" Stuk ", ""},
        {"stuk,stuks", ""},
        {"blikken", "blik,blikken"},
        {"Blik", "blik,blikken"},
        {"blik,blikken", "blik,blikken"},
        {"tenen", "teen,tenen"},
        {"blikje", "blikje,blikjes"},
        {"eetlepels", "el"},
        {"takjes", "takje,takjes"},
        {"takje", "takje,takjes"},
        {"krat", "krat"},
        {" g ", "g"},
        {"kgs", "kgs"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(U8(ListUnit(Utf8ToText(C.text))), C.unit) << C.text;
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
        {u"g", 10000, 0, 1250000, "125 g"}, // a dish for 0 persons counts as for 1
        // Scaled amounts as a cook measures them: scale steps for weights and volumes, quarters for spoons and
        // pieces; an amount as the dish writes it stays as it is.
        {u"g", 40000, 60000, 5000000, "335 g"},
        {u"g", 10000, 30000, 70000, "2,5 g"},
        {u"g", 10000, 30000, 1000000, "33 g"},
        {u"ml", 30000, 40000, 15000000, "1,12 L"},
        {u"el", 30000, 40000, 10000, "0,75 el"},
        {u"tl", 40000, 60000, 10000, "0,75 tl"},
        {u"stuk,stuks", 40000, 60000, 10000, "0,75 stuk"},
        {u"blik,blikken", 10000, 40000, 10000, "0,25 blik"},
        {u"el", 40000, 40000, 13333, "1,33 el"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(U8(ScaledQuantityText(C.unit, C.planned, C.persons, C.qty)), C.text) << C.text;
    // The display rounds the exact amount, halves to even like every quantity.
    EXPECT_EQ(U8(QuantityText(u"g", 499950)), "50 g");
    EXPECT_EQ(U8(QuantityText(u"g", 499949)), "49,99 g");
    EXPECT_EQ(U8(QuantityText(u"g", 499850)), "49,98 g");
    // One and less in the singular.
    EXPECT_EQ(U8(QuantityText(u"blik,blikken", 5000)), "0,5 blik");
    EXPECT_EQ(U8(QuantityText(u"recept,recepten", 10000)), "1 recept");
    EXPECT_EQ(U8(QuantityText(u"blik,blikken", 15000)), "1,5 blikken");
}

TEST(Quantities, MoneyAsAPriceIsWritten) {
    const std::pair<Quantity, const char *> Cases[] = {
        {144000, "14,40"}, {8900, "0,89"}, {12345000, "1.234,50"}, {0, "0,00"}, {14999, "1,50"}, {-25000, "-2,50"},
    };
    for (const auto &[Euro, Text] : Cases)
        EXPECT_EQ(U8(MoneyText(Euro)), Text) << Text;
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

namespace {

// What a cook types, what it is taken to mean; and what cannot be read is refused, never taken as 0 or 1.
TEST(Quantities, TypedAsACookWritesThem) {
    const std::pair<const char16_t *, Quantity> Read[] = {
        {u"", 0},          {u"  ", 0},          {u"2", 20000},        {u"0,5", 5000},      {u"0.5", 5000},
        {u"2,25", 22500},  {u" 12 ", 120000},   {u"1/2", 5000},       {u"3/4", 7500},      {u"1/3", 3333},
        {u"\u00BD", 5000}, {u"1\u00BD", 15000}, {u"1 \u00BD", 15000}, {u"1 1/2", 15000},   {u"2 3/4", 27500},
        {u"\u2153", 3333}, {u"0,125", 1250},    {u"0.125", 1250},     {u"1500", 15000000}, {u",5", -1},
    };
    for (const auto &[Text, Want] : Read) {
        Quantity Q = -7;
        const bool Ok = ReadTypedQuantity(Text, Q);
        if (Want < 0) {
            EXPECT_FALSE(Ok) << U8(std::u16string_view(Text));
            continue;
        }
        EXPECT_TRUE(Ok) << U8(std::u16string_view(Text));
        EXPECT_EQ(Q, Want) << U8(std::u16string_view(Text));
        // Stored and read back by the loaders, the amount stays what was typed.
        if (Want) {
            EXPECT_EQ(ItemQuantity(QuantityStr(Q).c_str(), 0), Want) << U8(std::u16string_view(Text));
        }
    }
    for (const char16_t *Text : {u"twee", u"-1", u"1/0", u"1,2,3", u"1.500", u"2.000", u"1/2/3", u"1 1", u"1,23456",
                                 u"1234567890", u"\u00BD\u00BD", u"1 \u00BD 2"}) {
        Quantity Q = 0;
        EXPECT_FALSE(ReadTypedQuantity(Text, Q)) << U8(std::u16string_view(Text));
        EXPECT_NE(LastError.find(u"niet te lezen"), std::u16string::npos) << U8(std::u16string_view(Text));
    }
    // The box shows an amount the way it is read back.
    for (const Quantity Q : {Quantity(5000), Quantity(22500), Quantity(1250), Quantity(15000000), Quantity(0)}) {
        Quantity Back = -1;
        EXPECT_TRUE(ReadTypedQuantity(TypedQuantityText(Q), Back)) << Q;
        EXPECT_EQ(Back, Q);
    }
    EXPECT_EQ(TypedQuantityText(5000), u"0,5");
}

// A unit as a person types it: a word of letters (the standard names among them), or nothing for pieces; what hides
// or carries more (a control, a number, a sentence) is refused with a reason.
TEST(Quantities, AUnitIsAWord) {
    for (const char16_t *Good :
         {u"", u"g", u" kg ", u"blikken", u"el.", u"théelepel", u"stuks", u"abcdefghijklmnopqrstuvwxyzabcdef"})
        EXPECT_TRUE(IsTypedUnit(Good)) << U8(std::u16string_view(Good));
    for (const char16_t *Bad : {u"g\u202E", u"\u2066g", u"e308 kg", u"kg 5 g", u"1/2", u"g\x01", u"blik!",
                                u"abcdefghijklmnopqrstuvwxyzabcdefg", u"×"}) {
        LastError.clear();
        EXPECT_FALSE(IsTypedUnit(Bad)) << U8(std::u16string_view(Bad));
        EXPECT_EQ(LastError.find(u"Eenheid niet begrepen"), 0u) << U8(std::u16string_view(Bad));
        EXPECT_EQ(LastError.find(u'\u202E'), std::u16string::npos);
    }
}

} // namespace
