/*
 * Keeps the planning, its extra needs, the dishes still to make and the special menus in memory,
 * and reads and writes them as one file, Menus.rx. Dish ids are left out of the file; a dish line
 * carries a book key and number from which ResolveDish finds the id again, so the books must be
 * loaded before LoadMenus. The selected special menu is edited in working tables, and
 * CommitSpecial puts them back before a save or another selection. Changes set MenusModified,
 * without which SaveMenus writes nothing.
 */
#include "kitchen/planning.h"

#include <algorithm>
#include <cmath>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/user_interface.h"
#include "kitchen/cookbooks.h"
#include "kitchen/shop_list.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

uint32_t SpecCurrent = 0;
std::u16string SpecCurrentName;
// The working tables hold edits that are not yet in rxSpecItems and rxSpecExtras.
bool SpecWorkModified = false;
std::u16string Notes;
double MenusDate = 0;
bool MenusModified = false;
// In ten-thousandths, so 40000 is four persons; 0 means no default, and dishes keep their own
// number.
Quantity DefaultPersons = 0;
bool ShopListKept = false;

namespace {

// Ids of the lines of Menus.rx.
enum : uint32_t {
    mfHeader = 1,
    mfPlanning = 2,
    mfNeeds = 3,
    mfToMake = 4,
    mfSpecName = 5,
    mfSpecItem = 6,
    mfSpecExtra = 7,
    mfNotes = 9,
    mfShopList = 10,
    mfWeekShop = 11 // product, shop: a line sent to another shop for this planning
};
constexpr uint32_t kMenusRecord = 3;
constexpr uint32_t kSpecialRecord = 5;

std::u16string MenusFileName() {
    return DataFolder + u"Menus.rx";
}

// Adds a stored planning line with its dish id resolved again.
void AddResolved(TRxP &Dst, TTextPtr StoredLine, uint32_t Id) {
    RxAddLine(Dst, PrependField(IntStrNZ(ResolveDish(StoredLine)), StoredLine), Id);
}

void MakeEmpty(TRxP &P, uint32_t Flags) {
    RxNew(P, Flags, 0);
}

// The shopping list is emptied and computed anew.
void ForgetShopList() {
    MakeEmpty(rxShopList, rxIds4Serial);
    ShopListKept = false;
    WeekShops.clear();
}

} // namespace

// StoredLine is a planning line without its leading id: kind in field 0, book key in 3, dish
// number in 4. Gives 0 for null, a day or text line, an unknown book or a dish that is not there;
// AddResolved keeps the line all the same.
uint32_t ResolveDish(TTextPtr StoredLine) {
    if (!StoredLine || (FieldInt(StoredLine, 0) & 3) != pkDish) return 0;
    const std::u16string Key = FieldStr(StoredLine, 3);
    if (Key.empty()) return 0;
    const int32_t Book = RxFindText(rxBooks, Key.c_str(), bkKey, 0);
    if (Book < 0) return 0;
    const uint32_t BookId = RxLineId(rxBooks, Book);
    const int32_t Number = FieldInt(StoredLine, 4);
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
        const TTextPtr Dish = RxLineAt(rxDishes, I);
        if (static_cast<uint32_t>(FieldInt(Dish, dsBook)) == BookId && FieldInt(Dish, dsNumber) == Number)
            return RxLineId(rxDishes, I);
    }
    return 0;
}

