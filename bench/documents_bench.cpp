// Rendering the built-in pages: a dish page of 12 ingredients, a shopping list of 300 products, a dish with a picture
// of a megabyte.
#include <benchmark/benchmark.h>

#include <string>

#include "documents/builders.h"
#include "documents/html.h"
#include "documents/html_template.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/shop_list.h"
#include "records/rx_make_line.h"

namespace {

constexpr uint32_t kDish = 1;

// Calls RxNew on all seven containers before adding lines, including the two that get none here,
// so a page does not depend on what an earlier benchmark put there. The ingredients, text and
// picture carry kDish, the same id as the dish line.
void MakeDish(size_t PictureBytes) {
    for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
        RxNew(*P, rxIds4, 0);
    RxAddLine(rxBooks, RxMakeLine({u"", u"", 0, u"46000.5", u"Hollandse pot", u"Mandolo", u"", 1}, kFieldSep), 1);
    RxAddLine(rxDishes, RxMakeLine({1, 1, u"Erwtensoep met rookworst", 4, u"Soep", 12, 4}, kFieldSep), kDish);
    for (int I = 0; I < 12; ++I)
        RxAddLine(rxIngs,
                  RxMakeLine({I == 6 ? 1 : 0, u"Ingrediënt " + IntStrNZ(I + 1), 250, I % 2 ? u"g" : u"stuk,stuks"},
                             kFieldSep),
                  kDish);
    std::u16string Text;
    for (int I = 0; I < 8; ++I)
        Text += u"Snijd de groente in kleine stukjes en laat alles zachtjes garen.\r\n";
    RxAddLine(rxDishTexts, Text, kDish);
    if (PictureBytes) {
        // One repeated byte stands in for image data. Base64 writes four characters for three
        // bytes, so 1,048,576 bytes become about 1.4 million characters in the line.
        const std::string Bytes(PictureBytes, '\x5A');
        RxAddLine(rxDishPics, u"jpg" + std::u16string(1, kFieldSep) + StreamToBase64(Bytes.data(), Bytes.size()),
                  kDish);
    }
}

void BM_DishPage(benchmark::State &State) {
    MakeDish(0);
    const std::u16string Template = GetTemplate(u"dish_browser");
    for (auto _ : State) {
        // The page is left in the global HtmlOut, not returned, so that is what the benchmark
        // hands to DoNotOptimize to keep the work from being dropped.
        RenderDish(Template, kDish, 0);
        benchmark::DoNotOptimize(HtmlOut.data());
    }
}
BENCHMARK(BM_DishPage);

void BM_DishPagePicture1MB(benchmark::State &State) {
    MakeDish(1 << 20);
    const std::u16string Template = GetTemplate(u"dish_browser");
    // A global that keeps its value after this benchmark ends. It is set before the loop, so each
    // round renders with the same setting.
    PicSize = 2;
    for (auto _ : State) {
        RenderDish(Template, kDish, 0);
        benchmark::DoNotOptimize(HtmlOut.data());
    }
    State.counters["page_chars"] = static_cast<double>(HtmlOut.size());
}
BENCHMARK(BM_DishPagePicture1MB);

void BM_ShopList300(benchmark::State &State) {
    // Range 1: after a dish page with a picture of a megabyte, which should cost the list page nothing.
    if (State.range(1)) {
        MakeDish(1 << 20);
        PicSize = 2;
        // Rendered once outside the timed loop, so its own cost is not counted; only what it
        // leaves behind, such as a large HtmlOut, can affect the list.
        RenderDish(GetTemplate(u"dish_browser"), kDish, 0);
    }
    RxNew(rxListView, rxNoIds, 0);
    RxNew(rxShopList, rxNoIds, 0);
    // Two shops of ten areas with 15 products each make the 300 products, and with the headings 2
    // + 20 + 300 = 322 lines. The first field tells the kinds apart: 1 for a shop, 2 for an area,
    // 3 for a product.
    for (int Shop = 0; Shop < 2; ++Shop) {
        RxAddLine(rxListView, RxMakeLine({1, u"Winkel " + IntStrNZ(Shop + 1)}, kFieldSep), 0);
        for (int Area = 0; Area < 10; ++Area) {
            RxAddLine(rxListView, RxMakeLine({2, u"Afdeling " + IntStrNZ(Area + 1)}, kFieldSep), 0);
            for (int P = 0; P < 15; ++P)
                RxAddLine(rxListView, RxMakeLine({3, u"Product " + IntStrNZ(P + 1), u"2 stuks + 300 g"}, kFieldSep), 0);
        }
    }
    const std::u16string Template = GetTemplate(State.range(0) == 0   ? u"slist_browser"
                                                : State.range(0) == 1 ? u"slist_viewer"
                                                                      : u"slist_cloud");
    for (auto _ : State) {
        RenderShopList(Template);
        benchmark::DoNotOptimize(HtmlOut.data());
    }
    State.SetLabel(std::string(State.range(0) == 0   ? "slist_browser"
                               : State.range(0) == 1 ? "slist_viewer"
                                                     : "slist_cloud") +
                   (State.range(1) ? ", after a large dish page" : ""));
}
// The last pair repeats the first template after the large dish page, so its time is to be
// compared with that of the first pair.
BENCHMARK(BM_ShopList300)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1});

} // namespace
