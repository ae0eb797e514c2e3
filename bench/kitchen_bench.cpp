// Loading, computing and saving kitchen data folders of growing size: books of dishes with 8 to 12 ingredient lines
// from a catalogue of thousands of products, preparation texts of a few hundred characters, 50 planned dishes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include "data_folder.h"
#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "kitchen/book_files.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/packs.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/recipe_import.h"
#include "kitchen/shop_list.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

namespace {

// Writes a new data folder of Dishes dishes in books of PerBook; its path.
std::string Generate(int Dishes, int PerBook) {
    const std::string Dir = RunFolder("kitchen");
    WriteDataFolder(Dir, Dishes, PerBook);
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

// One dish changed, then saved: the work should follow what changed (one book written), whatever the kitchen holds.
void BM_SaveOneChangedDish(benchmark::State &State) {
    Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    LoadAllData();
    const int32_t Dish = RxCount(rxDishes, 0) / 2;
    const uint32_t Book = static_cast<uint32_t>(RxItemInt(rxDishes, Dish, dsBook, -1));
    int Round = 0;
    for (auto _ : State) {
        RxReplaceLine(rxDishes, std::u16string_view(u"Gewijzigd " + IntStrNZ(++Round)), Dish, dsName, -1);
        MarkBookModified(Book, false);
        SaveAllData();
    }
    State.counters["dishes"] = RxCount(rxDishes, 0);
}

// One imported recipe of 12 lines made into a dish draft against the catalogue of 4,000 products: half the lines
// name a product the catalogue lacks, the hardest case of the lookup.
void BM_DraftOfRecipe(benchmark::State &State) {
    Folder(2000, 300);
    LoadAllData();
    TImportedRecipe R;
    R.Name = u"Stoofpot";
    for (int I = 0; I < 12; ++I)
        R.Lines.push_back(
            {false, u"200 g " + (I % 2 ? RxItemStr(rxProducts, I * 7, 2, -1) : u"onbekend product " + IntStrNZ(I))});
    const TProductKeys Keys;
    for (auto _ : State)
        benchmark::DoNotOptimize(DraftOfRecipe(R, Keys));
}
BENCHMARK(BM_DraftOfRecipe)->Unit(benchmark::kMicrosecond);

// A dish of very many lines written to a dish file, and a dish file of very many categories read: both grow
// linearly with the size (the complexity fit below says which).
void BM_ExportLongDish(benchmark::State &State) {
    Folder(2000, 300);
    LoadAllData();
    TDishDraft D;
    D.Name = u"Lange lijst";
    D.Persons = u"4";
    for (int64_t L = 0; L < State.range(0); ++L)
        D.Ings.push_back(RxMakeLine({u"", RxItemStr(rxProducts, static_cast<int32_t>(L % 4000), 2, -1), 100, u"g"}, 1));
    const uint32_t Id = StoreDish(0, RxLineId(rxBooks, 0), D, false);
    const std::u16string File = Utf8ToText(Folder(2000, 300)) + u"lang.drx";
    for (auto _ : State)
        ExportDish(Id, File);
    State.SetComplexityN(State.range(0));
    LoadAllData(); // the dish was never saved: the folder stays as generated
}
BENCHMARK(BM_ExportLongDish)->RangeMultiplier(4)->Range(12500, 200000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadDishFileCategories(benchmark::State &State) {
    std::u16string Categories;
    for (int64_t C = 0; C < State.range(0); ++C)
        Categories += (C ? u"\x02" : u"") + (u"Categorie " + IntStrNZ(C));
    TRxP F;
    RxNew(F, rxIds1, 0);
    F->rRecordId = 4;
    RxAddLine(F,
              u"1\x01"
              u"1",
              1);
    RxAddLine(F, RxMakeLine({u"Soep", 4, std::u16string_view(Categories)}, 1), 2);
    const std::u16string File = Utf8ToText(Folder(2000, 300)) + u"categorieen.drx";
    RxSave(F, File, true);
    for (auto _ : State) {
        TDishDraft D;
        benchmark::DoNotOptimize(ReadDishFile(File, D));
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_ReadDishFileCategories)
    ->RangeMultiplier(4)
    ->Range(2500, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void Sizes(benchmark::internal::Benchmark *B) {
    B->Args({2000, 300})->Args({30000, 300})->Args({30000, 30000})->Args({250000, 2500});
    B->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_ReadAndDecode)->Apply(Sizes);
BENCHMARK(BM_LoadAllData)->Apply(Sizes);
BENCHMARK(BM_ComputeShopList)->Apply(Sizes);

// The list of a week (21 dishes) when every product has facts (weight per piece, density), packs with prices and
// one in three some stock: it should cost what the week holds, whatever the books hold.
void BM_ShopListOfAWeek(benchmark::State &State) {
    Folder(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    LoadAllData();
    TProductPack Half, Kilo;
    ReadProductPack(u"zak 500 g @ 0,89", Half);
    ReadProductPack(u"pak 1 kg @ 1,49", Kilo);
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        SetProductFacts(I, {100 * kQuantityOne, 8000, {{u"blik", 400 * kQuantityOne}}});
        SetProductPacks(I, {Half, Kilo});
        if (I % 3 == 0) SetProductStock(I, 200 * kQuantityOne, u"g");
    }
    // The same week at every size: 21 dishes spread over the books, given the same ingredient lines, so that what
    // differs between the sizes is only what the books hold besides.
    static const char16_t *const Units[] = {u"g", u"kg", u"ml", u"el", u"stuk,stuks", u"blik,blikken", u""};
    RxNew(rxPlanning, rxNoIds, 0);
    for (int32_t K = 0; K < 21; ++K) {
        const uint32_t Id = RxLineId(rxDishes, (K * 7919) % RxCount(rxDishes, 0));
        RxClear(rxIngs, Id);
        for (int32_t L = 0; L < 10; ++L)
            RxAddLine(rxIngs,
                      RxMakeLine({u"", RxItemStr(rxProducts, (K * 37 + L * 11) % RxCount(rxProducts, 0), prName, -1),
                                  (K + L) * 25 + 10, Units[(K + L) % 7]},
                                 1),
                      Id);
        AddPlanningDish(rxPlanning, Id);
    }
    ComputeShopList(); // the books' index, made once
    for (auto _ : State) {
        ComputeShopList();
        BuildListView();
    }
    State.counters["lines"] = RxCount(rxShopList, 0);
}
BENCHMARK(BM_ShopListOfAWeek)
    ->Args({2000, 300})
    ->Args({30000, 300})
    ->Args({250000, 2500})
    ->Unit(benchmark::kMillisecond);
// The save after one change of a week's planning (21 dishes with their day lines, a few extra needs, notes, a kept
// list): the desktop program writes it within a second of every change.
void BM_SaveMenusAfterAChange(benchmark::State &State) {
    Folder(2000, 300);
    LoadAllData();
    RxNew(rxPlanning, rxNoIds, 0);
    for (int32_t K = 0; K < 21; ++K) {
        if (K % 3 == 0) AddDayLine(rxPlanning);
        AddPlanningDish(rxPlanning, RxLineId(rxDishes, (K * 7919) % RxCount(rxDishes, 0)));
    }
    for (const char16_t *Need : {u"Kaarsjes", u"Servetten", u"Wijn"})
        RxAddLine(rxExtraNeeds, RxMakeLine({1, Need}, kFieldSep), 0);
    Notes = u"Zaterdag eten de kinderen bij oma.\nZondag: taart bestellen.";
    ComputeShopList();
    ShopListKept = true;
    for (auto _ : State) {
        MenusModified = true;
        if (!SaveMenus()) State.SkipWithError("the save failed");
    }
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(TextToUtf8(DataFolder + u"Menus.rx")));
}
BENCHMARK(BM_SaveMenusAfterAChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAllData)->Apply(Sizes);
BENCHMARK(BM_SaveOneChangedDish)->Args({30000, 2000})->Args({250000, 2000})->Unit(benchmark::kMillisecond);

} // namespace
