/*
 * Makes temporary folders, fills them with generated kitchen data and reads the memory the process
 * holds. A caller takes a path from RunFolder, which notes it for removal at exit, and hands it to
 * WriteDataFolder. That sets the global DataFolder and writes the catalogue, the books and a
 * planning that points into the books. The random choices are seeded from the two sizes, so equal
 * sizes give equal data.
 */
#include "data_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"

namespace {

constexpr int kProducts = 4000;

std::u16string CatalogueName(int I) {
    static const char16_t *const Stems[] = {u"Tomaat", u"Kaas",  u"Appel", u"Rijst", u"Kip",   u"Prei",   u"Ui",
                                            u"Melk",   u"Bloem", u"Room",  u"Spek",  u"Peper", u"Wortel", u"Boter"};
    static const char16_t *const Kinds[] = {u"", u" jong", u" belegen", u" biologisch", u" gedroogd", u" vers"};
    return std::u16string(Stems[I % 14]) + Kinds[(I / 14) % 6] + u" " + IntStrNZ(I / 84 + 1);
}

} // namespace

std::string RunFolder(const std::string &Kind) {
    // Made before the handler is registered, so destroyed after it has run.
    static std::vector<std::string> Made;
    static const bool Registered = [] {
        std::atexit([] {
            for (const std::string &Dir : Made) {
                std::error_code Ignored;
                // The form with an error code does not throw, so one folder that cannot be removed
                // does not keep the others from going.
                std::filesystem::remove_all(Dir, Ignored);
            }
        });
        return true;
    }();
    (void)Registered;
    std::string Templ = "/tmp/mandolo-" + Kind + "-XXXXXX";
    if (!mkdtemp(Templ.data())) {
        std::perror(Templ.c_str());
        std::exit(1);
    }
    Made.push_back(Templ);
    return Templ + "/";
}

void WriteDataFolder(const std::string &Dir, int Dishes, int PerBook) {
    DataFolder = Utf8ToText(Dir);
    std::mt19937 Rng(static_cast<unsigned>(Dishes + PerBook));
    static const char16_t *const Units[] = {u"g",  u"kg",         u"ml",           u"l", u"el",
                                            u"tl", u"stuk,stuks", u"blik,blikken", u"",  u"snufje"};
    const std::u16string Text(300, u'x');
    TRxP Sap;
    RxNew(Sap, rxIds1, 0);
    Sap->rRecordId = 1;
    // The literal is split because \x takes every hex digit that follows: "\x011" would be the
    // single character 0x11.
    RxAddLine(Sap,
              u"1\x01"
              u"1",
              1);
    for (int P = 0; P < kProducts; ++P)
        RxAddLine(Sap, RxMakeLine({P + 1, u"", 1 + P % 11, CatalogueName(P)}, 1), 4);
    RxSave(Sap, DataFolder + u"sap.rx", true);
    TRxP Menus;
    RxNew(Menus, rxIds1, 0);
    Menus->rRecordId = 3;
    RxAddLine(Menus,
              u"1\x01"
              u"1",
              1);
    // Dish runs on across the books while N starts again at 1 in each. 2,000 dishes at 300 a book
    // give six full books and a seventh of 200. PerBook must be at least 1, or Dish never moves
    // and the loop does not end.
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
                          RxMakeLine({N, u"", CatalogueName(static_cast<int>(Rng() % kProducts)),
                                      static_cast<int32_t>(1 + Rng() % 500), Units[Rng() % 10]},
                                     1),
                          3);
            RxAddLine(B, RxMakeLine({N, Text}, 1), 4);
            if (Dish < 50) RxAddLine(Menus, RxMakeLine({u"", u"Gerecht", 6, Key, N}, 1), 2);
        }
        RxSave(B, DataFolder + u"boek" + IntStrNZ(Book) + u".brx", true);
    }
    RxSave(Menus, DataFolder + u"Menus.rx", true);
}

double ResidentMB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    // The kernel gives the figure in kB: "VmRSS: 204800 kB" becomes 200. The 6 skips the label,
    // and atof stops at the unit.
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0) return std::atof(Line.c_str() + 6) / 1024.0;
    return 0;
}
