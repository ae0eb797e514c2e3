#include "kitchen/shop_list.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/text_compare.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "rx_lines.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class ShopList : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        RxFree(rxUserUnits);
        LoadProducts();
        for (TRxP *P : {&rxDishes, &rxIngs})
            RxNew(*P, rxIds4, 0);
        for (TRxP *P : {&rxPlanning, &rxExtraNeeds})
            RxNew(*P, rxNoIds, 0);
        ShowMemo = false;
        WholePieces = false;
        MultiShop = false;
    }
    // A product with its list mode and area.
    static void Product(const char *Name, int32_t Mode, uint32_t Area) {
        RxAddLine(rxProducts, T(std::to_string(Mode) + "¹" + std::to_string(Area) + "¹" + Name), 0);
    }
    // A dish for Persons with ingredient lines "name¹amount¹unit", planned for Planned persons.
    static void Plan(uint32_t DishId, const char *Persons, std::initializer_list<const char *> Ings,
                     const char *Planned) {
        RxAddLine(rxDishes, T("1¹" + std::to_string(DishId) + "¹Gerecht¹" + Persons), DishId);
        for (const char *I : Ings)
            RxAddLine(rxIngs, T(std::string("¹") + I), DishId);
        RxAddLine(rxPlanning, T(std::to_string(DishId) + "¹¹Gerecht¹" + Planned), 0);
    }
    static void Need(const char *Line) { RxAddLine(rxExtraNeeds, T(std::string("¹") + Line), 0); }
    // The list's lines as the person reads them: area, flags, product, amount (not what is kept for booking).
    static std::vector<std::string> Shown() {
        std::vector<std::string> Out;
        for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
            const TTextPtr L = RxLineAt(rxShopList, I);
            std::string Line = U8(FieldStr(L, slArea)) + "¹" + U8(FieldStr(L, slFlags)) + "¹" +
                               U8(FieldStr(L, slName)) + "¹" + U8(FieldStr(L, slText));
            while (Line.ends_with("¹"))
                Line.resize(Line.size() - std::string("¹").size());
            Out.push_back(Line);
        }
        return Out;
    }
    // The list view without its product lines' phone ids (a test of their own checks those).
    static std::vector<std::string> View() {
        BuildListView();
        std::vector<std::string> Out = Lines(rxListView);
        for (std::string &L : Out)
            if (L.starts_with("3")) {
                L.erase(L.rfind("¹p"));
                while (L.ends_with("¹"))
                    L.erase(L.size() - std::string("¹").size());
            }
        return Out;
    }
};

TEST_F(ShopList, AmountsAddUpPerKindOfUnit) {
    Product("Bloem", lmBuy, 8);
    Plan(1, "4", {"bloem¹250¹g", "Tomaten¹2¹blik,blikken", "tomaten¹300¹g", "zout¹0¹g"}, "6");
    Need("Bloem¹0.5¹kg");
    Need("Tomaten");
    RxAddLine(rxExtraNeeds, T("1¹Iets lekkers"), 0);
    ShopListKept = true;
    ComputeShopList();
    EXPECT_FALSE(ShopListKept);
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "8¹¹Bloem¹875 g", // under the catalogue's name
                           "¹¹Iets lekkers",
                           // no weight per tin: the two cannot be added, and both say so
                           "¹4¹Tomaten¹450 g (geen gewicht per blik voor tomaten)",
                           "¹4¹Tomaten¹3 blikken (geen gewicht per blik voor tomaten)",
                           "¹¹zout¹ g",
                       }));
}

