#include "kitchen/book_files.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"
#include "kitchen/cookbooks.h"
#include "kitchen/products.h"
#include "kitchen/recipe_import.h"
#include "kitchen/text_index.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

namespace {

enum : uint32_t { bfHeader = 1, bfBookPic = 7 };
enum : uint32_t { dfHeader = 1, dfDish = 2, dfIng = 3, dfText = 4, dfPic = 5, dfProduct = 7 };
constexpr uint32_t kBookRecord = 2, kDishRecord = 4;

// Typed text as one field: the separators and other control characters a paste can bring would split the line.
std::u16string OneField(std::u16string_view S, bool Lines) {
    std::u16string Out;
    Out.reserve(S.size());
    for (char16_t C : S)
        if (C >= 0x20 || (Lines && (C == u'\r' || C == u'\n' || C == u'\t'))) Out.push_back(C);
    return Out;
}

// Name, persons, categories, page and description of a dish line whose name is field First: an index line of
// rxDishes (First dsName) or a dish file's line, which leaves book and number out (First 0).
void ReadDishFields(TTextPtr Line, int32_t First, TDishDraft &D) {
    D.Name = FieldStr(Line, First + dsName - dsName);
    D.Persons = FieldStr(Line, First + dsPersons - dsName);
    // One pass over the items: a dish file may bring thousands of them.
    const std::u16string Categories = FieldStr(Line, First + dsCategories - dsName);
    for (size_t At = 0; At <= Categories.size();) {
        const size_t End = std::min(Categories.find(static_cast<char16_t>(kItemSep), At), Categories.size());
        if (!Categories.empty()) D.Categories.push_back(Categories.substr(At, End - At));
        At = End + 1;
    }
    D.Page = FieldStr(Line, First + dsPage - dsName);
    D.Description = FieldStr(Line, First + dsDescription - dsName);
    D.Source = FieldStr(Line, First + dsSource - dsName);
}

void ReadPicture(TTextPtr Pic, TDishDraft &D) {
    if (!Pic) return;
    D.PicType = FieldStr(Pic, 0);
    D.PicData = FieldStr(Pic, 1);
}

} // namespace

std::u16string GatherCategories(const std::vector<std::u16string> &Boxes) {
    std::unordered_set<std::u16string> Taken; // by the plain comparison's key: one look each
    std::u16string Out;
    for (const std::u16string &Box : Boxes) {
        std::u16string C = OneField(Box, false);
        C.erase(0, C.find_first_not_of(u' '));
        C.erase(C.find_last_not_of(u' ') + 1);
        // A category the program knows in another case ("stamppot", "Stamppot") is that one.
        const std::u16string Key = TTextIndex::Key(C.c_str());
        for (int32_t I = 0; I < RxCount(rxCategories, 0) && !C.empty(); ++I)
            if (TTextIndex::Key(RxLineAt(rxCategories, I)) == Key) C = TextStr(RxLineAt(rxCategories, I));
        if (C.empty() || !Taken.insert(Key).second) continue;
        if (!Out.empty()) Out.push_back(kItemSep);
        Out += C;
    }
    return Out;
}

bool DishDraftOf(uint32_t DishId, TDishDraft &D) {
    D = TDishDraft();
    const TTextPtr Dish = FindDish(DishId);
    if (!Dish) return false;
    ReadDishFields(Dish, dsName, D);
    D.Rating = FieldStr(Dish, dsRating);
    for (int32_t I : DishIngredientLines(DishId))
        D.Ings.push_back(TextStr(RxLineAt(rxIngs, I)));
    D.Text = TextStr(RxFindLine(rxDishTexts, DishId, 0));
    ReadPicture(RxFindLine(rxDishPics, DishId, 0), D);
    return true;
}

bool ReadDishFile(std::u16string_view FileName, TDishDraft &D, std::vector<std::u16string> *Cuts) {
    // A dish file comes from outside: a regular file of moderate size, looked at before it is read.
    std::string Bytes;
    return ReadRegularFile(Bytes, FileName, kDishFileMaxSize) && ReadDishImage(Bytes, D, Cuts);
}

