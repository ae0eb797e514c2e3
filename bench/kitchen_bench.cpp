// Loading, computing and saving kitchen data folders of growing size: books of dishes with 8 to 12 ingredient lines
// from a catalogue of thousands of products, preparation texts of a few hundred characters, 50 planned dishes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"

namespace {

constexpr int kProducts = 4000;

std::u16string ProductName(int I) {
    static const char16_t *const Stems[] = {u"Tomaat", u"Kaas",  u"Appel", u"Rijst", u"Kip",   u"Prei",   u"Ui",
                                            u"Melk",   u"Bloem", u"Room",  u"Spek",  u"Peper", u"Wortel", u"Boter"};
    static const char16_t *const Kinds[] = {u"", u" jong", u" belegen", u" biologisch", u" gedroogd", u" vers"};
    return std::u16string(Stems[I % 14]) + Kinds[(I / 14) % 6] + u" " + IntStrNZ(I / 84 + 1);
}

// Writes a data folder: Dishes dishes in books of PerBook, the products in areas, a planning of 50 dishes.
std::string Generate(int Dishes, int PerBook) {
    char Templ[] = "/tmp/mandolo-kitchen-XXXXXX";
    const std::string Dir = std::string(mkdtemp(Templ)) + "/";
    DataFolder = Utf8ToText(Dir);
    std::mt19937 Rng(static_cast<unsigned>(Dishes + PerBook));
    static const char16_t *const Units[] = {u"g",  u"kg",         u"ml",           u"l", u"el",
                                            u"tl", u"stuk,stuks", u"blik,blikken", u"",  u"snufje"};
    const std::u16string Text(300, u'x');
    TRxP Sap;
    RxNew(Sap, rxIds1, 0);
    Sap->rRecordId = 1;
    RxAddLine(Sap,
              u"1\x01"
              u"1",
              1);
    for (int P = 0; P < kProducts; ++P)
        RxAddLine(Sap, RxMakeLine({P + 1, u"", 1 + P % 11, ProductName(P)}, 1), 4);
    RxSave(Sap, DataFolder + u"sap.rx", true);
    TRxP Menus;
    RxNew(Menus, rxIds1, 0);
    Menus->rRecordId = 3;
    RxAddLine(Menus,
              u"1\x01"
              u"1",
              1);
    for (int Book = 0, Dish = 0; Dish < Dishes; ++Book) {
        TRxP B;
        RxNew(B, rxIds1, 0);
        B->rRecordId = 2;
        const std::u16string Key = IntStrNZ(40000 + Book);
        RxAddLine(B, RxMakeLine({1, 1, 0, Key, u"Boek " + IntStrNZ(Book), u"Auteur", u"", 1, 46000}, 1), 1);
        for (int N = 1; N <= PerBook && Dish < Dishes; ++N, ++Dish) {
            RxAddLine(B, RxMakeLine({N, u"Gerecht " + IntStrNZ(Dish), 4, u"Soep\x02Winter", N, 3}, 1), 2);
            const int Lines = 8 + static_cast<int>(Rng() % 5);
            for (int L = 0; L < Lines; ++L)
                RxAddLine(B,
                          RxMakeLine({N, u"", ProductName(static_cast<int>(Rng() % kProducts)),
                                      static_cast<int32_t>(1 + Rng() % 500), Units[Rng() % 10]},
                                     1),
                          3);
            RxAddLine(B, RxMakeLine({N, Text}, 1), 4);
            if (Dish < 50) RxAddLine(Menus, RxMakeLine({u"", u"Gerecht", 6, Key, N}, 1), 2);
        }
        RxSave(B, DataFolder + u"boek" + IntStrNZ(Book) + u".brx", true);
    }
    RxSave(Menus, DataFolder + u"Menus.rx", true);
    return Dir;
}

// One folder per size and book size, made once per run.
const std::string &Folder(int Dishes, int PerBook) {
    static std::map<std::pair<int, int>, std::string> Made;
    auto &Dir = Made[{Dishes, PerBook}];
    if (Dir.empty()) {
        Dir = Generate(Dishes, PerBook);
        DataFolder = Utf8ToText(Dir);
        LoadAllData(); // writes the book list once, so that loads below only read
        SaveAllData();
    }
    DataFolder = Utf8ToText(Dir);
    return Dir;
}

double ResidentMB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0) return std::atof(Line.c_str() + 6) / 1024.0;
    return 0;
}

void BM_ReadAndDecode(benchmark::State &State) {
    const std::string &Dir = Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    for (auto _ : State) {
        TRxP P;
        for (const char16_t *F : {u"sap.rx", u"booklist.rx", u"Menus.rx"})
            RxLoad(P, Utf8ToText(Dir) + F);
        for (int Book = 0;; ++Book) {
            if (!RxLoad(P, Utf8ToText(Dir) + u"boek" + IntStrNZ(Book) + u".brx")) break;
        }
    }
}

void BM_LoadAllData(benchmark::State &State) {
    Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    for (auto _ : State)
        LoadAllData();
    State.counters["dishes"] = RxCount(rxDishes, 0);
    State.counters["RSS_MB"] = ResidentMB();
}

void BM_ComputeShopList(benchmark::State &State) {
    Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    LoadAllData();
    for (auto _ : State) {
        ComputeShopList();
        BuildListView();
    }
    State.counters["lines"] = RxCount(rxShopList, 0);
}

void BM_SaveAllData(benchmark::State &State) {
    Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    LoadAllData();
    for (auto _ : State) {
        for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
            MarkBookModified(RxLineId(rxBooks, I), false);
        SapModified = MenusModified = true;
        SaveAllData();
    }
}

void Sizes(benchmark::internal::Benchmark *B) {
    B->Args({2000, 300})->Args({30000, 300})->Args({30000, 30000})->Args({250000, 2500});
    B->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_ReadAndDecode)->Apply(Sizes);
BENCHMARK(BM_LoadAllData)->Apply(Sizes);
BENCHMARK(BM_ComputeShopList)->Apply(Sizes);
BENCHMARK(BM_SaveAllData)->Apply(Sizes);

} // namespace