void LoadMenus() {
    for (TRxP *P : {&rxPlanning, &rxExtraNeeds, &rxToMake})
        RxFree(*P);
    MakeEmpty(rxSpecNames, rxIds4Serial);
    MakeEmpty(rxSpecItems, rxIds4);
    MakeEmpty(rxSpecExtras, rxIds4);
    Notes.clear();
    WeekShops.clear();
    MenusDate = 0;
    MenusModified = false;
    // A list kept in another folder, or before the file went, is no list of this planning.
    ShopListKept = false;
    SpecCurrent = 0;
    SpecCurrentName.clear();
    SpecWorkModified = false;
    RxFree(rxSpecWork);
    RxFree(rxSpecWorkExtras);
    TRxP M;
    // A missing file just leaves the planning empty; one that is there but cannot be read is also
    // noted as a problem.
    const bool Exists = FileExists(MenusFileName());
    const TTextPtr Header = Exists && RxLoad(M, MenusFileName()) ? RxFindLine(M, mfHeader, 0) : TTextPtr();
    if (!Header || !ReaderMayRead(Header)) {
        if (Exists) NoteUnreadable(MenusFileName(), M ? u"" : LastError);
        for (TRxP *P : {&rxPlanning, &rxExtraNeeds, &rxToMake})
            MakeEmpty(*P, rxNoIds);
        return;
    }
    MenusDate = FieldFloat(Header, 2);
    ShopListKept = FieldInt(Header, 3) & 1;
    if (ShopListKept) MakeEmpty(rxShopList, rxIds4Serial);
    for (int32_t I = 0; I < RxCount(M, 0); ++I) {
        const TTextPtr Line = RxLineAt(M, I);
        switch (RxLineId(M, I)) {
        case mfPlanning:
            AddResolved(rxPlanning, Line, 0);
            break;
        case mfNeeds:
            RxAddLine(rxExtraNeeds, Line, 0);
            break;
        case mfToMake:
            AddResolved(rxToMake, Line, 0);
            break;
        case mfSpecItem:
            // Field 0 is the id of the menu the line belongs to, and the rest is the line itself.
            AddResolved(rxSpecItems, FieldPtr(Line, 1, 0), static_cast<uint32_t>(FieldInt(Line, 0)));
            break;
        case mfSpecExtra:
            RxAddLine(rxSpecExtras, FieldPtr(Line, 1, 0), static_cast<uint32_t>(FieldInt(Line, 0)));
            break;
        case mfNotes:
            Notes = TextStr(Line);
            break;
        case mfShopList:
            if (ShopListKept) RxAddLine(rxShopList, Line, 0);
            break;
        case mfWeekShop:
            SetWeekShop(FieldStr(Line, 0), FieldStr(Line, 1));
            break;
        default:
            break;
        }
    }
    // Names keep the ids they were saved with, as the item and extra lines refer to their menu by
    // that id.
    RxIdsFromField(M, rxSpecNames, mfSpecName);
    // A table freed above that got no line is still null here.
    for (TRxP *P : {&rxPlanning, &rxExtraNeeds, &rxToMake})
        if (!*P) MakeEmpty(*P, rxNoIds);
    for (TRxP *P : {&rxPlanning, &rxExtraNeeds, &rxToMake, &rxSpecNames, &rxSpecItems, &rxSpecExtras})
        (*P)->rModif = false;
}

bool SaveMenus() {
    // Comes before the test, since committing may set MenusModified.
    CommitSpecial();
    if (!MenusModified) return true;
    if (MenusDate == 0) MenusDate = DateTimeNow();
    TRxP M;
    RxNew(M, rxIds1, 0);
    M->rRecordId = kMenusRecord;
    RxAddLine(M, RxMakeLine({1, 1, std::u16string_view(FloatStr(12, MenusDate)), ShopListKept}, kFieldSep), mfHeader);
    for (int32_t I = 0; I < RxCount(rxPlanning, 0); ++I)
        RxAddLine(M, FieldPtr(RxLineAt(rxPlanning, I), 1, 0), mfPlanning);
    RxCopyLines(rxExtraNeeds, M, 0, mfNeeds, true);
    for (int32_t I = 0; I < RxCount(rxToMake, 0); ++I)
        RxAddLine(M, FieldPtr(RxLineAt(rxToMake, I), 1, 0), mfToMake);
    for (int32_t I = 0; I < RxCount(rxSpecNames, 0); ++I)
        RxAddLine(M, PrependField(IntStrNZ(RxLineId(rxSpecNames, I)), RxLineAt(rxSpecNames, I)), mfSpecName);
    // The menu id takes the place of the dish id, which FieldPtr skips. The extras below have no
    // dish id and keep all their fields.
    for (int32_t I = 0; I < RxCount(rxSpecItems, 0); ++I)
        RxAddLine(M, PrependField(IntStrNZ(RxLineId(rxSpecItems, I)), FieldPtr(RxLineAt(rxSpecItems, I), 1, 0)),
                  mfSpecItem);
    for (int32_t I = 0; I < RxCount(rxSpecExtras, 0); ++I)
        RxAddLine(M, PrependField(IntStrNZ(RxLineId(rxSpecExtras, I)), RxLineAt(rxSpecExtras, I)), mfSpecExtra);
    if (!Notes.empty()) RxAppendVerbatim(M, Notes, mfNotes);
    if (ShopListKept) RxCopyLines(rxShopList, M, 0, mfShopList, true);
    for (const auto &[Product, Shop] : WeekShops)
        RxAddLine(M, RxMakeLine({std::u16string_view(Product), std::u16string_view(Shop)}, kFieldSep), mfWeekShop);
    if (!RxSave(M, MenusFileName(), true)) return false;
    // Reached only after a good save, so that a failed one is tried again at the next call.
    MenusModified = false;
    return true;
}

