// The dish editor (TfoDishEdit): one dish of a person's own cookbook with its book, name, categories, page, picture,
// persons and their word, ingredient lines and preparation text, or a new dish, typed or imported from a dish file.
// What it changes goes into the dish containers and marks the book; the caller writes the book.
#pragma once

#include <cstdint>

// Edits the dish DishId (0: a new dish in the book NewDish chose). Editable false shows it read-only. True when it
// was saved; DishId then holds the saved dish's id (another one when it was saved into another book).
bool EditDish(uint32_t &DishId, bool Editable);
// A new dish in the book BookId (0: the person chooses); its id, or 0 when cancelled.
uint32_t NewDish(uint32_t BookId);
