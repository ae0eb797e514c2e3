/*
 * Checks sorting, searching, copying, clearing, merging and converting the lines of TRxP
 * containers. Make or RxNew sets up a container, a call under test changes or reads it, and Lines
 * and Ids flatten the result so that it compares with a literal table. Several tests chain calls
 * on one container, so a step there relies on the state the previous one left, and reordering the
 * calls changes what is expected.
 */
#include "records/rx_search.h"

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "rx_lines.h"
#include "test_text.h"

namespace {

// Pairs give the id first, although RxAddLine takes the text first. Lines go in in list order,
// which the tests rely on for ties and first matches.
TRxP Make(uint32_t Flags, std::initializer_list<std::pair<uint32_t, const char *>> L) {
    TRxP P;
    RxNew(P, Flags, 0);
    for (const auto &[Id, Text] : L)
        RxAddLine(P, T(Text), Id);
    return P;
}

struct SortCase {
    const char *name;
    std::vector<const char *> lines;
    int32_t field, mode;
    bool descending;
    std::vector<const char *> sorted;
};
// Equal texts differ only in case here. Descending is the exact mirror of ascending, so ties swap
// too: A a b B becomes B b a A. In EmptyIsZero the keys 3, empty and -1 sort as -1, 0, 3, and "y¹"
// comes back as "y" because a line loses its trailing separators. Mode -1 turns the order of entry
// round, 1 3 2 to 2 3 1, without looking at values.
const SortCase kSortCases[] = {
    {"TextKeepsEqualOrder", {"b", "A", "a", "B"}, 0, smText, false, {"A", "a", "b", "B"}},
    {"TextDescending", {"b", "A", "a", "B"}, 0, smText, true, {"B", "b", "a", "A"}},
    {"Numbers", {"10", "9", "9.5"}, 0, smNumber, false, {"9", "9.5", "10"}},
    {"EmptyIsZero", {"x¹3", "y¹", "z¹-1"}, 1, smNumber, false, {"z¹-1", "y", "x¹3"}},
    {"LooseIgnoresAccents", {"Éclair", "egg", "Eclairs"}, 0, smLoose, false, {"Éclair", "Eclairs", "egg"}},
    {"PlainKeepsAccents", {"Éclair", "egg", "Eclairs"}, 0, smText, false, {"Eclairs", "egg", "Éclair"}},
    {"SecondField", {"a¹z", "b¹y", "c¹x"}, 1, smText, false, {"c¹x", "b¹y", "a¹z"}},
    {"NegativeModeReverses", {"1", "3", "2"}, 0, -1, true, {"2", "3", "1"}},
    {"OtherModeKeeps", {"1", "3", "2"}, 0, 9, false, {"1", "3", "2"}},
};

class RxSortTable : public testing::TestWithParam<SortCase> {};

TEST_P(RxSortTable, Orders) {
    const SortCase &C = GetParam();
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    // Extra data and a record id are set so that the test notices if sorting drops what belongs to
    // the container and not to its lines.
    ASSERT_TRUE(RxSetXDataSize(P, 3));
    RxXData(P)[1] = 42;
    P->rRecordId = 9;
    // Ids start at 1, so id minus 1 is the index of the line in C.lines, which the last loop uses.
    uint32_t Id = 1;
    for (const char *L : C.lines)
        RxAddLine(P, T(L), Id++);
    // Read after filling, so that only what RxSort itself adds is measured.
    const uint32_t Count = P->rModifCnt, Version = P->rVersion;
    P->rModif = false;
    RxSort(P, C.field, -1, C.mode, C.descending);
    std::vector<std::string> Expected(C.sorted.begin(), C.sorted.end());
    EXPECT_EQ(Lines(P), Expected);
    EXPECT_EQ(RxXData(P)[1], 42);
    EXPECT_EQ(P->rRecordId, 9u);
    EXPECT_EQ(P->rVersion, Version);
    EXPECT_TRUE(P->rModif);
    // Sorting counts one modification for each line, also when the order stays as it was: four
    // lines raise the counter by 4, while rVersion stays the same.
    EXPECT_EQ(P->rModifCnt, Count + C.lines.size());
    // Ids travel with their lines.
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        EXPECT_EQ(U8(RxLineAt(P, I)), U8(TrimmedStr(T(C.lines[RxLineId(P, I) - 1]).c_str())));
}

INSTANTIATE_TEST_SUITE_P(RxSearch, RxSortTable, testing::ValuesIn(kSortCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(RxSearch, SortByIdAndSerials) {
    // The line added with id 0 gets id 1 from the serial container, although 30 is already in use,
    // and so it sorts first.
    TRxP P = Make(rxIds4Serial, {{30, "c"}, {0, "serial"}, {5, "a"}});
    RxSort(P, 0, 0, smId, false);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"serial", "a", "c"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{1, 5, 30}));
    // A single line has no order to change, so the sort must not count as a modification.
    TRxP One = Make(rxNoIds, {{0, "x"}});
    const uint32_t Count = One->rModifCnt;
    RxSort(One, 0, 0, smText, true);
    EXPECT_EQ(One->rModifCnt, Count);
}

TEST(RxSearch, SortsLargeContainersStably) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds4, 0));
    // 7919 and 1000 share no factor, so each value from 0 to 999 turns up 100 times. The largest
    // product, 99999 * 7919, still fits in an int32_t.
    for (int32_t I = 0; I < 100000; ++I)
        RxAddLine(P, IntStrNZ((I * 7919) % 1000), static_cast<uint32_t>(I + 1));
    RxSort(P, 0, 0, smNumber, false);
    for (int32_t I = 1; I < RxCount(P, 0); ++I) {
        const int32_t A = TextInt(RxLineAt(P, I - 1)), B = TextInt(RxLineAt(P, I));
        ASSERT_LE(A, B);
        if (A == B) {
            // Ids rise in the order of entry, so equal numbers must still have rising ids if the
            // sort is stable.
            ASSERT_LT(RxLineId(P, I - 1), RxLineId(P, I));
        }
    }
}