// A line's id on the phone page names its product (case aside) and its place among that product's lines, never its
// amount: what a phone ticked off finds its line after the amount changed.
TEST_F(ShopList, APhoneIdNamesTheProductNotTheAmount) {
    Plan(1, "4", {"Tomaten¹2¹blik,blikken", "tomaten¹300¹g", "Ui¹2"}, "4");
    ComputeShopList();
    const auto Ids = [] {
        std::map<std::string, std::vector<std::string>> ByText;
        for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
            ByText[U8(LowerText(FieldStr(RxLineAt(rxShopList, I), slName)))].push_back(U8(PhoneLineId(I)));
        return ByText;
    };
    const auto Before = Ids();
    ASSERT_EQ(Before.at("tomaten").size(), 2u);
    EXPECT_EQ(Before.at("tomaten")[1], Before.at("tomaten")[0] + "-2");
    EXPECT_EQ(Before.at("tomaten")[0].size(), 17u);
    EXPECT_NE(Before.at("tomaten")[0], Before.at("ui")[0]);
    // Planned for more persons, and a line's amount written over by hand: the same ids.
    RxReplaceLine(rxPlanning, u"8", 0, plPersons, -1);
    ComputeShopList();
    RxReplaceLine(rxShopList, u"3 stuks", RxFindText(rxShopList, u"Ui", slName, 0), slText, -1);
    EXPECT_EQ(Ids(), Before);
    PhoneBought = {Utf8ToText(Before.at("ui")[0])};
    EXPECT_TRUE(BoughtOnPhone(RxFindText(rxShopList, u"Ui", slName, 0)));
    PhoneBought.clear();
}

// "Ui 3 + 0,25 stuks + 1 stuk" is 4,25 onions: the forms of a unit, and pieces without one, are one amount.
TEST_F(ShopList, TheFormsOfAUnitAddUp) {
    Plan(1, "1",
         {"Ui¹3", "ui¹0.25¹stuks", "Ui¹1¹stuk", "Tomaten¹1¹blik", "Tomaten¹2¹blikken", "Knoflook¹2¹tenen",
          "Knoflook¹1¹teen,tenen"},
         "1");
    ComputeShopList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"¹¹Knoflook¹3 tenen", "¹¹Tomaten¹3 blikken", "¹¹Ui¹4,25"}));
}

TEST_F(ShopList, ListModes) {
    Product("Zout", lmNever, 8);
    Product("Olie", lmMemo, 8);
    Product("Peper", lmMemo, 8);
    Plan(1, "", {"Zout¹5¹g", "Olie¹1¹el", "Peper¹1¹snufje"}, "1");
    Need("Zout¹1¹kg");
    Need("Peper¹2¹snufje");
    ComputeShopList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"8¹1¹Olie¹1 el", "8¹¹Peper¹3 snufjes", "8¹¹Zout¹1 kg"}));
    EXPECT_EQ(MemoCount(), 0);
    ShowMemo = true;
    EXPECT_EQ(MemoCount(), 1);
    EXPECT_EQ(U8(FieldStr(RxLineAt(rxShopList, MemoLine(0)), slName)), "Olie");
    EXPECT_EQ(MemoLine(1), -1);
}

TEST_F(ShopList, AnExtraNeedIsBoughtWhileADishHasItAsMemo) {
    Product("Zout", lmMemo, 8);
    Plan(1, "1", {"Zout¹5¹g"}, "1");
    Need("Zout¹1¹pak");
    ComputeShopList();
    SetProductFacts(FindProduct(T("Zout").c_str()), {0, 0, {{u"pak", 500 * kQuantityOne}}});
    ComputeShopList();
    ASSERT_EQ(RxCount(rxShopList, 0), 1);
    EXPECT_EQ(RxItemInt(rxShopList, 0, slFlags, -1) & slMemo, 0);
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Basislijst", "2¹Droge voeding", "3¹Zout¹1,01 pakken"}));
}

TEST_F(ShopList, PersonsScaleTheDish) {
    Plan(1, "0", {"Ei¹2"}, "3");              // a dish for 0 persons counts as for 1
    Plan(2, "4", {"Melk¹1¹l"}, "0");          // planned for nobody: nothing
    RxAddLine(rxPlanning, T("99¹¹Weg¹4"), 0); // not loaded: nothing
    Plan(3, "12", {"Suiker¹150¹g"}, "4");     // scaled exactly: 150 × 4 ÷ 12, not 150 × 0,3333
    Plan(4, "6", {"Bloem¹500¹g"}, "4");
    ComputeShopList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"¹¹Bloem¹333,33 g", "¹¹Ei¹6", "¹¹Suiker¹50 g"}));
}

