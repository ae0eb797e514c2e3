#include "kitchen/containers.h"

#include "foundation/fields.h"

TRxP rxProducts, rxAreas, rxShops;
TRxP rxBooks, rxDishes, rxIngs, rxDishTexts, rxDishPics, rxDishComments, rxBookPics, rxCategories;
TRxP rxPlanning, rxExtraNeeds, rxToMake, rxSpecNames, rxSpecItems, rxSpecExtras, rxSpecWork, rxSpecWorkExtras;
TRxP rxShopList, rxListView;

bool ReaderMayRead(TTextPtr Header) {
    return !(FieldInt(Header, 0) >= 2 && FieldInt(Header, 1) >= 2);
}
