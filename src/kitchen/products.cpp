/*
 * Keeps the products, shop areas and shops in memory (rxProducts, rxAreas, rxShops) and reads them
 * from and writes them to sap.rx. LoadProducts comes first: it fills the tables, supplies defaults
 * and clears the modified marks; the setters then change the lines in place and set SapModified,
 * without which SaveProducts writes nothing. AddMissingProducts adds a product for each ingredient
 * name not yet known, and CompleteNewProduct can give it an area and facts from the table that
 * ApplyStarterFacts has read before. Product functions taking an index mean a line of rxProducts,
 * while those taking an id look the line up. The Read... functions near the end turn typed text
 * into amounts, unit weights and packs, and leave a Dutch message in LastError for what they
 * refuse.
 */
#include "kitchen/products.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/spelling_set.h"
#include "foundation/text.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "kitchen/cookbooks.h"
#include "kitchen/ingredient_text.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "kitchen/text_index.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

// Entry K is stored as the first field of the K-th shop line: SaveProducts writes it there and
// TakeFile puts it back in the same slot.
int32_t ShopOrder[kMaxShops] = {0, 1, 2, 3, 4};
int32_t ShopCount = 0;
int32_t AreaCount = 0;
bool MultiShop = false;
// Stays set when a save fails, so that the next save tries again. AddMissingProducts leaves it
// alone, because bare names are not stored.
bool SapModified = false;

namespace {

// Ids of the lines of sap.rx.
enum : uint32_t { sapHeader = 1, sapArea = 2, sapShop = 3, sapProduct = 4 };

// Added in this order while the area table is still empty, so the ids are given before the sorting
// by name. DeleteArea refuses ids up to kStandardAreaCount.
const char16_t *const kStandardAreas[kStandardAreaCount] = {u"Groenten", u"Bakkerij",  u"Slagerij", u"Vis",
                                                            u"Drank",    u"Zuivel",    u"Fruit",    u"Droge voeding",
                                                            u"Non-food", u"Diepvries", u"Allerlei"};

std::u16string SapFileName() {
    return DataFolder + u"sap.rx";
}

// A file is read when its header says a reader of version 1 may read it.
bool Readable(const TRxP &Sap) {
    const TTextPtr Header = RxFindLine(Sap, sapHeader, 0);
    if (!Header) return false;
    return FieldInt(Header, 0) != 0 && ReaderMayRead(Header);
}

// The line id in the file tells the kind of line, so the area's or product's own id travels in
// field 0. Everything from field 1 on is the line as it is held in memory; SaveProducts puts the
// two together again.
void TakeFile(const TRxP &Sap) {
    MultiShop = FieldInt(RxFindLine(Sap, sapHeader, 0), 2) & 1;
    uint32_t HighestArea = 0, HighestProduct = 0;
    for (int32_t I = 0; I < RxCount(Sap, 0); ++I) {
        const TTextPtr Line = RxLineAt(Sap, I);
        const uint32_t Id = static_cast<uint32_t>(FieldInt(Line, 0));
        switch (RxLineId(Sap, I)) {
        case sapArea:
            // This leaves the switch, not the loop: areas beyond the limit are dropped, and the
            // shops and products after them are still read.
            if (RxCount(rxAreas, 0) >= kMaxAreas) break;
            RxAddLine(rxAreas, FieldPtr(Line, 1, 0), Id);
            HighestArea = std::max(HighestArea, Id);
            break;
        case sapShop:
            if (RxCount(rxShops, 0) >= kMaxShops) break;
            // Must come before the line is added: the count is then the index the new shop line is
            // about to get.
            ShopOrder[RxCount(rxShops, 0)] = static_cast<int32_t>(Id);
            RxAddLine(rxShops, FieldPtr(Line, 1, 0), 0);
            break;
        case sapProduct:
            RxAddLine(rxProducts, FieldPtr(Line, 1, 0), Id);
            HighestProduct = std::max(HighestProduct, Id);
            break;
        default:
            break;
        }
    }
    // New lines get ids after the highest one read, so none takes the id of a line already there.
    // Ids deleted at the top end can therefore come back after a reload.
    rxAreas->rSerial = HighestArea;
    rxProducts->rSerial = HighestProduct;
}

// Bit K is set when the area belongs to shop K; bit 0 is the first shop, the base list. A mask of
// 5 means shops 0 and 2.
uint32_t AreaMask(int32_t AreaIndex) {
    return static_cast<uint32_t>(RxItemInt(rxAreas, AreaIndex, arMask, -1));
}

void SetAreaMask(int32_t AreaIndex, uint32_t Mask) {
    RxReplaceInt(rxAreas, static_cast<int32_t>(Mask), AreaIndex, arMask, -1);
    SapModified = true;
}

} // namespace

// Gives usable tables whatever happens to the file: what is missing or unreadable is replaced by
// the standard shops and areas.
void LoadProducts() {
    // Freed and not made anew, unlike the other two tables: the test on rxShops below sees from
    // this that no shop line was read.
    RxFree(rxShops);
    RxNew(rxAreas, rxIds1Serial, 0);
    RxNew(rxProducts, rxIds4Serial, 0);
    for (int32_t K = 0; K < kMaxShops; ++K)
        ShopOrder[K] = K;
    MultiShop = false;
    TRxP Sap;
    if (FileExists(SapFileName())) {
        // A file that loaded but may not be read is noted without a reason; when nothing was
        // loaded, LastError gives the reason.
        if (RxLoadAny(Sap, SapFileName()) && Readable(Sap))
            TakeFile(Sap);
        else
            NoteUnreadable(SapFileName(), Sap ? u"" : LastError);
    }
    // Only the base list starts enabled (flag 1). The others wait as "Winkel 1", "Winkel 2" and so
    // on until ToggleShop switches them on.
    if (!rxShops) {
        RxNew(rxShops, rxNoIds, 0);
        RxAddLine(rxShops, RxMakeLine({1, u"Basislijst"}, kFieldSep), 0);
        for (int32_t K = 1; K < kMaxShops; ++K)
            RxAddLine(rxShops, RxMakeLine({0, u"Winkel " + IntStrNZ(K)}, kFieldSep), 0);
        for (int32_t K = 0; K < kMaxShops; ++K)
            ShopOrder[K] = K;
    }
    // The 1 is the area mask: every standard area starts in the base list alone.
    if (RxCount(rxAreas, 0) == 0) {
        for (const char16_t *Name : kStandardAreas)
            RxAddLine(rxAreas, RxMakeLine({u"", 1, Name}, kFieldSep), 0);
        RxSort(rxAreas, arName, 0, smText, false);
    }
    ShopCount = RxCount(rxShops, 0);
    AreaCount = RxCount(rxAreas, 0);
    // A shop whose order does not list exactly the areas falls back to the area line order.
    std::u16string AllAreas;
    for (int32_t I = 0; I < AreaCount; ++I) {
        if (I) AllAreas.push_back(kItemSep);
        AllAreas += IntStrNZ(AreaIdAt(I));
    }
    for (int32_t K = 0; K < ShopCount; ++K)
        if (ItemCount(RxLineAt(rxShops, K), shOrder) != AreaCount)
            RxReplaceLine(rxShops, std::u16string_view(AllAreas), K, shOrder, -1);
    // Defaults and repaired orders do not count as changes, so merely loading never causes sap.rx
    // to be written.
    rxAreas->rModif = rxShops->rModif = rxProducts->rModif = false;
    SapModified = false;
}