// A shop sells no third of a celeriac: with whole pieces countable amounts are rounded up, weights keep their sums.
TEST_F(ShopList, WholePiecesOnAndOff) {
    Plan(1, "6", {"Knolselderij¹1¹stuk,stuks", "Prei¹5", "Tomaten¹1¹blik,blikken", "Bloem¹500¹g", "Olie¹1¹el"}, "2");
    ComputeShopList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"¹¹Bloem¹166,67 g", "¹¹Knolselderij¹0,33", "¹¹Olie¹0,33 el",
                                                 "¹¹Prei¹1,67", "¹¹Tomaten¹0,33 blik"}));
    WholePieces = true;
    ComputeShopList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"¹¹Bloem¹166,67 g", "¹¹Knolselderij¹1", "¹¹Olie¹0,33 el", "¹¹Prei¹2",
                                                 "¹¹Tomaten¹1 blik"}));
    for (const char *Unit : {"", "stuk,stuks", "Blik", "zak", "clove,cloves"})
        EXPECT_TRUE(CountableUnit(T(Unit))) << Unit;
    for (const char *Unit : {"el", "tl", "snuf", "g", "l"})
        EXPECT_FALSE(CountableUnit(T(Unit))) << Unit;
}

TEST_F(ShopList, OneShop) {
    Product("Brood", lmBuy, 2);
    Product("Kaas", lmBuy, 6);
    Need("Brood¹1");
    Need("Kaas¹200¹g");
    Need("Iets");
    SetShopName(0, u"Alles");
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Alles", "2¹ongedefinieerd", "3¹Iets", "2¹Bakkerij", "3¹Brood¹1",
                                                "2¹Zuivel", "3¹Kaas¹200 g"}));
}

TEST_F(ShopList, SeveralShops) {
    Product("Brood", lmBuy, 2);
    Product("Kaas", lmBuy, 6);
    Need("Brood¹1");
    Need("Kaas¹200¹g");
    Need("Iets");
    MultiShop = true;
    ToggleShop(1);
    ToggleShop(2);
    const int32_t Zuivel = RxFindIndex(rxAreas, 6, 0);
    ToggleAreaInShop(1, Zuivel);
    ToggleAreaInShop(2, Zuivel);
    MoveShop(2, 0);
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Winkel 2", "2¹Zuivel", "3¹Kaas¹200 g", "1¹Basislijst",
                                                "2¹ongedefinieerd", "3¹Iets", "2¹Bakkerij", "3¹Brood¹1", "1¹Winkel 1",
                                                "2¹Zuivel", "3¹Kaas¹200 g"}));
}

// A line sent to another shop, for the planning (an offer elsewhere) or always (the product's own shop): listed under
// that shop alone, in that shop's area order, also where the shop does not carry its area. The planning's choice
// goes first, a shop that is off counts as none, and with one shop nothing moves.
TEST_F(ShopList, ALineSentToAnotherShop) {
    Product("Brood", lmBuy, 2);
    Product("Kaas", lmBuy, 6);
    Product("Melk", lmBuy, 6);
    Need("Brood¹1");
    Need("Kaas¹200¹g");
    Need("Melk¹1¹l");
    MultiShop = true;
    ToggleShop(1);
    ToggleShop(2);
    ToggleAreaInShop(1, RxFindIndex(rxAreas, 6, 0));
    ToggleAreaInShop(2, RxFindIndex(rxAreas, 2, 0));
    SetProductShop(FindProduct(u"Brood"), ShopName(1)); // always at Winkel 1, which has no bakery
    SetWeekShop(u"kaas", ShopName(2));                  // this week at Winkel 2
    ComputeShopList();
    // Zuivel is Winkel 1's alone, Bakkerij the base list's and Winkel 2's.
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Winkel 1", "2¹Bakkerij", "3¹Brood¹1", "2¹Zuivel", "3¹Melk¹1 L",
                                                "1¹Winkel 2", "2¹Zuivel", "3¹Kaas¹200 g"}));
    SetWeekShop(u"Brood", ShopName(2)); // the week's choice goes first
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Winkel 1", "2¹Zuivel", "3¹Melk¹1 L", "1¹Winkel 2", "2¹Bakkerij",
                                                "3¹Brood¹1", "2¹Zuivel", "3¹Kaas¹200 g"}));
    ToggleShop(2); // Winkel 2 is off: Brood goes to its own shop, Kaas to its area's
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Winkel 1", "2¹Bakkerij", "3¹Brood¹1", "2¹Zuivel", "3¹Kaas¹200 g",
                                                "3¹Melk¹1 L"}));
    MultiShop = false;
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Basislijst", "2¹Bakkerij", "3¹Brood¹1", "2¹Zuivel", "3¹Kaas¹200 g",
                                                "3¹Melk¹1 L"}));
    SetWeekShop(u"Brood", u"");
    EXPECT_EQ(U8(WeekShop(u"Brood")), "");
    EXPECT_EQ(U8(WeekShop(u"KAAS")), "Winkel 2");
    WeekShops.clear();
}

