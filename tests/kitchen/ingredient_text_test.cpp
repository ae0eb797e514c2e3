/*
 * Checks how a free-text ingredient line is split into amount, unit, product and note, and how
 * product names are reduced to comparable keys. A table of exact cases covers single rules, while
 * a data file of Dutch lines measures how often the splitter is right and sets minimum scores. The
 * data file test compares products through ProductKey, so a change to the keys can move its score
 * as well.
 */
#include "kitchen/ingredient_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/text.h"

namespace {

// One line of text and the exact split it should give. The name becomes part of the test name, so
// it must be unique and made of ASCII letters and digits.
struct SplitCase {
    const char *name;
    std::u16string_view text;
    // Counted in ten-thousandths: 1/2 is 5000 and 200 is 2000000.
    Quantity amount;
    // The unit is the Dutch one after conversion, written as "singular,plural" where the two
    // differ, as in "teen,tenen".
    std::u16string_view unit, product, note;
};
// clang-format off
const SplitCase kSplits[] = {
    {"DutchGrams",      u"200 g bloem",                 2000000,  u"g",            u"bloem",           u""},
    {"GluedUnit",       u"200g bloem",                  2000000,  u"g",            u"bloem",           u""},
    {"Spoons",          u"2 el olijfolie",              20000,    u"el",           u"olijfolie",       u""},
    {"Fraction",        u"1/2 tl zout",                 5000,     u"tl",           u"zout",            u""},
    {"UnicodeFraction", u"½ theelepel kaneel",          5000,     u"tl",           u"kaneel",          u""},
    {"MixedFraction",   u"1 1/2 cups milk",             3600000,  u"ml",           u"milk",            u"1 cup = 240 ml"},
    {"GluedFraction",   u"1½ kg aardappelen",           15000,    u"kg",           u"aardappelen",     u""},
    {"DecimalComma",    u"0,5 l melk",                  5000,     u"l",            u"melk",            u""},
    {"DecimalPoint",    u"1.5 kg potatoes",             15000,    u"kg",           u"potatoes",        u""},
    {"DutchThousands",  u"1.500 g bloem",               15000000, u"g",            u"bloem",           u""},
    {"SizeWord",        u"3 large eggs",                30000,    u"",             u"eggs",            u"large"},
    {"CupOf",           u"1 cup of milk",               2400000,  u"ml",           u"milk",            u"1 cup = 240 ml"},
    {"Range",           u"2-3 uien, gesnipperd",        30000,    u"",             u"uien",            u"gesnipperd; 2-3"},
    {"RangeWords",      u"2 to 3 cloves garlic",        30000,    u"teen,tenen",   u"garlic",          u"2 to 3"},
    {"Ounces",          u"8 oz cheddar",                2270000,  u"g",            u"cheddar",         u"1 oz = 28,35 g"},
    {"Pound",           u"1 lb ground beef",            4540000,  u"g",            u"ground beef",     u"1 lb = 453,6 g"},
    {"FluidOunce",      u"4 fl oz cream",               1180000,  u"ml",           u"cream",           u"1 fl oz = 29,57 ml"},
    {"Tins",            u"2 blikken tomaten",           20000,    u"blik,blikken", u"tomaten",         u""},
    {"NoUnit",          u"4 eieren",                    40000,    u"",             u"eieren",          u""},
    {"NoAmount",        u"zout naar smaak",             0,        u"",             u"zout",            u"naar smaak"},
    {"Brackets",        u"1 blik (400 g) kikkererwten", 10000,    u"blik,blikken", u"kikkererwten",    u"400 g"},
    {"SpoonWithPoint",  u"1 tbsp. honey",               10000,    u"el",           u"honey",           u""},
};
// clang-format on

class SplitCases : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, AmountUnitProduct) {
    // Rules to keep in mind when a row fails: "1.500" is 1500 but "1.5" is one and a half; a range
    // gives its upper end, so 2-3 is 30000, and goes into the note. Cups, ounces and pounds are
    // converted and rounded to whole ml or g: 1 1/2 cups is 1.5 x 240 = 360 ml, and 8 oz is 226.8,
    // so 227 g.
    const SplitCase &C = GetParam();
    const TIngredientSplit S = SplitIngredientText(C.text);
    EXPECT_EQ(S.Amount, C.amount);
    EXPECT_EQ(TextToUtf8(S.Unit), TextToUtf8(C.unit));
    EXPECT_EQ(TextToUtf8(S.Product), TextToUtf8(C.product));
    EXPECT_EQ(TextToUtf8(S.Note), TextToUtf8(C.note));
    // A missing amount or unit does not matter here: "zout naar smaak" has neither and still
    // counts as understood, since a product was found.
    EXPECT_TRUE(S.Understood);
}

