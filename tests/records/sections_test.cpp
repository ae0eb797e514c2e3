/*
 * Checks how sectioned text in a container is read: finding a section, walking its data lines,
 * splitting values and recognising keys and tags. The calls work through a TTextPtr passed by
 * reference. GotoSection sets it, NextDataLine moves it from line to line and leaves it null after
 * the last, and the parsers leave it at the text they did not use. Failed lookups report through
 * LastError, so a test clears that before it checks the message.
 */
#include "records/sections.h"

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/last_error.h"
#include "test_text.h"

namespace {

// Uses Utf8ToText and not T, so a ¹ in these lines would stay an ordinary character.
TRxP Container(std::initializer_list<const char *> Lines) {
    TRxP P;
    RxNew(P, rxNoIds, 0);
    for (const char *L : Lines)
        RxAddLine(P, Utf8ToText(L), 0);
    return P;
}

struct ValueCase {
    const char *name;
    const char *text;
    const char *value;
    const char *rest; // where P stops
};
// Spaces around an element are dropped unless they stand inside quotes, and a quote counts only at
// the start of an element. Three commas in ",,x," give four elements, so empty ones at the end are
// kept. P stops at the semicolon and not behind it.
const ValueCase kValueCases[] = {
    {"FieldsAndComment", " Melk ,  \"Boter, gezouten\" ;  zuivel", "Melk¹Boter, gezouten", ";  zuivel"},
    {"DoubledQuotes", "\"Zeg \"\"hallo\"\"\"", "Zeg \"hallo\"", ""},
    {"QuotedSpacesKept", "\" a \" , b", " a ¹b", ""},
    {"QuoteInsideIsPlain", "ab\"c, d", "ab\"c¹d", ""},
    {"UnclosedQuoteRunsOn", "\"a, b; c", "a, b; c", ""},
    {"EmptyElements", ",,x,", "¹¹x¹", ""},
    {"Empty", "   ", "", ""},
    {"InnerSpacesKept", "gehakt  bal ,x", "gehakt  bal¹x", ""},
};

class ParseValueTable : public testing::TestWithParam<ValueCase> {};

TEST_P(ParseValueTable, Reads) {
    const std::u16string Text = Utf8ToText(GetParam().text);
    // P points into Text, so Text has to be a named variable that outlives it.
    TTextPtr P = Text.c_str();
    EXPECT_EQ(U8(ReadValue(P)), GetParam().value);
    EXPECT_EQ(U8(P), GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(Sections, ParseValueTable, testing::ValuesIn(kValueCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(Sections, OtherSeparatorAndEnd) {
    const std::u16string Text = u"a, b # c";
    TTextPtr P = Text.c_str();
    // The second argument ends the value and the third joins the elements. The space before # is
    // dropped from the value and P stops at the # itself.
    EXPECT_EQ(U8(ParseValue(P, u'#', u'|')), "a|b");
    EXPECT_EQ(U8(P), "# c");
}

std::vector<std::string> DataLines(const TRxP &Rx, const char *Section, bool WithIncludes) {
    std::vector<std::string> R;
    TTextPtr P;
    EXPECT_TRUE(GotoSection(Rx, P, Utf8ToText(Section)));
    // One TIncludes serves the whole walk, since it is handed to every NextDataLine call. Without
    // it a line such as "<B" is returned as ordinary data.
    TIncludes Inc;
    while (NextDataLine(Rx, P, WithIncludes ? &Inc : nullptr))
        R.push_back(U8(P));
    EXPECT_FALSE(P);
    return R;
}

TEST(Sections, SectionsCommentsAndIndentedHeaders) {
    const TRxP Rx = Container({"start1", "; commentaar", "", "   ", "  start2", "[Groente]", "prei", "  [Binnen]",
                               "kool", "[Fruit] hierna genegeerd", "appel"});
    // The empty name stands for the lines before the first header. Comments and blank lines are
    // skipped.
    EXPECT_EQ(DataLines(Rx, "", false), (std::vector<std::string>{"start1", "start2"}));
    // An indented header does not end the section around it and is returned there as data, yet it
    // can be found as a section of its own.
    EXPECT_EQ(DataLines(Rx, "groente", false), (std::vector<std::string>{"prei", "[Binnen]", "kool"}));
    EXPECT_EQ(DataLines(Rx, "binnen", false), (std::vector<std::string>{"kool"}));
    EXPECT_EQ(DataLines(Rx, "FRUIT", false), (std::vector<std::string>{"appel"}));
    TTextPtr P;
    ClearError();
    EXPECT_FALSE(GotoSection(Rx, P, u"Vlees"));
    EXPECT_EQ(U8(LastError), "Missing Section: [Vlees]");
}

TEST(Sections, Includes) {
    const TRxP Rx = Container({"[A]",    "a1", "<B",     "a2",      "[B]",   "b1", "<C",        "b2",       "[C]",
                               "c1",     "<D", "c2",     "[D]",     "d1",    "<E", "d2",        "[E]",      "e1",
                               "[Loop]", "l1", "<Loop2", "[Loop2]", "<Loop", "l2", "[Missing]", "<Nergens", "m1"});
    // Four deep: the include of E inside D is skipped.
    EXPECT_EQ(DataLines(Rx, "A", true), (std::vector<std::string>{"a1", "b1", "c1", "d1", "d2", "c2", "b2", "a2"}));
    EXPECT_EQ(DataLines(Rx, "A", false), (std::vector<std::string>{"a1", "<B", "a2"}));
    // The two sections include each other, so it is the depth limit that ends the walk.
    const auto Loop = DataLines(Rx, "Loop", true);
    EXPECT_EQ(Loop.front(), "l1");
    EXPECT_LT(Loop.size(), 10u);
    ClearError();
    // An include that cannot be found sets the error, but the walk goes on with the next line.
    EXPECT_EQ(DataLines(Rx, "Missing", true), (std::vector<std::string>{"m1"}));
    EXPECT_EQ(U8(LastError), "Missing Section: [Nergens]");
}

TEST(Sections, KeysAndValues) {
    const std::u16string Keys = T("url¹Name¹fu");
    struct Case {
        const char *line;
        int32_t index;
        const char *value;
    };
    // An equals sign is skipped only right behind the key, so "  name = x" gives "= x". A key must
    // match as a whole identifier, which is why "Names" is not "Name", and a semicolon ends the
    // value.
    for (const Case &C : {Case{"Name=x", 1, "x"}, Case{"  name = x", 1, "= x"}, Case{"fu 3, 4", 2, "3¹4"},
                          Case{"Names=x", -1, ""}, Case{"=x", -1, ""}, Case{"URL=http://h/a;b", 0, "http://h/a"}}) {
        const std::u16string Line = Utf8ToText(C.line);
        TTextPtr P = Line.c_str();
        // Filled beforehand to show that a failed match empties the value and does not leave the
        // old one.
        std::u16string Value = u"oud";
        EXPECT_EQ(KeyValueAt(Keys.c_str(), P, Value), C.index) << C.line;
        EXPECT_EQ(U8(Value), C.value) << C.line;
    }
    // A digit may follow in an identifier but not start one, and a null pointer has length 0.
    EXPECT_EQ(IdentLen(u"_a1 b"), 3u);
    EXPECT_EQ(IdentLen(u"1a"), 0u);
    EXPECT_EQ(IdentLen(nullptr), 0u);
}

TEST(Sections, GetKeyValue) {
    const TRxP Rx = Container({"; test", "server=http://localhost:8080/", "fu=2", "[Andere]", "alleen=hier"});
    std::u16string V;
    EXPECT_TRUE(GetKeyValue(Rx, nullptr, u"SERVER", V));
    EXPECT_EQ(U8(V), "http://localhost:8080/");
    ClearError();
    // With a null start only the lines before the first header are searched, so a key in [Andere]
    // is not found until P points into that section.
    EXPECT_FALSE(GetKeyValue(Rx, nullptr, u"alleen", V));
    EXPECT_EQ(U8(LastError), "missing reference: alleen");
    TTextPtr P;
    ASSERT_TRUE(GotoSection(Rx, P, u"Andere"));
    EXPECT_TRUE(GetKeyValue(Rx, P, u"alleen", V));
    EXPECT_EQ(U8(V), "hier");
}

struct TagCase {
    const char *text;
    bool ok;
    int32_t index, n1, n2, n3;
    bool negated;
    const char *rest;
};
// The first character also has to close the tag, so $name$ works like #name#. Up to three numbers
// may follow and those left out are 0. A fourth number, an empty one, a space, an unknown name or
// a different closing character makes the tag fail.
const TagCase kTagCases[] = {
    {"#name.2.10#x", true, 4, 2, 10, 0, false, "x"}, {"#name#", true, 4, 0, 0, 0, false, ""},
    {"#!titel#", true, 0, 0, 0, 0, true, ""},        {"#name.1.2.3#", true, 4, 1, 2, 3, false, ""},
    {"#name.2*", false, 0, 0, 0, 0, false, ""},      {"#name.1.2.3.4#", false, 0, 0, 0, 0, false, ""},
    {"#onbekend#", false, 0, 0, 0, 0, false, ""},    {"# name#", false, 0, 0, 0, 0, false, ""},
    {"#name.#", false, 0, 0, 0, 0, false, ""},       {"$name$", true, 4, 0, 0, 0, false, ""},
};

TEST(Sections, Tags) {
    const std::u16string Keys = T("titel¹a¹b¹c¹name");
    for (const TagCase &C : kTagCases) {
        const std::u16string Text = Utf8ToText(C.text);
        TTextPtr P = Text.c_str();
        // A value no tag gives, so that an index of 0 must really have been written.
        TagIndex = -7;
        ASSERT_EQ(ParseTag(Keys.c_str(), P), C.ok) << C.text;
        if (!C.ok) {
            // A failed parse must leave P where it started.
            EXPECT_EQ(P, TTextPtr(Text.c_str())) << C.text;
            continue;
        }
        EXPECT_EQ(TagIndex, C.index) << C.text;
        EXPECT_EQ(TagNum1, C.n1);
        EXPECT_EQ(TagNum2, C.n2);
        EXPECT_EQ(TagNum3, C.n3);
        EXPECT_EQ(TagNot, C.negated);
        EXPECT_EQ(U8(P), C.rest);
    }
}

} // namespace
