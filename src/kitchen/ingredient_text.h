// Ingredient lines as other recipe sources write them ("200 g bloem", "1 1/2 cups milk", "3 large eggs") split into
// the program's amount, unit and product, and products found in the catalogue by a name written another way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/units.h"

struct TIngredientSplit {
    Quantity Amount = 0; // 0: the line gives none ("zout naar smaak")
    std::u16string Unit; // the program's unit text ("g", "ml", "el", "stuk,stuks"); empty: pieces or none
    std::u16string Product;
    std::u16string Note;     // what the line said besides, and what the split changed ("1 cup = 240 ml", "2-3")
    bool Understood = false; // an amount (or none) and a product were found
    std::vector<std::u16string> More; // further products of a line that names several without amounts ("peper")
    bool Each = false;                // the amount and unit are each product's ("snufje zout en peper")
    std::u16string Spelled;           // the product with its words of size and state ("Geraspte kaas")
};

// Splits one ingredient text as Dutch (and English) recipes write it. Amounts in figures or words ("twee", "een
// halve", "anderhalf"); a range ("2-3", "2 à 3", "2 tot 3") takes the larger amount (what to buy); a multiple ("2x
// 200 g") and a sum of measures ("1 el + 1 tl") are worked out; a unit without an amount is one ("snufje"). Measures
// of another size (cups, kopjes, glazen, ounces, pond, ons) become millilitres or grams with the conversion in Note;
// units a cook counts in keep their own word ("teentje,teentjes"). Words of roughness ("ca.", "evt."), size, state
// and preparation ("fijngehakte", "in blokjes", "om in te bakken", "naar smaak"), what follows a comma and what
// stands in brackets go to Note ("(kokos)melk" is one word). "sap van 1 citroen" buys the lemon. A line of products
// without amounts ("zout en peper") gives the first as Product and the others in More. Understood is false when no
// product is left, and for a heading ("Voor de saus:").
TIngredientSplit SplitIngredientText(std::u16string_view Text);

// Whether Word (in any case) is a unit the splitter takes: a measure or a unit counted in.
bool IsUnitWord(std::u16string_view Word);

// The key a product name is compared by: lower case, accents and punctuation gone, single spaces, and a plural
// ending taken off each word ("Uien" and "ui", "Tomatoes" and "tomato" give the same key).
std::u16string ProductKey(std::u16string_view Name);
