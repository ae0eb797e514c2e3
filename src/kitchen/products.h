// The product catalogue, the shop areas and the shops, kept together in sap.rx in the data folder.
//   rxProducts (flags 7): id product; list mode, area id (0: none), name (unique under the plain comparison),
//                         the names it had before renames (items; dishes of published books still use them),
//                         stock (amount ² unit), staple ("1": always in the house), grams per piece, grams per ml,
//                         the weights of counted units (items "unit|grams"), packs (items
//                         "amount|unit|name|price|shop"; shop the shop's name, empty for any), the shop the product
//                         is always bought in (a shop's name; empty: its area's). Older files end after the names;
//                         their products have none of these.
//   rxAreas (flags 5, at most 32): id area; (empty), shop mask (bit i: shop i; bit 0 the base list), name
//   rxShops (no ids, 5 lines): flags (bit 0 enabled), name, area order (area ids as items)
// Areas 1 to 11 are the same in every installation, so products in them travel with exported books and dishes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kitchen/containers.h"
#include "kitchen/product_facts.h"
#include "kitchen/text_index.h"

// List modes of a product (field 0).
enum TListMode : int32_t {
    lmBuy = 0,   // "Kopen"
    lmMemo = 1,  // "Niet kopen, controleren": needed, listed as a reminder
    lmNever = 2, // "Niet op lijst"
};

// Fields of the three containers.
enum : int32_t {
    prMode = 0,
    prArea = 1,
    prName = 2,
    prAliases = 3,
    prStock = 4,
    prStaple = 5,
    prPieceGrams = 6,
    prDensity = 7,
    prUnitWeights = 8,
    prPacks = 9,
    prShop = 10
};
enum : int32_t { arMask = 1, arName = 2 };
enum : int32_t { shFlags = 0, shName = 1, shOrder = 2 };

inline constexpr int32_t kMaxShops = 5;
inline constexpr int32_t kMaxAreas = 32;
inline constexpr uint32_t kStandardAreaCount = 11;

extern int32_t ShopOrder[kMaxShops]; // the shop index shown at each position
extern int32_t ShopCount;
extern int32_t AreaCount;
extern bool MultiShop;   // false: the list is printed for the base list alone
extern bool SapModified; // set by every change; sap.rx is written only when set

// Reads sap.rx and completes it with the defaults. A file that is damaged or too new is noted in LoadProblems and
// kept aside before it is written over.
void LoadProducts();
// Writes sap.rx when SapModified is set and clears it; false with LastError (SapModified stays set) when that fails.
bool SaveProducts();
// The ingredient lines of Ings (lines as rxIngs holds them) that name a product, each at its first spelling: in order.
std::vector<int32_t> ProductFirstLines(const TRxP &Ings);
// What ProductFirstLines found for the last lines of rxIngs, Begin up to End, ahead of the look-up (on a thread that
// had those lines in a container of its own): the lines as indexes of rxIngs.
struct TProductFirsts {
    int32_t Begin = 0, End = 0;
    std::vector<int32_t> Lines;
};
// Adds a product without area for every product name of an ingredient line that no product has yet. Names: the
// catalogue's names as the caller indexed them (kept up to date here), or nullptr to index them here. Ahead, when its
// range still ends rxIngs, spares the look-up the walk over that range.
class TProductNames;
void AddMissingProducts(TProductNames *Names = nullptr, const TProductFirsts *Ahead = nullptr);
// The first product line named Name (plain comparison), else the product that had that name before a rename; -1
// when none.
int32_t FindProduct(TTextPtr Name);

// Products by name and by former name, for lookups once per ingredient line: the answers of FindProduct without a
// walk of the catalogue. It refers to rxProducts: lines added after Build are found only when given to Add.
class TProductNames {
public:
    void Build();
    int32_t Find(TTextPtr Name) const;
    void Add(TTextPtr Name, int32_t Index) { FNames.Add(Name, Index); }

private:
    TTextIndex FNames;
    std::unordered_map<std::u16string, int32_t> FAliases; // key of a former name -> product line
};

// Renames product Id to Name everywhere the person's own data names it: the product, the ingredient lines of books
// that may be written (their books marked changed), the extra needs, the special menus and a kept list. Dishes of
// published books are not changed; the old name is kept with the product, so that they still find it. Returns the
// number of those dishes, or -1 when there is no such product or Name is empty or another product's.
int32_t RenameProduct(uint32_t Id, std::u16string_view Name);

std::u16string ShopName(int32_t Index);
// The index of the shop called Name (compared without case); -1 for an empty name or one no shop has.
int32_t ShopIndex(std::u16string_view Name);
// An empty Text is ignored.
void SetShopName(int32_t Index, std::u16string_view Text);
bool ShopEnabled(int32_t Index);
uint32_t EnabledShopMask();
// Switches shop Index (not 0) on or off; areas that no enabled shop holds return to the base list.
void ToggleShop(int32_t Index);
void MoveShop(int32_t FromPos, int32_t ToPos);