// Builds the whole file anew from the tables. True also when there was nothing to save.
bool SaveProducts() {
    if (!SapModified) return true;
    TRxP Sap;
    RxNew(Sap, rxIds1, 0);
    Sap->rRecordId = 1;
    // The first field must not be 0, or Readable refuses the file. Bit 0 of the third is what
    // TakeFile reads back as MultiShop.
    RxAddLine(Sap, RxMakeLine({1, 1, MultiShop ? 1 : 0}, kFieldSep), sapHeader);
    auto AddWithFirst = [&](uint32_t FileId, uint32_t First, TTextPtr Line) {
        RxAddLine(Sap, PrependField(IntStrNZ(First), Line), FileId);
    };
    for (int32_t I = 0; I < RxCount(rxAreas, 0); ++I)
        AddWithFirst(sapArea, AreaIdAt(I), RxLineAt(rxAreas, I));
    for (int32_t K = 0; K < RxCount(rxShops, 0); ++K)
        AddWithFirst(sapShop, static_cast<uint32_t>(ShopOrder[K]), RxLineAt(rxShops, K));
    // A product that is only a name is made again from the ingredient lines at the next start; one that holds more
    // (an area, a list mode, stock or facts, whatever its area) is what the person made of it, and is kept.
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxProducts, I);
        // The fields are mode, area and name, so a fourth field means there are former names,
        // stock or facts. The line AddMissingProducts makes, with mode and area empty and three
        // fields, passes none of the three tests and is left out.
        if (FieldInt(Line, prArea) != 0 || FieldInt(Line, prMode) != lmBuy || FieldCount(Line) > prName + 1)
            AddWithFirst(sapProduct, RxLineId(rxProducts, I), Line);
    }
    if (!RxSave(Sap, SapFileName(), true)) return false;
    SapModified = false;
    return true;
}

namespace {

// The lines of Ings from From up to To that name a product, each at its first spelling (as Known had none of them): in
// order.
std::vector<int32_t> FirstSpellings(const TRxP &Ings, int32_t From, int32_t To, TSpellingSet &Known) {
    std::vector<int32_t> Lines;
    for (int32_t I = From; I < To; ++I) {
        const TTextPtr Line = RxLineAt(Ings, I);
        if (FieldInt(Line, 0) & 3) continue; // text lines and headings name no product
        if (Known.Insert(FieldPtr(Line, 1, 0))) Lines.push_back(I);
    }
    return Lines;
}

} // namespace

// Starts with no spelling known, so the result is complete for Ings by itself, as line indices
// into Ings.
std::vector<int32_t> ProductFirstLines(const TRxP &Ings) {
    TSpellingSet Known;
    return FirstSpellings(Ings, 0, RxCount(Ings, 0), Known);
}

// Given, when passed, must already be built from the present rxProducts. It is extended with each
// product added here, so it can be used further without a new Build.
void AddMissingProducts(TProductNames *Given, const TProductFirsts *Ahead) {
    TProductNames Own;
    if (!Given) Own.Build();
    TProductNames &Names = Given ? *Given : Own;
    // The same name comes back on many lines: each spelling is looked up once, at its first line. A long list is
    // gone through in two halves at once, the second half's spellings then taken where the first half lacks them,
    // and the lines found ahead after those. rxIngs does not change meanwhile.
    const int32_t Count = RxCount(rxIngs, 0);
    // The lines found ahead count only when their range ends exactly at the last ingredient line.
    // Otherwise they belong to another state of rxIngs, and all lines are gone through here.
    if (Ahead && (Ahead->End != Count || Ahead->Begin < 0 || Ahead->Begin > Count)) Ahead = nullptr;
    const int32_t Upto = Ahead ? Ahead->Begin : Count;
    // With 60,000 lines the halves are 0 to 30,000 and 30,000 to 60,000. With 40,000 Half equals
    // Upto, no helper starts and the second range is empty.
    const int32_t Half = Upto >= 50000 ? Upto / 2 : Upto;
    TSpellingSet Known, Later;
    std::vector<int32_t> Firsts, LaterFirsts;
    // A plain bool will do: the helper writes it, and it is read only after the block below has
    // joined the helper.
    bool LaterDone = false;
    {
        std::jthread Helper; // joined on every way out
        // When no thread can be started, LaterDone stays false and the second half is gone through
        // on this thread after the block.
        try {
            if (Half < Upto)
                Helper = std::jthread([&] {
                    try {
                        LaterFirsts = FirstSpellings(rxIngs, Half, Upto, Later);
                        LaterDone = true;
                    } catch (const std::bad_alloc &) {
                        // This thread goes through them below.
                    }
                });
        } catch (const std::system_error &) {
        }
        Firsts = FirstSpellings(rxIngs, 0, Half, Known);
    }
    // A helper that ran out of memory may have left its set half filled.
    if (!LaterDone) Later = TSpellingSet(), LaterFirsts = FirstSpellings(rxIngs, Half, Upto, Later);
    // Takes only lines whose spelling Known still lacks. With "ui", "prei" in the first half and
    // "prei", "kool" in the second, only the line of "kool" is added.
    auto TakeLater = [&](const std::vector<int32_t> &Lines) {
        for (int32_t I : Lines)
            if (Known.Insert(FieldPtr(RxLineAt(rxIngs, I), 1, 0))) Firsts.push_back(I);
    };
    TakeLater(LaterFirsts);
    // These are indices into rxIngs itself, as the lambda reads them from there.
    if (Ahead) TakeLater(Ahead->Lines);
    for (int32_t I : Firsts) {
        const TTextPtr Line = RxLineAt(rxIngs, I);
        const TTextPtr Name = FieldPtr(Line, 1, 0);
        // Find also knows the former names, so a recipe that still uses a product's old name does
        // not make a second product of it.
        if (Names.Find(Name) >= 0) continue;
        const std::u16string Product = RxMakeLine({u"", u"", FieldStr(Line, 1)}, kFieldSep);
        // Without an area it is not stored: the catalogue on disk stays as it is.
        RxAddLine(rxProducts, Product, 0);
        // Entered at once, under the index of the line just appended, so that another spelling of
        // the same name later in Firsts finds this product instead of adding it twice.
        Names.Add(Name, RxCount(rxProducts, 0) - 1);
    }
}

