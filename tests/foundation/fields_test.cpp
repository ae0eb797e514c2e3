/*
 * Checks the functions that read fields and items out of one separated line. Character 1 separates
 * fields and character 2 separates items within a field; T writes them from ¹ and ², and U8 shows
 * them that way again. The readers take a pointer to text ending in zero, and a missing part reads
 * as empty or 0 rather than as an error.
 */
#include "foundation/fields.h"

#include <cstring>

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

struct ItemCase {
    const char *name;
    const char *line;
    int32_t field, item;
    const char *field_str, *item_str;
};
// Index -1 selects the whole field or line. An item search never runs into the next field: in
// a²x¹b, item 2 of field 0 is empty, not b. A ³ does not split anything here.
const ItemCase kItemCases[] = {
    {"SecondField", "a¹b²c", 1, 0, "b²c", "b"},        {"SecondItem", "a¹b²c", 1, 1, "b²c", "c"},
    {"MissingItem", "a¹b²c", 1, 2, "b²c", ""},         {"MissingField", "a¹b²c", 5, 0, "", ""},
    {"WholeField", "a¹b²c", 1, -1, "b²c", "b²c"},      {"WholeLine", "a¹b²c", -1, 3, "a¹b²c", "a¹b²c"},
    {"EmptyMiddleField", "a¹¹c", 1, 0, "", ""},        {"ItemsStopAtFieldEnd", "a²x¹b", 0, 2, "a²x", ""},
    {"ThirdLevelIsData", "a³b¹c", 0, 0, "a³b", "a³b"}, {"EmptyLine", "", 0, 0, "", ""},
};

class FieldItem : public testing::TestWithParam<ItemCase> {};

TEST_P(FieldItem, ReadsFieldAndItem) {
    const ItemCase &C = GetParam();
    const std::u16string Line = T(C.line);
    EXPECT_EQ(U8(FieldStr(Line.c_str(), C.field)), C.field_str);
    EXPECT_EQ(U8(ItemStr(Line.c_str(), C.field, C.item)), C.item_str);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldItem, testing::ValuesIn(kItemCases),
                         [](const auto &I) { return std::string(I.param.name); });

// A null pointer must behave like an empty line in each of these functions.
TEST(Fields, NilTextReadsAsEmpty) {
    EXPECT_FALSE(FieldPtr(nullptr, 2, 1));
    EXPECT_EQ(FieldStr(nullptr, 0), u"");
    EXPECT_EQ(ItemStr(nullptr, 1, 1), u"");
    EXPECT_EQ(FieldInt(nullptr, 0), 0);
    EXPECT_EQ(FieldCount(nullptr), 0);
    EXPECT_EQ(ItemCount(nullptr, 0), 0);
    EXPECT_EQ(TrimmedLen(TTextPtr()), 0u);
    TTextPtr P;
    EXPECT_FALSE(SkipFields(P, 1));
}

TEST(Fields, CountsFieldsAndItems) {
    // An empty line has no fields, yet separators count empty ones: a¹¹ has three.
    EXPECT_EQ(FieldCount(u""), 0);
    EXPECT_EQ(FieldCount(T("a¹¹").c_str()), 3);
    EXPECT_EQ(FieldCount(u"a"), 1);
    EXPECT_EQ(ItemCount(T("a¹b²c²¹d").c_str(), 1), 3);
    EXPECT_EQ(ItemCount(T("a¹¹d").c_str(), 1), 0);
    EXPECT_EQ(ItemCount(T("a").c_str(), 4), 0);
}

TEST(Fields, SkipStopsAtTheEndOfItsLevel) {
    const std::u16string Line = T("a²b¹c");
    TTextPtr P = Line.c_str();
    EXPECT_TRUE(SkipItems(P, 1));
    EXPECT_EQ(*P, u'b');
    EXPECT_FALSE(SkipItems(P, 1)); // the field ends before another item
    // A failed skip leaves P on the separator that ended the field, or on the final zero for
    // fields.
    EXPECT_EQ(*P, 1);
    P = Line.c_str();
    EXPECT_FALSE(SkipFields(P, 2));
    EXPECT_EQ(*P, 0);
    // A level 1 length runs over the item separator, giving 3 for a²b; level 2 stops before it,
    // giving 1.
    EXPECT_EQ(LenTo(Line.c_str(), 1), 3u);
    EXPECT_EQ(LenTo(Line.c_str(), 2), 1u);
}

TEST(Fields, NumbersAtFieldsAndItems) {
    const std::u16string Line = T("12¹-3²4.75¹$ff¹x");
    EXPECT_EQ(FieldInt(Line.c_str(), 0), 12);
    EXPECT_EQ(ItemInt(Line.c_str(), 1, 0), -3);
    EXPECT_DOUBLE_EQ(ItemFloat(Line.c_str(), 1, 1), 4.75);
    // A $ starts a hexadecimal number. Text that is no number and a missing field both read as 0,
    // so the result cannot tell them apart.
    EXPECT_EQ(FieldInt(Line.c_str(), 2), 255);
    EXPECT_EQ(FieldInt(Line.c_str(), 3), 0);
    EXPECT_EQ(FieldInt(Line.c_str(), 9), 0);
    EXPECT_DOUBLE_EQ(FieldFloat(Line.c_str(), 0), 12);
}

TEST(Fields, TrimAndDemote) {
    // Trailing separators of all levels go, leaving three characters.
    EXPECT_EQ(TrimmedLen(T("a¹b²¹³").c_str()), 3u);
    EXPECT_EQ(TrimmedLen(std::u16string_view(T("a¹b²¹"))), 3u);
    EXPECT_EQ(U8(TrimmedStr(T("¹²").c_str())), "");
    // Each separator drops one level so the line can be nested inside another; ³ has no lower
    // level and stays, and the trailing one is trimmed.
    EXPECT_EQ(U8(DemoteSeparators(T("a¹b²c³d¹").c_str())), "a²b³c³d");
}

TEST(Fields, ReadsMisalignedText) {
    // Container lines often start at odd addresses.
    alignas(2) unsigned char Buf[16] = {};
    const char16_t Line[] = u"x\1y";
    // The buffer is aligned to 2, so one byte further is surely odd. The copied size includes the
    // closing zero, on which the readers stop.
    std::memcpy(Buf + 1, Line, sizeof Line);
    const TTextPtr P = TTextPtr::FromBytes(Buf + 1);
    EXPECT_EQ(FieldStr(P, 1), u"y");
    EXPECT_EQ(TextLen(P), 3u);
}

} // namespace
