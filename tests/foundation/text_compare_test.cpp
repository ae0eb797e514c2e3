/*
 * Checks text comparison, field comparison and word matching against known answers. Characters are
 * compared by weight: PlainTable drops the case of ASCII letters, LooseTable also drops accents
 * and most punctuation, and a character of weight 0 is skipped. The result tells where the key
 * stands relative to the text, so it is negative when the key comes first. Case texts are UTF-8 in
 * which ¹, ² and ³ stand for the separator codes; T converts them before the call.
 */
#include "foundation/text_compare.h"

#include <cmath>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

struct CompareCase {
    const char *name;
    const char *key, *text;
    bool loose;
    int32_t mode, result;
};
// Loose turns ß into a single S, so Straße equals STRASE and sorts before strasse, where its E
// meets an S. cmPrefix ignores what follows the key in the text; hamx still gives 1 because X is
// above B. In the cmContains rows 0 means found and 1 means not found.
const CompareCase kCompareCases[] = {
    {"PlainIgnoresAsciiCase", "Kaas", "KAAS", false, cmOrder, 0},
    {"PlainSpaceCounts", "a b", "ab", false, cmOrder, -1},
    {"PlainKeepsAccents", "crème", "creme", false, cmOrder, 1},
    {"PlainSkipsBrackets", "[a]", "a", false, cmOrder, 0},
    {"LooseFoldsAccents", "Crème brûlée", "creme brulee", true, cmOrder, 0},
    {"LooseSkipsSpaces", "Crème brûlée", "CREMEBRULEE", true, cmOrder, 0},
    {"LooseSkipsPunctuation", "rock'n-roll!", "ROCKNROLL", true, cmOrder, 0},
    {"LooseSharpS", "Straße", "strasse", true, cmOrder, -1},
    {"LooseSharpSIsOneS", "Straße", "STRASE", true, cmOrder, 0},
    {"KeyRunsOutFirst", "ab", "abc", false, cmOrder, -1},
    {"TextRunsOutFirst", "abc", "ab", false, cmOrder, 1},
    {"Less", "appel", "peer", false, cmOrder, -1},
    {"Greater", "peer", "appel", false, cmOrder, 1},
    {"EndsAtSeparator", "kaas¹x", "KAAS²y", false, cmOrder, 0},
    {"SkipsOtherControls", "a\tb", "ab", false, cmOrder, 0},
    {"AboveLatin1ByValue", "€", "z", false, cmOrder, 1},
    {"PrefixMatches", "ham", "Hamburger", false, cmPrefix, 0},
    {"PrefixMismatchOrders", "hamx", "Hamburger", false, cmPrefix, 1},
    {"ContainsFinds", "ham", "Hamburger", false, cmContains, 0},
    {"ContainsInside", "burg", "Hamburger", false, cmContains, 0},
    {"ContainsMisses", "hamx", "Hamburger", false, cmContains, 1},
    {"ContainsLooseAccents", "bruLEE", "Crème brûlée", true, cmContains, 0},
    {"ContainsEmptyKey", "", "", false, cmContains, 0},
    {"ContainsInEmptyText", "a", "", false, cmContains, 1},
    {"ContainsStopsAtSeparator", "x", "ab¹x", false, cmContains, 1},
};

class TextCompareTable : public testing::TestWithParam<CompareCase> {};

TEST_P(TextCompareTable, Compares) {
    const CompareCase &C = GetParam();
    const std::u16string Key = T(C.key), Text = T(C.text);
    EXPECT_EQ(TextCompare(Key.c_str(), Text.c_str(), C.loose, C.mode), C.result);
}

