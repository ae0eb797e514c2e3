// Importing what people bring from other programs into a data folder of 2,000 dishes and 4,000 products:
//   a Paprika archive of 1,000 recipes with their photos (nine in ten 1,200 × 900, one in ten a camera's 3,000 × 2,000
//   that must be scaled down), read as it streams, each recipe stored with its picture fitted, the book saved;
//   a MealMaster collection of 5,560 recipes, each stored.
// The resident memory the import adds is reported (resident_growth_MB): the dishes stored stay in memory as every
// book does; reading alone (BM_ReadPaprika) adds that of one recipe with its photo, not of the archive.
#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/kitchen/recipe_archives.h"
#include "data_folder.h"
#include "documents/html.h"
#include "foundation/folders.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "kitchen/book_files.h"
#include "kitchen/cookbooks.h"
#include "kitchen/import_run.h"
#include "kitchen/kitchen.h"
#include "kitchen/recipe_formats.h"
#include "pictures/picture_fit.h"

namespace {

// A photo: light and shade with some grain, as a JPEG of quality 85.
std::string Photo(int W, int H) {
    std::vector<unsigned char> P(size_t(W) * H * 3);
    std::mt19937 Random(42);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            for (int C = 0; C < 3; ++C)
                P[(size_t(Y) * W + X) * 3 + C] =
                    static_cast<unsigned char>((X * (C + 1) / 7 + Y / 5 + static_cast<int>(Random() % 6)) & 255);
    jpeg_compress_struct Cinfo;
    jpeg_error_mgr Err;
    Cinfo.err = jpeg_std_error(&Err);
    jpeg_create_compress(&Cinfo);
    unsigned char *Buffer = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&Cinfo, &Buffer, &Size);
    Cinfo.image_width = W, Cinfo.image_height = H, Cinfo.input_components = 3, Cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&Cinfo);
    jpeg_set_quality(&Cinfo, 85, TRUE);
    jpeg_start_compress(&Cinfo, TRUE);
    while (Cinfo.next_scanline < Cinfo.image_height) {
        JSAMPROW Row = &P[size_t(Cinfo.next_scanline) * W * 3];
        jpeg_write_scanlines(&Cinfo, &Row, 1);
    }
    jpeg_finish_compress(&Cinfo);
    jpeg_destroy_compress(&Cinfo);
    std::string Out(reinterpret_cast<char *>(Buffer), Size);
    std::free(Buffer);
    return Out;
}

const char *const kLines[] = {"500 g spliterwten",   "2 uien, gesnipperd",       "1 pond gehakt",
                              "snufje nootmuskaat",  "2 à 3 teentjes knoflook",  "1 el olijfolie",
                              "ca. 200 g zure room", "sap van 1 citroen",        "1 blik tomatenblokjes",
                              "zout en peper",       "1 bosje peterselie, fijn", "2 x 150 g zalm"};

std::string Ingredients(int K) {
    std::string S;
    for (int I = 0; I < 12; ++I)
        S += std::string(kLines[(I + K) % 12]) + "\n";
    return S;
}

// The archive of Count recipes, written entry by entry into a file.
std::string PaprikaArchive(int Count) {
    const std::string Path = "/tmp/mandolo-bench-" + std::to_string(getpid()) + ".paprikarecipes";
    const std::string SmallPhoto = Photo(1200, 900), LargePhoto = Photo(3000, 2000);
    const std::string Small = TextToUtf8(StreamToBase64(SmallPhoto.data(), SmallPhoto.size())),
                      Large = TextToUtf8(StreamToBase64(LargePhoto.data(), LargePhoto.size()));
    archive *A = archive_write_new();
    archive_write_set_format_zip(A);
    archive_write_open_filename(A, Path.c_str());
    for (int K = 0; K < Count; ++K) {
        const std::string Json =
            recipe_archives::PaprikaJson("uid" + std::to_string(K), "Recept " + std::to_string(K), Ingredients(K),
                                         std::string(600, 'x') + "\nKook alles.", K % 10 == 9 ? Large : Small);
        const std::string Entry = recipe_archives::Gzip(Json);
        archive_entry *E = archive_entry_new();
        archive_entry_set_pathname(E, ("Recept " + std::to_string(K) + ".paprikarecipe").c_str());
        archive_entry_set_filetype(E, AE_IFREG);
        archive_entry_set_perm(E, 0644);
        archive_entry_set_size(E, static_cast<la_int64_t>(Entry.size()));
        archive_write_header(A, E);
        archive_write_data(A, Entry.data(), Entry.size());
        archive_entry_free(E);
    }
    archive_write_close(A);
    archive_write_free(A);
    return Path;
}