// A present name goes before any former name, even one on an earlier line. This walks through the
// table at each call; for many names, TProductNames gives the same answer from an index.
int32_t FindProduct(TTextPtr Name) {
    if (const int32_t I = RxFindText(rxProducts, Name, prName, 0); I >= 0) return I;
    const std::u16string Key = TTextIndex::Key(Name);
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        TTextPtr P = FieldPtr(RxLineAt(rxProducts, I), prAliases, 0);
        // Walks through the items of one field: the first test skips an empty field, and SkipTo
        // moves P to the next item until the field has no more.
        for (bool More = P && *P > kFieldSep; More; More = SkipTo(P, kItemSep))
            if (TTextIndex::Key(P) == Key) return I;
    }
    return -1;
}

// The index holds line numbers, so it has to be built again after names or former names in
// rxProducts change or lines move; for an appended line, Add is enough.
void TProductNames::Build() {
    FNames.Build(rxProducts, prName);
    FAliases.clear();
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
        TTextPtr P = FieldPtr(RxLineAt(rxProducts, I), prAliases, 0);
        // emplace keeps the first entry: when two products share a former name, the earlier line
        // wins, as in FindProduct.
        for (bool More = P && *P > kFieldSep; More; More = SkipTo(P, kItemSep))
            FAliases.emplace(TTextIndex::Key(P), I);
    }
}

int32_t TProductNames::Find(TTextPtr Name) const {
    if (const int32_t I = FNames.Find(Name); I >= 0) return I;
    // Saves making the key for each unknown name when no product has a former name.
    if (FAliases.empty()) return -1;
    const auto It = FAliases.find(TTextIndex::Key(Name));
    return It == FAliases.end() ? -1 : It->second;
}

std::u16string ShopName(int32_t Index) {
    return RxItemStr(rxShops, Index, shName, -1);
}

// Ignores case. An empty name gives -1, so that it cannot match a shop slot that has no name.
int32_t ShopIndex(std::u16string_view Name) {
    if (Name.empty()) return -1;
    for (int32_t K = 0; K < kMaxShops; ++K)
        if (LowerText(ShopName(K)) == LowerText(Name)) return K;
    return -1;
}

void SetShopName(int32_t Index, std::u16string_view Text) {
    if (Text.empty() || !RxLineAt(rxShops, Index)) return;
    RxReplaceLine(rxShops, Text, Index, shName, -1);
    SapModified = true;
}

bool ShopEnabled(int32_t Index) {
    return RxItemInt(rxShops, Index, shFlags, -1) & 1;
}

// Bit K stands for shop K, as in the area masks, so the two can be compared with &: shops 0 and 2
// enabled give 5.
uint32_t EnabledShopMask() {
    uint32_t M = 0;
    for (int32_t K = 0; K < RxCount(rxShops, 0); ++K)
        if (ShopEnabled(K)) M |= 1u << K;
    return M;
}

// The base list, index 0, cannot be switched off. The area bits of a disabled shop are kept, so
// that enabling it again restores its areas.
void ToggleShop(int32_t Index) {
    if (Index <= 0 || Index >= RxCount(rxShops, 0)) return;
    RxReplaceInt(rxShops, RxItemInt(rxShops, Index, shFlags, -1) ^ 1, Index, shFlags, -1);
    SapModified = true;
    const bool Enabled = ShopEnabled(Index);
    // Taken after the flag has changed, so a shop just disabled no longer counts as a place for an
    // area.
    const uint32_t M = EnabledShopMask();
    for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A) {
        // An area must stay in some enabled shop. Say its mask is 4 (shop 2 only): disabling shop
        // 2 leaves M at 1, 4 & 1 is 0, and the mask becomes 5, so the area shows in the base list.
        // Enabling shop 2 again finds bit 2 and takes bit 0 away: 4.
        const uint32_t Mask = AreaMask(A);
        if (Enabled && (Mask & (1u << Index)))
            SetAreaMask(A, Mask & ~1u);
        else if (!Enabled && !(Mask & M))
            SetAreaMask(A, Mask | 1u);
    }
}

// Moves one entry and shifts those between. Order 0 1 2 3 4 moved from 1 to 3 gives 0 2 3 1 4;
// from 3 to 1 it gives 0 3 1 2 4.
void MoveShop(int32_t FromPos, int32_t ToPos) {
    if (FromPos < 0 || ToPos < 0 || FromPos >= kMaxShops || ToPos >= kMaxShops || FromPos == ToPos) return;
    const int32_t Moved = ShopOrder[FromPos];
    // Source and target overlap, so the direction of copying matters: forwards when the entries
    // shift down, backwards when they shift up. The other way round would overwrite entries before
    // they are copied.
    if (FromPos < ToPos)
        std::copy(ShopOrder + FromPos + 1, ShopOrder + ToPos + 1, ShopOrder + FromPos);
    else
        std::copy_backward(ShopOrder + ToPos, ShopOrder + FromPos, ShopOrder + FromPos + 1);
    ShopOrder[ToPos] = Moved;
    SapModified = true;
}

std::u16string AreaName(int32_t Index) {
    return RxItemStr(rxAreas, Index, arName, -1);
}

uint32_t AreaIdAt(int32_t Index) {
    uint32_t Id = 0;
    RxGetId(rxAreas, Index, Id);
    return Id;
}

bool AreaInShop(int32_t Shop, int32_t AreaIndex) {
    // The upper limit is needed because shifting a 32-bit value by 32 or more is undefined.
    return Shop >= 0 && Shop < 32 && (AreaMask(AreaIndex) >> Shop & 1);
}