bool ReadDishImage(std::string_view Bytes, TDishDraft &D, std::vector<std::u16string> *Cuts) {
    TRxP F;
    if (Bytes.size() > kDishFileMaxSize) {
        SetError(LastErrorCode, u"Bestand te groot");
        return false;
    }
    if (!RxLoadImage(F, reinterpret_cast<const unsigned char *>(Bytes.data()), Bytes.size())) return false;
    const TTextPtr Dish = RxFindLine(F, dfDish, 0);
    if (F->rRecordId != kDishRecord || !Dish) {
        SetError(LastErrorCode, u"Ongeldig bestand");
        return false;
    }
    D = TDishDraft();
    ReadDishFields(Dish, 0, D); // the rating is the person's own: a dish file's is not taken
    TTextPtr Line;
    int32_t I = -1;
    while (RxNextIndex(F, I, Line)) {
        switch (RxLineId(F, I)) {
        case dfIng:
            // One line past the limit is kept, for the limit to say it cut.
            if (D.Ings.size() <= kDishMaxLines) D.Ings.push_back(TextStr(Line));
            break;
        case dfProduct:
            if (D.Products.size() < kDishMaxLines) D.Products.push_back(TextStr(Line));
            break;
        default:
            break;
        }
    }
    D.Text = TextStr(RxFindLine(F, dfText, 0));
    ReadPicture(RxFindLine(F, dfPic, 0), D);
    std::vector<std::u16string> Cut;
    LimitDraft(D, Cut);
    if (Cuts) *Cuts = std::move(Cut);
    return true;
}

uint32_t StoreDish(uint32_t DishId, uint32_t BookId, const TDishDraft &D, bool PictureChanged, TProductNames *Names) {
    // A published book is read, not written: its next update would take the dish away again.
    if (RxFindIndex(rxBooks, BookId, 0) < 0 || BookReadOnly(BookId)) {
        SetError(LastErrorCode, u"Boek is niet wijzigbaar!");
        return 0;
    }
    int32_t Index = DishIndex(DishId);
    const bool New = Index < 0 || static_cast<uint32_t>(RxItemInt(rxDishes, Index, dsBook, -1)) != BookId;
    int32_t Number = 0;
    if (New) {
        DishId = ++DishCounter;
        Number = NextDishNumber(BookId);
        Index = -1;
    } else {
        Number = RxItemInt(rxDishes, Index, dsNumber, -1);
    }
    const std::u16string Categories = GatherCategories(D.Categories);
    for (int32_t K = 0; K < ItemCount(Categories.c_str(), 0); ++K)
        AddCategory(ItemStr(Categories.c_str(), 0, K), true);
    std::u16string Line = RxMakeLine({BookId, Number, OneField(D.Name, false), OneField(D.Persons, false),
                                      std::u16string_view(Categories), OneField(D.Page, false),
                                      OneField(D.Rating, false), OneField(D.Description, false)},
                                     kFieldSep);
    // The source field is written only for a dish that has one: other dishes keep the line older readers know.
    if (!D.Source.empty()) {
        std::u16string Source;
        for (const char16_t C : D.Source)
            if (C >= 0x20 || C == kItemSep) Source += C;
        Line += kFieldSep;
        Line += Source;
    }
    if (Index >= 0)
        RxReplaceLine(rxDishes, std::u16string_view(Line), Index, -1, -1);
    else
        RxAddLine(rxDishes, Line, DishId);
    // A new id has nothing to clear yet (each clear walks every line of its container).
    if (!New) RxClear(rxIngs, DishId);
    for (const std::u16string &Ing : D.Ings)
        RxAddLine(rxIngs, Ing, DishId);
    if (!New) RxClear(rxDishTexts, DishId);
    const std::u16string Text = OneField(D.Text, true);
    if (!Text.empty()) RxAddLine(rxDishTexts, Text, DishId);
    // A dish that becomes a new one in another book takes its picture along.
    if (PictureChanged || New) {
        if (!New) RxClear(rxDishPics, DishId);
        if (!D.PicType.empty() && !D.PicData.empty())
            RxAddLine(rxDishPics, RxMakeLine({D.PicType, D.PicData}, kFieldSep), DishId);
    }
    MarkBookModified(BookId, true);
    TProductNames Own;
    if (!Names) {
        Own.Build();
        Names = &Own;
    }
    for (const std::u16string &Product : D.Products) {
        const TTextPtr P = Product.c_str();
        if (*FieldPtr(P, prName, 0) <= kFieldSep || Names->Find(FieldPtr(P, prName, 0)) >= 0) continue;
        RxAddLine(rxProducts, P, 0);
        Names->Add(FieldPtr(RxLineAt(rxProducts, RxCount(rxProducts, 0) - 1), prName, 0), RxCount(rxProducts, 0) - 1);
        if (FieldInt(P, prArea) != 0) SapModified = true;
        CompleteNewProduct(RxCount(rxProducts, 0) - 1);
    }
    // Every other product the dish names is in the catalogue at once, in the area it is likely bought in and with the
    // starter table's facts; one that suggests no area is left without (and not stored), for the catalogue's
    // "Undefined" to show it to the person.
    for (const std::u16string &Ing : D.Ings) {
        const TTextPtr L = Ing.c_str();
        if ((FieldInt(L, igKind) & 3) || *FieldPtr(L, igName, 0) <= kFieldSep ||
            Names->Find(FieldPtr(L, igName, 0)) >= 0)
            continue;
        RxAddLine(rxProducts, RxMakeLine({u"", u"", FieldStr(L, igName)}, kFieldSep), 0);
        Names->Add(FieldPtr(RxLineAt(rxProducts, RxCount(rxProducts, 0) - 1), prName, 0), RxCount(rxProducts, 0) - 1);
        CompleteNewProduct(RxCount(rxProducts, 0) - 1);
    }
    return DishId;
}

