// The ingredient line editor: one product, amount and unit, typed or picked from the catalogue and the known units.
// A product the catalogue lacks, or one without area, is completed in the product editor before the line is taken,
// so that every ingredient can be placed on the shopping list.
#pragma once

#include <string>

// Edits an ingredient line [flags, product, amount, unit]; an empty Line is a new one. On Ok Line becomes the edited
// line (the amount in the stored form, the flags kept) and the result is true. A text line is refused at once.
bool EditIngredient(std::u16string &Line);
// Set by "Ok + Add": the caller opens the editor with an empty line again, until the first cancel.
extern bool IngredientAddAnother;
