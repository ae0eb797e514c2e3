/*
 * Checks the line container held by a TRxP: creating it, changing, moving and finding its lines,
 * its extra data, its growth and its behaviour when memory runs out. A test typically changes a
 * container and reads it back through Lines and Ids, after which ExpectSound checks that header,
 * text area and offset table still agree. In the texts ¹ and ² show the separators 1 and 2,
 * between fields and between items. The out-of-memory tests steer the allocation hook through the
 * shared FailAll, and the random edits at the end repeat each change on a plain vector of lines.
 */
#include "records/rx_memory.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "rx_lines.h"
#include "test_text.h"

namespace {

// Checks the layout invariants and that walking the text area gives the lines of the offset table.
void ExpectSound(const TRxP &P) {
    // Nil has no header to check. A failing ASSERT below leaves only this helper, so the calling
    // test still runs on.
    if (!P) return;
    const TRxHead *H = P.Head();
    ASSERT_LE(H->rTextPtr, H->rFreePtr);
    // The offset table takes 4 bytes a line and must fit in the block beside the text. The sum is
    // made in 64 bits so that it cannot wrap and pass by accident.
    ASSERT_LE(static_cast<uint64_t>(H->rFreePtr) + 4ull * H->rCount, H->rTotSize);
    ASSERT_EQ(H->rTextPtr, kRxHeadSize + H->rXDataSize);
    // A null position makes RxNextLine start at the first line; each call then moves it on to the
    // next.
    TTextPtr Walk;
    for (int32_t I = 0; I < H->rCount; ++I) {
        ASSERT_TRUE(RxNextLine(P, Walk)) << "line " << I;
        ASSERT_EQ(Walk, RxLineAt(P, I)) << "line " << I;
    }
    // After rCount lines the walk must end, or the text area holds more than the table knows of.
    EXPECT_FALSE(RxNextLine(P, Walk));
}

TEST(RxMemory, NilIsAnEmptyContainer) {
    const TRxP Nil;
    // The values set here are no defaults: Index must come back untouched, while Text starts
    // non-null to show that the failed call clears it.
    int32_t Index = -1;
    TTextPtr Text = u"x";
    EXPECT_EQ(RxCount(Nil, 0), 0);
    EXPECT_EQ(RxCount(Nil, 5), 0);
    EXPECT_FALSE(RxNextIndex(Nil, Index, Text));
    EXPECT_EQ(Index, -1);
    EXPECT_FALSE(Text);
    EXPECT_FALSE(RxLineAt(Nil, 0));
    EXPECT_EQ(RxFindIndex(Nil, 0, 0), -1);
    EXPECT_FALSE(RxFindLine(Nil, 1, 0));
    EXPECT_EQ(RxItemStr(Nil, 0, 0, 0), u"");
    EXPECT_EQ(RxItemInt(Nil, 0, 0, 0), 0);
    EXPECT_EQ(RxFieldOfId(Nil, 1, 0, -1), u"");
    EXPECT_EQ(RxIntOfId(Nil, 1, 0, -1), 0);
    EXPECT_EQ(RxStamp(Nil), 0u);
    EXPECT_EQ(RxIdOfText(Nil, u"x"), 0u);
    EXPECT_EQ(RxXData(Nil), nullptr);
    // Starts at 9 so that the check below proves a failed RxGetId writes 0.
    uint32_t Id = 9;
    EXPECT_FALSE(RxGetId(Nil, 0, Id));
    EXPECT_EQ(Id, 0u);
    Text = nullptr;
    EXPECT_FALSE(RxNextLine(Nil, Text));

    // Changing functions do nothing on nil, except those that create.
    TRxP P;
    // Index is still -1 here, so this call has neither a container nor a valid line.
    RxDeleteLine(P, Index);
    RxReplaceLine(P, u"x", 0, -1, -1);
    RxInsertLine(P, 0, u"x", 0);
    RxMoveLine(P, 0, 1);
    RxSetLineId(P, 0, 1);
    EXPECT_FALSE(RxSetXDataSize(P, 10));
    EXPECT_FALSE(RxGrow(P, 10));
    EXPECT_FALSE(P);
}

struct NewCase {
    const char *name;
    uint32_t flags;
    int64_t size;
    uint32_t tot_size;
    uint8_t id_size, stored_flags;
};
// The size is rounded up to whole kilobytes with the container's own overhead counted in: 968
// still gives 1024 bytes, 969 gives 2048. The low two flag bits set the id width, where 3 means
// four bytes. Of 0xFD only the low four bits stay, which is 13, and its low two bits give one-byte
// ids.
const NewCase kNewCases[] = {
    {"Empty", 0, 0, 1024, 0, 0},
    {"FitsInOneKb", 1, 968, 1024, 1, 1},
    {"RoundsUp", 3, 969, 2048, 4, 3},
    {"TwoByteIds", 2, 10, 1024, 2, 2},
    {"HighFlagBitsDropped", 0xFD, 0, 1024, 1, 13},
    {"NegativeSize", 0, -5, 1024, 0, 0},
};

class RxNewTable : public testing::TestWithParam<NewCase> {};

TEST_P(RxNewTable, MakesTheHeader) {
    const NewCase &C = GetParam();
    TRxP P;
    const uint32_t Before = DateTimeToStamp(DateTimeNow());
    ASSERT_TRUE(RxNew(P, C.flags, C.size));
    EXPECT_EQ(P->rTotSize, C.tot_size);
    EXPECT_EQ(P->rIDSize, C.id_size);
    EXPECT_EQ(P->rFlags, C.stored_flags);
    EXPECT_EQ(P->rTextPtr, kRxHeadSize);
    EXPECT_EQ(P->rFreePtr, kRxHeadSize);
    EXPECT_EQ(P->rCount, 0);
    EXPECT_FALSE(P->rModif);
    // The stamp may lie one unit outside the two clock readings on either side, which leaves room
    // for rounding between them.
    EXPECT_GE(P->rVersion + 1, Before);
    EXPECT_LE(P->rVersion, DateTimeToStamp(DateTimeNow()) + 1);
}

INSTANTIATE_TEST_SUITE_P(RxMemory, RxNewTable, testing::ValuesIn(kNewCases),
                         [](const auto &I) { return std::string(I.param.name); });

// The first id decides the kind of container made from nil: id 0 gives one without ids, any other
// id one with four-byte ids.
TEST(RxMemory, AddingToNilCreates) {
    TRxP A;
    RxAddLine(A, u"zonder id", 0);
    ASSERT_TRUE(A);
    EXPECT_EQ(A->rIDSize, 0);
    EXPECT_EQ(RxLineId(A, 0), 0u);
    EXPECT_EQ(RxFindIndex(A, 0, 0), -1); // no ids: nothing to find

    TRxP B;
    RxAddLine(B, u"met id", 7);
    ASSERT_TRUE(B);
    EXPECT_EQ(B->rFlags, rxIds4);
    EXPECT_EQ(RxLineId(B, 0), 7u);
    EXPECT_EQ(U8(RxFindLine(B, 7, 0)), "met id");
    EXPECT_TRUE(B->rModif);
    // Making the container is not counted as a change; only the added line is.
    EXPECT_EQ(B->rModifCnt, 1u);
}

// Id 0 asks for the next serial number. The explicit 9 leaves rSerial at 3, so the line inserted
// after it gets 4 and not 10.
TEST(RxMemory, SerialIds) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1Serial, 0));
    RxAddLine(P, u"a", 0);
    RxAddLine(P, u"b", 0);
    RxAddLine(P, u"c", 0);
    EXPECT_EQ(P->rSerial, 3u);
    RxAddLine(P, u"d", 9);
    RxInsertLine(P, 0, u"e", 0);
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{4, 1, 2, 3, 9}));
    EXPECT_EQ(P->rSerial, 4u);
}

