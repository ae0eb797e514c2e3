// What to take from the shelf: the packs a product is sold in, and the choice of them that covers a need with the
// least left over, then the fewest packs ("1,300 g from packs of 500 g and 1 kg: 1 kg + 500 g").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kitchen/units.h"

struct TPack {
    Quantity Size = 0;       // what one pack holds, in the base unit of the need (gram, millilitre or pieces)
    Quantity Price = 0;      // per pack, in euro as a Quantity (0: no price known)
    std::u16string Name;     // "pak", "zak", "doos"; empty for none
    std::u16string SizeText; // what one holds as the pack says it ("150 g", "6 stuks"); empty: Size in the need's unit
};

struct TPackChoice {
    std::vector<int32_t> Counts; // how many of each pack, in the order given
    Quantity Total = 0;          // what the chosen packs hold
    Quantity Left = 0;           // Total less the need
    int32_t Packs = 0;           // how many packs in all
    Quantity Price = 0;          // what they cost, when Priced
    bool Priced = false;         // every chosen pack has a price
};

// The packs that cover Need: the least left over, then the fewest packs, then (among equals) the larger packs. False
// when Need is not above 0 or no pack has a size above 0 (Choice is then empty).
bool ChoosePacks(Quantity Need, const std::vector<TPack> &Packs, TPackChoice &Choice);

// The choice as the list says it, its sizes shown in UnitType's display unit: "1 pak (1 kg) + 1 zak (500 g)".
std::u16string PackChoiceText(const TPackChoice &Choice, const std::vector<TPack> &Packs, int32_t UnitType);