// The planning's choice of shop is kept with the planning (read by older programs as a line they skip) and ends with
// a new planning.
TEST_F(ShopList, TheWeeksShopIsKeptWithThePlanningAndEndsWithANewOne) {
    LoadMenus();
    SetWeekShop(u"Kaas", u"Winkel 2");
    MenusModified = true;
    ASSERT_TRUE(SaveMenus());
    WeekShops.clear();
    LoadMenus();
    EXPECT_EQ(U8(WeekShop(u"Kaas")), "Winkel 2");
    NewPlanning();
    EXPECT_TRUE(WeekShops.empty());
}

TEST_F(ShopList, AreasAddedDuringTheRunAreNotLeftOut) {
    const uint32_t Kaas = AddArea(u"Kaaswinkel");
    Product("Oude kaas", lmBuy, Kaas);
    Product("Brood", lmBuy, 2);
    Need("Oude kaas¹1¹stuk");
    Need("Brood¹1");
    ComputeShopList();
    EXPECT_EQ(View(),
              (std::vector<std::string>{"1¹Basislijst", "2¹Bakkerij", "3¹Brood¹1", "2¹Kaaswinkel", "3¹Oude kaas¹1"}));
}

TEST_F(ShopList, HandEditsAndAreas) {
    Product("Melk", lmBuy, 6);
    Need("Melk¹1¹l");
    ComputeShopList();
    const uint32_t Id = AddListItem(T("¹melk¹2¹pak,pakken").c_str());
    EXPECT_EQ(U8(RxFieldOfId(rxShopList, Id, -1, -1)), "6¹6¹Melk¹1 L + 2 pakken¹¹¹ml");
    const uint32_t New = AddListItem(T("¹Chocola¹1").c_str());
    EXPECT_EQ(U8(RxFieldOfId(rxShopList, New, -1, -1)), "¹2¹Chocola¹1¹¹1");
    EXPECT_TRUE(ListHasArea(6));
    EXPECT_FALSE(ListHasArea(0));
    RxReplaceInt(rxProducts, FindProduct(u"Melk"), 0, prArea, -1);
    RxReplaceInt(rxProducts, 7, FindProduct(u"Melk"), prArea, -1);
    RefreshListAreas();
    EXPECT_TRUE(ListHasArea(7));
    EXPECT_FALSE(ListHasArea(6));
}

TEST_F(ShopList, TheListFile) {
    Product("Olie", lmMemo, 8);
    Product("Brood", lmBuy, 2);
    Plan(1, "1", {"Olie¹1¹fles", "Brood¹1"}, "1");
    ASSERT_TRUE(SaveListFile());
    TRxP F;
    ASSERT_TRUE(RxLoad(F, Dir + u"sldata.rx"));
    std::vector<std::string> Got;
    for (int32_t I = 1; I < RxCount(F, 0); ++I)
        Got.push_back(std::to_string(RxLineId(F, I)) + ":" + U8(RxLineAt(F, I)));
    EXPECT_EQ(Got, (std::vector<std::string>{"2:10¹Basislijst", "10:1¹Bakkerij", "10:¹Brood¹1", "3:¹Olie¹1 fles"}));
    EXPECT_EQ(RxLineId(F, 0), 1u);
    EXPECT_EQ(FieldInt(RxLineAt(F, 0), 0), 1);
}

