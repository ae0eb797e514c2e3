// Speed of the container operations that lists and files lean on.
#include <benchmark/benchmark.h>

#include "foundation/numbers.h"
#include "records/rx_memory.h"

namespace {

// A dish-like line: name, persons, book key.
std::u16string SampleLine(int32_t I) {
    // The literal is split after each \x01 that a digit follows: a hex escape takes in every hex
    // digit after it, so "\x014" would be one character.
    return u"Gerecht " + IntStrNZ(I) +
           u"\x01"
           u"4\x01"
           u"20190305";
}

// The lines are added in order with id 0; BM_FindIndex looks them up by the ids 1 to Lines.
TRxP MakeContainer(int32_t Lines) {
    TRxP P;
    RxNew(P, rxIds4Serial, 0);
    for (int32_t I = 0; I < Lines; ++I)
        RxAddLine(P, SampleLine(I), 0);
    return P;
}

void BM_AddLines(benchmark::State &State) {
    const std::u16string Line = u"Bloem\x01"
                                u"250\x01g";
    for (auto _ : State) {
        // The container is made and released inside the timed loop, so its growth from nothing and
        // its release are part of the figure.
        TRxP P;
        for (int64_t I = 0; I < State.range(0); ++I)
            RxAddLine(P, Line, 0);
        benchmark::DoNotOptimize(P.Head());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AddLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FindIndex(benchmark::State &State) {
    const TRxP P = MakeContainer(100000);
    uint32_t Id = 1;
    for (auto _ : State) {
        benchmark::DoNotOptimize(RxFindIndex(P, Id, 0));
        // Walks the ids in a scattered but repeatable order within 1 to 100000: 1 gives 7920,
        // which gives 18481. The largest product, 791,900,000, still fits 32 bits.
        Id = Id * 7919 % 100000 + 1;
    }
}
BENCHMARK(BM_FindIndex)->Unit(benchmark::kMicrosecond);

void BM_NextIndex(benchmark::State &State) {
    const TRxP P = MakeContainer(100000);
    for (auto _ : State) {
        // The walk starts before the first line. Summing a character of each line keeps the reads
        // from being optimised away.
        int32_t I = -1;
        TTextPtr Text;
        uint32_t Sum = 0;
        while (RxNextIndex(P, I, Text))
            Sum += *Text;
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * 100000);
}
BENCHMARK(BM_NextIndex)->Unit(benchmark::kMicrosecond);

void BM_ReplaceMiddleField(benchmark::State &State) {
    TRxP P = MakeContainer(100000);
    int32_t Persons = 1;
    for (auto _ : State) {
        // Alternating widths moves the tail every time.
        RxReplaceInt(P, Persons, 50000, 1, -1);
        // The lines start with 4 persons, so the first write of 1 keeps the width; after that 12
        // and 1 alternate.
        Persons = Persons == 1 ? 12 : 1;
    }
}
BENCHMARK(BM_ReplaceMiddleField)->Unit(benchmark::kMicrosecond);

} // namespace
