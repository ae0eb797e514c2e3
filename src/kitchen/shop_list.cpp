#include "kitchen/shop_list.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "kitchen/cookbooks.h"
#include "kitchen/packs.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/text_index.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"

bool ShowMemo = false;
bool WholePieces = false;
std::u16string OwnCountableUnits;

bool CountableUnit(std::u16string_view UnitText) {
    static const std::u16string_view Countable[] = {
        u"stuk", u"stuks",   u"blik",   u"blikje", u"pak",    u"pakje",   u"bos",     u"bosje", u"zak",  u"zakje",
        u"fles", u"flesje",  u"pot",    u"potje",  u"krop",   u"teen",    u"teentje", u"bol",   u"doos", u"doosje",
        u"rol",  u"tros",    u"kuipje", u"bakje",  u"blok",   u"stengel", u"ei",      u"piece", u"can",  u"tin",
        u"pack", u"package", u"bunch",  u"bag",    u"bottle", u"jar",     u"head",    u"clove", u"box",  u"stick"};
    const auto Word = [](std::u16string_view S) { return LowerText(TrimText(S, u" ")); };
    // The singular word decides: "blik,blikken" counts as "blik".
    const std::u16string First = Word(UnitText.substr(0, UnitText.find(u',')));
    if (First.empty()) return true;
    if (std::find(std::begin(Countable), std::end(Countable), First) != std::end(Countable)) return true;
    // The person's own: "krat, tray" marks those words countable.
    for (size_t B = 0; B < OwnCountableUnits.size();) {
        const size_t E = std::min(OwnCountableUnits.find(u',', B), OwnCountableUnits.size());
        if (Word(std::u16string_view(OwnCountableUnits).substr(B, E - B)) == First) return true;
        B = E + 1;
    }
    return false;
}

namespace {

// The lookups of one computation: products by name, and list lines by name and unit type.
struct TComputeIndex {
    TProductNames Products;
    std::unordered_map<std::u16string, int32_t> Lines; // key + unit type -> list line
    bool Active = false;
};
TComputeIndex Index;

std::u16string LineKey(TTextPtr Name, int32_t UnitType) {
    std::u16string K = TTextIndex::Key(Name);
    K.push_back(0);
    K += IntStrNZ(UnitType);
    return K;
}

int32_t ProductIndex(TTextPtr Name) {
    return Index.Active ? Index.Products.Find(Name) : FindProduct(Name);
}

int32_t ListIndexOf(TTextPtr Name, int32_t UnitType) {
    if (Index.Active) {
        const auto It = Index.Lines.find(LineKey(Name, UnitType));
        return It == Index.Lines.end() ? -1 : It->second;
    }
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const TTextPtr L = RxLineAt(rxShopList, I);
        if (FieldInt(L, slType) == UnitType && TextCompare(Name, FieldPtr(L, slName, 0), false, cmOrder) == 0) return I;
    }
    return -1;
}

uint32_t LastId(const TRxP &P) {
    return RxLineId(P, RxCount(P, 0) - 1);
}

// The lines of one area, each heading written once, in list order. Write gets (kind 1 shop / 2 area / 3 product).
struct TWalker {
    virtual ~TWalker() = default;
    virtual void Shop(int32_t ShopIndex, const std::u16string &Name) = 0;
    virtual void Area(int32_t ShopIndex, const std::u16string &Name) = 0;
    virtual void Product(int32_t ShopIndex, int32_t Line) = 0; // index in rxShopList
};

// Emits the lines of area AreaId for Shop: those sent to it, and when the shop carries the area, those sent nowhere.
// Chosen: the shop each list line is sent to (-1: its area's shops).
void EmitArea(TWalker &W, const std::vector<int32_t> &Chosen, int32_t Shop, uint32_t AreaId, bool Carried,
              bool &ShopPending) {
    bool AreaPending = true;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxShopList, I);
        if ((FieldInt(Line, slFlags) & (slMemo | slInHouse)) || static_cast<uint32_t>(FieldInt(Line, slArea)) != AreaId)
            continue;
        const int32_t To = Chosen[static_cast<size_t>(I)];
        if (To >= 0 ? To != Shop : !Carried) continue;
        if (ShopPending) W.Shop(Shop, ShopName(Shop)), ShopPending = false;
        if (AreaPending) {
            std::u16string Name = AreaId ? RxFieldOfId(rxAreas, AreaId, 2, -1) : u"";
            W.Area(Shop, Name.empty() ? u"ongedefinieerd" : Name);
            AreaPending = false;
        }
        W.Product(Shop, I);
    }
}