void ToggleAreaInShop(int32_t Shop, int32_t AreaIndex) {
    if (Shop < 0 || Shop >= kMaxShops || !RxLineAt(rxAreas, AreaIndex)) return;
    // Flips the shop's bit and then keeps the area in an enabled shop. With shop 2 enabled, mask 1
    // becomes 5 and then 4, as the area leaves the base list; toggling again gives 0, which
    // becomes 1. Toggling shop 0 itself keeps the other shops: 4 becomes 5.
    uint32_t M = AreaMask(AreaIndex) ^ (1u << Shop);
    if (!(M & EnabledShopMask()))
        M |= 1;
    else if (Shop != 0)
        M &= ~1u;
    SetAreaMask(AreaIndex, M);
}

// The new area starts in the base list only. It is not entered in the shops' stored orders;
// ShopAreasList shows it after the areas that are. The result is 0 for an empty name or a full
// table.
uint32_t AddArea(std::u16string_view Name) {
    if (Name.empty() || RxCount(rxAreas, 0) >= kMaxAreas) return 0;
    RxAddLine(rxAreas, RxMakeLine({u"", 1, Name}, kFieldSep), 0);
    AreaCount = RxCount(rxAreas, 0);
    SapModified = true;
    return AreaIdAt(AreaCount - 1);
}

void RenameArea(uint32_t AreaId, std::u16string_view Name) {
    const int32_t Index = RxFindIndex(rxAreas, AreaId, 0);
    if (Index < 0 || Name.empty()) return;
    RxReplaceLine(rxAreas, Name, Index, arName, -1);
    SapModified = true;
}

// With AreaId 0 this counts the products that have no area.
int32_t ProductsInArea(uint32_t AreaId) {
    int32_t N = 0;
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I)
        N += static_cast<uint32_t>(RxItemInt(rxProducts, I, prArea, -1)) == AreaId;
    return N;
}

// The standard areas cannot be deleted. Products of the deleted area stay, with area 0.
bool DeleteArea(uint32_t AreaId) {
    int32_t Index = RxFindIndex(rxAreas, AreaId, 0);
    if (AreaId <= kStandardAreaCount || Index < 0) return false;
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I)
        if (static_cast<uint32_t>(RxItemInt(rxProducts, I, prArea, -1)) == AreaId)
            RxReplaceInt(rxProducts, 0, I, prArea, -1);
    // Must come before the orders are made again: ShopAreasList lists only the areas still in
    // rxAreas, and so the deleted id drops out.
    RxDeleteLine(rxAreas, Index);
    AreaCount = RxCount(rxAreas, 0);
    // The shops' orders name areas by id: a later area could take the id again.
    for (int32_t Shop = 0; Shop < RxCount(rxShops, 0); ++Shop) {
        TRxP Order;
        ShopAreasList(Order, Shop);
        SetShopAreaOrder(Order, Shop);
        RxFree(Order);
    }
    SapModified = true;
    return true;
}

// Except is the product being edited, so its own name is not in its way. Former names are not
// compared, so a new name may equal another product's old one.
bool ProductNameFree(std::u16string_view Name, uint32_t Except) {
    const std::u16string N(Name);
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I)
        if (RxLineId(rxProducts, I) != Except &&
            TextCompare(N.c_str(), FieldPtr(RxLineAt(rxProducts, I), prName, 0), false, cmOrder) == 0)
            return false;
    return true;
}

// Id 0 adds a product and returns its new id; another id replaces that product's mode, area and
// name, and gives 0 when it does not exist.
uint32_t StoreProduct(uint32_t Id, TListMode Mode, uint32_t AreaId, std::u16string_view Name) {
    std::u16string Line = RxMakeLine({static_cast<int32_t>(Mode), static_cast<int32_t>(AreaId), Name}, kFieldSep);
    if (Id) {
        const int32_t Index = RxFindIndex(rxProducts, Id, 0);
        if (Index < 0) return 0;
        // The former names, the stock, the facts and the packs stay with the product.
        const TTextPtr Rest = FieldPtr(RxLineAt(rxProducts, Index), prAliases, 0);
        // Rest points into the stored line, so it is copied into Line before that line is
        // replaced.
        if (Rest && *Rest) Line += static_cast<char16_t>(kFieldSep) + TextStr(Rest);
        RxReplaceLine(rxProducts, std::u16string_view(Line), Index, -1, -1);
    } else {
        RxAddLine(rxProducts, Line, 0);
        Id = RxLineId(rxProducts, RxCount(rxProducts, 0) - 1);
    }
    SapModified = true;
    return Id;
}

bool SetProductArea(uint32_t Id, uint32_t AreaId) {
    const int32_t Index = RxFindIndex(rxProducts, Id, 0);
    if (Index < 0) return false;
    RxReplaceInt(rxProducts, static_cast<int32_t>(AreaId), Index, prArea, -1);
    SapModified = true;
    return true;
}

// Lists all areas, each under its own id, with the fields in this shop or not, position, and name.
// For areas 1, 2, 3 and a stored order of 3 then 1, area 3 gets position 0, area 1 gets 1, area 2
// keeps 99, and sorting gives 3, 1, 2.
void ShopAreasList(TRxP &Dst, int32_t Shop) {
    RxNew(Dst, rxIds4, 0);
    for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A)
        RxAddLine(Dst, RxMakeLine({AreaInShop(Shop, A), 99, AreaName(A)}, kFieldSep), AreaIdAt(A));
    TTextPtr P = FieldPtr(RxLineAt(rxShops, Shop), shOrder, 0);
    int32_t Position = 0;
    for (bool More = P && *P > kFieldSep; More; More = SkipTo(P, kItemSep)) {
        const int32_t Index = RxFindIndex(Dst, static_cast<uint32_t>(TextInt(P)), 0);
        // The position goes up only for an area that exists, so an unknown id in the stored order
        // is passed over without leaving a gap.
        if (Index >= 0) RxReplaceInt(Dst, Position++, Index, 1, -1);
    }
    RxSort(Dst, 1, 0, smNumber, false);
}

// Uses nothing of Src but the line ids and their order, so a list from ShopAreasList can be
// rearranged and handed back.
void SetShopAreaOrder(const TRxP &Src, int32_t Shop) {
    if (!RxLineAt(rxShops, Shop)) return;
    std::u16string Order;
    for (int32_t I = 0; I < RxCount(Src, 0); ++I) {
        if (I) Order.push_back(kItemSep);
        Order += IntStrNZ(RxLineId(Src, I));
    }
    RxReplaceLine(rxShops, std::u16string_view(Order), Shop, shOrder, -1);
    SapModified = true;
}