TEST(RxMemory, IdsAreCutToTheirWidth) {
    struct Case {
        uint32_t flags, id, stored;
    };
    // An id keeps only its low bytes: 300 - 256 = 44 in one byte, 70000 - 65536 = 4464 in two. In
    // the four-byte case the id plus 1 wraps to 0, and so does the expected value.
    for (const Case &C : {Case{rxIds1, 300, 44}, Case{2, 70000, 4464}, Case{rxIds4, 0xFFFFFFFF, 0xFFFFFFFF}}) {
        TRxP P;
        ASSERT_TRUE(RxNew(P, C.flags, 0));
        RxAddLine(P, u"x", C.id);
        EXPECT_EQ(RxLineId(P, 0), C.stored) << C.flags;
        RxSetLineId(P, 0, C.id + 1);
        EXPECT_EQ(RxLineId(P, 0), static_cast<uint32_t>(C.stored + 1)) << C.flags;
    }
}

TEST(RxMemory, TrailingSeparatorsAreDropped) {
    TRxP P;
    // The whole trailing run goes, whichever separators it mixes, while those inside the text
    // stay. A text of separators alone, or a null text, still adds a line, but an empty one.
    RxAddLine(P, T("a¹b²¹"), 0);
    RxAddLine(P, T("¹²³"), 0);
    RxAddLine(P, nullptr, 0);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"a¹b", "", ""}));
    ExpectSound(P);
}

TEST(RxMemory, DeletingInsideAnIndexLoopVisitsEveryLine) {
    TRxP P;
    for (const char16_t *S : {u"A", u"B", u"C"})
        RxAddLine(P, S, 0);
    std::vector<int32_t> Visits;
    std::string Seen;
    int32_t I = -1;
    TTextPtr Text;
    while (RxNextIndex(P, I, Text)) {
        Visits.push_back(I);
        Seen += U8(Text);
        if (*Text == u'B') {
            RxDeleteLine(P, I);
            Visits.push_back(I);
        }
    }
    EXPECT_EQ(Seen, "ABC");
    EXPECT_EQ(Visits, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(I, 2);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"A", "C"}));
    int32_t Out = 5;
    RxDeleteLine(P, Out);
    EXPECT_EQ(Out, 5);
    ExpectSound(P);
}

TEST(RxMemory, DeletingTheLastLineResetsTheTextArea) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    ASSERT_TRUE(RxSetXDataSize(P, 3));
    RxAddLine(P, u"enige", 1);
    int32_t I = 0;
    RxDeleteLine(P, I);
    EXPECT_EQ(P->rCount, 0);
    // The free position returns to just behind the three bytes of extra data and not to the
    // header, so the next line does not overwrite that data.
    EXPECT_EQ(P->rFreePtr, kRxHeadSize + 3);
    RxAddLine(P, u"nieuw", 2);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"nieuw"}));
    ExpectSound(P);
}