TEST(RxSearch, FindText) {
    TRxP P = Make(rxNoIds, {{0, "Kaas¹x"}, {0, "kaas2"}, {0, "a¹brood;KAAS"}});
    EXPECT_EQ(RxFindText(P, u"KAAS", 0, 0), 0);
    // A match needs the whole field, not just its start, though case is ignored.
    EXPECT_EQ(RxFindText(P, u"Ka", 0, 0), -1);
    // With a separator the parts of the field are compared one by one, so "brood;KAAS" matches
    // here and not in the next call.
    EXPECT_EQ(RxFindText(P, u"kaas", 1, u';'), 2);
    EXPECT_EQ(RxFindText(P, u"kaas", 1, 0), -1);
    EXPECT_EQ(RxFindText(TRxP(), u"kaas", 0, 0), -1);
}

TEST(RxSearch, ClearAndCopy) {
    TRxP Src = Make(rxIds1, {{1, "a"}, {2, "b"}, {1, "c"}});
    TRxP Dst = Make(rxIds1, {{3, "oud3"}, {4, "blijft"}});
    // Copies the lines with id 1 and gives them id 3. The false makes them replace the lines that
    // had id 3, so "oud3" goes.
    RxCopyLines(Src, Dst, 1, 3, false);
    EXPECT_EQ(Lines(Dst), (std::vector<std::string>{"blijft", "a", "c"}));
    EXPECT_EQ(Ids(Dst), (std::vector<uint32_t>{4, 3, 3}));
    // Source id 0 takes all lines and true appends them, so Dst now has 3 + 3 lines.
    RxCopyLines(Src, Dst, 0, 7, true);
    EXPECT_EQ(RxCount(Dst, 7), 3);
    RxCopyLines(Src, Src, 0, 9, true); // into itself: only the lines that were there
    EXPECT_EQ(RxCount(Src, 0), 6);

    TRxP New;
    // A null target is created with the flags of the source.
    RxCopyLines(Src, New, 2, 0, false);
    EXPECT_EQ(New->rFlags, rxIds1);
    EXPECT_EQ(Lines(New), (std::vector<std::string>{"b"}));

    Dst->rModif = false;
    // An id that no line has changes nothing, so rModif stays false. Clearing with id 0 further
    // down sets it even on an empty container.
    RxClear(Dst, 99);
    EXPECT_FALSE(Dst->rModif);
    RxClear(Dst, 7);
    EXPECT_EQ(RxCount(Dst, 0), 3);
    RxClear(Dst, 0);
    EXPECT_EQ(RxCount(Dst, 0), 0);
    Dst->rModif = false;
    RxClear(Dst, 0);
    EXPECT_TRUE(Dst->rModif);
    RxAddLine(Dst, u"weer", 1);
    EXPECT_EQ(Lines(Dst), (std::vector<std::string>{"weer"}));
}

