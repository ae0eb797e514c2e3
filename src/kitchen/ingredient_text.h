// Ingredient lines as other recipe sources write them ("200 g bloem", "1 1/2 cups milk", "3 large eggs") split into
// the program's amount, unit and product, and products found in the catalogue by a name written another way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kitchen/units.h"

struct TIngredientSplit {
    Quantity Amount = 0; // 0: the line gives none ("zout naar smaak")
    std::u16string Unit; // the program's unit text ("g", "ml", "el", "stuk,stuks"); empty: pieces or none
    std::u16string Product;
    std::u16string Note;     // what the line said besides, and what the split changed ("1 cup = 240 ml", "2-3")
    bool Understood = false; // an amount (or none) and a product were found
};

// Splits one ingredient text. A range "2-3" takes the larger amount (what to buy); cups, spoons, ounces and pounds
// become millilitres, spoons or grams with the conversion in Note; words of size ("large", "grote") and what follows
// a comma or stands in brackets go to Note. Understood is false when no product is left.
TIngredientSplit SplitIngredientText(std::u16string_view Text);

// The key a product name is compared by: lower case, accents and punctuation gone, single spaces, and a plural
// ending taken off each word ("Uien" and "ui", "Tomatoes" and "tomato" give the same key).
std::u16string ProductKey(std::u16string_view Name);
