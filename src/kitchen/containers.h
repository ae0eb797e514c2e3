// The kitchen's containers: loaded at start, changed in place by the windows, written by the saves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/rx_memory.h"

// Products and shops (sap.rx).
extern TRxP rxProducts; // id: product; fields: list mode, area id, name
extern TRxP rxAreas;    // id: area; fields: (empty), shop mask, name
extern TRxP rxShops;    // no ids; fields: flags, name, area order (items)

// Cookbooks and dishes.
extern TRxP rxBooks;
extern TRxP rxDishes;
extern TRxP rxIngs;
extern TRxP rxDishTexts;
extern TRxP rxDishPics;
extern TRxP rxDishComments;
extern TRxP rxBookPics;
extern TRxP rxCategories;

// Planning and special menus.
extern TRxP rxPlanning;
extern TRxP rxExtraNeeds;
extern TRxP rxToMake;
extern TRxP rxSpecNames;
extern TRxP rxSpecItems;
extern TRxP rxSpecExtras;
extern TRxP rxSpecWork;
extern TRxP rxSpecWorkExtras;

// The shopping list.
extern TRxP rxShopList;
extern TRxP rxListView;

// A data file's header line starts with its version and the lowest version of a reader that may read it; this
// program is version 1 and refuses files that only readers of version 2 or more may read.
bool ReaderMayRead(TTextPtr Header);

// What the last load could not read, one line per file ("Menus.rx: ..."), for the person to see once.
extern std::vector<std::u16string> LoadProblems;
// Notes a data file that exists but could not be read (Reason: why, or empty for "damaged or of a newer version"): it
// joins LoadProblems, and the next save of that name keeps the file aside as NAME.damaged before writing.
void NoteUnreadable(std::u16string_view FileName, std::u16string_view Reason);