// A line and the replacement made in it. Field -1 means the whole line and item -1 the whole
// field; modified tells whether the change must be counted.
struct ReplaceCase {
    const char *name;
    const char *line, *text;
    int32_t field, item;
    const char *result;
    bool modified;
};
// Missing separators are filled in: writing x to field 1, item 2 of "a" adds one field separator
// and two item separators, "a¹²²x". The new text loses its trailing separators, but the line as a
// whole is not trimmed afterwards, so emptying item 1 of "a²b" leaves "a²". Writing text equal to
// the old counts as no change.
const ReplaceCase kReplaceCases[] = {
    {"MissingFieldIsCreated", "x", "y", 3, -1, "x¹¹¹y", true},
    {"MissingFieldEmptyTextNothing", "x", "", 3, -1, "x", false},
    {"MissingFieldAndItems", "a", "x", 1, 2, "a¹²²x", true},
    {"ExistingItem", "a¹b²c", "Z", 1, 1, "a¹b²Z", true},
    {"ItemEmptied", "a¹b²c", "", 1, 0, "a¹²c", true},
    {"MissingItemOfExistingField", "a¹b", "q", 1, 2, "a¹b²²q", true},
    {"MiddleField", "a¹b¹c", "XY", 1, -1, "a¹XY¹c", true},
    {"FieldShrinks", "a¹lang¹c", "k", 1, -1, "a¹k¹c", true},
    {"WholeLine", "a¹b", "nieuwe regel", -1, -1, "nieuwe regel", true},
    {"TextIsTrimmed", "a¹b", "q²", 0, -1, "q¹b", true},
    {"SameTextUnchanged", "a¹b²c", "b²c", 1, -1, "a¹b²c", false},
    {"SameItemUnchanged", "a¹b²c", "c", 1, 1, "a¹b²c", false},
    {"SameLengthDifferentText", "a¹b", "c", 1, -1, "a¹c", true},
    {"LastItemEmptiedLeavesSeparator", "a²b", "", 0, 1, "a²", true},
    {"WideText", "a", "€", 0, -1, "€", true},
};

class RxReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(RxReplaceTable, ReplacesAndKeepsNeighbours) {
    const ReplaceCase &C = GetParam();
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0)); // odd id width: the lines lie at odd addresses
    RxAddLine(P, u"voor", 1);
    RxAddLine(P, T(C.line), 2);
    RxAddLine(P, u"na", 3);
    // Adding the three lines has set the mark and raised the counter, so both are taken as a fresh
    // starting point for the replacement alone.
    P->rModif = false;
    const uint32_t Count = P->rModifCnt;
    RxReplaceLine(P, T(C.text), 1, C.field, C.item);
    // The line between two others is changed, so a wrong shift of the text or of the offsets shows
    // in a neighbour.
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"voor", C.result, "na"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(P->rModif, C.modified);
    EXPECT_EQ(P->rModifCnt, Count + (C.modified ? 1 : 0));
    ExpectSound(P);
}

INSTANTIATE_TEST_SUITE_P(RxMemory, RxReplaceTable, testing::ValuesIn(kReplaceCases),
                         [](const auto &I) { return std::string(I.param.name); });

TEST(RxMemory, ReplaceHelpersWriteValueForms) {
    TRxP P;
    RxAddLine(P, u"x", 0);
    RxReplaceInt(P, 42, 0, 1, -1);
    RxReplaceFloat(P, 0, 2, -1, 2.5);
    // Zero is written as empty text, which empties field 0 and leaves the line beginning with a
    // separator. Note that RxReplaceFloat takes its value last, RxReplaceInt right after the
    // container.
    RxReplaceInt(P, 0, 0, 0, -1);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"¹42¹2.5"}));
    RxReplaceLineStr(P, u"s", 0, -1, -1);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"s"}));
    RxReplaceLine(P, u"x", 1, -1, -1); // no such line
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"s"}));
}

TEST(RxMemory, SetTextOfId) {
    TRxP P;
    RxSetTextOfId(P, u"vier", 4, -1, -1); // nil: created with 4-byte ids
    ASSERT_TRUE(P);
    EXPECT_EQ(P->rIDSize, 4);
    RxSetTextOfId(P, u"vijf", 5, 1, 0); // missing line, field given
    EXPECT_EQ(RxFieldOfId(P, 5, -1, -1), T("¹vijf"));
    RxSetTextOfId(P, u"", 6, 0, -1); // empty and missing: nothing
    EXPECT_EQ(RxCount(P, 0), 2);
    RxSetIntOfId(P, 12, 4, 1, -1);
    EXPECT_EQ(RxIntOfId(P, 4, 1, -1), 12);
    RxSetTextOfId(P, u"", 0, -1, -1); // id 0: nothing
    RxSetTextOfId(P, u"", 4, -1, -1); // empty whole line: deleted
    EXPECT_EQ(RxFindIndex(P, 4, 0), -1);
    // Zero is empty text here as well, so as a whole line it deletes the line of id 5.
    RxSetIntOfId(P, 0, 5, -1, -1);
    EXPECT_EQ(RxCount(P, 0), 0);

    TRxP Keep;
    // With rfKeepEmpty an empty text is a value like any other: the line of id 4 stays, and the
    // missing id 8 even gets a new empty line.
    ASSERT_TRUE(RxNew(Keep, rxIds4 | rfKeepEmpty, 0));
    RxAddLine(Keep, u"vol", 4);
    RxSetTextOfId(Keep, u"", 4, -1, -1);
    EXPECT_EQ(RxFindIndex(Keep, 4, 0), 0);
    EXPECT_EQ(U8(RxFindLine(Keep, 4, 0)), "");
    RxSetTextOfId(Keep, u"", 8, -1, -1);
    EXPECT_EQ(RxFindIndex(Keep, 8, 0), 1);
}