INSTANTIATE_TEST_SUITE_P(IngredientText, SplitCases, testing::ValuesIn(kSplits),
                         [](const testing::TestParamInfo<SplitCase> &I) { return I.param.name; });

// Dutch lines as cooks write them, each with what it should give: amount and unit right in at least 98 lines of
// 100, the product in 95, and no product that still holds a unit word or an amount. The lines that come out
// otherwise are listed, for the next rule.
TEST(IngredientText, DutchLinesAsCooksWriteThem) {
    std::ifstream F(std::string(MANDOLO_TEST_DATA) + "/kitchen/data/ingredients_nl.tsv");
    ASSERT_TRUE(F);
    // Cuts a line at its tabs into text, amount, unit, products and note. The resize guarantees
    // five fields, so a line may leave out empty ones at the end.
    const auto Fields = [](const std::string &Line) {
        std::vector<std::string> Out(1);
        for (const char C : Line)
            if (C == '\t')
                Out.emplace_back();
            else
                Out.back().push_back(C);
        Out.resize(5);
        return Out;
    };
    // A multiset ignores the order of the pieces but still counts duplicates. Empty text gives no
    // pieces at all, rather than one empty piece.
    const auto Split = [](const std::string &S, const std::string &Sep) {
        std::multiset<std::string> Out;
        for (size_t B = 0; !S.empty() && B <= S.size();) {
            // For the last piece find returns npos, which min brings back to the end of the text;
            // B then lands past the end and the loop stops.
            const size_t E = std::min(S.find(Sep, B), S.size());
            Out.insert(S.substr(B, E - B));
            B = E + Sep.size();
        }
        return Out;
    };
    int Lines = 0, AmountUnit = 0, Products = 0, Notes = 0, Dirty = 0;
    std::string Misread;
    for (std::string Line; std::getline(F, Line);) {
        if (Line.empty() || Line[0] == '#') continue;
        const std::vector<std::string> E = Fields(Line);
        const TIngredientSplit S = SplitIngredientText(Utf8ToText(E[0]));
        ++Lines;
        // Rounded rather than cut off, because a decimal such as 1.1 has no exact binary value and
        // the product could fall just below the whole number.
        const Quantity Amount = E[1].empty() ? 0 : static_cast<Quantity>(std::llround(std::stod(E[1]) * 10000));
        const bool AmountOk = S.Amount == Amount && TextToUtf8(S.Unit) == E[2];
        std::vector<std::string> Got, Want;
        // The product counts only if the line was understood, so a data line that expects no
        // product can match as well.
        if (S.Understood) Got.push_back(TextToUtf8(ProductKey(S.Product)));
        for (const std::u16string &M : S.More)
            Got.push_back(TextToUtf8(ProductKey(M)));
        for (const std::string &W : Split(E[3], "|"))
            Want.push_back(TextToUtf8(ProductKey(Utf8ToText(W))));
        // Sorted on both sides, so the order in which products are found does not count, but a
        // missing or extra one does.
        std::sort(Got.begin(), Got.end()), std::sort(Want.begin(), Want.end());
        const bool ProductOk = Got == Want;
        const bool NoteOk = Split(TextToUtf8(S.Note), "; ") == Split(E[4], "; ");
        // A bool adds 0 or 1, so a line can score for its amount and still miss on its product or
        // note.
        AmountUnit += AmountOk, Products += ProductOk, Notes += NoteOk;
        std::vector<std::u16string> All = S.More;
        All.push_back(S.Product);
        // Looks at the words as split, not at the keys, and counts words instead of lines. Double
        // spaces give empty pieces, hence the check before W[0].
        for (const std::u16string &P : All)
            for (const std::string &W : Split(TextToUtf8(P), " "))
                if (IsUnitWord(Utf8ToText(W)) || (!W.empty() && W[0] >= '0' && W[0] <= '9')) {
                    ++Dirty;
                    Misread += "  unit or amount in the product: " + E[0] + "\n";
                }
        if (!AmountOk || !ProductOk || !NoteOk) {
            std::ostringstream Out;
            Out << "  " << E[0] << "  ->  " << S.Amount / 10000.0 << " [" << TextToUtf8(S.Unit) << "] "
                << TextToUtf8(S.Product);
            for (const std::u16string &M : S.More)
                Out << " | " << TextToUtf8(M);
            Out << " {" << TextToUtf8(S.Note) << "}" << (AmountOk ? "" : " AMOUNT") << (ProductOk ? "" : " PRODUCT")
                << (NoteOk ? "" : " NOTE") << "\n";
            Misread += Out.str();
        }
    }
    // Without this an empty data file would pass, since 0 >= 0 holds for all the percentages
    // below.
    ASSERT_GE(Lines, 500);
    // Whole-number percentages without division: 500 lines need 490 right here, 475 for products
    // and 450 for notes.
    EXPECT_GE(AmountUnit * 100, Lines * 98) << Misread;
    EXPECT_GE(Products * 100, Lines * 95) << Misread;
    EXPECT_GE(Notes * 100, Lines * 90) << Misread;
    EXPECT_EQ(Dirty, 0) << Misread;
    // Printed on success too, so the misread lines can be seen while the scores are still high
    // enough.
    std::printf("%d lines: amount and unit %d, product %d, note %d\n%s", Lines, AmountUnit, Products, Notes,
                Misread.c_str());
}

