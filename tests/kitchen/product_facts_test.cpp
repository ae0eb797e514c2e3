/*
 * Checks ConvertAmount against a table of amounts, units and product facts. A row gives either the
 * converted amount or the name of the fact that stands in the way, and one parameterized test
 * handles both kinds. Several rows share the fact sets declared ahead of the table.
 */
#include "kitchen/product_facts.h"

#include <gtest/gtest.h>

#include "foundation/text.h"

namespace {

constexpr Quantity G = kQuantityOne;

struct ConvertCase {
    const char *name;
    Quantity qty;
    const char16_t *from, *to;
    TProductFacts facts;
    Quantity out;        // expected, within 1 %
    const char *missing; // the fact that lacks; nullptr when converted
};

// Lets gtest show a row by its name; without this it would print the raw bytes of the struct.
void PrintTo(const ConvertCase &C, std::ostream *Out) {
    *Out << C.name;
}

// The second value is a density in ten-thousandths of a gram per millilitre: with 10300, half a
// litre of milk becomes 500 x 1.03 = 515 g.
const TProductFacts kUi{150 * G, 0, {}}, kBloem{0, 5500, {}}, kMelk{0, 10300, {}},
    kKnoflook{0, 0, {{u"teen,tenen", 5 * G}}}, kTomaten{0, 0, {{u"blik", 400 * G}}};

const ConvertCase kConvertCases[] = {
    {"GramsOfOnionInPieces", 150 * G, u"g", u"", kUi, 1 * G, nullptr},
    {"PiecesInGrams", 3 * G, u"stuks", u"g", kUi, 450 * G, nullptr},
    {"CupOfFlourInGrams", 1 * G, u"cup", u"g", kBloem, 132 * G, nullptr},
    {"KopjeOfFlourInGrams", 1 * G, u"kopjes", u"g", kBloem, QuantityFromFloat(68.75), nullptr},
    {"MilkFromLitresToGrams", QuantityFromFloat(0.5), u"l", u"g", kMelk, 515 * G, nullptr},
    {"SpoonsAreMillilitresForAll", 2 * G, u"eetlepels", u"ml", {}, 30 * G, nullptr},
    {"KilosAreGrams", QuantityFromFloat(1.5), u"kg", u"g", {}, 1500 * G, nullptr},
    {"ClovesByTheirOwnWeight", 2 * G, u"tenen", u"g", kKnoflook, 10 * G, nullptr},
    {"TinsAcrossForms", 2 * G, u"blikken", u"blik", {}, 2 * G, nullptr},
    {"TinsInGrams", 1 * G, u"blik", u"kg", kTomaten, QuantityFromFloat(0.4), nullptr},
    {"NoWeightPerPiece", 1 * G, u"", u"g", {}, 0, "gewicht per stuk"},
    {"NoDensity", 100 * G, u"ml", u"g", kUi, 0, "dichtheid"},
    {"NoWeightOfTheCountedUnit", 1 * G, u"bosje", u"g", kUi, 0, "gewicht per bosje"},
};

class ProductFacts : public testing::TestWithParam<ConvertCase> {};

TEST_P(ProductFacts, AmountsConvertByTheFactsOrNameTheOneThatLacks) {
    const ConvertCase &C = GetParam();
    Quantity Out = 0;
    std::u16string Missing;
    const bool Done = ConvertAmount(C.qty, C.from, C.to, C.facts, Out, Missing);
    if (C.missing) {
        EXPECT_FALSE(Done);
        EXPECT_EQ(TextToUtf8(Missing), C.missing);
        return;
    }
    ASSERT_TRUE(Done) << TextToUtf8(Missing);
    // The tolerance grows with the expected amount: for 132 g of flour it is 1.32 g.
    EXPECT_NEAR(static_cast<double>(Out), static_cast<double>(C.out), static_cast<double>(C.out) / 100);
}

// gtest needs unique names of letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(, ProductFacts, testing::ValuesIn(kConvertCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

} // namespace