TEST(RxMemory, FindingAndCountingById) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, 2, 0));
    const uint32_t IdList[] = {5, 3, 5, 0, 5};
    for (uint32_t Id : IdList)
        RxAddLine(P, IntStrNZ(Id), Id);
    EXPECT_EQ(RxFindIndex(P, 5, 0), 0);
    // The last argument counts the matches from 0, so 2 asks for the third line with id 5, which
    // is at index 4. There is no fourth match, and a negative count finds nothing.
    EXPECT_EQ(RxFindIndex(P, 5, 2), 4);
    EXPECT_EQ(RxFindIndex(P, 5, 3), -1);
    EXPECT_EQ(RxFindIndex(P, 5, -1), -1);
    EXPECT_EQ(RxFindIndex(P, 0, 3), 3); // id 0: any line
    EXPECT_EQ(RxFindIndex(P, 0, 5), -1);
    // 65541 cut to two bytes would be 5, but the sought id is compared uncut and so matches
    // nothing.
    EXPECT_EQ(RxFindIndex(P, 5 + 65536, 0), -1);
    EXPECT_EQ(RxCount(P, 5), 3);
    EXPECT_EQ(RxCount(P, 4), 0);
    EXPECT_EQ(RxCount(P, 0), 5);

    std::vector<int32_t> Found;
    int32_t I = -1;
    TTextPtr Text;
    while (RxNextIndexWithId(P, 5, I, Text))
        Found.push_back(I);
    EXPECT_EQ(Found, (std::vector<int32_t>{0, 2, 4}));
    std::string Texts;
    Text = nullptr;
    while (RxNextLineWithId(P, 3, Text))
        Texts += U8(Text);
    EXPECT_EQ(Texts, "3");
    // A text is recognised by its place in the container and not by its contents; a pointer to
    // elsewhere gives 0.
    EXPECT_EQ(RxIdOfText(P, RxLineAt(P, 1)), 3u);
    EXPECT_EQ(RxIdOfText(P, u"elders"), 0u);

    TRxP NoIds;
    RxAddLine(NoIds, u"x", 0);
    EXPECT_EQ(RxFindIndex(NoIds, 1, 0), -1);
    // Id 0 stands for any line only where the lines have ids; without them even this search fails.
    EXPECT_EQ(RxFindIndex(NoIds, 0, 0), -1);
    EXPECT_EQ(RxCount(NoIds, 1), 0);
    I = -1;
    EXPECT_FALSE(RxNextIndexWithId(NoIds, 1, I, Text));
}

TEST(RxMemory, NextLineRefusesForeignPositions) {
    TRxP P;
    RxAddLine(P, u"een", 0);
    RxAddLine(P, u"twee", 0);
    // A position outside the text area ends the walk and is set to null; it is not taken as the
    // start of a new one.
    TTextPtr Text = u"elders";
    EXPECT_FALSE(RxNextLine(P, Text));
    EXPECT_FALSE(Text);
    Text = RxLineAt(P, 0) + 1; // inside a line: the next line still follows
    EXPECT_TRUE(RxNextLine(P, Text));
    EXPECT_EQ(U8(Text), "twee");
}

TEST(RxMemory, XDataMovesTheLines) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    RxAddLine(P, u"een", 1);
    RxAddLine(P, u"twee", 2);
    const TTextPtr Before = RxLineAt(P, 0);
    const uint32_t TextPtr = P->rTextPtr;
    ASSERT_TRUE(RxSetXDataSize(P, 100));
    EXPECT_EQ(P->rTextPtr, TextPtr + 100);
    // The lines shift by exactly 100 bytes within the same block, which has room enough. Line
    // pointers taken before the call, such as Before, no longer point at their lines.
    EXPECT_EQ(RxLineAt(P, 0).Bytes() - Before.Bytes(), 100);
    // Fills the whole extra area, so that any overlap with the lines would spoil their texts or
    // ids.
    std::memset(RxXData(P), 0xAB, 100);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"een", "twee"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{1, 2}));
    ExpectSound(P);

    P->rModif = false;
    ASSERT_TRUE(RxSetXDataSize(P, 100)); // same size: marked all the same
    EXPECT_TRUE(P->rModif);
    ASSERT_TRUE(RxSetXDataSize(P, 7));
    // Shrinking keeps the first bytes of the extra data and moves the lines back towards the
    // header.
    EXPECT_EQ(RxXData(P)[6], 0xAB);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"een", "twee"}));
    EXPECT_FALSE(RxSetXDataSize(P, -1));
    ASSERT_TRUE(RxSetXDataSize(P, 20000)); // needs growth
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"een", "twee"}));
    ExpectSound(P);
}