void WalkShops(TWalker &W) {
    std::vector<int32_t> Chosen(static_cast<size_t>(RxCount(rxShopList, 0)), -1);
    if (MultiShop)
        for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
            Chosen[static_cast<size_t>(I)] = LineShop(FieldStr(RxLineAt(rxShopList, I), slName));
    const int32_t Positions = MultiShop ? ShopCount : 1;
    for (int32_t K = 0; K < Positions; ++K) {
        const int32_t Shop = MultiShop ? ShopOrder[K] : 0;
        if (!ShopEnabled(Shop)) continue;
        bool ShopPending = true;
        // Lines of no area: the first shop's, unless sent elsewhere.
        EmitArea(W, Chosen, Shop, 0, Shop == 0, ShopPending);
        std::vector<bool> Walked(static_cast<size_t>(RxCount(rxAreas, 0)), false);
        auto WalkArea = [&](int32_t AreaIndex) {
            Walked[static_cast<size_t>(AreaIndex)] = true;
            EmitArea(W, Chosen, Shop, AreaIdAt(AreaIndex), !MultiShop || AreaInShop(Shop, AreaIndex), ShopPending);
        };
        TTextPtr P = FieldPtr(RxLineAt(rxShops, Shop), shOrder, 0);
        for (bool More = P && *P > kFieldSep; More; More = SkipTo(P, kItemSep)) {
            const int32_t Id = TextInt(P);
            if (Id == 0) break;
            const int32_t AreaIndex = RxFindIndex(rxAreas, static_cast<uint32_t>(Id), 0);
            if (AreaIndex >= 0) {
                WalkArea(AreaIndex);
            } else if (!MultiShop) {
                EmitArea(W, Chosen, Shop, static_cast<uint32_t>(Id), true, ShopPending);
            }
        }
        // Areas added during this run are in no order list yet, nor are areas the shop does not carry: they follow
        // the ordered ones, so that no product is left off the printed list and a line sent here has its place.
        for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A)
            if (!Walked[static_cast<size_t>(A)]) WalkArea(A);
    }
}

} // namespace

uint32_t AddNeed(std::u16string_view Name, bool IsExtra, Quantity BaseQty, int32_t UnitType) {
    std::u16string N(Name);
    const int32_t Product = ProductIndex(N.c_str());
    // A product named by a former name (a published book's dish after a rename) is listed under its name.
    if (Product >= 0) N = RxItemStr(rxProducts, Product, prName, -1);
    const int32_t Found = ListIndexOf(N.c_str(), UnitType);
    if (Found >= 0) {
        const Quantity Sum = ItemQuantity(RxLineAt(rxShopList, Found), slBase) + BaseQty;
        RxReplaceLine(rxShopList, std::u16string_view(QuantityStr(Sum)), Found, slBase, -1);
        if (IsExtra) RxReplaceLine(rxShopList, u"", Found, slFlags, -1);
        return RxLineId(rxShopList, Found);
    }
    const int32_t Area = Product >= 0 ? RxItemInt(rxProducts, Product, prArea, -1) : 0;
    const int32_t Mode = Product >= 0 ? RxItemInt(rxProducts, Product, prMode, -1) : lmBuy;
    int32_t Flags = 0;
    if (!IsExtra) {
        if (Mode == lmNever) return 0;
        if (Mode == lmMemo) Flags = slMemo;
    }
    RxAddLine(rxShopList,
              RxMakeLine({Area, Flags, std::u16string_view(N), std::u16string_view(QuantityStr(BaseQty)), UnitType},
                         kFieldSep),
              0);
    if (Index.Active) Index.Lines.emplace(LineKey(N.c_str(), UnitType), RxCount(rxShopList, 0) - 1);
    return LastId(rxShopList);
}

namespace {
// What is in the house as it is: whole pieces round what is bought, not what is there.
std::u16string ExactNeedText(Quantity BaseQty, int32_t Type) {
    Quantity Shown;
    std::u16string Unit;
    ShowUnit(Type, BaseQty, Shown, Unit);
    return QuantityText(Unit, Shown);
}
} // namespace

std::u16string NeedText(Quantity BaseQty, int32_t Type) {
    Quantity Shown;
    std::u16string Unit;
    ShowUnit(Type, BaseQty, Shown, Unit);
    // Whole pieces: a shop sells no third of a celeriac. Weights and volumes keep their sums.
    if (WholePieces && (Type == utNone || Type >= utUser) && CountableUnit(Unit) && Shown % kQuantityOne != 0)
        Shown = (Shown / kQuantityOne + (Shown > 0 ? 1 : 0)) * kQuantityOne;
    return QuantityText(Unit, Shown);
}

void AppendQtyText(TTextPtr Line, std::u16string &Text) {
    const int32_t Type = FieldInt(Line, slType);
    const std::u16string P = NeedText(ItemQuantity(Line, slBase), Type);
    if (P.empty()) return;
    if (Text.empty())
        Text = P;
    else if (Type < utUser)
        Text = P + u" + " + Text;
    else
        Text += u" + " + P;
}

namespace {

// The unit text of a unit type, as the facts convert it.
std::u16string TypeUnit(int32_t Type) {
    switch (Type) {
    case utNone:
        return u"";
    case utWeight:
        return u"g";
    case utVolume:
        return u"ml";
    case utLength:
        return u"mm";
    default:
        return RxItemStr(rxUserUnits, Type - utUser, 0, -1);
    }
}

// A pack of one shop counts when that shop is on and, with several shops, sells the product's area.
bool PackSoldHere(const TProductPack &Pack, int32_t Product) {
    if (Pack.Shop.empty()) return true;
    const int32_t K = ShopIndex(Pack.Shop);
    if (K < 0 || !ShopEnabled(K)) return false; // a shop no longer there, or off
    if (!MultiShop) return true;
    const int32_t Area = RxFindIndex(rxAreas, static_cast<uint32_t>(RxItemInt(rxProducts, Product, prArea, -1)), 0);
    return Area >= 0 && AreaInShop(K, Area);
}

} // namespace

