// Any template: rendering ends, stays within the text and the kitchen data, and writes no more than the text and the
// values of its placeholders allow.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/html_template.h"
#include "foundation/fields.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "records/rx_make_line.h"

namespace {

void MakeKitchen() {
    for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
        RxNew(*P, rxIds4, 0);
    for (TRxP *P : {&rxPlanning, &rxListView, &rxShopList, &rxSpecWork})
        RxNew(*P, rxNoIds, 0);
    RxAddLine(rxBooks, RxMakeLine({u"", u"", 0, u"46000.5", u"Boek", u"Kok", u"HP", 1}, kFieldSep), 1);
    RxAddLine(rxDishes, RxMakeLine({1, 7, u"Soep", 4, u"", 12, 3}, kFieldSep), 5);
    for (int I = 0; I < 5; ++I)
        RxAddLine(rxIngs, RxMakeLine({I == 2 ? 1 : 0, u"ding", 100, u"g"}, kFieldSep), 5);
    RxAddLine(rxDishTexts, u"<p>Kook <b>alles</b></p>", 5);
    RxAddLine(rxDishPics, u"png\x01QUJD", 5);
    for (const char16_t *Line : {u"1\x01Markt", u"2\x01Groente",
                                 u"3\x01prei\x01"
                                 u"2",
                                 u"1\x01"
                                 u"Bakker",
                                 u"3\x01"
                                 u"brood"})
        RxAddLine(rxListView, Line, 0);
    RxAddLine(rxShopList,
              u"8\x01"
              u"1\x01zout\x01"
              u"5 g",
              1);
    RxAddLine(rxPlanning,
              u"5\x01"
              u"0\x01Soep\x01"
              u"2",
              0);
    RxAddLine(rxPlanning,
              u"\x01"
              u"1\x01maandag",
              0);
    ShowMemo = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    static const bool Made = (MakeKitchen(), true);
    (void)Made;
    if (Size > 4096) return 0;
    const std::u16string Template = Utf8ToText(std::string_view(reinterpret_cast<const char *>(Data), Size));
    RenderMenu(Template, false);
    RenderShopList(Template);
    RenderDish(Template, 5, 0);
    // Every code unit of the text is written at most once per loop item; five levels of loops of at most five items
    // and values of a few hundred units bound the page.
    if (HtmlOut.size() > 4000 * (Template.size() + 1)) std::abort();
    return 0;
}