TEST(RxMemory, InsertAndMove) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    // Each line has a length of its own, from 1 to 5, so that offsets that are mixed up cannot
    // give the right texts by chance.
    for (uint32_t I = 0; I < 5; ++I)
        RxAddLine(P, std::u16string(I + 1, static_cast<char16_t>(u'a' + I)), I + 1);
    RxInsertLine(P, 2, u"N", 9);
    // Inserting needs an existing line to go before: with six lines the highest index is 5, and an
    // index equal to the count does not append.
    RxInsertLine(P, 6, u"X", 0); // no line 6: nothing
    RxInsertLine(P, -1, u"X", 0);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"a", "bb", "N", "ccc", "dddd", "eeeee"}));
    // The target is the index the line has afterwards: bb goes from 1 to 4 and the three lines
    // passed over move up one place. The id travels with its line.
    RxMoveLine(P, 1, 4);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"a", "N", "ccc", "dddd", "bb", "eeeee"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{1, 9, 3, 4, 2, 5}));
    RxMoveLine(P, 5, 0);
    EXPECT_EQ(Lines(P), (std::vector<std::string>{"eeeee", "a", "N", "ccc", "dddd", "bb"}));
    EXPECT_EQ(Ids(P), (std::vector<uint32_t>{5, 1, 9, 3, 4, 2}));
    const uint32_t Count = P->rModifCnt;
    // A move to the same place or to an index outside the container is not counted as a change.
    RxMoveLine(P, 2, 2);
    RxMoveLine(P, 0, 6);
    EXPECT_EQ(P->rModifCnt, Count);
    ExpectSound(P);
}

TEST(RxMemory, DuplicateAndAssign) {
    TRxP A;
    RxAddLine(A, u"een", 1);
    A->rV1 = 77;
    TRxP B;
    RxAddLine(B, u"weg", 0);
    ASSERT_TRUE(RxDuplicate(A, B));
    // The copy starts as unchanged, with its counter at 0, yet takes over other header values such
    // as rV1. What B held before is replaced.
    EXPECT_FALSE(B->rModif);
    EXPECT_EQ(B->rModifCnt, 0u);
    EXPECT_EQ(B->rV1, 77u);
    RxAddLine(B, u"twee", 2);
    EXPECT_EQ(Lines(A), (std::vector<std::string>{"een"}));
    EXPECT_EQ(Lines(B), (std::vector<std::string>{"een", "twee"}));

    TRxP Nil;
    // Duplicating nil reports failure and also leaves the target nil, so B has lost its lines by
    // now.
    EXPECT_FALSE(RxDuplicate(Nil, B));
    EXPECT_FALSE(B);

    // The source comes first and gives up its block: A becomes nil and B owns the lines, without a
    // copy being made.
    RxAssign(A, B);
    EXPECT_FALSE(A);
    EXPECT_EQ(Lines(B), (std::vector<std::string>{"een"}));
    RxAssign(B, B); // the same owner: kept
    EXPECT_TRUE(B);
}

TEST(RxMemory, GrowsInEightKilobyteSteps) {
    TRxP P;
    RxAddLine(P, u"x", 0);
    EXPECT_EQ(P->rTotSize, 1024u);
    // 600 characters of two bytes are 1200 bytes, more than the first block of 1024 can take, so
    // the next size is one step of 8192.
    const std::u16string Long(600, u'y');
    RxAddLine(P, Long, 0);
    EXPECT_EQ(P->rTotSize, 8192u);
    for (int I = 0; I < 20; ++I)
        RxAddLine(P, Long, 0);
    EXPECT_EQ(P->rTotSize % 8192, 0u);
    EXPECT_EQ(RxCount(P, 0), 22);
    ExpectSound(P);
    // Asking for no room, or for a negative amount, succeeds without doing anything to the lines.
    EXPECT_TRUE(RxGrow(P, 0));
    EXPECT_TRUE(RxGrow(P, -3));
    EXPECT_FALSE(RxGrow(P, 0x7FFFFFFF)); // beyond what a container can address
    EXPECT_EQ(RxCount(P, 0), 22);
}

TEST(RxMemory, TextsFromTheSameContainer) {
    // Adding a container's own line to it must survive the block moving while it grows.
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    RxAddLine(P, std::u16string(300, u'q'), 1);
    // Each line takes 600 bytes, so 200 of them force the block to grow many times while the
    // source text lies in that same block.
    for (int I = 0; I < 200; ++I)
        RxAddLine(P, RxLineAt(P, 0), 2);
    // The source lies behind the place of insertion, so its own index changes with the call. The
    // pointer is fetched anew each time because an earlier one may be stale.
    for (int I = 0; I < 50; ++I)
        RxInsertLine(P, 1, RxLineAt(P, 5), 3);
    RxReplaceLine(P, RxLineAt(P, 0), 3, 2, 1);
    RxSetTextOfId(P, std::u16string_view(TextStr(RxLineAt(P, 0))), 9, 4, 0);
    EXPECT_EQ(RxCount(P, 0), 252);
    EXPECT_EQ(TextStr(RxLineAt(P, 200)), std::u16string(300, u'q'));
    EXPECT_EQ(ItemStr(RxLineAt(P, 3), 2, 1), std::u16string(300, u'q'));
    EXPECT_EQ(RxFieldOfId(P, 9, 4, 0), std::u16string(300, u'q'));
    ExpectSound(P);
}