// What is in the house, what a product is sold in and what it weighs, as one product's needs become list lines.
struct NeedCase {
    const char *name;
    std::vector<std::pair<Quantity, const char16_t *>> needs; // amount and unit, as a dish writes them
    std::function<void(int32_t Product)> facts;               // set on the product "Proef"
    std::vector<std::string> lines;                           // text, with " [in huis]" when it is in the house
};

void PrintTo(const NeedCase &C, std::ostream *Out) {
    *Out << C.name;
}

constexpr Quantity G = kQuantityOne;

TProductPack Pack(const char16_t *Text) {
    TProductPack P;
    ReadProductPack(Text, P);
    return P;
}

const NeedCase kNeedCases[] = {
    {"StockComesOff",
     {{750 * G, u"g"}},
     [](int32_t P) { SetProductStock(P, 500 * G, u"g"); },
     {"250 g (in huis 500 g)"}},
    {"StockCoversIt",
     {{750 * G, u"g"}},
     [](int32_t P) { SetProductStock(P, 1 * G, u"kg"); },
     {"750 g (in huis 1 kg) [in huis]"}},
    {"AStapleIsNeverAskedFor", {{5 * G, u"g"}}, [](int32_t P) { SetProductStaple(P, true); }, {"5 g [in huis]"}},
    {"PiecesInStockForGramsNeeded",
     {{300 * G, u"g"}},
     [](int32_t P) {
         SetProductFacts(P, {150 * G, 0, {}});
         SetProductStock(P, 2 * G, u"");
     },
     {"300 g (in huis 300 g) [in huis]"}},
    {"FlourByTheKilo",
     {{100 * G, u"g"}},
     [](int32_t P) { SetProductPacks(P, {Pack(u"pak 1 kg")}); },
     {"1 pak (1 kg) \u2014 nodig 100 g, over 900 g"}},
    {"APackOfAShopThatIsNotThere",
     {{100 * G, u"g"}},
     [](int32_t P) {
         SetProductPacks(P, {Pack(u"pak 1 kg"), Pack(u"zakje 100 g # Nergens")});
     },
     {"1 pak (1 kg) \u2014 nodig 100 g, over 900 g"}},
    {"LeastLeftOverThenFewest",
     {{1300 * G, u"g"}},
     [](int32_t P) {
         SetProductPacks(P, {Pack(u"zak 500 g @ 0,89"), Pack(u"pak 1 kg @ 1,49")});
     },
     {"1 pak (1 kg) + 1 zak (500 g) \u2014 nodig 1,3 kg, over 200 g"}},
    {"PiecesAndGramsOfOnion",
     {{3 * G, u""}, {150 * G, u"g"}},
     [](int32_t P) {
         SetProductFacts(P, {150 * G, 0, {}});
     },
     {"4"}},
    {"GramsAndACupOfFlour",
     {{200 * G, u"g"}, {240 * G, u"ml"}},
     [](int32_t P) {
         SetProductFacts(P, {0, 5500, {}});
     },
     {"332 g"}},
    {"WithoutTheFactBothSayWhatLacks",
     {{3 * G, u""}, {150 * G, u"g"}},
     [](int32_t) {},
     {"150 g (geen gewicht per stuk voor proef)", "3 (geen gewicht per stuk voor proef)"}},
    // Lines that cannot be added up still meet the stock and the staples.
    {"AStapleOfLinesApart",
     {{1000 * G, u"g"}, {2 * G, u"blik,blikken"}},
     [](int32_t P) { SetProductStaple(P, true); },
     {"1 kg [in huis]", "2 blikken [in huis]"}},
    {"StockInALinesOwnUnitNeedsNoFact",
     {{1000 * G, u"g"}, {2 * G, u"blik,blikken"}},
     [](int32_t P) { SetProductStock(P, 2 * G, u"blik"); },
     {"1 kg (geen gewicht per blik voor proef)", "2 blikken (in huis 2 blikken) [in huis]"}},
    {"StockThatFitsNoLineSaysWhy",
     {{750 * G, u"g"}},
     [](int32_t P) { SetProductStock(P, 1 * G, u"pak"); },
     {"750 g (voorraad 1 pak niet afgetrokken: geen gewicht per pak voor proef)"}},
    {"StockLeftAfterOneLineGoesToTheNext",
     {{200 * G, u"g"}, {3 * G, u""}},
     [](int32_t P) { SetProductStock(P, 500 * G, u"g"); },
     {"200 g (in huis 500 g) [in huis]", "3 (geen gewicht per stuk voor proef)"}},
    // Several needs are bought in the product's packs, grams, millilitres or pieces, never in spoons or cups.
    {"ACupAndSpoonsOfFlourInItsPack",
     {{1 * G, u"kopje"}, {2 * G, u"el"}},
     [](int32_t P) {
         SetProductFacts(P, {0, 5500, {}});
         SetProductPacks(P, {Pack(u"pak 1 kg")});
     },
     {"1 pak (1 kg) \u2014 nodig 85,25 g, over 914,75 g"}},
    {"SpoonsAndMillilitresOfCream",
     {{3 * G, u"el"}, {250 * G, u"ml"}},
     [](int32_t P) {
         SetProductFacts(P, {0, 10000, {}});
     },
     {"2,95 dl"}},
    {"SpoonsOfAPowderByWeight",
     {{1 * G, u"kopje"}, {2 * G, u"el"}},
     [](int32_t P) {
         SetProductFacts(P, {0, 5500, {}});
     },
     {"85,25 g"}},
    {"SpoonsOfOilByVolume",
     {{2 * G, u"el"}, {1 * G, u"tl"}},
     [](int32_t P) {
         SetProductFacts(P, {0, 9100, {}});
     },
     {"3,5 cl"}},
    {"OneNeedKeepsItsSpoons", {{2 * G, u"el"}}, [](int32_t) {}, {"2 el"}},
};