TEST(RxSearch, MergeReplacesClassesOfIds) {
    TRxP User = Make(rxIds1, {{3, "gedeeld"}, {130, "eigen nieuw"}, {200, "ook nieuw"}});
    TRxP Store = Make(rxIds1, {{5, "blijft"}, {129, "eigen oud"}, {127, "blijft ook"}});
    RxMerge(User, Store, 0xFF00);
    EXPECT_EQ(Lines(Store), (std::vector<std::string>{"blijft", "blijft ook", "eigen nieuw", "ook nieuw"}));
    EXPECT_EQ(Ids(Store), (std::vector<uint32_t>{5, 127, 130, 200}));
    TRxP Fresh;
    RxMerge(User, Fresh, 0x00FF);
    EXPECT_EQ(Lines(Fresh), (std::vector<std::string>{"gedeeld"}));
    TRxP Wide = Make(rxIds4, {{0x10000000, "klasse 1"}, {0xF0000000, "klasse 15"}, {5, "klasse 0"}});
    TRxP Part;
    // 0x8002 has bits 1 and 15 set, so class 0 is left out.
    RxMerge(Wide, Part, 0x8002);
    EXPECT_EQ(Lines(Part), (std::vector<std::string>{"klasse 1", "klasse 15"}));
}

TEST(RxSearch, KeyedLines) {
    TRxP P;
    // The first call creates the container with four-byte ids. The key number becomes the first
    // field, and 0 is written as an empty field.
    RxSetKeyText(P, u"waarde", 10, 0);
    RxSetKeyText(P, u"twee", 10, 2);
    RxSetKeyText(P, u"ander", 11, 2);
    ASSERT_TRUE(P);
    EXPECT_EQ(P->rIDSize, 4);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"¹waarde", "2¹twee", "2¹ander"}));
    EXPECT_EQ(RxFindKeyIndex(P, 11, 2), 2);
    // Id 0 finds nothing here, whereas RxFindKeyLine takes it as no restriction and returns the
    // first line with the key.
    EXPECT_EQ(RxFindKeyIndex(P, 0, 2), -1);
    EXPECT_EQ(U8(RxFindKeyLine(P, 0, 2)), "2¹twee");
    EXPECT_FALSE(RxFindKeyLine(P, 12, 2));
    P->rModif = false;
    // Writing the text that is already there must not mark the container as modified.
    RxSetKeyText(P, u"twee", 10, 2);
    EXPECT_FALSE(P->rModif);
    RxSetKeyText(P, T("drie¹"), 10, 2);
    EXPECT_EQ(U8(RxLineAt(P, 1)), "2¹drie");
    // An empty text removes the line.
    RxSetKeyText(P, u"", 10, 2);
    EXPECT_EQ(RxFindKeyIndex(P, 10, 2), -1);
    // A key with id 0 is not stored, so "waarde" and "ander" remain the only lines.
    RxSetKeyText(P, u"x", 0, 1);
    EXPECT_EQ(RxCount(P, 0), 2);
    TRxP NoIds = Make(rxNoIds, {{0, "1¹a"}});
    EXPECT_EQ(RxFindKeyIndex(NoIds, 0, 1), -1);
    EXPECT_EQ(U8(RxFindKeyLine(NoIds, 0, 1)), "1¹a");
}

TEST(RxSearch, IdsToFieldAndBack) {
    TRxP Src = Make(rxIds4, {{7, "zeven¹z"}, {0xFFFFFFFF, "groot"}, {3, ""}});
    TRxP Flat;
    // The id moves into a new first field and the lines all get id 5. The largest id must print
    // unsigned, and the empty line becomes "3" without a trailing separator.
    RxIdsToField(Src, Flat, 5, 0);
    EXPECT_EQ(Lines(Flat), (std::vector<std::string>{"7¹zeven¹z", "4294967295¹groot", "3"}));
    EXPECT_EQ(Ids(Flat), (std::vector<uint32_t>{5, 5, 5}));
    TRxP Back;
    ASSERT_TRUE(RxNew(Back, rxIds4Serial, 0));
    RxIdsFromField(Flat, Back, 5);
    EXPECT_EQ(Lines(Back), Lines(Src));
    EXPECT_EQ(Ids(Back), Ids(Src));
    // Reading the ids back raises the serial counter to the highest one.
    EXPECT_EQ(Back->rSerial, 0xFFFFFFFFu);
    TRxP Nothing;
    // No line has id 6, so the null target is not even created.
    RxIdsFromField(Flat, Nothing, 6);
    EXPECT_FALSE(Nothing);
}

TEST(RxSearch, Strings) {
    TRxP P = Make(rxIds1, {{1, "a¹b"}, {2, ""}});
    std::vector<std::u16string> S = {u"oud"};
    // Replaces what the vector held, so "oud" is gone.
    RxToStrings(P, S);
    EXPECT_EQ(S, (std::vector<std::u16string>{T("a¹b"), u""}));
    S.push_back(T("c²"));
    // The old lines are replaced and the new ones get id 0, even in a container that has ids.
    RxFromStrings(S, P);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"a¹b", "", "c"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{0, 0, 0}));
    TRxP New;
    RxFromStrings({u"x"}, New);
    EXPECT_EQ(New->rFlags, rxNoIds);
}

} // namespace
