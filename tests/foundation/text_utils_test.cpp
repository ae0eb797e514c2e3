/*
 * Checks the small text helpers for shortening, line ends and separators, splitting and joining,
 * URLs and file names. Each test calls its helpers with literal input and compares the outcome;
 * only the splitter has a table and a fixture, which carries no state. The tests do not depend on
 * each other.
 */
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

// The limit counts the characters kept before the dots, so 5 gives a text of 8; a negative limit
// keeps none.
TEST(TextUtils, Ellipsis) {
    EXPECT_EQ(U8(Ellipsis(u"Boerenkool", 10)), "Boerenkool");
    EXPECT_EQ(U8(Ellipsis(u"Boerenkool", 5)), "Boere...");
    EXPECT_EQ(U8(Ellipsis(u"abc", -1)), "...");
}

TEST(TextUtils, LineEndsAndSeparators) {
    // A \r\n pair counts as one line end, and the final line end leaves no empty field behind.
    EXPECT_EQ(U8(LinesToSep(u"een\r\ntwee\rdrie\n", 1)), "een¹twee¹drie");
    EXPECT_EQ(U8(SepToLines(T("een¹twee"), 1)), "een\r\ntwee");
    EXPECT_EQ(U8(ReplaceChar(u"a-b-c", u'-', u'+')), "a+b+c");
    EXPECT_EQ(TrimText(u" \ta b\t "), u"a b");
    EXPECT_EQ(TrimText(u"\u00A0x\u00A0", u" \u00A0"), u"x");
    EXPECT_EQ(TrimText(u" \t "), u"");
    // The control character is written in octal because \x01b would be read as one hex escape.
    EXPECT_EQ(ControlsToSpaces(u"a\001b\tc\r\nd", true), u"a b c\r\nd");
    EXPECT_EQ(ControlsToSpaces(u"a\001b\tc\r\nd", false), u"a b c  d");
}

struct PiecesCase {
    const char *name;
    const char *text;
    char16_t sep;
    std::vector<std::string> pieces;
};
// A field separator ends the whole split, while an item separator ends only the current piece: in
// a²x;b the x is dropped and b still follows.
const PiecesCase kPiecesCases[] = {
    {"Plain", "a;b;c", u';', {"a", "b", "c"}},
    {"EmptyMiddleKept", "a;;c", u';', {"a", "", "c"}},
    {"EmptyLastDropped", "a;b;", u';', {"a", "b"}},
    {"PieceEndsAtItem", "a²x;b", u';', {"a", "b"}},
    {"PieceEndsAtField", "a;b¹rest", u';', {"a", "b"}},
    {"Items", "a²b²c", 2, {"a", "b", "c"}},
    {"Empty", "", u';', {}},
};

class SepToStringsTable : public testing::TestWithParam<PiecesCase> {};

TEST_P(SepToStringsTable, Splits) {
    const PiecesCase &C = GetParam();
    const std::u16string Text = T(C.text);
    // The old entry must be gone afterwards, as the splitter replaces the list instead of adding
    // to it.
    std::vector<std::u16string> Strings = {u"old"};
    SepToStrings(Text.c_str(), Strings, C.sep);
    std::vector<std::string> Got;
    for (const auto &S : Strings)
        Got.push_back(U8(S));
    EXPECT_EQ(Got, C.pieces);
}

INSTANTIATE_TEST_SUITE_P(TextUtils, SepToStringsTable, testing::ValuesIn(kPiecesCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(TextUtils, StringsToSep) {
    EXPECT_EQ(U8(StringsToSep({u"a", u"", u"b"}, u';')), "a;;b");
    EXPECT_EQ(U8(StringsToSep({}, u';')), "");
}

TEST(TextUtils, UrlEncode) {
    EXPECT_EQ(U8(UrlEncode(u"Brood & kaas")), "Brood%20%26%20kaas");
    EXPECT_EQ(U8(UrlEncode(u"a-b.c_d~e")), "a-b.c_d~e");
    EXPECT_EQ(U8(UrlEncode(u"\u00eb\u00e9/")), "%C3%AB%E9%2F");
    EXPECT_EQ(U8(UrlEncode(u"\u20ac")), "%20AC");
}

TEST(TextUtils, IsWebAddress) {
    EXPECT_TRUE(IsWebAddress(u"https://example.org/soep"));
    EXPECT_TRUE(IsWebAddress(u"HTTP://example.org"));
    EXPECT_FALSE(IsWebAddress(u"/home/ik/soep.htm"));
    // Merely starting with http is not enough.
    EXPECT_FALSE(IsWebAddress(u"httpsoep.mmf"));
    EXPECT_FALSE(IsWebAddress(u"ftp://example.org"));
}

TEST(TextUtils, UrlSlashAndDir) {
    EXPECT_EQ(U8(UrlWithSlash(u"http://h/x")), "http://h/x/");
    EXPECT_EQ(U8(UrlWithSlash(u"http://h/x/")), "http://h/x/");
    EXPECT_EQ(U8(UrlDir(u"http://h/a/b.php")), "http://h/a/");
    EXPECT_EQ(U8(UrlDir(u"http://h/a/")), "http://h/a/");
    EXPECT_EQ(U8(UrlDir(u"name")), "");
    EXPECT_EQ(U8(UrlDir(u"")), "");
}

TEST(TextUtils, CleanFileName) {
    EXPECT_EQ(U8(CleanFileName(u"a:b")), "a_b");
    // Each of the ten forbidden characters becomes its own underscore, so they are neither merged
    // nor removed.
    EXPECT_EQ(U8(CleanFileName(u"\"%*/:<>?\\|ok\u20ac")), "__________ok€");
    EXPECT_EQ(CleanFileName(std::u16string(150, u'x')).size(), 101u);
}

} // namespace