namespace {

// Replaces the product name in field Field of the lines of P that name Old (lines of kind Kind, when KindField is
// not -1); the number of lines changed. Only lines with Id (or every line for Id 0).
int32_t RenameIn(TRxP &P, int32_t Field, int32_t KindField, TTextPtr Old, std::u16string_view Name,
                 const std::function<bool(int32_t)> &Keep = {}) {
    int32_t Changed = 0;
    // Lines are compared by key, so other spellings with the same key are renamed too. It is made
    // once, before the loop.
    const std::u16string Key = TTextIndex::Key(Old);
    for (int32_t I = 0; I < RxCount(P, 0); ++I) {
        const TTextPtr Line = RxLineAt(P, I);
        if (KindField >= 0 && (FieldInt(Line, KindField) & 3)) continue;
        // Keep is asked last, and only for lines that do name the product: RenameProduct marks
        // books and counts dishes in it, which must not happen for other lines.
        if (TTextIndex::Key(FieldPtr(Line, Field, 0)) != Key || (Keep && !Keep(I))) continue;
        RxReplaceLine(P, Name, I, Field, -1);
        ++Changed;
    }
    return Changed;
}

} // namespace

// Returns the number of dishes in read-only books that keep the old name, so 0 is full success; -1
// means the product is unknown or the name is empty or taken.
int32_t RenameProduct(uint32_t Id, std::u16string_view Name) {
    const int32_t Index = RxFindIndex(rxProducts, Id, 0);
    if (Index < 0 || Name.empty() || !ProductNameFree(Name, Id)) return -1;
    // A copy, as the old name is needed for every table below and then as a former name, after the
    // lines have begun to change.
    const std::u16string Old = RxItemStr(rxProducts, Index, prName, -1);
    if (Old == Name) return 0;
    const std::u16string NewKey = TTextIndex::Key(std::u16string(Name).c_str());
    // The person's own recipes follow the rename; a published book's are kept and counted.
    int32_t Kept = 0;
    std::unordered_map<uint32_t, bool> Writable; // dish id -> its book may be written
    // Asks about each dish's book once, instead of at every ingredient line. A dish that is not in
    // rxDishes reads as not writable further on.
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
        const uint32_t Book = static_cast<uint32_t>(RxItemInt(rxDishes, I, dsBook, -1));
        Writable[RxLineId(rxDishes, I)] = !BookReadOnly(Book);
    }
    // Makes a dish count once: "ui" on three lines of one read-only recipe adds 1 to Kept.
    std::unordered_map<uint32_t, bool> CountedDishes;
    RenameIn(rxIngs, igName, igKind, Old.c_str(), Name, [&](int32_t I) {
        const uint32_t Dish = RxLineId(rxIngs, I);
        if (Writable[Dish]) {
            MarkBookModified(static_cast<uint32_t>(FieldInt(FindDish(Dish), dsBook)), false);
            return true;
        }
        if (!CountedDishes[Dish]) ++Kept, CountedDishes[Dish] = true;
        return false;
    });
    if (RenameIn(rxExtraNeeds, igName, igKind, Old.c_str(), Name) > 0) MenusModified = true;
    if (RenameIn(rxSpecExtras, igName, igKind, Old.c_str(), Name) > 0) MenusModified = true;
    // The menu being edited has a mark of its own, telling that it differs from the stored one;
    // without it this change would not count as an edit of that menu.
    if (RenameIn(rxSpecWorkExtras, igName, igKind, Old.c_str(), Name) > 0) SpecWorkModified = MenusModified = true;
    // A shopping list that is not kept is not renamed here.
    if (ShopListKept && RenameIn(rxShopList, slName, -1, Old.c_str(), Name) > 0) MenusModified = true;
    // The old name stays with the product for what was not changed, unless it is the new name in another case.
    std::u16string Aliases = RxItemStr(rxProducts, Index, prAliases, -1);
    // With the old name as a former name, FindProduct still leads the unchanged recipes to this
    // product, and AddMissingProducts does not bring the old name back as a product.
    if (Kept > 0 && TTextIndex::Key(Old.c_str()) != NewKey) {
        if (!Aliases.empty()) Aliases.push_back(kItemSep);
        Aliases += Old;
    }
    // The name and its former names change; the stock, the facts and the packs stay.
    RxReplaceLine(rxProducts, Name, Index, prName, -1);
    RxReplaceLine(rxProducts, std::u16string_view(Aliases), Index, prAliases, -1);
    SapModified = true;
    return Kept;
}

// --- Stock, facts and packs ---------------------------------------------------------------------------------------

namespace {

// A text as a stored item holds it: no separators of the line, nor the "|" between the parts of an item.
std::u16string ItemText(std::u16string_view S) {
    std::u16string Out;
    for (const char16_t C : S)
        if (C >= 0x20 && C != u'|') Out += C;
    return TrimText(Out);
}

// Empty items at the end are dropped, so callers can go by the size of the list. Empty ones in
// between stay, as an item's place can carry its meaning.
std::vector<std::u16string> Items(int32_t Index, int32_t Field) {
    std::vector<std::u16string> Out;
    const TTextPtr Line = RxLineAt(rxProducts, Index);
    for (int32_t K = 0; K < ItemCount(Line, Field); ++K)
        Out.push_back(ItemStr(Line, Field, K));
    while (!Out.empty() && Out.back().empty())
        Out.pop_back();
    return Out;
}

// The first item must not be empty: a separator is only written once there is text before it, so
// the items after an empty first one would move up a place. An empty list clears the field.
void SetItems(int32_t Index, int32_t Field, const std::vector<std::u16string> &List) {
    std::u16string Text;
    for (const std::u16string &Item : List) {
        if (!Text.empty()) Text += static_cast<char16_t>(kItemSep);
        Text += Item;
    }
    RxReplaceLine(rxProducts, std::u16string_view(Text), Index, Field, -1);
    SapModified = true;
}

// The copy gives TextFloat the closing zero that a string_view need not have.
Quantity StoredQuantity(std::u16string_view S) {
    const std::u16string T(S);
    return QuantityFromFloat(TextFloat(T.c_str()));
}

// The characters a typed number may consist of. The blank is among them so that "1 1/2" stays
// together; the three escapes are ½, ¼ and ¾.
bool IsAmountChar(char16_t C) {
    return (C >= u'0' && C <= u'9') || C == u',' || C == u'.' || C == u'/' || C == u' ' || C == u'\u00BD' ||
           C == u'\u00BC' || C == u'\u00BE';
}

} // namespace

