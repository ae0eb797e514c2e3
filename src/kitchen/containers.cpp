#include "kitchen/containers.h"

TRxP rxProducts, rxAreas, rxShops;
TRxP rxBooks, rxDishes, rxIngs, rxDishTexts, rxDishPics, rxDishComments, rxBookPics, rxCategories;
TRxP rxPlanning, rxExtraNeeds, rxToMake, rxSpecNames, rxSpecItems, rxSpecExtras, rxSpecWork, rxSpecWorkExtras;
TRxP rxShopList, rxListView;
