// Any lines as a book file, in any order: a load gives what reading the file the slow way gives. Each dish line is a
// dish, with the ingredient lines of its number in the order of the file and the first text, comment and picture
// line of its number; lines of a number no dish has are left out.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/units.h"
#include "records/rx_files.h"

namespace {

// The book file of this run, in a folder of its own that goes when the run ends.
const std::u16string &BookFile() {
    static std::string Folder;
    static const std::u16string Name = [] {
        char Templ[] = "/tmp/mandolo-fuzz-book-XXXXXX";
        if (!mkdtemp(Templ)) std::abort();
        Folder = Templ;
        std::atexit([] {
            std::error_code Ignored;
            std::filesystem::remove_all(Folder, Ignored);
        });
        return Utf8ToText(Folder + "/boek.brx");
    }();
    return Name;
}

// The lines of P as (id, text).
std::vector<std::pair<uint32_t, std::u16string>> LinesOf(const TRxP &P) {
    std::vector<std::pair<uint32_t, std::u16string>> R;
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        R.emplace_back(RxLineId(P, I), TextStr(RxLineAt(P, I)));
    return R;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    // Lines end at '\n'; a line's first byte gives its id (0-9), the bytes after it its code units.
    TRxP F;
    if (!RxNew(F, rxIds1, 0)) return 0;
    F->rRecordId = 2;
    RxAddLine(F,
              u"1\x01"
              u"1\x01"
              u"Fuzz",
              1);
    for (size_t At = 0; At < Size;) {
        size_t End = At;
        while (End < Size && Data[End] != '\n')
            ++End;
        std::u16string Text;
        for (size_t K = At + 1; K < End; ++K)
            Text.push_back(static_cast<char16_t>(Data[K]));
        RxAddLine(F, Text, Data[At] % 10);
        At = End + 1;
    }
    if (!RxSave(F, BookFile(), false)) return 0;

    RxNew(rxBooks, rxIds4Serial, 0);
    for (TRxP *P : {&rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
        RxNew(*P, rxIds4, 0);
    RxFree(rxProducts), RxFree(rxUserUnits);
    DishCounter = 0;
    SplitBookLines = Size % 2 ? 1 : 1 << 30; // in two halves at once, or in one walk
    const uint32_t Book = LoadBook(BookFile());
    if (Book == 0) std::abort(); // the header is one this reader reads

    // The slow way: every dish line looks for the lines of its number.
    const std::u16string BookText = IntStrNZ(Book);
    std::vector<std::pair<uint32_t, std::u16string>> Dishes, Ings, Extras[3];
    uint32_t Dish = 0;
    for (int32_t I = 0; I < RxCount(F, 0); ++I) {
        if (RxLineId(F, I) != 2) continue;
        const TTextPtr Line = RxLineAt(F, I);
        const int32_t Number = FieldInt(Line, 0);
        ++Dish;
        std::u16string Whole = PrependField(BookText, Line);
        Whole.resize(TrimmedLen(std::u16string_view(Whole)));
        Dishes.emplace_back(Dish, Whole);
        bool Taken[3] = {};
        for (int32_t J = 0; J < RxCount(F, 0); ++J) {
            const uint32_t Id = RxLineId(F, J);
            if (Id < 3 || Id > 6 || FieldInt(RxLineAt(F, J), 0) != Number) continue;
            const std::u16string Rest = TrimmedStr(FieldPtr(RxLineAt(F, J), 1, 0));
            if (Id == 3)
                Ings.emplace_back(Dish, Rest);
            else if (!Taken[Id - 4])
                Taken[Id - 4] = true, Extras[Id - 4].emplace_back(Dish, Rest);
        }
    }
    if (LinesOf(rxDishes) != Dishes || LinesOf(rxIngs) != Ings || LinesOf(rxDishTexts) != Extras[0] ||
        LinesOf(rxDishComments) != Extras[1] || LinesOf(rxDishPics) != Extras[2])
        std::abort();
    // Every unit is known, in the order of the ingredient lines.
    const auto Units = LinesOf(rxUserUnits);
    RxFree(rxUserUnits);
    for (const auto &[Dish, Ing] : Ings) {
        const TTextPtr Unit = FieldPtr(Ing.c_str(), igUnit, 0);
        Quantity Base;
        int32_t Type;
        ParseUnit(TextStr(Unit, LenTo(Unit, kFieldSep)), 0, Base, Type);
    }
    if (LinesOf(rxUserUnits) != Units) std::abort();
    return 0;
}