namespace {

// The spoons and pinches a recipe measures with: how a cook takes it, never how a shop sells it.
bool KitchenMeasure(std::u16string_view Unit) {
    static const std::u16string_view Measures[] = {u"el",     u"tl",   u"dessertlepel", u"kopje",  u"cup",
                                                   u"snufje", u"snuf", u"scheutje",     u"scheut", u"mespunt",
                                                   u"cc",     u"glas", u"handvol",      u"druppel"};
    const std::u16string Word = LowerText(UnitWord(ListUnit(Unit), true));
    return std::find(std::begin(Measures), std::end(Measures), Word) != std::end(Measures);
}

// Below this density (g/ml) a product measured in spoons is a powder or a grain, bought by weight; a liquid is bought
// by volume.
constexpr Quantity kPowderDensity = 9000;

// The unit type a line of several needs is bought in: the product's packs' when it has packs here, else the unit of
// the largest need by weight that is no kitchen measure (grams, pieces, a counted unit), else, for needs in spoons and
// cups alone, millilitres (grams for a powder).
int32_t ShoppingType(int32_t Product, const std::vector<TListNeed> &Needs, const TProductFacts &Facts) {
    const auto Converts = [&](int32_t Type) {
        for (const TListNeed &N : Needs) {
            Quantity Out = 0;
            std::u16string Lacks;
            if (N.BaseQty > 0 && ConvertAmount(N.BaseQty, TypeUnit(N.Type), TypeUnit(Type), Facts, Out, Lacks))
                return true;
        }
        return false;
    };
    if (Product >= 0)
        for (const TProductPack &Offer : ProductPacks(Product)) {
            if (!PackSoldHere(Offer, Product)) continue;
            Quantity Base = 0;
            int32_t Type = utNone;
            ParseUnit(ListUnit(Offer.Unit), 1, Base, Type);
            if (Converts(Type)) return Type;
        }
    int32_t Best = -1;
    Quantity Heaviest = -1;
    for (const TListNeed &N : Needs) {
        if (KitchenMeasure(TypeUnit(N.Type))) continue;
        Quantity Grams = 0;
        std::u16string Lacks;
        if (ConvertAmount(N.BaseQty, TypeUnit(N.Type), u"g", Facts, Grams, Lacks) && Grams > Heaviest)
            Heaviest = Grams, Best = N.Type;
        else if (Best < 0 && Heaviest < 0)
            Best = N.Type;
    }
    if (Best >= 0) return Best;
    const int32_t Poured = Facts.Density > 0 && Facts.Density < kPowderDensity ? utWeight : utVolume;
    return Converts(Poured) ? Poured : Needs.front().Type;
}

// One line of a product as it is made up: its need in one unit, what the house has of it, why stock was not taken.
struct TPart {
    Quantity Need = 0;
    int32_t Type = utNone;
    Quantity InHouse = 0; // taken off the need
    Quantity Shown = 0;   // what the house has in this line's unit, more than the need when stock covers it
};

} // namespace