// A line moved with its length from the table reads as the line put together and added the usual way: from any
// field, after a prefix or not, with its trailing separators dropped; the table's length is the text's.
TEST(RxMemory, LinesOfAnotherContainerAsTheUsualAdd) {
    TRxP Src;
    ASSERT_TRUE(RxNew(Src, rxIds4, 0));
    const char *Texts[] = {"7¹appel¹2¹el", "7¹peer²rood¹¹", "8", "", "¹¹²", "9¹"};
    for (const char *Text : Texts)
        RxAppendVerbatim(Src, T(Text), 5);                   // trailing separators kept
    RxAddLine(Src, std::u16string(200, u'w') + u"\x01z", 6); // a long line
    const std::u16string Prefixes[] = {u"", u"12", u"4\x01", std::u16string(40, u'9')};
    // Field 5 lies beyond the fields of all these lines, so the part to be moved is empty there.
    for (int32_t Field : {0, 1, 2, 5})
        for (const std::u16string &Prefix : Prefixes)
            for (int32_t I = 0; I < RxCount(Src, 0); ++I) {
                TRxP Moved, Usual;
                RxNew(Moved, rxIds4, 0), RxNew(Usual, rxIds4, 0);
                RxAddLineOf(Moved, Src, I, Field, 31, Prefix);
                // The rest of the line from this field on, which is the part RxAddLineOf must add,
                // behind the prefix if there is one.
                const TTextPtr From = FieldPtr(RxLineAt(Src, I), Field, 0);
                if (Prefix.empty())
                    RxAddLine(Usual, From, 31);
                else
                    RxAddLine(Usual, PrependField(Prefix, From), 31);
                ASSERT_EQ(Lines(Moved), Lines(Usual)) << "line " << I << " field " << Field << " prefix " << U8(Prefix);
                ASSERT_EQ(RxLineLength(Src, I), TextLen(RxLineAt(Src, I))) << "line " << I;
                EXPECT_EQ(RxLineId(Moved, 0), 31u);
                ExpectSound(Moved);
            }
    TRxP Moved;
    // A call that has nothing to add does not create the container either, so Moved stays nil.
    RxAddLineOf(Moved, Src, RxCount(Src, 0), 0, 1); // no such line
    RxAddLineOf(Src, Src, 0, 0, 1);                 // the same container
    EXPECT_FALSE(Moved);
    EXPECT_EQ(RxCount(Src, 0), 7);
    EXPECT_EQ(RxLineLength(Src, 7), 0u);
}

TEST(RxMemory, AppendAllJoinsTheLinesOfAnotherContainer) {
    // Containers of different XData sizes, so that the texts start at different places in the two blocks.
    TRxP P, Src, Narrow;
    ASSERT_TRUE(RxNew(P, rxIds4Serial, 0));
    ASSERT_TRUE(RxSetXDataSize(P, 12));
    RxAddLine(P, u"een", 0);
    RxAddLine(P, u"twee\x01x", 7);
    ASSERT_TRUE(RxNew(Src, rxIds4, 0));
    ASSERT_TRUE(RxSetXDataSize(Src, 100));
    for (int I = 0; I < 3000; ++I) // more than the room P has
        RxAddLine(Src, IntStrNZ(I + 1) + u"\x01" + std::u16string(static_cast<size_t>(I % 7), u'q'), 100u + I);
    const uint32_t SerialBefore = P->rSerial;
    ASSERT_TRUE(RxAppendAll(P, Src));
    ExpectSound(P);
    std::vector<std::string> Want{"een", "twee¹x"};
    std::vector<uint32_t> WantIds{1, 7};
    // The comma joins both calls into one loop body. Where I % 7 is 0 the line ended in a
    // separator, which RxAddLine dropped, so the number stands alone.
    for (int I = 0; I < 3000; ++I)
        Want.push_back(std::to_string(I + 1) + (I % 7 ? "¹" + std::string(I % 7, 'q') : "")),
            WantIds.push_back(100u + I);
    EXPECT_EQ(Lines(P), Want);
    EXPECT_EQ(Ids(P), WantIds);
    // Joined lines keep the ids they had and draw no serial numbers. The next line with id 0
    // therefore gets SerialBefore + 1, whatever ids were joined.
    EXPECT_EQ(P->rSerial, SerialBefore);
    RxAddLine(P, u"daarna", 0); // the joined container goes on as any other
    EXPECT_EQ(RxItemStr(P, 3002, 0, -1), u"daarna");
    EXPECT_EQ(RxLineId(P, 3002), SerialBefore + 1);
    ExpectSound(P);

    // Nothing to join, or nothing to join to.
    TRxP Nil, Empty;
    RxNew(Empty, rxIds4, 0);
    // A nil or empty source counts as success, for nothing had to be added. A nil target, the
    // container itself or a different id width is refused.
    EXPECT_TRUE(RxAppendAll(P, Nil));
    EXPECT_TRUE(RxAppendAll(P, Empty));
    EXPECT_FALSE(RxAppendAll(Nil, Src));
    EXPECT_FALSE(RxAppendAll(P, P));
    RxNew(Narrow, rxIds1, 0);
    RxAddLine(Narrow, u"smal", 1);
    EXPECT_FALSE(RxAppendAll(P, Narrow));
    EXPECT_EQ(RxCount(P, 0), 3003);
}

// Above 0 makes the hook refuse memory. It is a global because the hook is a plain function that
// gets only the size.
int FailAll = 0;
bool FailAllocations(size_t) {
    return FailAll > 0;
}

class RxOutOfMemory : public testing::Test {
protected:
    void SetUp() override { MemSetFailHook(FailAllocations); }
    // Switch and hook are both reset even after a failed ASSERT, or the tests that run later would
    // get no memory.
    void TearDown() override {
        FailAll = 0;
        MemSetFailHook(nullptr);
    }
};

