/*
 * Checks how ChoosePacks covers a need with packs of given sizes, and how PackChoiceText words the
 * result. The table kPackCases drives one parameterized test: each case goes through ChoosePacks,
 * and the choice it fills is then passed on to PackChoiceText with the same packs. Prices and the
 * limits of the calculation have a test of their own, since they need bounds rather than exact
 * counts.
 */
#include "kitchen/packs.h"

#include <gtest/gtest.h>

#include "foundation/text.h"

namespace {

constexpr Quantity G = kQuantityOne; // a gram, a millilitre or a piece

// One need with its expected outcome. counts runs parallel to packs: counts[i] is how many of
// packs[i] are taken, with 0 for a size not used. left is what remains after the need is met.
struct PackCase {
    const char *name;
    Quantity need;
    std::vector<TPack> packs;
    std::vector<int32_t> counts;
    Quantity left;
    const char *text;
    int32_t unit = utWeight;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const PackCase &C, std::ostream *Out) {
    *Out << C.name;
}

// For 1300 g, 500 + 1000 and 3 × 500 both leave 200 g, so the two packs win over the three; 2 ×
// 1000 would leave 700 g. For 1600 g, every best choice totals 2000 g, and 2 × 1000 has the fewest
// packs. The text puts the larger pack first whatever the order in packs, takes the plural after
// the comma when there are several, and writes × for a pack without a name.
const PackCase kPackCases[] = {
    {"FlourByTheKilo", 100 * G, {{1000 * G, 0, u"pak", {}}}, {1}, 900 * G, "1 pak (1 kg)"},
    {"EggsInBoxesOfSixOrTen",
     2 * G,
     {{6 * G, 0, u"doos,dozen", {}}, {10 * G, 0, u"doos,dozen", {}}},
     {1, 0},
     4 * G,
     "1 doos (6)",
     utNone},
    {"MilkByTheLitre", 4200 * G, {{1000 * G, 0, u"pak,pakken", {}}}, {5}, 800 * G, "5 pakken (1 L)", utVolume},
    {"LeastLeftOverFirst",
     1300 * G,
     {{500 * G, 0, u"zak", {}}, {1000 * G, 0, u"pak", {}}},
     {1, 1},
     200 * G,
     "1 pak (1 kg) + 1 zak (500 g)"},
    {"ThenTheFewestPacks",
     1600 * G,
     {{500 * G, 0, u"zak", {}}, {1000 * G, 0, u"pak,pakken", {}}},
     {0, 2},
     400 * G,
     "2 pakken (1 kg)"},
    {"TwoSizesThatFitExactly",
     700 * G,
     {{400 * G, 0, u"", {}}, {300 * G, 0, u"", {}}},
     {1, 1},
     0,
     "1 × (400 g) + 1 × (300 g)"},
    {"TheSmallerPackWhenItLeavesLess",
     250 * G,
     {{400 * G, 0, u"", {}}, {300 * G, 0, u"", {}}},
     {0, 1},
     50 * G,
     "1 × (300 g)"},
};

class Packs : public testing::TestWithParam<PackCase> {};

TEST_P(Packs, TheLeastLeftOverThenTheFewestPacks) {
    const PackCase &C = GetParam();
    TPackChoice Choice;
    ASSERT_TRUE(ChoosePacks(C.need, C.packs, Choice));
    EXPECT_EQ(Choice.Counts, C.counts);
    EXPECT_EQ(Choice.Left, C.left);
    EXPECT_EQ(Choice.Total, C.need + C.left);
    EXPECT_EQ(TextToUtf8(PackChoiceText(Choice, C.packs, C.unit)), C.text);
}

// The case name becomes part of the test name, so it must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(, Packs, testing::ValuesIn(kPackCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST(PackPrices, TheTotalIsThatOfThePacksChosenAndKnownOnlyWhenAllArePriced) {
    const std::vector<TPack> Flour = {{500 * G, QuantityFromFloat(0.89), u"zak", {}},
                                      {1000 * G, QuantityFromFloat(1.49), u"pak", {}}};
    TPackChoice Choice;
    ASSERT_TRUE(ChoosePacks(1300 * G, Flour, Choice));
    EXPECT_TRUE(Choice.Priced);
    // One bag and one pack make 1500 g: 0.89 + 1.49 = 2.38.
    EXPECT_EQ(Choice.Price, QuantityFromFloat(2.38));
    // The same choice with a price of 0 for the pack: 0 counts as unknown, not as free, so the
    // whole has no price.
    ASSERT_TRUE(
        ChoosePacks(1300 * G, {{500 * G, QuantityFromFloat(0.89), u"zak", {}}, {1000 * G, 0, u"pak", {}}}, Choice));
    EXPECT_FALSE(Choice.Priced);

    // Nothing needed, or no sizes: no choice.
    EXPECT_FALSE(ChoosePacks(0, Flour, Choice));
    EXPECT_FALSE(ChoosePacks(100 * G, {{0, 0, u"pak", {}}}, Choice));
    // Sizes converted from another unit share no step: counted in a thousandth of the smallest, the need still covered.
    ASSERT_TRUE(ChoosePacks(10'000'000, {{3'333'333, 0, u"", {}}, {6'666'667, 0, u"", {}}}, Choice));
    EXPECT_GE(Choice.Total, 10'000'000);
    EXPECT_LE(Choice.Left, 3'333'333);
    // A need far beyond the sizes' common step takes the best single size.
    ASSERT_TRUE(ChoosePacks(1'000'000'000 * G + 1, {{3 * G, 0, u"", {}}, {1000 * G + 1, 0, u"", {}}}, Choice));
    EXPECT_GE(Choice.Total, 1'000'000'000 * G + 1);
    EXPECT_EQ(Choice.Packs, Choice.Counts[0] + Choice.Counts[1]);
}

} // namespace