std::vector<TListLine> ListLinesOf(std::u16string_view Name, int32_t Product, const std::vector<TListNeed> &Needs) {
    const TProductFacts Facts = Product >= 0 ? ProductFactsOf(Product) : TProductFacts();
    const TProductStock Stock = Product >= 0 ? ProductStock(Product) : TProductStock();
    // Into one unit: one need stays in its own; several are added in the unit the product is bought in.
    int32_t Amounted = 0;
    for (const TListNeed &N : Needs)
        Amounted += N.BaseQty != 0;
    const int32_t Type = Needs.empty() ? utNone : Amounted > 1 ? ShoppingType(Product, Needs, Facts) : Needs[0].Type;
    const std::u16string Unit = TypeUnit(Type);
    std::vector<TPart> Parts{{0, Type, 0}};
    std::u16string Missing;
    for (const TListNeed &N : Needs) {
        Quantity Out = 0;
        std::u16string Lacks;
        // A need without an amount ("zout") adds nothing and needs no fact.
        if (N.BaseQty == 0) continue;
        if (N.Type == Type) {
            Parts[0].Need += N.BaseQty;
        } else if (ConvertAmount(N.BaseQty, TypeUnit(N.Type), Unit, Facts, Out, Lacks)) {
            Parts[0].Need += Out;
        } else {
            Parts.push_back({N.BaseQty, N.Type, 0});
            if (Missing.empty()) Missing = u"geen " + Lacks + u" voor " + LowerText(Name);
        }
    }
    // What is in the house comes off the first line whose unit it can be turned into, what is left of it off the next;
    // stock that fits no line says so.
    std::u16string StockNote;
    if (Stock.Amount > 0 && !Stock.Staple) {
        Quantity Left = Stock.Amount;
        std::u16string Why;
        bool Taken = false;
        for (TPart &Part : Parts) {
            Quantity Have = 0;
            std::u16string Lacks;
            if (Left <= 0 || Part.Need <= 0) continue;
            if (!ConvertAmount(Left, Stock.Unit, TypeUnit(Part.Type), Facts, Have, Lacks)) {
                if (Why.empty()) Why = Lacks;
                continue;
            }
            Taken = true;
            Part.InHouse = Part.Shown = Have;
            if (Have <= Part.Need) {
                Left = 0;
            } else {
                Part.InHouse = Part.Need;
                Left = QuantityMulDiv(Left, Have - Part.Need, Have);
            }
        }
        if (!Taken)
            StockNote = u"voorraad " + QuantityText(ListUnit(Stock.Unit), Stock.Amount) + u" niet afgetrokken: geen " +
                        Why + u" voor " + LowerText(Name);
    }
    std::vector<TListLine> Lines;
    for (size_t K = 0; K < Parts.size(); ++K) {
        const TPart &Part = Parts[K];
        const std::u16string PartUnit = TypeUnit(Part.Type);
        TListLine Line;
        Quantity Rest = Part.Need - Part.InHouse;
        // Whole pieces: the packs are chosen for whole ones, so that what is over is what is really over.
        if (WholePieces && Rest > 0 && (Part.Type == utNone || Part.Type >= utUser) && CountableUnit(PartUnit))
            Rest = (Rest + kQuantityOne - 1) / kQuantityOne * kQuantityOne;
        // A staple is never asked for, whatever its units.
        Line.InHouse = Stock.Staple || (Part.Need > 0 && Rest <= 0);
        if (Line.InHouse) {
            Line.Text = NeedText(Part.Need, Part.Type);
            // Put back on the list by hand, it is bought as needed.
            Line.BuyQty = std::max<Quantity>(Part.Need, 0);
            Line.BuyUnit = PartUnit;
        } else {
            // What to take from the shelf: the packs that leave the least over.
            std::vector<TPack> Packs;
            if (Product >= 0 && K == 0)
                for (const TProductPack &Offer : ProductPacks(Product)) {
                    if (!PackSoldHere(Offer, Product)) continue;
                    Quantity Size = 0;
                    std::u16string Lacks;
                    if (ConvertAmount(Offer.Amount, Offer.Unit, PartUnit, Facts, Size, Lacks) && Size > 0)
                        Packs.push_back(
                            {Size, Offer.Price, Offer.Name,
                             QuantityText(Offer.Unit.empty() ? u"stuk,stuks" : ListUnit(Offer.Unit), Offer.Amount)});
                }
            TPackChoice Choice;
            if (Rest > 0 && ChoosePacks(Rest, Packs, Choice)) {
                Line.Text = PackChoiceText(Choice, Packs, Part.Type) + u" \u2014 nodig " + NeedText(Rest, Part.Type);
                if (Choice.Left > 0) Line.Text += u", over " + NeedText(Choice.Left, Part.Type);
                Line.Priced = Choice.Priced, Line.Price = Choice.Price;
                Line.BuyQty = Choice.Total;
            } else {
                Line.Text = NeedText(Rest, Part.Type);
                Line.BuyQty = std::max<Quantity>(Rest, 0);
            }
            Line.BuyUnit = PartUnit;
        }
        if (Part.Shown > 0) Line.Text += u" (in huis " + ExactNeedText(Part.Shown, Part.Type) + u")";
        if (!Missing.empty() && !Line.InHouse) Line.Text += u" (" + Missing + u")";
        if (K == 0 && !StockNote.empty()) Line.Text += u" (" + StockNote + u")";
        Lines.push_back(std::move(Line));
    }
    return Lines;
}