// An index outside the table, such as the -1 of a name not found, gives an empty stock; the
// setters below do nothing for one.
TProductStock ProductStock(int32_t Index) {
    TProductStock S;
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return S;
    const std::vector<std::u16string> Stock = Items(Index, prStock);
    if (!Stock.empty()) S.Amount = StoredQuantity(Stock[0]);
    if (Stock.size() > 1) S.Unit = Stock[1];
    S.Staple = RxItemInt(rxProducts, Index, prStaple, -1) == 1;
    return S;
}

void SetProductStock(int32_t Index, Quantity Amount, std::u16string_view Unit) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return;
    // No amount means no stock at all: the unit is cleared with it.
    if (Amount <= 0)
        SetItems(Index, prStock, {});
    else
        SetItems(Index, prStock, {QuantityStr(Amount), ItemText(Unit)});
}

void SetProductStaple(int32_t Index, bool Staple) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return;
    RxReplaceLine(rxProducts, Staple ? u"1" : u"", Index, prStaple, -1);
    SapModified = true;
}

std::u16string ProductShop(int32_t Index) {
    return Index < 0 || Index >= RxCount(rxProducts, 0) ? std::u16string() : RxItemStr(rxProducts, Index, prShop, -1);
}

// Compares first, so that setting the same shop again does not mark the file as modified.
void SetProductShop(int32_t Index, std::u16string_view Shop) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0) || ProductShop(Index) == Shop) return;
    RxReplaceLine(rxProducts, std::u16string_view(ItemText(Shop)), Index, prShop, -1);
    SapModified = true;
}

TProductFacts ProductFactsOf(int32_t Index) {
    TProductFacts F;
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return F;
    F.PieceGrams = ItemQuantity(RxLineAt(rxProducts, Index), prPieceGrams);
    F.Density = ItemQuantity(RxLineAt(rxProducts, Index), prDensity);
    for (const std::u16string &Item : Items(Index, prUnitWeights)) {
        // An item is the unit and its grams with a bar between: "teen|5" becomes "teen", 5 g. An
        // item without a unit or without the second part is skipped.
        const std::vector<std::u16string> P = SplitText(Item, u'|');
        if (P.size() >= 2 && !P[0].empty()) F.Named.push_back({P[0], StoredQuantity(P[1])});
    }
    return F;
}

// Replaces all the facts at once; one left at 0 becomes not known. Writing them also lengthens the
// line past prPieceGrams, by which ApplyStarterFacts and CompleteNewProduct see that the product
// has had facts.
void SetProductFacts(int32_t Index, const TProductFacts &Facts) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return;
    RxReplaceLine(rxProducts, std::u16string_view(QuantityStr(std::max<Quantity>(Facts.PieceGrams, 0))), Index,
                  prPieceGrams, -1);
    RxReplaceLine(rxProducts, std::u16string_view(QuantityStr(std::max<Quantity>(Facts.Density, 0))), Index, prDensity,
                  -1);
    std::vector<std::u16string> Weights;
    for (const TNamedWeight &N : Facts.Named)
        if (!ItemText(N.Unit).empty() && N.Grams > 0) Weights.push_back(ItemText(N.Unit) + u"|" + QuantityStr(N.Grams));
    SetItems(Index, prUnitWeights, Weights);
}

std::vector<TProductPack> ProductPacks(int32_t Index) {
    std::vector<TProductPack> Packs;
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return Packs;
    for (const std::u16string &Item : Items(Index, prPacks)) {
        std::vector<std::u16string> P = SplitText(Item, u'|');
        // The parts are amount, unit, name, price and shop. Filling up to five lets a shorter item
        // be read: "6||doos" is a doos of 6, without price or shop.
        P.resize(5);
        TProductPack Pack{StoredQuantity(P[0]), P[1], P[2], StoredQuantity(P[3]), P[4]};
        if (Pack.Amount > 0) Packs.push_back(std::move(Pack));
    }
    return Packs;
}

// Writes the parts in the order in which ProductPacks reads them, and replaces the whole list.
// Packs without a positive amount are left out.
void SetProductPacks(int32_t Index, const std::vector<TProductPack> &Packs) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return;
    std::vector<std::u16string> List;
    for (const TProductPack &P : Packs)
        if (P.Amount > 0)
            List.push_back(QuantityStr(P.Amount) + u"|" + ItemText(P.Unit) + u"|" + ItemText(P.Name) + u"|" +
                           QuantityStr(std::max<Quantity>(P.Price, 0)) + u"|" + ItemText(P.Shop));
    SetItems(Index, prPacks, List);
}

// Splits at the first character that cannot belong to a number: "150 g" gives "150 " and "g".
// Amount may already be filled when the unit is then refused, so it counts only when the result is
// true.
bool ReadAmountWithUnit(std::u16string_view Text, Quantity &Amount, std::u16string &Unit) {
    const std::u16string T = TrimText(Text);
    size_t End = 0;
    while (End < T.size() && IsAmountChar(T[End]))
        ++End;
    // "1 1/2 kg": the blank before the unit belongs to neither.
    Unit = TrimText(std::u16string_view(T).substr(End));
    if (End == 0 || !ReadTypedQuantity(std::u16string_view(T).substr(0, End), Amount)) {
        if (End == 0) LastError = u"Geef een hoeveelheid met een eenheid, zoals \"150 g\" of \"0,5 l\"";
        return false;
    }
    return IsTypedUnit(Unit);
}

// A bare number is taken as grams. ParseUnit converts to the base unit, so "0,5 kg" gives 500 g;
// Grams is only written on success.
bool ReadGrams(std::u16string_view Text, Quantity &Grams) {
    std::u16string Unit;
    Quantity Amount = 0;
    if (!ReadAmountWithUnit(Text, Amount, Unit)) return false;
    Quantity Base = 0;
    int32_t Type = utNone;
    ParseUnit(Unit.empty() ? u"g" : Unit, Amount, Base, Type);
    if (Type != utWeight) {
        LastError = u"Een gewicht, zoals \"150 g\": " + std::u16string(Text);
        return false;
    }
    Grams = Base;
    return true;
}

