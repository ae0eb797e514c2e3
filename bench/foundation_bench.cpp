// Speed of the text comparison behind every sort and filter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/text_compare.h"

namespace {

const std::vector<std::u16string> &DishNames() {
    static const std::vector<std::u16string> Names = {
        u"Erwtensoep met rookworst",
        u"Crème brûlée",
        u"Boerenkool stamppot",
        u"Hachée met rode kool",
        u"Pannenkoeken (zoet)",
        u"Nasi goreng met ei",
        u"Gebakken vis - kabeljauw",
        u"Appeltaart à la maison",
        u"Hutspot met klapstuk",
        u"Poffertjes",
        u"Tomatensoep",
        u"Zuurkool met spek",
    };
    return Names;
}

void BM_TextCompareLoose(benchmark::State &State) {
    const auto &Names = DishNames();
    size_t I = 0;
    for (auto _ : State) {
        const auto &A = Names[I % Names.size()];
        // Round 0 pairs names 0 and 3, round 1 names 1 and 10. With twelve names the two indexes
        // never meet, so no name is compared with itself; adding or removing names can change
        // that.
        const auto &B = Names[(I * 7 + 3) % Names.size()];
        benchmark::DoNotOptimize(TextCompare(A.c_str(), B.c_str(), true, cmOrder));
        ++I;
    }
}
BENCHMARK(BM_TextCompareLoose);

void BM_TextContainsLoose(benchmark::State &State) {
    const auto &Names = DishNames();
    size_t I = 0;
    for (auto _ : State) {
        // Three of the twelve names contain "kool", twice inside a longer word and once on its
        // own, so the rounds time both hits and misses.
        benchmark::DoNotOptimize(TextCompare(u"kool", Names[I % Names.size()].c_str(), true, cmContains));
        ++I;
    }
}
BENCHMARK(BM_TextContainsLoose);

} // namespace
