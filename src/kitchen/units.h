// Quantities and units. An amount is a Quantity counting 1/10000; with its unit text it becomes a base amount
// (gram, millilitre, millimetre or pieces) that adds up across recipes, and back into a readable unit.
// Units that are no standard names are numbered per run in rxUserUnits (type 4 and up); nothing stored carries them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text.h"
#include "records/rx_memory.h"

using Quantity = int64_t;
inline constexpr Quantity kQuantityOne = 10000;

enum TUnitType : int32_t {
    utNone = 0,   // pieces, no unit text
    utWeight = 1, // gram
    utVolume = 2, // millilitre
    utLength = 3, // millimetre
    utUser = 4,   // and up: line (type - 4) of rxUserUnits
};

// Unit texts met in this run that are no standard names, in the order first met.
extern TRxP rxUserUnits;
// The unit names offered by the ingredient editor: the standard ones, then the user units.
extern TRxP rxUnitNames;

// A / B rounded to the nearest integer, halves to even; B > 0. Exact for every 64-bit A.
Quantity QuantityDiv(Quantity A, Quantity B);
// A * B / C rounded as QuantityDiv, without overflow in between; C > 0.
Quantity QuantityMulDiv(Quantity A, Quantity B, Quantity C);
// A floating value in 1/10000, rounded halves to even.
Quantity QuantityFromFloat(double X);
// The storage form: FloatStr with 4 decimals (empty for 0).
std::u16string QuantityStr(Quantity Q);
// An amount as a cook types it: "2", "0,5", "2,25", "1/2", "½", "1½", "1 1/2", "1 ½", and the stored form "0.5";
// blanks around it are allowed and empty is 0. Refused, false with LastError saying how to write it: anything else,
// a negative amount, a fraction over 0, more than 4 decimals' worth of digits, and "1.500", which a Dutch cook may
// mean as fifteen hundred (written so it is neither).
bool ReadTypedQuantity(std::u16string_view Text, Quantity &Q);
// An amount as an edit box shows it to be typed over: "0,5", "2,25", "1500"; empty for 0.
std::u16string TypedQuantityText(Quantity Q);
// The quantity at field Field (item Item) of a line: FieldFloat times 10,000, rounded.
Quantity ItemQuantity(TTextPtr Line, int32_t Field, int32_t Item = -1);

// The most letters a unit typed by a person may have.
inline constexpr size_t kUnitMaxLetters = 32;
// Whether Unit (blanks around it aside) is a unit as a person types one: empty (pieces), or a word of at most
// kUnitMaxLetters letters, a "." at its end allowed ("g", "blikken", "el.", "théelepel"); the standard names are such
// words. False with LastError saying so for anything else ("e308 kg", a unit with a control in it).
bool IsTypedUnit(std::u16string_view Unit);
// Converts Qty in the unit UnitText into the base unit of its type. May append to rxUserUnits.
void ParseUnit(std::u16string_view UnitText, Quantity Qty, Quantity &BaseQty, int32_t &UnitType);
// The unit under which a shopping list adds amounts up: the singular and plural forms of a unit are one unit
// ("blik", "blikken", "Blik" and "blik,blikken" are "blik,blikken"), and pieces ("stuk", "stuks", "st") are no unit,
// as an amount without one is. Unknown units are kept as written, without surrounding blanks.
std::u16string ListUnit(std::u16string_view UnitText);
// Whether a unit is one this program knows: none (pieces), a standard unit, a counted unit or kitchen measure of the
// line reader in any of its forms ("tenen", "blikje"), or a unit of the person's own dishes (rxUserUnits).
bool KnownUnit(std::u16string_view UnitText);
// The unit a base amount is shown in, and the amount in it.
void ShowUnit(int32_t UnitType, Quantity BaseQty, Quantity &ShownQty, std::u16string &UnitText);
// The singular word of "singular,plural" when IsOne, else the plural (the singular when there is none).
std::u16string UnitWord(std::u16string_view UnitText, bool IsOne);
// The amount rounded to hundredths as quantities round ("1.234,5", empty for 0) and, when the unit has a word, a space
// and that word.
std::u16string QuantityText(std::u16string_view UnitText, Quantity Qty);
// Amount of a dish for DishPersons (0 counts as 1) made for Planned persons: Amount × Planned ÷ DishPersons, rounded
// once, at the end.
Quantity ScaleQuantity(Quantity Amount, Quantity Planned, Quantity DishPersons);
// An amount of euro as a price is written: two decimals after a comma, thousands grouped ("14,40", "1.234,50").
std::u16string MoneyText(Quantity Euro);
// A positive amount of grams or millilitres in the steps a kitchen scale or jug shows: halves below 10, whole ones
// below 100, fives below 1000, tens above; never 0.
Quantity KitchenAmount(Quantity Base);
// An ingredient amount of a dish for DishPersons made for Planned persons, shown in a display unit; empty for no
// amount of a standard unit. A scaled amount is in kitchen steps (KitchenAmount), spoons, pieces and other counted
// units to a quarter (at least a quarter).
std::u16string ScaledQuantityText(std::u16string_view UnitText, Quantity Planned, Quantity DishPersons, Quantity Qty);
// The word of a dish's quantity description; an empty description means "persoon,personen".
std::u16string PersonsWord(std::u16string_view Description, bool IsOne);
// Refills rxUnitNames.
void BuildUnitNames();
