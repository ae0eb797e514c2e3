// The product catalogue in the program: the catalogue window (areas at the left, products at the right), the editor
// of one product and the window that gives products another area. Every change is made in the catalogue in memory
// and marked modified; it is written when the main window closes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class QComboBox;

// The catalogue window, modal. True when the base list's order of areas was changed.
bool ShowProducts();
// Edits product Id, or with Id 0 adds one in Area named Name (the name then cannot be changed when given). True when
// saved; a new product's id is left in NewProductId.
bool EditProduct(uint32_t Id, uint32_t Area, std::u16string_view Name);
extern uint32_t NewProductId;
// Gives the products Ids one area the person chooses. True when moved.
bool MoveProducts(const std::vector<uint32_t> &Ids);
// Fills Box with the area names in the areas' order, each with its id as data, and chooses AreaId (none when absent).
void FillAreaChooser(QComboBox *Box, uint32_t AreaId);
// The area id chosen in a box filled by FillAreaChooser; 0 for none.
uint32_t ChosenArea(const QComboBox *Box);