TEST(IngredientText, NothingLeftIsNotUnderstood) {
    // Nothing at all, an amount with a unit, and a remark in brackets: each leaves no product, and
    // that is what decides Understood.
    for (std::u16string_view T : {u"", u"200 g", u"  (optioneel) "}) {
        const TIngredientSplit S = SplitIngredientText(T);
        EXPECT_FALSE(S.Understood) << TextToUtf8(T);
    }
}

TEST(IngredientText, ProductKeysMeetAcrossCaseAccentsAndPlurals) {
    // Beyond plain endings, the keys must undo Dutch spelling changes: "bonen" and "tomaten"
    // double their vowel in the singular, and "kippen" loses a p. Repeated spaces count as one.
    const std::pair<std::u16string_view, std::u16string_view> Same[] = {
        {u"Uien", u"ui"},
        {u"tomaten", u"Tomaat"},
        {u"Wortels", u"wortel"},
        {u"kippen", u"kip"},
        {u"Crème fraîche", u"creme fraiche"},
        {u"avocado's", u"avocado"},
        {u"Tomatoes", u"tomato"},
        {u"berries", u"berry"},
        {u"Rode  uien", u"rode ui"},
        {u"bonen", u"boon"},
    };
    // Compares keys with each other and not with fixed text, so the form of a key may change as
    // long as the pairs still meet.
    for (const auto &[A, B] : Same)
        EXPECT_EQ(ProductKey(A), ProductKey(B)) << TextToUtf8(A) << " / " << TextToUtf8(B);
    // One name starting with the other is not enough: the keys must keep rice and rice vinegar
    // apart.
    EXPECT_NE(ProductKey(u"rijst"), ProductKey(u"rijstazijn"));
}

} // namespace