void ComputeShopList() {
    RxNew(rxShopList, rxIds4Serial, 0);
    Index.Products.Build();
    Index.Lines.clear();
    Index.Active = true;
    // The ingredient lines of each planned dish, from the index kept while the books do not change: a list costs what
    // the plan holds, not what the books hold.
    for (int32_t I = 0; I < RxCount(rxPlanning, 0); ++I) {
        const TTextPtr Plan = RxLineAt(rxPlanning, I);
        const uint32_t DishId = static_cast<uint32_t>(FieldInt(Plan, plDish));
        if ((FieldInt(Plan, plKind) & 3) != pkDish || DishId == 0) continue;
        const Quantity W = ItemQuantity(Plan, plPersons);
        const TTextPtr Dish = FindDish(DishId);
        if (W == 0 || !Dish) continue;
        const Quantity P = ItemQuantity(Dish, dsPersons);
        for (int32_t K : DishIngredientLines(DishId)) {
            const TTextPtr Ing = RxLineAt(rxIngs, K);
            if (FieldInt(Ing, igKind) & 3) continue;
            Quantity Base;
            int32_t Type;
            ParseUnit(ListUnit(FieldStr(Ing, igUnit)), ItemQuantity(Ing, igAmount), Base, Type);
            AddNeed(FieldStr(Ing, igName), false, ScaleQuantity(Base, W, P), Type);
        }
    }
    for (int32_t I = 0; I < RxCount(rxExtraNeeds, 0); ++I) {
        const TTextPtr Need = RxLineAt(rxExtraNeeds, I);
        Quantity Base;
        int32_t Type;
        ParseUnit(ListUnit(FieldStr(Need, igUnit)), ItemQuantity(Need, igAmount), Base, Type);
        AddNeed(FieldStr(Need, igName), true, Base, Type);
    }
    Index.Active = false;

    // One line per product: its needs in one unit when the product's facts allow, less what is in the house, in the
    // packs it is sold in.
    std::unordered_map<std::u16string, std::vector<int32_t>> ByName;
    std::vector<std::u16string> Order;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        std::u16string K = TTextIndex::Key(FieldPtr(RxLineAt(rxShopList, I), slName, 0));
        auto &Group = ByName[K];
        if (Group.empty()) Order.push_back(K);
        Group.push_back(I);
    }
    TRxP Combined;
    RxNew(Combined, rxIds4Serial, 0);
    for (const std::u16string &K : Order) {
        const std::vector<int32_t> &Group = ByName[K];
        const TTextPtr First = RxLineAt(rxShopList, Group[0]);
        // A product is a memo item only when every need of it is: one asked for outright must be bought.
        int32_t Flags = FieldInt(First, slFlags) & ~slMemo;
        bool AllMemo = true;
        std::vector<TListNeed> Needs;
        for (int32_t I : Group) {
            const TTextPtr L = RxLineAt(rxShopList, I);
            Needs.push_back({ItemQuantity(L, slBase), FieldInt(L, slType)});
            AllMemo = AllMemo && (FieldInt(L, slFlags) & slMemo);
        }
        if (AllMemo) Flags |= slMemo;
        if (Group.size() > 1) Flags |= slCombined;
        const std::u16string Name = FieldStr(First, slName);
        for (const TListLine &Made : ListLinesOf(Name, Index.Products.Find(Name.c_str()), Needs)) {
            const int32_t F = Flags | (Made.InHouse ? slInHouse : 0);
            std::u16string Line = RxMakeLine(
                {FieldInt(First, slArea), F, std::u16string_view(Name), std::u16string_view(Made.Text)}, kFieldSep);
            Line += static_cast<char16_t>(kFieldSep) + (Made.Priced ? QuantityStr(Made.Price) : u"");
            if (Made.BuyQty > 0)
                Line += static_cast<char16_t>(kFieldSep) + QuantityStr(Made.BuyQty) + static_cast<char16_t>(kFieldSep) +
                        Made.BuyUnit;
            RxAddLine(Combined, Line, 0);
        }
    }
    RxAssign(Combined, rxShopList);
    RxSort(rxShopList, slName, 0, smLoose, false);
    ShopListKept = false;
}

void SplitListText(std::u16string_view Text, std::u16string &Amount, std::u16string &Beside) {
    size_t Cut = Text.size();
    for (const std::u16string_view Mark : {u" \u2014 ", u" (in huis ", u" (geen ", u" (voorraad "})
        Cut = std::min(Cut, Text.find(Mark));
    Amount = TrimText(Text.substr(0, Cut));
    Beside = Cut < Text.size() ? TrimText(Text.substr(Cut)) : u"";
    if (Beside.starts_with(u"\u2014")) Beside = TrimText(std::u16string_view(Beside).substr(1));
}

void SetListLineAmount(int32_t Index, std::u16string_view Typed) {
    const TTextPtr Line = RxLineAt(rxShopList, Index);
    if (!Line) return;
    std::u16string Amount, Beside;
    SplitListText(FieldStr(Line, slText), Amount, Beside);
    const std::u16string Text = TrimText(Typed);
    if (Text == Amount) return;
    Quantity Qty = 0;
    std::u16string Unit;
    const bool Read = ReadAmountWithUnit(Text, Qty, Unit) && Qty > 0;
    RxReplaceLine(rxShopList, std::u16string_view(Text), Index, slText, -1);
    RxReplaceLine(rxShopList, u"", Index, slPrice, -1);
    RxReplaceLine(rxShopList, std::u16string_view(Read ? QuantityStr(Qty) : u""), Index, slBuyQty, -1);
    RxReplaceLine(rxShopList, std::u16string_view(Read ? ListUnit(Unit) : u""), Index, slBuyUnit, -1);
}