TBookProps BookPropsOf(const TRxP &Book) {
    TBookProps B;
    const TTextPtr H = RxFindLine(Book, bfHeader, 0);
    if (!H) return B;
    B.Flags = FieldInt(H, bkFlags);
    B.Key = FieldStr(H, bkKey);
    B.Title = FieldStr(H, bkTitle);
    B.Author = FieldStr(H, bkAuthor);
    B.PageCode = FieldStr(H, bkPageCode);
    B.Revision = FieldInt(H, bkRevision);
    return B;
}

void NewBookContainer(TRxP &Book) {
    RxNew(Book, rxIds1, 0);
    Book->rRecordId = kBookRecord;
}

std::u16string NewBookFileName() {
    return ExtractFileName(UniqueFileName(DataFolder, u"Book_", u".brx", true, true));
}

bool WriteBookFile(TRxP &Book, const TBookProps &Props, bool PictureChanged, std::u16string_view PicType,
                   std::u16string_view PicData, std::u16string_view FileName) {
    const std::u16string Header =
        RxMakeLine({u"1", u"1", Props.Flags, OneField(Props.Key, false), OneField(Props.Title, false),
                    OneField(Props.Author, false), OneField(Props.PageCode, false), u"1", Props.Revision},
                   kFieldSep);
    const int32_t At = RxFindIndex(Book, bfHeader, 0);
    if (At >= 0)
        RxReplaceLine(Book, std::u16string_view(Header), At, -1, -1);
    else if (RxCount(Book, 0) > 0)
        RxInsertLine(Book, 0, Header, bfHeader);
    else
        RxAddLine(Book, Header, bfHeader);
    if (PictureChanged) {
        RxClear(Book, bfBookPic);
        if (!PicType.empty() && !PicData.empty()) RxAddLine(Book, RxMakeLine({PicType, PicData}, kFieldSep), bfBookPic);
    }
    return RxSave(Book, FileName, true);
}

bool ImportBookFile(std::u16string_view Path, std::u16string &Line) {
    const std::u16string Name = ExtractFileName(Path);
    if (FileExists(DataFolder + Name)) {
        SetError(LastErrorCode, u"Boek bestaat reeds!");
        return false;
    }
    TRxP Book;
    if (!OpenBook(Book, Path) || !RxSave(Book, DataFolder + Name, true)) return false;
    Line = BookListLine(Book, blLocal | blActive, Name);
    return true;
}

bool ExportBookFile(std::u16string_view FileName, std::u16string_view Target) {
    TMemPtr Data;
    size_t Size = 0;
    return LoadFileToMem(Data, Size, DataFolder + std::u16string(FileName)) && SaveMemToFile(Data.get(), Size, Target);
}

bool NewBookFile(std::u16string_view Title, std::u16string_view Author, std::u16string &FileName) {
    TRxP Book;
    NewBookContainer(Book);
    TBookProps Props;
    Props.Key = FloatStr(10, DateTimeNow());
    Props.Title = Title;
    Props.Author = Author;
    FileName = NewBookFileName();
    return WriteBookFile(Book, Props, false, u"", u"", DataFolder + FileName);
}
