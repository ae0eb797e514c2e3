// What turns one unit of a product into another, so that a list can add "3 uien" and "150 g ui": the product's
// weight per piece, its density, and the weight of the units it is counted in ("teen" of knoflook 5 g, "blik"
// tomaten 400 g). The spoons hold the same for every product (el 15 ml, tl 5 ml).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kitchen/units.h"

struct TNamedWeight {
    std::u16string Unit; // as a recipe writes it ("teen", "blik,blikken")
    Quantity Grams = 0;  // what one of it weighs
};

struct TProductFacts {
    Quantity PieceGrams = 0; // grams per piece (0: not known)
    Quantity Density = 0;    // grams per millilitre, as a Quantity (0,55 g/ml: 5,500; 0: not known)
    std::vector<TNamedWeight> Named;
};

// Qty of FromUnit as an amount of ToUnit, for a product of facts F: units of one kind (weights, volumes, pieces, one
// counted unit) need no fact; across kinds the weight is the way. False with Missing naming the fact that lacks
// ("gewicht per stuk", "dichtheid", "gewicht per teen").
bool ConvertAmount(Quantity Qty, std::u16string_view FromUnit, std::u16string_view ToUnit, const TProductFacts &F,
                   Quantity &Out, std::u16string &Missing);
