#include "records/rx_id_index.h"

#include <functional>
#include <gtest/gtest.h>

#include "records/rx_search.h"

namespace {

// After each change the index answers as the walk through the container does, for every id there and some that are
// not: the index may only be faster, never different (id 0, "any line" to the walk, is no id to the index).
TEST(RxIdIndex, AnswersAsTheWalkAfterEveryKindOfChange) {
    TRxP P;
    RxNew(P, rxIds4Serial, 0);
    TRxIdIndex Index(P);
    const auto Agrees = [&](const char *Step) {
        for (uint32_t Id = 1; Id < 80; ++Id)
            EXPECT_EQ(Index.Find(Id), RxFindIndex(P, Id, 0)) << Step << ", id " << Id;
        EXPECT_EQ(Index.Find(70000), RxFindIndex(P, 70000, 0)) << Step;
    };
    const std::vector<std::pair<const char *, std::function<void()>>> Steps = {
        {"appended",
         [&] {
             for (int K = 0; K < 20; ++K)
                 RxAddLine(P, u"x", 0);
         }},
        {"appended after a look-up", [&] { RxAddLine(P, u"y", 0); }},
        {"a far id", [&] { RxAddLine(P, u"far", 70000); }},
        {"text replaced", [&] { RxReplaceLine(P, u"z", 3, 0, -1); }},
        {"deleted in the middle",
         [&] {
             int32_t I = 5;
             RxDeleteLine(P, I);
         }},
        {"deleted, then appended",
         [&] {
             int32_t I = 0;
             RxDeleteLine(P, I);
             RxAddLine(P, u"w", 0);
         }},
        {"inserted", [&] { RxInsertLine(P, 2, u"i", 50); }},
        {"sorted", [&] { RxSort(P, 0, 0, smText, true); }},
        {"the last deleted",
         [&] {
             int32_t I = RxCount(P, 0) - 1;
             RxDeleteLine(P, I);
         }},
        {"cleared", [&] { RxClear(P, 0); }},
        {"made again",
         [&] {
             RxNew(P, rxIds4Serial, 0);
             for (int K = 0; K < 5; ++K)
                 RxAddLine(P, u"n", 0);
         }},
        {"freed", [&] { RxFree(P); }},
    };
    Agrees("empty");
    for (const auto &[Step, Change] : Steps) {
        Change();
        Agrees(Step);
    }
}

} // namespace