class ListLines : public ShopList, public testing::WithParamInterface<NeedCase> {};

TEST_P(ListLines, StockPacksAndFactsMakeTheLine) {
    const NeedCase &C = GetParam();
    Product("Proef", lmBuy, 8);
    const int32_t P = RxCount(rxProducts, 0) - 1;
    C.facts(P);
    std::vector<TListNeed> Needs;
    for (const auto &[Amount, Unit] : C.needs) {
        TListNeed N;
        ParseUnit(ListUnit(Unit), Amount, N.BaseQty, N.Type);
        Needs.push_back(N);
    }
    std::vector<std::string> Got;
    for (const TListLine &L : ListLinesOf(u"Proef", P, Needs))
        Got.push_back(U8(L.Text) + (L.InHouse ? " [in huis]" : ""));
    EXPECT_EQ(Got, C.lines);
}

INSTANTIATE_TEST_SUITE_P(, ListLines, testing::ValuesIn(kNeedCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

// On the list: what is in the house at the end, not in a shop; each shop's part and the whole with their estimated
// price, the sum of the packs chosen.
TEST_F(ShopList, InTheHouseAtTheEndAndPricesSummedUp) {
    Product("Bloem", lmBuy, 8);
    Product("Zout", lmBuy, 8);
    SetProductPacks(FindProduct(T("Bloem").c_str()), {Pack(u"zak 500 g @ 0,89"), Pack(u"pak 1 kg @ 1,49")});
    SetProductStaple(FindProduct(T("Zout").c_str()), true);
    Plan(1, "1", {"Bloem¹1300¹g", "Zout¹5¹g"}, "1");
    ComputeShopList();
    EXPECT_EQ(View(), (std::vector<std::string>{"1¹Basislijst¹geschat € 2,38", "2¹Droge voeding",
                                                "3¹Bloem¹1 pak (1 kg) + 1 zak (500 g) \u2014 nodig 1,3 kg, over 200 g",
                                                "1¹In huis", "2¹In huis: niet kopen", "3¹Zout¹5 g"}));
    EXPECT_EQ(ShopListPrice(), QuantityFromFloat(2.38));
}

// Booking what was bought adds exactly what the lines bring (the packs' content, else the need) and leaves memo lines
// and what is in the house; a cooked dish takes its amounts off; undo puts everything back.
TEST_F(ShopList, BoughtIntoStockAndOutAgainAndUndone) {
    Product("Bloem", lmBuy, 8);
    Product("Gehakt", lmBuy, 8);
    Product("Olie", lmMemo, 8);
    Product("Zout", lmBuy, 8);
    SetProductPacks(FindProduct(T("Bloem").c_str()), {Pack(u"pak 1 kg")});
    SetProductStock(FindProduct(T("Gehakt").c_str()), 100 * G, u"g");
    SetProductStaple(FindProduct(T("Zout").c_str()), true);
    Plan(1, "2", {"Bloem¹300¹g", "Gehakt¹500¹g", "Olie¹2¹el", "Zout¹1¹tl"}, "2");
    ComputeShopList();
    std::vector<TStockChange> Undo;
    EXPECT_EQ(BookBoughtIntoStock(Undo).Booked, 2);
    EXPECT_EQ(ProductStock(FindProduct(T("Bloem").c_str())).Amount, 1000 * G); // the pack, not the 300 g
    EXPECT_EQ(ProductStock(FindProduct(T("Gehakt").c_str())).Amount, 500 * G); // 100 + the 400 bought
    EXPECT_EQ(ProductStock(FindProduct(T("Olie").c_str())).Amount, 0);
    EXPECT_EQ(TakeDishFromStock(1, 2 * G, Undo), 2);
    EXPECT_EQ(ProductStock(FindProduct(T("Bloem").c_str())).Amount, 700 * G);
    EXPECT_EQ(ProductStock(FindProduct(T("Gehakt").c_str())).Amount, 0); // never below zero
    UndoStockChanges(Undo);
    EXPECT_TRUE(Undo.empty());
    EXPECT_EQ(ProductStock(FindProduct(T("Bloem").c_str())).Amount, 0);
    EXPECT_EQ(ProductStock(FindProduct(T("Gehakt").c_str())).Amount, 100 * G);
}

// A booking names every line it leaves out and why; a line put back from "In huis" books what it needs.
TEST_F(ShopList, ABookingNamesWhatItLeftOut) {
    Product("Tomaten", lmBuy, 8);
    Product("Rijst", lmBuy, 8);
    SetProductStock(FindProduct(T("Tomaten").c_str()), 1 * G, u"kg");
    SetProductStock(FindProduct(T("Rijst").c_str()), 1 * G, u"kg");
    Plan(1, "4", {"Tomaten¹2¹blik", "Rijst¹300¹g", "Snoezelkrul¹2"}, "4");
    ComputeShopList();
    AddListItem(T("¹Kaarsen").c_str());
    const int32_t Rice = RxFindText(rxShopList, T("Rijst").c_str(), slName, 0);
    ASSERT_GE(Rice, 0);
    EXPECT_TRUE(RxItemInt(rxShopList, Rice, slFlags, -1) & slInHouse);
    RxReplaceInt(rxShopList, slByHand, Rice, slFlags, -1); // put back on the list, as the window does
    std::vector<TStockChange> Undo;
    const TBooking Done = BookBoughtIntoStock(Undo);
    EXPECT_EQ(Done.Booked, 1);
    EXPECT_EQ(ProductStock(FindProduct(T("Rijst").c_str())).Amount, QuantityFromFloat(1.3));
    EXPECT_EQ(U8(BookingText(Done)), "1 regel is in de voorraad geboekt.\nNiet geboekt:"
                                     "\n\u2022 Snoezelkrul (geen product in de catalogus)"
                                     "\n\u2022 Tomaten (voorraad in kg, gekocht in blikken: geen gewicht per blik)"
                                     "\n\u2022 Kaarsen (geen hoeveelheid om te boeken)");
}

} // namespace
