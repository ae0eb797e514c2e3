/*
 * Checks the limits that JSON text must keep before values are made from it. The table cases run
 * JsonWithinCaps alone with tiny caps and compare its message; the last test sends huge but simple
 * texts through ReadJson with its standard caps, then a broken and a good one.
 */
#include "foundation/json_read.h"

#include <string>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

// Before, then N times Part, then After.
std::string Repeat(std::string_view Part, size_t N, std::string_view Before = "", std::string_view After = "") {
    std::string S(Before);
    S.reserve(Before.size() + Part.size() * N + After.size());
    for (size_t K = 0; K < N; ++K)
        S += Part;
    S += After;
    return S;
}

struct CapsCase {
    const char *name;
    std::string text;
    const char *why; // nullptr: within the caps
};

void PrintTo(const CapsCase &C, std::ostream *Out) {
    *Out << C.name;
}

// Small caps, so that each is passed by a few bytes; brackets and commas inside strings are text.
const TJsonCaps kSmall{4, 5, 20, 16, 200};

// kSmall holds, in order, levels, members of one list, values in all, bytes of a string and bytes
// of the whole text. ManyValuesInAll has no outer brackets, so no list has more than 2 members
// while 16 numbers and 9 lists make 25 values. UnendedString passes, as broken syntax is not a
// matter for the caps.
std::vector<CapsCase> CapsCases() {
    return {
        {"Recipe", R"({"name": "Stamppot", "ingredients": ["1 kg boerenkool", "rookworst"]})", nullptr},
        {"FourDeep", "[[[[1]]]]", nullptr},
        {"FiveDeep", "[[[[[1]]]]]", "JSON te diep genest (meer dan 4 niveaus)"},
        {"BracketsInStrings", R"(["[[[[[", "]]]]", "{{{{{"])", nullptr},
        {"EscapedQuote", R"(["a\"[[[[[b"])", nullptr},
        {"FiveMembers", "[1,2,3,4,5]", nullptr},
        {"SixMembers", "[1,2,3,4,5,6]", "JSON met te veel onderdelen in één lijst (meer dan 5)"},
        {"CommasInStrings", R"(["a,b,c,d,e,f"])", nullptr},
        {"ManyValuesInAll", Repeat("[1,2],", 8, "", "[]"), "JSON met te veel waarden (meer dan 20)"},
        {"LongString", R"(["12345678901234567"])", "JSON met een te lange tekst (meer dan 16 bytes)"},
        {"SixteenBytesString", R"(["1234567890123456"])", nullptr},
        {"TooLarge", Repeat(" ", 200, "[", "]"), "JSON te groot (meer dan 200 bytes)"},
        {"UnendedString", "[\"abc", nullptr},
    };
}

class JsonCaps : public testing::TestWithParam<CapsCase> {};

TEST_P(JsonCaps, RefusesWithTheCapItPasses) {
    const CapsCase &C = GetParam();
    std::u16string Why;
    EXPECT_EQ(JsonWithinCaps(C.text, kSmall, Why), C.why == nullptr);
    if (C.why) {
        EXPECT_EQ(U8(Why), C.why);
    }
}

INSTANTIATE_TEST_SUITE_P(, JsonCaps, testing::ValuesIn(CapsCases()),
                         [](const auto &Info) { return std::string(Info.param.name); });

// The texts that filled the memory: refused by the standard caps without a value made, and valid JSON still read.
TEST(JsonRead, TinyTextsThatWouldFillTheMemoryAreRefused) {
    nlohmann::json J;
    std::u16string Why;
    // About 16.8 million open brackets; the first makes way for the start of an object, so the
    // nesting begins inside a member.
    std::string Deep(16 << 20, '[');
    Deep.replace(0, 1, "{\"name\": ");
    EXPECT_FALSE(ReadJson(Deep, J, Why));
    EXPECT_EQ(U8(Why), "JSON te diep genest (meer dan 64 niveaus)");
    EXPECT_TRUE(J.is_discarded());
    EXPECT_FALSE(ReadJson(Repeat("[],", 10000000, "[", "[]]"), J, Why));
    EXPECT_EQ(U8(Why), "JSON met te veel onderdelen in één lijst (meer dan 10000)");
    // Each list has 9001 members, under the 10000 for one list, but 40 of them give 360040
    // numbers.
    EXPECT_FALSE(ReadJson(Repeat(Repeat("1,", 9000, "[", "1],"), 40), J, Why));
    EXPECT_EQ(U8(Why), "JSON met te veel waarden (meer dan 250000)");
    // Within the caps, so the refusal comes from the parser.
    EXPECT_FALSE(ReadJson("{\"name\": ", J, Why));
    EXPECT_EQ(U8(Why), "geen geldige JSON");
    ASSERT_TRUE(ReadJson(R"({"name": "Erwtensoep", "servings": 4})", J, Why));
    EXPECT_EQ(J["servings"], 4);
}

} // namespace