uint32_t AddListItem(TTextPtr NeedLine) {
    if (!rxShopList) RxNew(rxShopList, rxIds4Serial, 0);
    const std::u16string Name = FieldStr(NeedLine, igName);
    const std::u16string T = QuantityText(FieldStr(NeedLine, igUnit), ItemQuantity(NeedLine, igAmount));
    const Quantity Amount = ItemQuantity(NeedLine, igAmount);
    const std::u16string Unit = ListUnit(FieldStr(NeedLine, igUnit));
    const int32_t Found = RxFindText(rxShopList, Name.c_str(), slName, 0);
    if (Found >= 0) {
        RxReplaceLine(rxShopList, std::u16string_view(RxItemStr(rxShopList, Found, slText, -1) + u" + " + T), Found,
                      slText, -1);
        RxReplaceInt(rxShopList, slByHand | slCombined, Found, slFlags, -1);
        // What buying it brings grows by the amount typed, when it is in the same unit; else it is no longer known.
        const TTextPtr L = RxLineAt(rxShopList, Found);
        const bool Same = ItemQuantity(L, slBuyQty) > 0 && ListUnit(FieldStr(L, slBuyUnit)) == Unit;
        RxReplaceLine(rxShopList, std::u16string_view(Same ? QuantityStr(ItemQuantity(L, slBuyQty) + Amount) : u""),
                      Found, slBuyQty, -1);
        return RxLineId(rxShopList, Found);
    }
    const int32_t Product = FindProduct(Name.c_str());
    const int32_t Area = Product >= 0 ? RxItemInt(rxProducts, Product, prArea, -1) : 0;
    RxAddLine(rxShopList,
              RxMakeLine({Area, slByHand, std::u16string_view(Name), std::u16string_view(T), u"",
                          std::u16string_view(QuantityStr(Amount)), std::u16string_view(Unit)},
                         kFieldSep),
              0);
    return LastId(rxShopList);
}

void RefreshListAreas() {
    TProductNames Products;
    Products.Build();
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const int32_t Product = Products.Find(FieldPtr(RxLineAt(rxShopList, I), slName, 0));
        if (Product < 0) continue;
        const int32_t Area = RxItemInt(rxProducts, Product, prArea, -1);
        if (Area != RxItemInt(rxShopList, I, slArea, -1)) RxReplaceInt(rxShopList, Area, I, slArea, -1);
    }
}

bool ListHasArea(uint32_t AreaId) {
    if (AreaId == 0) return false;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        if (static_cast<uint32_t>(RxItemInt(rxShopList, I, slArea, -1)) == AreaId) return true;
    return false;
}

int32_t MemoCount() {
    if (!ShowMemo) return 0;
    int32_t N = 0;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        if (RxItemInt(rxShopList, I, slFlags, -1) & slMemo) ++N;
    return N;
}

int32_t MemoLine(int32_t N) {
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        if ((RxItemInt(rxShopList, I, slFlags, -1) & slMemo) && N-- == 0) return I;
    return -1;
}

std::u16string PriceText(Quantity Price) {
    return u"geschat \u20AC " + MoneyText(Price);
}

void BuildListView() {
    RxNew(rxListView, rxNoIds, 0);
    // Each shop's heading says what its part is estimated to cost, when any line has a price.
    struct TView : TWalker {
        int32_t Heading = -1;
        Quantity ShopPrice = 0;
        void Close() {
            if (Heading >= 0 && ShopPrice > 0)
                RxReplaceLine(rxListView, std::u16string_view(PriceText(ShopPrice)), Heading, 2, -1);
            Heading = -1, ShopPrice = 0;
        }
        void Shop(int32_t, const std::u16string &Name) override {
            Close();
            RxAddLine(rxListView, RxMakeLine({1, Name}, kFieldSep), 0);
            Heading = RxCount(rxListView, 0) - 1;
        }
        void Area(int32_t, const std::u16string &Name) override {
            RxAddLine(rxListView, RxMakeLine({2, Name}, kFieldSep), 0);
        }
        void Product(int32_t, int32_t Index) override {
            const TTextPtr Line = RxLineAt(rxShopList, Index);
            RxAddLine(rxListView,
                      RxMakeLine({3, FieldStr(Line, slName), FieldStr(Line, slText), PhoneLineId(Index)}, kFieldSep),
                      0);
            ShopPrice += ItemQuantity(Line, slPrice);
        }
    } View;
    WalkShops(View);
    View.Close();
    // What is in the house, at the end: not to buy.
    bool Heading = true;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxShopList, I);
        if (!(FieldInt(Line, slFlags) & slInHouse) || (FieldInt(Line, slFlags) & slMemo)) continue;
        if (Heading) {
            RxAddLine(rxListView, RxMakeLine({1, u"In huis"}, kFieldSep), 0);
            // Pages with shop headings say "In huis" before the area; those without need it in the area.
            RxAddLine(rxListView, RxMakeLine({2, MultiShop ? u"niet kopen" : u"In huis: niet kopen"}, kFieldSep), 0);
            Heading = false;
        }
        RxAddLine(rxListView,
                  RxMakeLine({3, FieldStr(Line, slName), FieldStr(Line, slText), PhoneLineId(I)}, kFieldSep), 0);
    }
}

Quantity ShopListPrice() {
    Quantity Sum = 0;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        if (!(RxItemInt(rxShopList, I, slFlags, -1) & (slMemo | slInHouse)))
            Sum += ItemQuantity(RxLineAt(rxShopList, I), slPrice);
    return Sum;
}