void AddPlanningDish(TRxP &Dst, uint32_t DishId) {
    const TTextPtr Dish = FindDish(DishId);
    if (!Dish) return;
    Quantity Persons = QuantityFromFloat(FieldFloat(Dish, dsPersons));
    if (FieldStr(Dish, dsDescription).empty() && DefaultPersons != 0) Persons = DefaultPersons;
    const int32_t Book = RxFindIndex(rxBooks, static_cast<uint32_t>(FieldInt(Dish, dsBook)), 0);
    // Book key and number go in beside the id, as ResolveDish needs them once saving has dropped
    // the id. The empty second field is the kind of a dish line.
    RxAddLine(Dst,
              RxMakeLine({DishId, u"", FieldStr(Dish, dsName), std::u16string_view(QuantityStr(Persons)),
                          RxItemStr(rxBooks, Book, bkKey, -1), FieldStr(Dish, dsNumber)},
                         kFieldSep),
              0);
}

void AddDayLine(TRxP &Dst) {
    int32_t Day = 0;
    for (int32_t I = 0; I < RxCount(Dst, 0); ++I) {
        const TTextPtr Line = RxLineAt(Dst, I);
        // A day line keeps its day number in the persons field. The highest one counts, so the
        // order of the lines does not matter.
        if ((FieldInt(Line, plKind) & 3) == pkDay) Day = std::max(Day, FieldInt(Line, plPersons));
    }
    // Without a day line the count starts at today, and the step below makes the first one
    // tomorrow. With days 45000 and 45002 present the new one is 45003.
    if (Day == 0) Day = static_cast<int32_t>(std::floor(DateTimeNow()));
    ++Day;
    RxAddLine(Dst, RxMakeLine({u"", pkDay, FormatDateTime(u"dddd d mmmm", Day), Day}, kFieldSep), 0);
}

void NewPlanning() {
    if (!rxToMake) MakeEmpty(rxToMake, rxNoIds);
    // The old planning goes behind what was still to make, and must do so before it is emptied.
    RxCopyLines(rxPlanning, rxToMake, 0, 0, true);
    MakeEmpty(rxPlanning, rxNoIds);
    MakeEmpty(rxExtraNeeds, rxNoIds);
    ForgetShopList();
    MenusModified = true;
    CleanToMake();
}

void CleanToMake() {
    int32_t I = -1;
    TTextPtr Line;
    while (RxNextIndex(rxToMake, I, Line)) {
        if ((FieldInt(Line, plKind) & 3) != pkDay) continue;
        const TTextPtr Next = RxLineAt(rxToMake, I + 1);
        // A day heading at the end of the list or right before another has nothing under it. A
        // text line below it is enough to keep it.
        if (!Next || (FieldInt(Next, plKind) & 3) == pkDay) {
            RxDeleteLine(rxToMake, I);
            MenusModified = true;
        }
    }
}

void CommitSpecial() {
    if (!SpecWorkModified) return;
    SpecWorkModified = false;
    // Without a selected menu there is nowhere to put the edits, and they are dropped.
    if (SpecCurrent == 0) return;
    // The last argument false replaces the menu's stored lines, where true adds to them.
    RxCopyLines(rxSpecWork, rxSpecItems, 0, SpecCurrent, false);
    RxCopyLines(rxSpecWorkExtras, rxSpecExtras, 0, SpecCurrent, false);
    // RxCopyLines does nothing for an empty (nil) working copy: the stored lines must still go.
    if (!rxSpecWork) RxClear(rxSpecItems, SpecCurrent);
    if (!rxSpecWorkExtras) RxClear(rxSpecExtras, SpecCurrent);
    MenusModified = true;
}

void SelectSpecial(uint32_t MenuId) {
    // Must run while SpecCurrent is still the old menu, or its edits would be stored under the new
    // one.
    CommitSpecial();
    SpecCurrent = MenuId;
    SpecCurrentName = MenuId ? RxItemStr(rxSpecNames, RxFindIndex(rxSpecNames, MenuId, 0), 1, -1) : u"";
    MakeEmpty(rxSpecWork, rxNoIds);
    MakeEmpty(rxSpecWorkExtras, rxNoIds);
    if (MenuId) {
        RxCopyLines(rxSpecItems, rxSpecWork, MenuId, 0, true);
        RxCopyLines(rxSpecExtras, rxSpecWorkExtras, MenuId, 0, true);
    }
    SpecWorkModified = false;
}

