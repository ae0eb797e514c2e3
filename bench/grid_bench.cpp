// The grid model over dish-like lines: a rebuild with a two-word word filter, a sort by a text column, and painting
// one screen of rows. Runs offscreen.
#include <benchmark/benchmark.h>

#include <random>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "records/rx_make_line.h"

namespace {

// Dish lines: name, persons, categories, as a cookbook holds them.
void MakeDishes(TRxP &Rx, int Count) {
    static const char16_t *const Words[] = {u"kip",   u"rijst",     u"soep",        u"stamppot", u"pasta",
                                            u"vis",   u"romige",    u"pittige",     u"snelle",   u"tomaten",
                                            u"prei",  u"kerrie",    u"ovenschotel", u"salade",   u"gebakken",
                                            u"zoete", u"aardappel", u"boerenkool"};
    std::mt19937 Rng(7);
    RxNew(Rx, rxIds4, 0);
    for (int I = 0; I < Count; ++I) {
        std::u16string Name;
        for (int W = 0; W < 3; ++W) {
            if (W) Name.push_back(u' ');
            Name += Words[Rng() % 18];
        }
        Name.push_back(u' ');
        // The number makes each name different even when the same three words come up again, so a
        // sort by name has no equal names to deal with.
        Name += IntStrNZ(I);
        RxAddLine(Rx, RxMakeLine({Name, static_cast<int32_t>(2 + Rng() % 6), u"Hoofdgerecht\x02Snel"}, kFieldSep),
                  static_cast<uint32_t>(I + 1));
    }
}

TGxTable Table() {
    // Each column is followed by the field it shows. The field numbers 0, 1 and 2 follow the order
    // in which MakeDishes writes name, persons and categories, so a change there must be made here
    // too.
    return {GxGridDef(gfSingle | gsHotMode(1) | gsHeader | gsNoHeaderFilters, goHorzLines),
            GxColumnDef(u"Gerecht", -30, 0, ciCount),
            GxFieldDef(0, ffLoose),
            GxColumnDef(u"Personen", 9),
            GxFieldDef(1, ffNumber, tfRight),
            GxColumnDef(u"Categorieën", -20),
            GxFieldDef(2, ffLoose, tfLineParts)};
}

// GxInit and GxBindFilterEdit are given the addresses of members, so a fixture has to stay where
// it was built. Members are destroyed in reverse order, which lets Rx, T and Grid outlive Gx. The
// widgets need the QApplication that main creates first.
struct TFixture {
    TRxP Rx;
    TGxTable T = Table();
    TkoGrid Grid;
    TGx Gx;
    QLineEdit Filter;
    explicit TFixture(int Count) {
        MakeDishes(Rx, Count);
        Grid.resize(800, 600);
        Grid.show();
        GxInit(Gx, &Grid, T, nullptr, &Rx);
        GxBindFilterEdit(Gx, &Filter, true);
    }
};

void BM_WordFilterRebuild(benchmark::State &State) {
    TFixture F(static_cast<int>(State.range(0)));
    // Set before the loop, so the rounds time only GxUpdate with the filter already in place.
    F.Filter.setText(QStringLiteral("kip rijst"));
    for (auto _ : State)
        GxUpdate(F.Gx);
    State.counters["rows"] = F.Gx.SortCnt;
}
BENCHMARK(BM_WordFilterRebuild)->Arg(30000)->Arg(250000)->Unit(benchmark::kMillisecond);

void BM_SortByText(benchmark::State &State) {
    TFixture F(static_cast<int>(State.range(0)));
    F.Gx.gSortField = 1;
    for (auto _ : State)
        GxUpdate(F.Gx);
}
BENCHMARK(BM_SortByText)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_PaintScreen(benchmark::State &State) {
    TFixture F(30000);
    // Rows are built and one is selected before timing starts, which leaves only the painting to
    // be measured.
    GxUpdate(F.Gx);
    F.Grid.Select(10, 0);
    QImage Image(F.Grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        QPainter P(&Image);
        // Draws into the image at once, without waiting for a paint event; main never starts the
        // event loop that would deliver one.
        F.Grid.viewport()->render(&P);
    }
    State.counters["rows_shown"] = F.Grid.FLastPageCount;
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int Argc, char **Argv) {
    // Has to come before the QApplication, which chooses its platform when constructed. With
    // "offscreen" the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes the options it knows out of Argc and Argv, then benchmark::Initialize reads its own
    // from what is left.
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