bool SaveListFile() {
    if (ShopListKept)
        RefreshListAreas();
    else
        ComputeShopList();
    TRxP F;
    RxNew(F, rxIds1, 0);
    RxAddLine(F, RxMakeLine({1, std::u16string_view(FloatStr(12, DateTimeNow()))}, kFieldSep), 1);
    struct TFile : TWalker {
        explicit TFile(TRxP &F) : Out(F) {}
        TRxP &Out;
        void Shop(int32_t S, const std::u16string &Name) override {
            RxAddLine(Out, RxMakeLine({S + 10, Name}, kFieldSep), 2);
        }
        void Area(int32_t S, const std::u16string &Name) override {
            RxAddLine(Out, RxMakeLine({1, Name}, kFieldSep), static_cast<uint32_t>(S + 10));
        }
        void Product(int32_t S, int32_t Index) override {
            const TTextPtr Line = RxLineAt(rxShopList, Index);
            RxAddLine(Out, RxMakeLine({u"", FieldStr(Line, slName), FieldStr(Line, slText)}, kFieldSep),
                      static_cast<uint32_t>(S + 10));
        }
    } File(F);
    WalkShops(File);
    // Memo lines (3), and what is in the house (4).
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxShopList, I);
        const int32_t Flags = FieldInt(Line, slFlags);
        if (Flags & (slMemo | slInHouse))
            RxAddLine(F, RxMakeLine({u"", FieldStr(Line, slName), FieldStr(Line, slText)}, kFieldSep),
                      Flags & slMemo ? 3 : 4);
    }
    return RxSave(F, DataFolder + u"sldata.rx", true);
}

namespace {

// Qty of Unit added to (or, negative, taken off) product Index's stock; false when it cannot be turned into the
// stock's unit.
// Why (when given) says what lacks when the amount cannot be turned into the stock's unit.
bool AddToStock(int32_t Index, Quantity Qty, std::u16string_view Unit, std::vector<TStockChange> &Undo,
                std::u16string *Why = nullptr) {
    const TProductStock Old = ProductStock(Index);
    Quantity Converted = Qty;
    std::u16string Missing;
    if (Old.Amount > 0 && !ConvertAmount(Qty, Unit, Old.Unit, ProductFactsOf(Index), Converted, Missing)) {
        if (Why)
            *Why = u"voorraad in " + UnitWord(ListUnit(Old.Unit), false) + u", gekocht in " +
                   UnitWord(ListUnit(Unit), false) + u": geen " + Missing;
        return false;
    }
    if (Old.Amount == 0 && Qty <= 0) return false; // nothing there to take
    Undo.push_back({RxItemStr(rxProducts, Index, prName, -1), Old});
    SetProductStock(Index, std::max<Quantity>(Old.Amount + Converted, 0),
                    Old.Amount > 0 ? std::u16string_view(Old.Unit) : Unit);
    return true;
}

} // namespace

std::vector<std::u16string> PhoneBought;
std::vector<std::pair<std::u16string, std::u16string>> WeekShops;

std::u16string WeekShop(std::u16string_view Product) {
    for (const auto &[Name, Shop] : WeekShops)
        if (LowerText(Name) == LowerText(Product)) return Shop;
    return {};
}

void SetWeekShop(std::u16string_view Product, std::u16string_view Shop) {
    std::erase_if(WeekShops, [&](const auto &P) { return LowerText(P.first) == LowerText(Product); });
    if (!Shop.empty()) WeekShops.emplace_back(std::u16string(Product), std::u16string(Shop));
}

void SendProductToShop(std::u16string_view Product, std::u16string_view Shop, bool Always) {
    if (Always) {
        SetProductShop(FindProduct(std::u16string(Product).c_str()), Shop);
        SetWeekShop(Product, u"");
    } else {
        SetWeekShop(Product, Shop);
    }
    MenusModified = true;
}

int32_t LineShop(std::u16string_view Product) {
    if (!MultiShop) return -1;
    for (const std::u16string &Shop : {WeekShop(Product), ProductShop(FindProduct(std::u16string(Product).c_str()))})
        if (const int32_t K = ShopIndex(Shop); K >= 0 && ShopEnabled(K)) return K;
    return -1;
}

namespace {

// What a phone id names of a list line: its product's name, case aside.
uint64_t PhoneProductHash(TTextPtr Line) {
    uint64_t Hash = kFnvStart;
    for (const char16_t C : LowerText(TrimText(FieldStr(Line, slName))))
        Hash = FnvMix(Hash, C);
    return Hash;
}

} // namespace

std::u16string PhoneLineId(int32_t Index) {
    const TTextPtr Line = RxLineAt(rxShopList, Index);
    if (!Line) return {};
    const uint64_t Hash = PhoneProductHash(Line);
    int32_t Place = 1;
    for (int32_t I = 0; I < Index; ++I)
        Place += PhoneProductHash(RxLineAt(rxShopList, I)) == Hash;
    static const char16_t Hex[] = u"0123456789abcdef";
    std::u16string Id(17, u'p');
    uint64_t V = Hash;
    for (size_t K = 16; K >= 1; --K, V >>= 4)
        Id[K] = Hex[V & 15];
    if (Place > 1) {
        Id.push_back(u'-');
        Id += IntStrNZ(Place);
    }
    return Id;
}