// The first blank ends the unit: "teen 5 g" is "teen" and "5 g". For "5 g" the remainder is just
// "g", which has no number and is refused.
bool ReadUnitWeight(std::u16string_view Text, TNamedWeight &Weight) {
    const std::u16string T = TrimText(Text);
    const size_t Blank = T.find(u' ');
    Quantity Grams = 0;
    if (Blank == std::u16string::npos || !ReadGrams(std::u16string_view(T).substr(Blank + 1), Grams) || Grams <= 0) {
        LastError =
            u"Eenheid niet begrepen: " + T + u" (schrijf de eenheid en wat er één van weegt, zoals \"teen 5 g\")";
        return false;
    }
    const std::u16string Unit = T.substr(0, Blank);
    if (!IsTypedUnit(Unit)) return false;
    // A weight or a volume unit weighs what it says, or what the density makes it.
    Quantity Base = 0;
    int32_t Type = utNone;
    ParseUnit(Unit, kQuantityOne, Base, Type);
    if (Type == utWeight || Type == utVolume || Type == utLength) {
        LastError = u"Een " + Unit + u" weegt wat het zegt" +
                    (Type == utVolume ? u": geef voor een maat van inhoud de dichtheid" : u"") +
                    u" (een gewicht per eenheid is voor eenheden als \"teen 5 g\" of \"blik 400 g\")";
        return false;
    }
    Weight = {Unit, Grams};
    return true;
}

// Takes the text apart from the end: "pak 1 kg @ 1,49 # Markt" first gives up the shop, then the
// price, and leaves "pak 1 kg" for name and amount. After a failure Pack may be partly filled.
bool ReadProductPack(std::u16string_view Text, TProductPack &Pack) {
    Pack = TProductPack();
    std::u16string T = TrimText(Text);
    if (const size_t Hash = T.find(u'#'); Hash != std::u16string::npos) {
        Pack.Shop = ItemText(std::u16string_view(T).substr(Hash + 1));
        T = TrimText(std::u16string_view(T).substr(0, Hash));
    }
    if (const size_t At = T.find(u'@'); At != std::u16string::npos) {
        std::u16string Price = TrimText(std::u16string_view(T).substr(At + 1));
        // A euro sign may stand before the price; it is taken off, as the number reader gets the
        // bare figure.
        if (!Price.empty() && Price[0] == u'\u20AC') Price = TrimText(std::u16string_view(Price).substr(1));
        if (!ReadTypedQuantity(Price, Pack.Price)) {
            LastError = u"Prijs niet begrepen: " + Price + u" (schrijf bijvoorbeeld \"1,49\")";
            return false;
        }
        T = TrimText(std::u16string_view(T).substr(0, At));
    }
    // A name first: "pak 1 kg", "doos 6"; a word, as a unit is.
    if (!T.empty() && !IsAmountChar(T[0])) {
        // min turns "no blank found" into the full length: "pak" alone becomes the name, nothing
        // is left for the amount, and the text is refused.
        const size_t Blank = std::min(T.find(u' '), T.size());
        Pack.Name = ItemText(std::u16string_view(T).substr(0, Blank));
        T = TrimText(std::u16string_view(T).substr(Blank));
    }
    std::u16string Unit;
    if (!IsTypedUnit(Pack.Name) || !ReadAmountWithUnit(T, Pack.Amount, Unit) || Pack.Amount <= 0) {
        LastError = u"Verpakking niet begrepen: " + std::u16string(Text) +
                    u" (schrijf bijvoorbeeld \"pak 1 kg @ 1,49\", \"1 kg\" of \"doos 6\")";
        return false;
    }
    Pack.Unit = ItemText(Unit);
    return true;
}

// Puts the parts in the order ReadProductPack expects them. A price of 0 counts as none and is
// left out.
std::u16string ProductPackText(const TProductPack &Pack) {
    std::u16string S = Pack.Name.empty() ? u"" : Pack.Name + u" ";
    S += TypedQuantityText(Pack.Amount);
    if (!Pack.Unit.empty()) S += u" " + Pack.Unit;
    if (Pack.Price > 0) S += u" @ " + MoneyText(Pack.Price);
    if (!Pack.Shop.empty()) S += u" # " + Pack.Shop;
    return S;
}

namespace {

// The starter table as read, by the ProductKey of each name: what the products that come later take.
struct TStarterProduct {
    std::u16string Name, Area;
    TProductFacts Facts;
};
// Empty until ApplyStarterFacts has run; before that LikelyArea can go only by the words of the
// name, and CompleteNewProduct finds no facts.
std::unordered_map<std::u16string, TStarterProduct> StarterTable;
std::unordered_map<std::u16string, std::u16string> Synonyms; // by ProductKey of the word: the product's name

// The words a product's name ends in, and the standard area they suggest.
// clang-format off
const std::pair<std::u16string_view, std::u16string_view> kAreaByEnding[] = {
    // endings                                                                                   area
    {u"|kaas|melk|yoghurt|kwark|room|boter|ei|eieren|vla|karnemelk|mascarpone|ricotta|mozzarella|", u"Zuivel"},
    {u"|gehakt|vlees|worst|worstjes|spek|spekjes|ham|filet|kip|biefstuk|karbonade|lapjes|schnitzel|", u"Slagerij"},
    {u"|vis|zalm|garnalen|tonijn|kabeljauw|mosselen|makreel|haring|forel|", u"Vis"},
    {u"|sla|kool|ui|uien|wortel|wortelen|winterpeen|peen|tomaat|tomaten|paprika|prei|courgette|aardappel|"
     u"aardappelen|spinazie|champignons|bonen|boontjes|komkommer|knoflook|selderij|bieslook|peterselie|"
     u"koriander|basilicum|", u"Groenten"},
    {u"|appel|appels|peer|peren|banaan|bananen|citroen|citroenen|limoen|limoenen|sinaasappel|aardbeien|druiven|",
     u"Fruit"},
    {u"|brood|broodjes|bolletjes|croissants|stokbrood|", u"Bakkerij"},
    {u"|rijst|pasta|spaghetti|macaroni|bloem|meel|suiker|noedels|olie|azijn|bouillon|kruiden|peper|zout|"
     u"tomatenpuree|linzen|couscous|havermout|", u"Droge voeding"},
    {u"|wijn|bier|sap|water|", u"Drank"},
};
// clang-format on

uint32_t AreaIdOfName(std::u16string_view Name) {
    // Compares with the areas as they are now called, so a standard area that was renamed or
    // deleted gives 0.
    for (int32_t I = 0; I < RxCount(rxAreas, 0); ++I)
        if (LowerText(RxItemStr(rxAreas, I, arName, -1)) == LowerText(Name)) return AreaIdAt(I);
    return 0;
}

} // namespace