TEST_F(RxOutOfMemory, FailedAllocationLeavesTheContainerAsItWas) {
    TRxP P;
    ASSERT_TRUE(RxNew(P, rxIds1, 0));
    for (int I = 0; I < 60; ++I)
        RxAddLine(P, u"regel van zestien", static_cast<uint32_t>(I));
    TRxP Copy;
    RxAddLine(Copy, u"blijft", 0);
    const std::u16string Long(5000, u'z');
    TRxP Many;
    RxNew(Many, rxIds1, 0);
    RxAddLine(Many, Long, 1);
    // Copies the whole block, header included, so the comparison at the end also catches a changed
    // counter or mark and not just changed lines.
    const std::vector<unsigned char> Before(P.Bytes(), P.Bytes() + P->rTotSize);
    // All the containers and texts used below are made before this point, as making them needs
    // memory too. Long takes 10000 bytes, more than P has room for.
    FailAll = 1;
    RxAddLine(P, Long, 1);
    RxInsertLine(P, 0, Long, 1);
    RxReplaceLine(P, Long, 3, -1, -1);
    EXPECT_FALSE(RxSetXDataSize(P, 20000));
    EXPECT_FALSE(RxGrow(P, 20000));
    EXPECT_FALSE(RxDuplicate(P, Copy));
    EXPECT_FALSE(RxAppendAll(P, Many));
    // A failed duplicate must not have released the target's old lines first.
    EXPECT_EQ(Lines(Copy), (std::vector<std::string>{"blijft"}));
    EXPECT_EQ(std::vector<unsigned char>(P.Bytes(), P.Bytes() + P->rTotSize), Before);

    TRxP Fresh;
    EXPECT_FALSE(RxNew(Fresh, 0, 0));
    EXPECT_FALSE(Fresh);
    RxAddLine(Fresh, u"x", 0);
    EXPECT_FALSE(Fresh);
}

TEST_F(RxOutOfMemory, MemAllocReports) {
    void *P = nullptr;
    FailAll = 1;
    ClearError();
    EXPECT_FALSE(MemAlloc(P, 4096, false));
    EXPECT_EQ(LastError, u"Memory allocation error, 4096 bytes needed");
    EXPECT_EQ(P, nullptr);
    ClearError();
    // The quiet form fails in the same way but leaves LastError empty.
    EXPECT_FALSE(MemAllocQuiet(P, 4096, false));
    EXPECT_EQ(LastError, u"");
    FailAll = 0;
    void *W = WorkBuffer;
    // Memory is available again, so this refusal comes from the pointer: WorkBuffer is not a block
    // that can be resized.
    EXPECT_FALSE(MemAlloc(W, 10, true));
    EXPECT_EQ(LastError, u"Invalid memory pointer");
    MemFree(W); // never freed
    EXPECT_EQ(W, nullptr);
    ASSERT_TRUE(MemAlloc(P, 16, false));
    // New memory comes zeroed, here checked at the last of the 16 bytes.
    EXPECT_EQ(static_cast<unsigned char *>(P)[15], 0);
    ASSERT_TRUE(MemAlloc(P, 64, true));
    MemFree(P);
    EXPECT_EQ(P, nullptr);
}

// Random edits against a plain model of lines; every step checks texts, ids and the layout.
struct ModelLine {
    // As stored, that is after cutting to the id width of the container.
    uint32_t id;
    std::u16string text;
};

std::vector<std::u16string> Split(const std::u16string &S, char16_t Sep) {
    // Starts with one empty part, so an empty string has one part and N separators give N + 1.
    // Join therefore restores the string exactly, empty parts included.
    std::vector<std::u16string> R(1);
    for (char16_t C : S) {
        if (C == Sep)
            R.emplace_back();
        else
            R.back().push_back(C);
    }
    return R;
}

std::u16string Join(const std::vector<std::u16string> &V, char16_t Sep) {
    std::u16string R;
    for (size_t I = 0; I < V.size(); ++I)
        R += (I ? std::u16string(1, Sep) : u"") + V[I];
    return R;
}

// Does to a model line what RxReplaceLine should do in the container, by taking the line apart and
// joining it again. Only the new text is trimmed, not the resulting line.
void ModelReplace(std::u16string &Line, std::u16string Text, int32_t Field, int32_t Item) {
    Text.resize(TrimmedLen(std::u16string_view(Text)));
    if (Field < 0) {
        Line = Text;
        return;
    }
    auto Fields = Split(Line, 1);
    if (static_cast<size_t>(Field) >= Fields.size()) {
        // Empty text for a missing field adds nothing. A missing item of an existing field is
        // treated otherwise below: empty text for item 2 of "a" gives "a²²".
        if (Text.empty()) return;
        Fields.resize(static_cast<size_t>(Field) + 1);
    }
    std::u16string &F = Fields[static_cast<size_t>(Field)];
    if (Item < 0) {
        F = Text;
    } else {
        auto Items = Split(F, 2);
        if (static_cast<size_t>(Item) >= Items.size()) Items.resize(static_cast<size_t>(Item) + 1);
        Items[static_cast<size_t>(Item)] = Text;
        F = Join(Items, 2);
    }
    Line = Join(Fields, 1);
}

class RxRandomEdits : public testing::TestWithParam<uint32_t> {};