INSTANTIATE_TEST_SUITE_P(TextCompare, TextCompareTable, testing::ValuesIn(kCompareCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(TextCompare, NilIsEmpty) {
    EXPECT_EQ(TextCompare(nullptr, nullptr, false, cmOrder), 0);
    EXPECT_EQ(TextCompare(nullptr, u"a", true, cmOrder), -1);
    EXPECT_EQ(TextCompare(u"a", nullptr, true, cmOrder), 1);
}

TEST(TextCompare, Tables) {
    struct Row {
        char16_t c;
        uint16_t plain, loose;
    };
    // The underscore keeps its weight in both tables, while the other punctuation here drops out
    // of the loose one. Þ, × and ÷ have no loose weight either, so a loose comparison passes over
    // them.
    const Row Rows[] = {
        {0x1F, 0, 0},       {u' ', u' ', 0},    {u'/', u'/', 0},    {u'5', u'5', u'5'}, {u'@', u'@', 0},
        {u'\\', 0, 0},      {u'_', u'_', u'_'}, {u'`', u'`', 0},    {u'q', u'Q', u'Q'}, {u'~', u'~', 0},
        {0x7F, 0, 0},       {0xA0, 0xA0, 0},    {0xC5, 0xC5, u'A'}, {0xE7, 0xE7, u'C'}, {0xD0, 0xD0, u'D'},
        {0xD7, 0xD7, 0},    {0xD8, 0xD8, u'O'}, {0xDE, 0xDE, 0},    {0xDF, 0xDF, u'S'}, {0xF7, 0xF7, 0},
        {0xFD, 0xFD, u'Y'}, {0xFE, 0xFE, 0},    {0xFF, 0xFF, u'Y'},
    };
    for (const Row &R : Rows) {
        EXPECT_EQ(PlainTable[R.c], R.plain) << std::hex << int(R.c);
        EXPECT_EQ(LooseTable[R.c], R.loose) << std::hex << int(R.c);
    }
}

// The third argument is the field's index, counted from 0; a fourth argument of 2 tries the ²
// items of that field one by one.
TEST(FieldCompare, KindsAndLists) {
    const std::u16string Line = T("Soep¹12¹2.5¹kip²vis²ei");
    TFieldKey Text{.Text = u"soep"};
    EXPECT_EQ(FieldCompare(Line.c_str(), Text, 0, 0, fcText), 0);
    TFieldKey Int{.Int = 15};
    // The integer result is the difference key minus field, 15 - 12 = 3; the float results below
    // are only a sign.
    EXPECT_EQ(FieldCompare(Line.c_str(), Int, 1, 0, fcInt), 3);
    TFieldKey Num{.Number = 2.5};
    EXPECT_EQ(FieldCompare(Line.c_str(), Num, 2, 0, fcFloat), 0);
    Num.Number = 1;
    EXPECT_EQ(FieldCompare(Line.c_str(), Num, 2, 0, fcFloat), -1);
    Num.Number = std::nan("");
    EXPECT_EQ(FieldCompare(Line.c_str(), Num, 2, 0, fcFloat), 1);
    TFieldKey Fish{.Text = u"VIS"};
    EXPECT_EQ(FieldCompare(Line.c_str(), Fish, 3, 2, fcLoose), 0);
    EXPECT_NE(FieldCompare(Line.c_str(), Fish, 3, 0, fcLoose), 0);
    TFieldKey Beef{.Text = u"rund"};
    EXPECT_EQ(FieldCompare(Line.c_str(), Beef, 3, 2, fcText), 1); // the last element's result
    EXPECT_EQ(FieldCompare(nullptr, Fish, 0, 0, fcText), -1);
    // Kind 9 is unknown. As text, VIS against Soep would give 1, so this -1 does not come from a
    // comparison.
    EXPECT_EQ(FieldCompare(Line.c_str(), Fish, 0, 0, 9), -1);
    // A plain 32-bit difference INT32_MIN - 2147483647 would wrap to 1 and turn the order around;
    // the result has to stay negative.
    TFieldKey Big{.Int = INT32_MIN};
    const std::u16string Max = u"2147483647";
    EXPECT_LT(FieldCompare(Max.c_str(), Big, 0, 0, fcInt), 0);
}

struct WordsCase {
    const char *name;
    const char *text, *words;
    bool loose, match;
};
// A word must lie inside a single part, cut at ¹, ² or ³, so bc is not found across ab and cd. The
// words may match in any order and in different parts.
const WordsCase kWordsCases[] = {
    {"AllWordsInParts", "Erwtensoep¹Hollandse pot", "soep¹pot", false, true},
    {"OneMissing", "Erwtensoep¹Hollandse pot", "soep¹vis", false, false},
    {"WordMustNotSpanParts", "ab¹cd", "bc", false, false},
    {"ItemsArePartsToo", "ab²cd³ef", "ef¹cd", false, true},
    {"LooseAccents", "Crème brûlée", "brulee", true, true},
    {"EmptyWordsMatch", "x", "", false, true},
};

class MatchAllWordsTable : public testing::TestWithParam<WordsCase> {};

TEST_P(MatchAllWordsTable, Matches) {
    const WordsCase &C = GetParam();
    const std::u16string Text = T(C.text), Words = T(C.words);
    EXPECT_EQ(MatchAllWords(Text.c_str(), Words.c_str(), C.loose), C.match);
}

INSTANTIATE_TEST_SUITE_P(TextCompare, MatchAllWordsTable, testing::ValuesIn(kWordsCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(TextCompare, WordsToFields) {
    // Only plain spaces part words; a run of them counts once, and a no-break space stays inside
    // its word. A tab ends the input, so c and d are dropped in the next check.
    EXPECT_EQ(U8(WordsToFields(u"  kip  met\x00a0rijst ")), "kip¹met\u00a0rijst");
    EXPECT_EQ(U8(WordsToFields(u"a b\tc d")), "a¹b");
    EXPECT_EQ(U8(WordsToFields(u"   ")), "");
    EXPECT_EQ(U8(WordsToFields(nullptr)), "");
}

TEST(TextCompare, FindFieldNoCase) {
    const std::u16string Line = T("Naam¹Éten¹naamx¹NAAM");
    // Starting at 7 shows that Index is written: the first match wins (0, not 3), and a miss gives
    // -1.
    int32_t Index = 7;
    EXPECT_TRUE(FindFieldNoCase(u"naam", Line.c_str(), Index));
    EXPECT_EQ(Index, 0);
    EXPECT_TRUE(FindFieldNoCase(u"éTEN", Line.c_str(), Index));
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(FindFieldNoCase(u"naa", Line.c_str(), Index));
    EXPECT_EQ(Index, -1);
    EXPECT_FALSE(FindFieldNoCase(u"x", nullptr, Index));
}

// Letters of ASCII and Latin-1 change case; the multiplication sign and everything else stay.
TEST(TextCompare, CaseOfLetters) {
    // Ÿ stays because U+0178 lies outside Latin-1, though its small form ÿ lies inside.
    EXPECT_EQ(LowerText(u"ÉÉN Blik ×2 Ÿ"), u"één blik ×2 Ÿ");
    EXPECT_EQ(UpCase(u'é'), u'É');
    EXPECT_EQ(LowCase(u'É'), u'é');
}

} // namespace