// Each line holds name; grams per piece; density; unit weights; area, as in
// "knoflook;;;teen=5;Groenten", and # starts a comment line. Call it after the products are
// loaded. The result counts the products that got facts, not the lines read.
int32_t ApplyStarterFacts(std::string_view Text) {
    TProductNames Names;
    Names.Build();
    StarterTable.clear();
    int32_t Applied = 0;
    for (size_t B = 0; B < Text.size();) {
        const size_t E = std::min(Text.find('\n', B), Text.size());
        const std::u16string Line = TrimText(Utf8ToText(Text.substr(B, E - B)));
        B = E + 1;
        if (Line.empty() || Line[0] == u'#') continue;
        std::vector<std::u16string> Cols = SplitText(Line, u';');
        Cols.resize(5);
        TProductFacts F;
        // A number that is empty or cannot be read becomes 0, not known, and the rest of the line
        // is still used.
        if (!ReadTypedQuantity(TrimText(Cols[1]), F.PieceGrams)) F.PieceGrams = 0;
        if (!ReadTypedQuantity(TrimText(Cols[2]), F.Density)) F.Density = 0;
        // The unit weights are pairs with blanks between, such as "teen=5 blik=400". A pair
        // without a unit or a positive weight is skipped.
        for (size_t P = 0; P < Cols[3].size();) {
            const size_t End = std::min(Cols[3].find(u' ', P), Cols[3].size());
            const std::u16string Pair = Cols[3].substr(P, End - P);
            P = End + 1;
            const size_t Is = Pair.find(u'=');
            Quantity Grams = 0;
            if (Is != std::u16string::npos && Is > 0 && ReadTypedQuantity(Pair.substr(Is + 1), Grams) && Grams > 0)
                F.Named.push_back({Pair.substr(0, Is), Grams});
        }
        const std::u16string Name = TrimText(Cols[0]);
        // Kept also when no such product exists yet, for CompleteNewProduct to use later. Of two
        // lines with the same key the first stays.
        if (!Name.empty()) StarterTable.try_emplace(ProductKey(Name), TStarterProduct{Name, TrimText(Cols[4]), F});
        const int32_t I = Names.Find(Cols[0].c_str());
        // Only a product that never had facts of its own: what the person changed or cleared stays so.
        if (I < 0 || FieldCount(RxLineAt(rxProducts, I)) > prPieceGrams) continue;
        SetProductFacts(I, F);
        ++Applied;
    }
    return Applied;
}

// Reads lines like "look=knoflook", after which ProductSynonym of "look" gives "knoflook". When a
// word comes twice the last line counts, unlike in the starter table.
void ReadProductSynonyms(std::string_view Text) {
    Synonyms.clear();
    for (size_t B = 0; B < Text.size();) {
        const size_t E = std::min(Text.find('\n', B), Text.size());
        const std::u16string Line = TrimText(Utf8ToText(Text.substr(B, E - B)), u" \t\r");
        B = E + 1;
        const size_t Is = Line.find(u'=');
        if (Line.empty() || Line[0] == u'#' || Is == std::u16string::npos) continue;
        const std::u16string Word = TrimText(Line.substr(0, Is)), Product = TrimText(Line.substr(Is + 1));
        if (!Word.empty() && !Product.empty()) Synonyms.insert_or_assign(ProductKey(Word), Product);
    }
}

// Looks up one step only: the name found is not itself looked up as a synonym. Empty when there is
// none.
std::u16string ProductSynonym(std::u16string_view Name) {
    const auto It = Synonyms.find(ProductKey(Name));
    return It == Synonyms.end() ? std::u16string() : It->second;
}

// The starter table goes first; if it has no area for the name, or one that no longer exists, the
// last word decides: "rode ui" is looked up as "ui" and gives Groenten. 0 means no suggestion.
uint32_t LikelyArea(std::u16string_view Name) {
    if (const auto It = StarterTable.find(ProductKey(Name)); It != StarterTable.end() && !It->second.Area.empty())
        if (const uint32_t Area = AreaIdOfName(It->second.Area)) return Area;
    std::u16string Last = LowerText(TrimText(Name));
    if (const size_t Blank = Last.rfind(u' '); Blank != std::u16string::npos) Last.erase(0, Blank + 1);
    // The whole last word, else its ending ("rundergehakt", "tarwebloem").
    for (const bool Whole : {true, false})
        for (const auto &[Endings, Area] : kAreaByEnding)
            for (size_t B = 1; B < Endings.size();) {
                // Every string in the table must begin and end with a bar. Without the last one,
                // find gives npos, B wraps round to 0 and the loop starts over.
                const size_t E = Endings.find(u'|', B);
                const std::u16string_view End = Endings.substr(B, E - B);
                B = E + 1;
                // As an ending, a word needs three letters or more, with at least three before it:
                // "zeevis" has 6 letters and 6 > 3 + 2, so "vis" fits. "ui" therefore counts only
                // as a whole word.
                if (Whole ? Last == End : (End.size() >= 3 && Last.size() > End.size() + 2 && Last.ends_with(End)))
                    return AreaIdOfName(Area);
            }
    return 0;
}

// Fills only what is lacking, so an area already chosen stays.
void CompleteNewProduct(int32_t Index) {
    if (Index < 0 || Index >= RxCount(rxProducts, 0)) return;
    const std::u16string Name = RxItemStr(rxProducts, Index, prName, -1);
    if (RxItemInt(rxProducts, Index, prArea, -1) == 0)
        if (const uint32_t Area = LikelyArea(Name)) {
            RxReplaceInt(rxProducts, static_cast<int32_t>(Area), Index, prArea, -1);
            SapModified = true;
        }
    // The same test as in ApplyStarterFacts, from the other side: the line ends before the facts,
    // so none were ever set or cleared.
    if (FieldCount(RxLineAt(rxProducts, Index)) <= prPieceGrams)
        if (const auto It = StarterTable.find(ProductKey(Name)); It != StarterTable.end()) {
            SetProductFacts(Index, It->second.Facts);
            SapModified = true;
        }
}
