// Two small windows around a dish: its rating and comment (TfoComment) and the choice of a product name that occurs
// in recipes (TfoIngSel, for the ingredient filter of the dish list).
#pragma once

#include <cstdint>
#include <string>

// Shows the rating window; true on Ok (the changes, if any, are stored and the book marked).
bool RateDish(uint32_t DishId);
// Lets the person choose a product name; Name is the preset and receives the choice. True when one was chosen.
bool SelectProduct(std::u16string &Name);
