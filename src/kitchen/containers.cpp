/*
 * Holds the kitchen's shared containers, tells from a header line whether a data file may be read,
 * and gathers a message for each one that could not.
 */
#include "kitchen/containers.h"

#include "foundation/fields.h"
#include "foundation/files.h"

TRxP rxProducts, rxAreas, rxShops;
TRxP rxBooks, rxDishes, rxIngs, rxDishTexts, rxDishPics, rxDishComments, rxBookPics, rxCategories;
TRxP rxPlanning, rxExtraNeeds, rxToMake, rxSpecNames, rxSpecItems, rxSpecExtras, rxSpecWork, rxSpecWorkExtras;
TRxP rxShopList, rxListView;

bool ReaderMayRead(TTextPtr Header) {
    // Refused only when both numbers are 2 or more: "2, 1" is still read, "2, 2" is not.
    return !(FieldInt(Header, 0) >= 2 && FieldInt(Header, 1) >= 2);
}

std::vector<std::u16string> LoadProblems;

void NoteUnreadable(std::u16string_view FileName, std::u16string_view Reason) {
    std::u16string Line = ExtractFileName(FileName) + u": ";
    Line += Reason.empty() ? std::u16string(u"beschadigd of van een nieuwere versie") : std::u16string(Reason);
    Line += u" (niet gelezen; bij opslaan bewaard als " + ExtractFileName(FileName) + u".damaged)";
    LoadProblems.push_back(std::move(Line));
    NoteDamagedFile(FileName);
}