void DeleteSpecial() {
    if (SpecCurrent == 0) return;
    for (TRxP *P : {&rxSpecNames, &rxSpecItems, &rxSpecExtras})
        RxClear(*P, SpecCurrent);
    // SelectSpecial commits first: with this still true it would write the deleted menu's lines
    // back.
    SpecWorkModified = false;
    MenusModified = true;
    SelectSpecial(0);
}

// Added with id 0, the line gets its number from the table (rxIds4Serial); as it is the last line,
// its id is read back from there. A name already in use is not refused.
static uint32_t AddSpecialName(std::u16string_view Name) {
    RxAddLine(rxSpecNames, RxMakeLine({u"", Name}, kFieldSep), 0);
    return RxLineId(rxSpecNames, RxCount(rxSpecNames, 0) - 1);
}

uint32_t CopySpecial(std::u16string_view Name) {
    if (SpecCurrent == 0) return 0;
    // The working copies are committed first, so the copy holds every edit.
    CommitSpecial();
    const uint32_t N = AddSpecialName(Name);
    RxCopyLines(rxSpecWork, rxSpecItems, 0, N, true);
    RxCopyLines(rxSpecWorkExtras, rxSpecExtras, 0, N, true);
    MenusModified = true;
    return N;
}

uint32_t PlanningToSpecial(std::u16string_view Name) {
    CommitSpecial();
    const uint32_t N = AddSpecialName(Name);
    RxCopyLines(rxPlanning, rxSpecItems, 0, N, true);
    RxCopyLines(rxExtraNeeds, rxSpecExtras, 0, N, true);
    MenusModified = true;
    return N;
}

void SpecialToPlanning() {
    if (SpecCurrent == 0) return;
    if (!rxPlanning) MakeEmpty(rxPlanning, rxNoIds);
    if (!rxExtraNeeds) MakeEmpty(rxExtraNeeds, rxNoIds);
    // The menu's name goes in first as a text line, so that its dishes stand under it. The lines
    // come from the working tables, which include edits not yet committed.
    RxAddLine(rxPlanning, RxMakeLine({u"", pkText, std::u16string_view(SpecCurrentName)}, kFieldSep), 0);
    RxCopyLines(rxSpecWork, rxPlanning, 0, 0, true);
    RxCopyLines(rxSpecWorkExtras, rxExtraNeeds, 0, 0, true);
    MenusModified = true;
}

bool ExportSpecial(std::u16string_view FileName) {
    if (SpecCurrent == 0) return false;
    CommitSpecial();
    TRxP F;
    RxNew(F, rxIds1, 0);
    F->rRecordId = kSpecialRecord;
    RxAddLine(F, SpecCurrentName, 1);
    // Goes out without the dish id; ImportSpecial finds one among its own books by key and number.
    for (int32_t I = 0; I < RxCount(rxSpecWork, 0); ++I)
        RxAddLine(F, FieldPtr(RxLineAt(rxSpecWork, I), 1, 0), 2);
    RxCopyLines(rxSpecWorkExtras, F, 0, 3, true);
    return RxSave(F, FileName, true);
}

uint32_t ImportSpecial(std::u16string_view FileName) {
    CommitSpecial();
    TRxP F;
    if (!RxLoad(F, FileName)) return 0;
    const TTextPtr Name = RxFindLine(F, 1, 0);
    // Checked before a name is added, so that a refused file leaves no empty menu behind.
    if (F->rRecordId != kSpecialRecord || !Name || !*Name) {
        SetError(LastErrorCode, u"Ongeldig menu bestand");
        return 0;
    }
    const uint32_t N = AddSpecialName(TextStr(Name));
    for (int32_t I = 0; I < RxCount(F, 0); ++I) {
        const TTextPtr Line = RxLineAt(F, I);
        if (RxLineId(F, I) == 2) {
            const uint32_t Dish = ResolveDish(Line);
            AddResolved(rxSpecItems, Line, N);
            const TTextPtr DishLine = FindDish(Dish);
            // As in AddPlanningDish, the default applies to a dish without a description, and here
            // only when the dish was found. The line just added is the last one, and 40000 is
            // written as 4.
            if (DishLine && DefaultPersons != 0 && FieldStr(DishLine, dsDescription).empty())
                RxReplaceFloat(rxSpecItems, RxCount(rxSpecItems, 0) - 1, plPersons, -1,
                               static_cast<double>(DefaultPersons) / 10000.0);
        } else if (RxLineId(F, I) == 3) {
            RxAddLine(rxSpecExtras, Line, N);
        }
    }
    MenusModified = true;
    return N;
}