TEST_P(RxRandomEdits, MatchTheModel) {
    const uint32_t Flags = GetParam();
    const uint32_t Width = (Flags & 3) == 3 ? 4 : (Flags & 3);
    // One byte gives 0xFF and two give 0xFFFF. Four bytes are handled apart because shifting a
    // 32-bit value by 32 is undefined, and without ids the mask 0 turns every id into 0.
    const uint32_t Mask = Width == 4 ? 0xFFFFFFFF : Width ? (1u << (8 * Width)) - 1 : 0;
    // A fixed seed for each flag value makes a failing step come back in the next run.
    std::mt19937 Rng(1234 + Flags);
    auto Pick = [&](uint32_t N) { return static_cast<int32_t>(Rng() % N); };
    // Eight characters, matching Pick(8), with the separators among them so that random texts have
    // fields, items and trailing separators to trim.
    const char16_t Alphabet[] = u"ab\x01\x02\x03\u00e9\u20ac ";
    auto RandomText = [&]() {
        std::u16string S(static_cast<size_t>(Pick(12)), u'a');
        for (char16_t &C : S)
            C = Alphabet[Pick(8)];
        return S;
    };
    TRxP P;
    ASSERT_TRUE(RxNew(P, Flags, 0));
    std::vector<ModelLine> M;
    uint32_t Serial = 0;
    auto ModelId = [&](uint32_t Id) {
        if (!Width) return 0u;
        // The serial is drawn uncut and cut only when stored, so in one byte serial 256 is stored
        // as 0 while the counting goes on.
        if (Id == 0 && (Flags & rfSerials)) Id = ++Serial;
        return Id & Mask;
    };
    for (int Step = 0; Step < 3000; ++Step) {
        const int32_t N = static_cast<int32_t>(M.size());
        // Zero comes up at least one time in four, to draw serials, and ids up to 299 go past what
        // one byte holds.
        const uint32_t Id = static_cast<uint32_t>(Pick(4) == 0 ? 0 : Pick(300));
        std::u16string Text = RandomText();
        switch (Pick(7)) {
        case 0:
        case 1: {
            RxAddLine(P, Text, Id);
            Text.resize(TrimmedLen(std::u16string_view(Text)));
            M.push_back({ModelId(Id), Text});
            break;
        }
        case 2: {
            const int32_t At = N ? Pick(static_cast<uint32_t>(N)) : 0;
            RxInsertLine(P, At, Text, Id);
            // In an empty container there is no line to insert before. ModelId must not be called
            // then either, or the model's serial would run ahead of the container's.
            if (At < N) {
                Text.resize(TrimmedLen(std::u16string_view(Text)));
                M.insert(M.begin() + At, {ModelId(Id), Text});
            }
            break;
        }
        case 3: {
            int32_t At = Pick(static_cast<uint32_t>(N + 1));
            RxDeleteLine(P, At);
            // RxDeleteLine has set At one back, so the deleted line was At + 1. At equal to N
            // named no line and is left unchanged, which this test rules out.
            if (At < N) M.erase(M.begin() + At + 1);
            break;
        }
        case 4: {
            const int32_t At = Pick(static_cast<uint32_t>(N + 1));
            // Field runs from -1 to 3 and item from -1 to 2, so whole lines, whole fields and
            // missing parts all occur.
            const int32_t Field = Pick(5) - 1, Item = Pick(4) - 1;
            RxReplaceLine(P, Text, At, Field, Item);
            if (At < N) ModelReplace(M[static_cast<size_t>(At)].text, Text, Field, Item);
            break;
        }
        case 5: {
            if (N < 2) break;
            const int32_t From = Pick(static_cast<uint32_t>(N)), To = Pick(static_cast<uint32_t>(N));
            RxMoveLine(P, From, To);
            ModelLine L = M[static_cast<size_t>(From)];
            M.erase(M.begin() + From);
            // Inserting after the erase puts the line at index To in either direction, which is
            // how RxMoveLine counts its target.
            M.insert(M.begin() + To, L);
            break;
        }
        default: {
            if (Pick(10) == 0) {
                // A new size of 0 to 39 bytes, odd ones included, shifts the lines without
                // changing them, so the model has nothing to do.
                ASSERT_TRUE(RxSetXDataSize(P, Pick(40)));
            } else if (N) {
                const int32_t At = Pick(static_cast<uint32_t>(N));
                RxSetLineId(P, At, Id);
                // Setting an id does not draw a serial: 0 is stored as 0, so ModelId would be
                // wrong here.
                M[static_cast<size_t>(At)].id = Id & Mask;
            }
            break;
        }
        }
        ASSERT_EQ(RxCount(P, 0), static_cast<int32_t>(M.size())) << "step " << Step;
        // The count is compared after each step, the contents only every 50th step or with fewer
        // than five lines, so the step reported may come later than the one that went wrong.
        if (Step % 50 == 0 || M.size() < 5) {
            for (size_t I = 0; I < M.size(); ++I) {
                ASSERT_EQ(TextStr(RxLineAt(P, static_cast<int32_t>(I))), M[I].text) << "step " << Step;
                ASSERT_EQ(RxLineId(P, static_cast<int32_t>(I)), M[I].id) << "step " << Step;
            }
            ExpectSound(P);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RxMemory, RxRandomEdits,
                         testing::Values<uint32_t>(rxNoIds, rxIds1, rxIds2, rxIds4, rxIds1Serial, rxIds4Serial),
                         [](const auto &I) { return "Flags" + std::to_string(I.param); });

} // namespace