std::u16string AreaName(int32_t Index);
// The id of area line Index; 0 if none.
uint32_t AreaIdAt(int32_t Index);
bool AreaInShop(int32_t Shop, int32_t AreaIndex);
void ToggleAreaInShop(int32_t Shop, int32_t AreaIndex);
// A new area in the base list; its id, or 0 for an empty name or when 32 areas exist.
uint32_t AddArea(std::u16string_view Name);
void RenameArea(uint32_t AreaId, std::u16string_view Name);
// Products whose area is AreaId.
int32_t ProductsInArea(uint32_t AreaId);
// Removes an area that is not built in (id above 11): its products lose their area, the shops forget it. False
// for a built-in or unknown area.
bool DeleteArea(uint32_t AreaId);
// Whether no product but Except is named Name (ignoring case).
bool ProductNameFree(std::u16string_view Name, uint32_t Except);
// Stores product Id (0: a new one) as [Mode, AreaId, Name]; the product's id, or 0 when Id is not in the catalogue.
uint32_t StoreProduct(uint32_t Id, TListMode Mode, uint32_t AreaId, std::u16string_view Name);
// Gives product Id the area AreaId; false when there is no such product.
bool SetProductArea(uint32_t Id, uint32_t AreaId);
// Dst: one line per area (its id): in-shop flag, position in the shop's order (missing: last), name; sorted.
void ShopAreasList(TRxP &Dst, int32_t Shop);
// The shop's order becomes the ids of Src's lines in their order.
void SetShopAreaOrder(const TRxP &Src, int32_t Shop);

// --- What is in the house, and what a product is sold in and weighs
// ---------------------------------------------------

struct TProductStock {
    Quantity Amount = 0;
    std::u16string Unit; // as typed ("g", "stuks", "blik")
    bool Staple = false; // always in the house (salt, oil): never asked for
};
struct TProductPack {
    Quantity Amount = 0; // what one pack holds, in Unit
    std::u16string Unit; // "kg", "g", "l", empty for pieces
    std::u16string Name; // "pak", "zak", "doos"; empty for none
    Quantity Price = 0;  // per pack in euro (0: not known)
    std::u16string Shop; // the shop that sells it so; empty for any
};

TProductStock ProductStock(int32_t Index);
// Stock of Amount (not below 0) in Unit; the staple mark stays.
void SetProductStock(int32_t Index, Quantity Amount, std::u16string_view Unit);
void SetProductStaple(int32_t Index, bool Staple);
// The shop the product is always bought in (its name; empty: its area's shops).
std::u16string ProductShop(int32_t Index);
void SetProductShop(int32_t Index, std::u16string_view Shop);
TProductFacts ProductFactsOf(int32_t Index);
void SetProductFacts(int32_t Index, const TProductFacts &Facts);
std::vector<TProductPack> ProductPacks(int32_t Index);
void SetProductPacks(int32_t Index, const std::vector<TProductPack> &Packs);
// A pack as typed: "[name] amount [unit] [@ price]", such as "pak 1 kg @ 1,49", "1 kg", "doos 6", "zak 2,5 kg";
// false with LastError saying how to write it.
bool ReadProductPack(std::u16string_view Text, TProductPack &Pack);
// The typed form back: "pak 1 kg @ 1,49".
std::u16string ProductPackText(const TProductPack &Pack);
// An amount with its unit as typed ("150 g", "0,5 l", "3"); false with LastError.
bool ReadAmountWithUnit(std::u16string_view Text, Quantity &Amount, std::u16string &Unit);
// A weight as typed ("150 g", "0,2 kg"; "150" is grams) in grams; false with LastError.
bool ReadGrams(std::u16string_view Text, Quantity &Grams);
// What one of a counted unit weighs, as typed: "teen 5 g"; false with LastError.
bool ReadUnitWeight(std::u16string_view Text, TNamedWeight &Weight);
// The starter table of facts (Productfeiten.txt: "naam;gram per stuk;gram per ml;eenheid=gram eenheid=gram;afdeling",
// "#" a remark; older tables end after the weights) given to the products of the catalogue that never had facts of
// their own; how many were given. The table is kept for the products that come later (CompleteNewProduct).
int32_t ApplyStarterFacts(std::string_view Text);
// The synonyms of products (Synoniemen.txt: "woord=Product", "#" a remark): a line that names the word means the
// catalogue's product of that name, when the catalogue has it. Replaces the synonyms known before.
void ReadProductSynonyms(std::string_view Text);
// The product Name stands for by the synonyms, compared as ProductKey compares; empty when none.
std::u16string ProductSynonym(std::u16string_view Name);
// The area a product called Name is likely bought in: the starter table's, else the one its last word suggests
// ("belegen kaas": Zuivel, "rundergehakt": Slagerij); 0 when nothing suggests one.
uint32_t LikelyArea(std::u16string_view Name);
// A product just made (by an import, the dish editor) takes its likely area when it has none, and the starter table's
// facts when it has none of its own.
void CompleteNewProduct(int32_t Index);