std::string MealMaster(int Count) {
    const std::string Path = "/tmp/mandolo-bench-" + std::to_string(getpid()) + ".mmf";
    std::ofstream F(Path, std::ios::binary);
    for (int K = 0; K < Count; ++K) {
        F << "MMMMM----- Recipe via Meal-Master (tm) v8.05\n \n      Title: Soep " << K
          << "\n Categories: Soep, Winter\n      Yield: 6 servings\n \n    500 g  Spliterwten\n      2 l  Water\n"
             "      1    Rookworst\n      2 lg Uien\n           -- gesnipperd\n    1/2 ts Zout\n"
             "MMMMM--------------------------GARNERING-----------------------------\n      1 bn Peterselie\n \n"
             "  Was de erwten en kook ze in het water.\n  Voeg de groenten toe.\n \nMMMMM\n\n";
    }
    return Path;
}

// A data folder of 2,000 dishes with a book of the person's own to import into; its id.
uint32_t Kitchen() {
    static std::string Dir;
    if (Dir.empty()) {
        Dir = RunFolder("import");
        WriteDataFolder(Dir, 2000, 300);
    }
    DataFolder = Utf8ToText(Dir);
    // The book of the run before goes: each run imports into an empty book.
    static std::u16string File;
    if (!File.empty()) std::filesystem::remove(Dir + TextToUtf8(File));
    LoadAllData();
    NewBookFile(u"Import", u"", File);
    LoadAllData();
    for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
        if (RxItemStr(rxBooks, I, bkTitle, -1) == u"Import") return RxLineId(rxBooks, I);
    return 0;
}

class TInto : public TRecipeSink {
public:
    explicit TInto(TImportRun &Run) : FRun(Run) {}
    bool Take(TFoundRecipe &&Found) override {
        FRun.Store(std::move(Found));
        return true;
    }

private:
    TImportRun &FRun;
};

void Import(benchmark::State &State, const std::string &Source, int Expected) {
    SetPictureFit(FitDishPicture);
    double Growth = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const uint32_t Book = Kitchen();
        const double Before = ResidentMB();
        State.ResumeTiming();
        TImportRun Run(Book, false);
        TInto Sink(Run);
        const auto T0 = std::chrono::steady_clock::now();
        ReadRecipeSource(Utf8ToText(Source), {}, Sink);
        const auto T1 = std::chrono::steady_clock::now();
        SaveBook(Book);
        const auto T2 = std::chrono::steady_clock::now();
        State.counters["read_and_store_s"] = std::chrono::duration<double>(T1 - T0).count();
        State.counters["save_s"] = std::chrono::duration<double>(T2 - T1).count();
        State.PauseTiming();
        if (Run.Count(TImportState::Imported) + Run.Count(TImportState::Review) != Expected)
            State.SkipWithError("not every recipe was imported");
        Growth = std::max(Growth, ResidentMB() - Before);
        State.ResumeTiming();
    }
    State.counters["resident_growth_MB"] = Growth;
    State.counters["source_MB"] = static_cast<double>(std::filesystem::file_size(Source)) / (1 << 20);
}

// The archive read to the end, each recipe with its photo handed on and dropped.
void BM_ReadPaprika(benchmark::State &State) {
    static const std::string Source = PaprikaArchive(1000);
    class TDrop : public TRecipeSink {
    public:
        bool Take(TFoundRecipe &&Found) override {
            Count += Found.Error.empty();
            return true;
        }
        int Count = 0;
    };
    double Growth = 0;
    for (auto _ : State) {
        const double Before = ResidentMB();
        TDrop Drop;
        ReadRecipeSource(Utf8ToText(Source), {}, Drop);
        if (Drop.Count != 1000) State.SkipWithError("not every recipe was read");
        Growth = std::max(Growth, ResidentMB() - Before);
    }
    State.counters["resident_growth_MB"] = Growth;
}
BENCHMARK(BM_ReadPaprika)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ImportPaprika(benchmark::State &State) {
    static const std::string Source = PaprikaArchive(1000);
    Import(State, Source, 1000);
}
BENCHMARK(BM_ImportPaprika)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ImportMealMaster(benchmark::State &State) {
    static const std::string Source = MealMaster(5560);
    Import(State, Source, 5560);
}
BENCHMARK(BM_ImportMealMaster)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int Argc, char **Argv) {
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char *Ext : {".paprikarecipes", ".mmf"})
        std::remove(("/tmp/mandolo-bench-" + std::to_string(getpid()) + Ext).c_str());
    return 0;
}
