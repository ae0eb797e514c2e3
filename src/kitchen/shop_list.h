// The shopping list: the planned dishes scaled to their persons and the extra needs, added up per product and kind
// of unit, walked shop by shop and area by area.
//   rxShopList (flags 7): area id, flags (slMemo, slByHand, slCombined, slInHouse), product name, quantity text,
//                         estimated price (when every pack chosen has one), what buying it brings into the house
//                         (amount, unit: the packs' content, else the need)
//   rxListView (no ids): "1", shop name | "2", area name | "3", product name, quantity text, phone id (PhoneLineId)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kitchen/containers.h"
#include "kitchen/products.h"
#include "kitchen/units.h"

enum : int32_t {
    slArea = 0,
    slFlags = 1,
    slName = 2,
    slText = 3,
    slBase = 3,
    slType = 4,
    slPrice = 4,
    slBuyQty = 5,
    slBuyUnit = 6
};
inline constexpr int32_t slMemo = 1;     // needed, not to be bought
inline constexpr int32_t slByHand = 2;   // changed by hand
inline constexpr int32_t slCombined = 4; // made of several needs
inline constexpr int32_t slInHouse = 8;  // in the house (stock covers it, or a staple): listed apart, not to buy

extern bool ShowMemo;                    // memo lines are shown (setting 6)
extern bool WholePieces;                 // countable amounts are rounded up to whole ones on the list (setting 14)
extern std::u16string OwnCountableUnits; // the person's own countable unit words, separated by commas (setting 15)

// Whether a unit counts things a shop sells whole: none (pieces), or a word such as "stuk", "blik", "pak", "bos",
// "zak", "fles", "pot", "krop", "teen" (and their English words), or one of OwnCountableUnits. Weights, volumes and
// spoons do not.
bool CountableUnit(std::u16string_view UnitText);

// Rebuilds rxShopList from the planning and the extra needs; the list is no longer kept.
void ComputeShopList();

// One product's needs (base amount and unit type each) made into list lines: added into one unit where the product's
// facts allow (the unit of the largest need by weight), what is in the house taken off, and the packs to take from
// the shelf ("1 pak (1 kg) — nodig 100 g, over 900 g"). A need that cannot be added in is a line of its own, and both
// say which fact is missing. A staple, or a need the stock covers, is InHouse. Product is the catalogue line or -1.
struct TListNeed {
    Quantity BaseQty = 0;
    int32_t Type = utNone;
};
struct TListLine {
    std::u16string Text;
    bool InHouse = false;
    bool Priced = false;
    Quantity Price = 0;
    Quantity BuyQty = 0;    // what buying it brings into the house
    std::u16string BuyUnit; // in this unit
};
std::vector<TListLine> ListLinesOf(std::u16string_view Name, int32_t Product, const std::vector<TListNeed> &Needs);
// Adds BaseQty of UnitType for the product Name to the list being computed; the line id, or 0 when the product is
// never listed (unless it is an extra need).
uint32_t AddNeed(std::u16string_view Name, bool IsExtra, Quantity BaseQty, int32_t UnitType);
// Adds the display text of a computed line to a combined quantity text: standard units first, user units after.
// With WholePieces a countable amount is rounded up to a whole number ("0,33 stuks" is bought as 1 stuk).
void AppendQtyText(TTextPtr Line, std::u16string &Text);
// The amount a list line's text asks for, and what it says beside that: "750 g (in huis 750 g)" is "750 g" and
// "(in huis 750 g)"; "1 pak (1 kg) — nodig 100 g, over 900 g" is "1 pak (1 kg)" and "nodig 100 g, over 900 g".
void SplitListText(std::u16string_view Text, std::u16string &Amount, std::u16string &Beside);
// Gives list line Index the amount typed for it: unchanged, the line stays as it is; changed, its text is the amount,
// what buying it brings is that amount when it reads as one ("2 kg", "3"), else not known, and its price is dropped.
void SetListLineAmount(int32_t Index, std::u16string_view Typed);
// Adds a line typed in the list window (need layout: kind, name, amount, unit); the line id.
uint32_t AddListItem(TTextPtr NeedLine);
// Gives every list line the current area of its product.
void RefreshListAreas();
bool ListHasArea(uint32_t AreaId);
// The number of memo lines; 0 while ShowMemo is off.
int32_t MemoCount();
// The index in rxShopList of the N-th memo line, or -1.
int32_t MemoLine(int32_t N);
// Rebuilds rxListView: the shops (a shop's heading with its estimated price in field 2 when lines have one), then
// "In huis" with what is in the house.
void BuildListView();
// The estimated price of what is to be bought (lines without a price count 0).
Quantity ShopListPrice();
// An estimated price as the list says it: "geschat € 3,87".
std::u16string PriceText(Quantity Price);
// Computes the list (or refreshes a kept one) and writes sldata.rx; false with LastError when that fails.
bool SaveListFile();

