// Only for the grid model's own sources (gx.cpp, gx_filters.cpp): what one of them calls in the other.
#pragma once

#include "grid/gx.h"

// Builds the rows of the grid's row list: owner filter, column filters, word filter, sort. The rows kept.
int GxBuildRows(TGx &Gx);
// The model's answers to a header click, a popup and a key press.
void GxHeaderClick(TGx &Gx);
void GxPopup(TGx &Gx);
bool GxKeyPress(TGx &Gx, QKeyEvent *Event);
// The first field item of the column entry Field, or nil.
TGxDrawDef *GxFirstField(TGx &Gx, int Field);
// The text or number of an item for a line, as filters and sorting take it.
std::u16string GxItemText(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex);
double GxItemNumber(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex, uint32_t LineId);
TTextPtr GxLine(TGx &Gx, int LineIndex);
uint32_t GxLineId(TGx &Gx, int LineIndex);