std::u16string PhoneKey(std::u16string_view Product, std::u16string_view Amount) {
    return std::u16string(Product) + u"|" + std::u16string(Amount);
}

bool BoughtOnPhone(std::u16string_view Id, std::u16string_view Product, std::u16string_view Amount) {
    if (PhoneBought.empty()) return false;
    const auto Named = [](std::u16string_view Key) {
        return !Key.empty() && std::find(PhoneBought.begin(), PhoneBought.end(), Key) != PhoneBought.end();
    };
    return Named(Id) || Named(PhoneKey(Product, Amount));
}

bool BoughtOnPhone(int32_t Index) {
    const TTextPtr Line = RxLineAt(rxShopList, Index);
    return Line && !PhoneBought.empty() &&
           BoughtOnPhone(PhoneLineId(Index), FieldStr(Line, slName), FieldStr(Line, slText));
}

TBooking BookBoughtIntoStock(std::vector<TStockChange> &Undo) {
    TBooking Done;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxShopList, I);
        if (FieldInt(Line, slFlags) & (slMemo | slInHouse)) continue;
        if (!PhoneBought.empty() && !BoughtOnPhone(I)) continue;
        const std::u16string Name = FieldStr(Line, slName);
        const Quantity Qty = ItemQuantity(Line, slBuyQty);
        const int32_t Product = FindProduct(Name.c_str());
        std::u16string Why;
        if (Qty <= 0)
            Why = u"geen hoeveelheid om te boeken";
        else if (Product < 0)
            Why = u"geen product in de catalogus";
        else if (AddToStock(Product, Qty, FieldStr(Line, slBuyUnit), Undo, &Why))
            ++Done.Booked;
        if (!Why.empty()) Done.Skipped.push_back({Name, Why});
    }
    return Done;
}

std::u16string BookingText(const TBooking &Done) {
    std::u16string Text = Done.Booked == 1 ? u"1 regel is in de voorraad geboekt."
                                           : IntStrNZ(Done.Booked) + u" regels zijn in de voorraad geboekt.";
    if (Done.Booked == 0) Text = u"Er is niets in de voorraad geboekt.";
    if (!Done.Skipped.empty()) {
        Text += u"\nNiet geboekt:";
        for (const auto &[Name, Why] : Done.Skipped)
            Text += u"\n\u2022 " + Name + u" (" + Why + u")";
    }
    return Text;
}

bool NeededByPlan(std::u16string_view Name) {
    const std::u16string Key = LowerText(TrimText(Name));
    const auto Same = [&](TTextPtr Line) { return LowerText(TrimText(FieldStr(Line, igName))) == Key; };
    for (int32_t I = 0; I < RxCount(rxExtraNeeds, 0); ++I)
        if (Same(RxLineAt(rxExtraNeeds, I))) return true;
    for (int32_t I = 0; I < RxCount(rxPlanning, 0); ++I) {
        const TTextPtr Plan = RxLineAt(rxPlanning, I);
        if ((FieldInt(Plan, plKind) & 3) != pkDish) continue;
        for (const int32_t K : DishIngredientLines(static_cast<uint32_t>(FieldInt(Plan, plDish)))) {
            const TTextPtr Ing = RxLineAt(rxIngs, K);
            if (!(FieldInt(Ing, igKind) & 3) && Same(Ing)) return true;
        }
    }
    return false;
}

bool DishUsesStock(uint32_t DishId) {
    for (const int32_t K : DishIngredientLines(DishId)) {
        const int32_t Product = FindProduct(FieldPtr(RxLineAt(rxIngs, K), igName, 0));
        if (Product >= 0 && ProductStock(Product).Amount > 0) return true;
    }
    return false;
}

int32_t TakeDishFromStock(uint32_t DishId, Quantity Persons, std::vector<TStockChange> &Undo) {
    const TTextPtr Dish = FindDish(DishId);
    if (!Dish) return 0;
    const Quantity DishPersons = ItemQuantity(Dish, dsPersons);
    int32_t Taken = 0;
    for (const int32_t K : DishIngredientLines(DishId)) {
        const TTextPtr Ing = RxLineAt(rxIngs, K);
        if (FieldInt(Ing, igKind) & 3) continue;
        const int32_t Product = FindProduct(FieldPtr(Ing, igName, 0));
        const Quantity Qty = ScaleQuantity(ItemQuantity(Ing, igAmount), Persons, DishPersons);
        if (Product >= 0 && Qty > 0 && ProductStock(Product).Amount > 0 &&
            AddToStock(Product, -Qty, FieldStr(Ing, igUnit), Undo))
            ++Taken;
    }
    return Taken;
}

void UndoStockChanges(std::vector<TStockChange> &Undo) {
    for (auto It = Undo.rbegin(); It != Undo.rend(); ++It) {
        const int32_t Index = FindProduct(It->Product.c_str());
        if (Index < 0) continue;
        SetProductStock(Index, It->Before.Amount, It->Before.Unit);
    }
    Undo.clear();
}