// What was ticked off on a phone, by the key the phone page gives an item: its line's phone id (PhoneLineId), or
// "product|quantity text" on a page sent by an earlier version. The list window marks these lines "gekocht", and
// booking what was bought then books them alone. Empty: nothing read from a phone.
extern std::vector<std::u16string> PhoneBought;
// The id of list line Index on the phone page: its product, whatever the amount says, and which of that product's
// lines it is ("p" and 16 hexadecimal digits, "-2" for the second line of the product). It stays the same while the
// list is changed by hand, stock or whole pieces, so that what the phone ticked off finds its line.
std::u16string PhoneLineId(int32_t Index);
// The key a page of an earlier version gave the item of Product and Amount.
std::u16string PhoneKey(std::u16string_view Product, std::u16string_view Amount);
// Whether the phone ticked off list line Index; or the item of that phone id, product and amount.
bool BoughtOnPhone(int32_t Index);
bool BoughtOnPhone(std::u16string_view Id, std::u16string_view Product, std::u16string_view Amount);

// A line sent to another shop than its area's: for this planning (an offer elsewhere), kept in Menus.rx and ended by
// NewPlanning, or always (the product's own shop, prShop). The week's choice goes first; a shop that is off or gone
// counts as none. With several shops the list, its pages and the phone then show the line under that shop alone, in
// that shop's area order.
extern std::vector<std::pair<std::u16string, std::u16string>> WeekShops; // product name, shop name
std::u16string WeekShop(std::u16string_view Product);
// Sends Product to Shop for this planning (an empty Shop ends the choice).
void SetWeekShop(std::u16string_view Product, std::u16string_view Shop);
// Product to Shop (empty: its area's shops again) for this planning or, Always, as its own shop (which also ends the
// planning's choice); the planning is marked changed.
void SendProductToShop(std::u16string_view Product, std::u16string_view Shop, bool Always);
// The shop index a product's line is listed under; -1 for its area's shops (also with one shop).
int32_t LineShop(std::u16string_view Product);

// Stock as it was before a change, to undo it.
struct TStockChange {
    std::u16string Product;
    TProductStock Before;
};
// What was bought, into the house: each line to buy (not a memo line, not in the house; when PhoneBought names any,
// only those) adds what it brings (the packs' content, else what is needed) to its product's stock, in the unit the
// stock is kept in (the line's when there is none yet). A line without an amount, of a product the catalogue lacks or
// whose unit the product's facts cannot turn into the stock's is left out and named with the reason. Appends to Undo.
struct TBooking {
    int32_t Booked = 0;
    std::vector<std::pair<std::u16string, std::u16string>> Skipped; // product, why
};
TBooking BookBoughtIntoStock(std::vector<TStockChange> &Undo);
// What a booking did, as the person is told: how many lines, then each line left out with its reason.
std::u16string BookingText(const TBooking &Done);
// Whether a product of this name is needed by a planned dish or an extra need (letter case aside).
bool NeededByPlan(std::u16string_view Name);
// Whether any product of dish DishId has stock.
bool DishUsesStock(uint32_t DishId);
// A cooked dish out of the house: its ingredient amounts for Persons taken off the stock, never below zero.
int32_t TakeDishFromStock(uint32_t DishId, Quantity Persons, std::vector<TStockChange> &Undo);
// Puts the stock back as it was, last change first, and empties Undo.
void UndoStockChanges(std::vector<TStockChange> &Undo);
