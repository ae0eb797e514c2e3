#include "kitchen/product_facts.h"
#include "kitchen/products.h"

#include <fstream>
#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "kitchen/recipe_import.h"
#include "records/rx_files.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class Products : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        RxFree(rxIngs);
        LoadProducts();
    }
    void Restart() {
        SaveProducts();
        LoadProducts();
    }
    static std::vector<std::string> AreaNames() {
        std::vector<std::string> R;
        for (int32_t I = 0; I < AreaCount; ++I)
            R.push_back(U8(AreaName(I)));
        return R;
    }
    static int32_t AreaIndex(uint32_t Id) { return RxFindIndex(rxAreas, Id, 0); }
};

TEST_F(Products, FirstStartDefaults) {
    EXPECT_EQ(ShopCount, 5);
    EXPECT_EQ(U8(ShopName(0)), "Basislijst");
    EXPECT_EQ(U8(ShopName(4)), "Winkel 4");
    EXPECT_EQ(EnabledShopMask(), 1u);
    EXPECT_EQ(AreaNames(), (std::vector<std::string>{"Allerlei", "Bakkerij", "Diepvries", "Drank", "Droge voeding",
                                                     "Fruit", "Groenten", "Non-food", "Slagerij", "Vis", "Zuivel"}));
    EXPECT_EQ(AreaIdAt(0), 11u);
    EXPECT_EQ(AreaIdAt(6), 1u);
    for (int32_t A = 0; A < AreaCount; ++A)
        EXPECT_TRUE(AreaInShop(0, A));
    for (int32_t K = 0; K < ShopCount; ++K)
        EXPECT_EQ(U8(RxItemStr(rxShops, K, shOrder, -1)), "11²2²10²5²8²7²1²9²3²4²6");
    EXPECT_FALSE(SapModified);
    EXPECT_FALSE(FileExists(Dir + u"sap.rx")); // nothing changed: nothing written
}

TEST_F(Products, ProductsWithoutAreaAreMadeAgainFromIngredients) {
    RxAddLine(rxIngs, T("¹Bloem¹250¹g"), 1);
    RxAddLine(rxIngs, T("1¹Bereiding"), 1); // a text line names no product
    RxAddLine(rxIngs, T("¹bloem¹5¹g"), 2);  // the same product under the plain comparison
    AddMissingProducts();
    ASSERT_EQ(RxCount(rxProducts, 0), 1);
    EXPECT_EQ(U8(RxLineAt(rxProducts, 0)), "¹¹Bloem");
    EXPECT_FALSE(SapModified); // a product without area is not stored: loading changes nothing on disk
    Restart();
    EXPECT_EQ(RxCount(rxProducts, 0), 0);
    AddMissingProducts();
    RxReplaceInt(rxProducts, 2, 0, prArea, -1);
    SapModified = true;
    Restart();
    ASSERT_EQ(RxCount(rxProducts, 0), 1);
    EXPECT_EQ(U8(RxLineAt(rxProducts, 0)), "¹2¹Bloem");
    EXPECT_EQ(FindProduct(u"BLOEM"), 0);

    // A product without an area that the person gave stock, facts or a list mode is what they made of it: kept.
    RxAddLine(rxIngs, T("¹kwarkbollen¹200¹g"), 3);
    RxAddLine(rxIngs, T("¹peper¹1¹snufje"), 3);
    RxAddLine(rxIngs, T("¹zout¹1¹snufje"), 3);
    AddMissingProducts();
    SetProductStock(FindProduct(u"kwarkbollen"), 3 * kQuantityOne, u"stuks");
    SetProductFacts(FindProduct(u"kwarkbollen"), {40 * kQuantityOne, 0, {}});
    RxReplaceInt(rxProducts, lmMemo, FindProduct(u"peper"), prMode, -1);
    SapModified = true;
    RxFree(rxIngs);
    Restart();
    ASSERT_GE(FindProduct(u"kwarkbollen"), 0);
    EXPECT_EQ(RxItemInt(rxProducts, FindProduct(u"kwarkbollen"), prArea, -1), 0);
    EXPECT_EQ(ProductStock(FindProduct(u"kwarkbollen")).Amount, 3 * kQuantityOne);
    EXPECT_EQ(ProductFactsOf(FindProduct(u"kwarkbollen")).PieceGrams, 40 * kQuantityOne);
    ASSERT_GE(FindProduct(u"peper"), 0);
    EXPECT_EQ(RxItemInt(rxProducts, FindProduct(u"peper"), prMode, -1), lmMemo);
    EXPECT_LT(FindProduct(u"zout"), 0); // only a name: made again from the lines when they are there
}

// A long list of ingredients is gone through in two halves at once; the products still come in the order of their
// first lines: one met only in the second half, one in both, and spellings that differ only in a second half's case.
TEST_F(Products, MissingProductsComeInTheOrderOfTheirFirstLines) {
    const int32_t Count = 60000;
    for (int32_t I = 0; I < Count; ++I) {
        std::string Line = "¹Ui¹1";
        if (I == 10) Line = "¹Prei¹1";
        if (I == 40000) Line = "¹Venkel¹1";
        if (I == 40001) Line = "¹prei¹1";
        if (I == 45000) Line = "¹Andijvie¹1";
        if (I == 50000) Line = "¹ANDIJVIE¹1";
        RxAddLine(rxIngs, T(Line), static_cast<uint32_t>(1 + I / 10));
    }
    AddMissingProducts();
    std::vector<std::string> Names;
    for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I)
        Names.push_back(U8(RxItemStr(rxProducts, I, prName, -1)));
    EXPECT_EQ(Names, (std::vector<std::string>{"Ui", "Prei", "Venkel", "Andijvie"}));
}

TEST_F(Products, ShopsComeAndGo) {
    const int32_t Drank = AreaIndex(5);
    RxReplaceInt(rxAreas, 1 | 4, Drank, arMask, -1); // in the base list and in shop 2
    ToggleShop(2);
    EXPECT_EQ(RxItemInt(rxAreas, Drank, arMask, -1), 4);
    EXPECT_EQ(EnabledShopMask(), 1u | 4u);
    ToggleShop(2);
    EXPECT_EQ(RxItemInt(rxAreas, Drank, arMask, -1), 5);
    ToggleShop(0); // the base list cannot be switched off
    EXPECT_TRUE(ShopEnabled(0));
    const int32_t Vis = AreaIndex(4);
    ToggleAreaInShop(0, Vis); // only in the base list: it stays there
    EXPECT_EQ(RxItemInt(rxAreas, Vis, arMask, -1), 1);
    ToggleShop(1);
    ToggleAreaInShop(1, Vis); // a real shop holds it now: it leaves the base list
    EXPECT_EQ(RxItemInt(rxAreas, Vis, arMask, -1), 2);
    ToggleAreaInShop(1, Vis); // and returns when no enabled shop holds it
    EXPECT_EQ(RxItemInt(rxAreas, Vis, arMask, -1), 1);
    ToggleShop(1);
    SetShopName(1, u"Markt");
    SetShopName(1, u"");
    EXPECT_EQ(U8(ShopName(1)), "Markt");
    MoveShop(3, 0);
    EXPECT_EQ(std::vector<int32_t>(ShopOrder, ShopOrder + 5), (std::vector<int32_t>{3, 0, 1, 2, 4}));
    MoveShop(0, 4);
    EXPECT_EQ(std::vector<int32_t>(ShopOrder, ShopOrder + 5), (std::vector<int32_t>{0, 1, 2, 4, 3}));
    MultiShop = true;
    Restart();
    EXPECT_TRUE(MultiShop);
    EXPECT_EQ(U8(ShopName(1)), "Markt");
    EXPECT_EQ(std::vector<int32_t>(ShopOrder, ShopOrder + 5), (std::vector<int32_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(RxItemInt(rxAreas, AreaIndex(5), arMask, -1), 5);
}

TEST_F(Products, AreasAndTheirOrder) {
    EXPECT_EQ(AddArea(u""), 0u);
    EXPECT_EQ(AddArea(u"Kaas"), 12u);
    for (int I = 0; I < 20; ++I)
        EXPECT_NE(AddArea(u"Extra"), 0u);
    EXPECT_EQ(AreaCount, 32);
    EXPECT_EQ(AddArea(u"Te veel"), 0u);

    TRxP List;
    ShopAreasList(List, 0);
    EXPECT_EQ(RxCount(List, 0), 32);
    EXPECT_EQ(U8(RxLineAt(List, 0)), "1¹¹Allerlei");
    EXPECT_EQ(RxLineId(List, 11), 12u); // missing from the order list: after the ordered areas
    EXPECT_EQ(U8(RxLineAt(List, 11)), "1¹99¹Kaas");
    RxMoveLine(List, 11, 0);
    SetShopAreaOrder(List, 0);
    EXPECT_EQ(U8(RxItemStr(rxShops, 0, shOrder, 0)), "12");
    Restart();
    EXPECT_EQ(AreaCount, 32);
    ShopAreasList(List, 0);
    EXPECT_EQ(U8(FieldStr(RxLineAt(List, 0), 2)), "Kaas");
}

TEST_F(Products, AnOrderWithADeletedAreaFallsBackAtTheNextStart) {
    int32_t Index = AreaIndex(3);
    RxDeleteLine(rxAreas, Index);
    AreaCount = RxCount(rxAreas, 0);
    SapModified = true;
    TRxP List;
    ShopAreasList(List, 1); // the remaining areas, in order
    EXPECT_EQ(RxCount(List, 0), 10);
    Restart();
    EXPECT_EQ(U8(RxItemStr(rxShops, 1, shOrder, -1)), "11²2²10²5²8²7²1²9²4²6");
}

TEST_F(Products, DamagedOrNewerFilesAreIgnored) {
    Write("sap.rx", "Rx.2 kapot");
    LoadProducts();
    EXPECT_EQ(AreaCount, 11);
    TRxP Newer;
    RxNew(Newer, rxIds1, 0);
    RxAddLine(Newer, T("2¹2¹1"), 1);
    RxAddLine(Newer, T("12¹¹1¹Nieuw"), 2);
    ASSERT_TRUE(RxSave(Newer, Dir + u"sap.rx", true));
    LoadProducts();
    EXPECT_EQ(AreaCount, 11);
    RxReplaceLine(Newer, u"2", 0, 1, -1); // version 2, but readers of version 1 may still read it
    RxReplaceLine(Newer, u"1", 0, 1, -1);
    ASSERT_TRUE(RxSave(Newer, Dir + u"sap.rx", true));
    LoadProducts();
    EXPECT_EQ(AreaCount, 1);
    EXPECT_TRUE(MultiShop);
    EXPECT_EQ(ShopCount, 5);
}

} // namespace

namespace {

// The catalogue windows' operations: products stored, named once, moved; areas renamed and deleted.
TEST_F(Products, CatalogueChanges) {
    const uint32_t Bakery = AreaIdAt(1);
    const uint32_t Flour = StoreProduct(0, lmBuy, Bakery, u"Bloem");
    const uint32_t Yeast = StoreProduct(0, lmMemo, Bakery, u"Gist");
    ASSERT_NE(Flour, 0u);
    ASSERT_NE(Yeast, Flour);
    EXPECT_EQ(ProductsInArea(Bakery), 2);
    // Only the product itself may keep its name in another case.
    EXPECT_TRUE(ProductNameFree(u"BLOEM", Flour));
    EXPECT_FALSE(ProductNameFree(u"bloem", Yeast));
    EXPECT_FALSE(ProductNameFree(u"Bloem", 0));
    EXPECT_EQ(StoreProduct(Flour, lmNever, Bakery, u"BLOEM"), Flour);
    EXPECT_EQ(StoreProduct(9999, lmBuy, Bakery, u"Nergens"), 0u);
    EXPECT_EQ(U8(RxItemStr(rxProducts, RxFindIndex(rxProducts, Flour, 0), prName, -1)), "BLOEM");
    // A new area of one's own, renamed, ordered in a shop, then deleted: its products lose their area and the shop's
    // order forgets it.
    const uint32_t Own = AddArea(u"Toko");
    RenameArea(Own, u"Toko Oost");
    EXPECT_EQ(U8(AreaName(AreaIndex(Own))), "Toko Oost");
    EXPECT_TRUE(SetProductArea(Yeast, Own));
    EXPECT_FALSE(SetProductArea(9999, Own));
    TRxP Order;
    ShopAreasList(Order, 0);
    RxMoveLine(Order, RxFindIndex(Order, Own, 0), 0);
    SetShopAreaOrder(Order, 0);
    RxFree(Order);
    EXPECT_FALSE(DeleteArea(Bakery)); // built in
    EXPECT_TRUE(DeleteArea(Own));
    EXPECT_EQ(AreaIndex(Own), -1);
    EXPECT_EQ(RxItemInt(rxProducts, RxFindIndex(rxProducts, Yeast, 0), prArea, -1), 0);
    const TTextPtr Base = RxLineAt(rxShops, 0);
    for (int32_t K = 0; K < ItemCount(Base, shOrder); ++K)
        EXPECT_NE(static_cast<uint32_t>(ItemInt(Base, shOrder, K)), Own);
    Restart();
    EXPECT_EQ(ProductsInArea(Bakery), 1);
}

// Stock, staple mark, facts and packs are kept with the product: through an edit of the product, a save and a load;
// a file of before them loads with none, and the line of a product keeps its first fields as before.
TEST_F(Products, StockFactsAndPacksAreKeptWithTheProduct) {
    const uint32_t Flour = StoreProduct(0, lmBuy, AreaIdAt(1), u"Bloem");
    const int32_t I = RxFindIndex(rxProducts, Flour, 0);
    SetProductStock(I, 750 * kQuantityOne, u"g");
    SetProductStaple(I, true);
    SetProductFacts(I, {0, 5500, {{u"kopje", 70 * kQuantityOne}}});
    TProductPack Kilo, Bag;
    ASSERT_TRUE(ReadProductPack(u"pak 1 kg @ 1,49", Kilo));
    ASSERT_TRUE(ReadProductPack(u"zak 2,5 kg # Markt", Bag));
    SetProductPacks(I, {Kilo, Bag});
    StoreProduct(Flour, lmBuy, AreaIdAt(2), u"Bloem"); // the product editor's store
    ASSERT_EQ(RenameProduct(Flour, u"Tarwebloem"), 0);
    ASSERT_EQ(RenameProduct(Flour, u"Bloem"), 0);
    Restart();
    const int32_t J = RxFindIndex(rxProducts, Flour, 0);
    EXPECT_EQ(RxItemInt(rxProducts, J, prArea, -1), static_cast<int32_t>(AreaIdAt(2)));
    const TProductStock Stock = ProductStock(J);
    EXPECT_EQ(Stock.Amount, 750 * kQuantityOne);
    EXPECT_EQ(U8(Stock.Unit), "g");
    EXPECT_TRUE(Stock.Staple);
    const TProductFacts F = ProductFactsOf(J);
    EXPECT_EQ(F.Density, 5500);
    ASSERT_EQ(F.Named.size(), 1u);
    EXPECT_EQ(F.Named[0].Grams, 70 * kQuantityOne);
    const std::vector<TProductPack> Packs = ProductPacks(J);
    ASSERT_EQ(Packs.size(), 2u);
    EXPECT_EQ(U8(ProductPackText(Packs[0])), "pak 1 kg @ 1,49");
    EXPECT_EQ(U8(ProductPackText(Packs[1])), "zak 2,5 kg # Markt");
    EXPECT_EQ(U8(RxItemStr(rxProducts, J, prName, -1)), "Bloem");

    // Stock never goes below zero; an empty stock and the mark taken off leave the fields empty.
    SetProductStock(J, -5 * kQuantityOne, u"g");
    SetProductStaple(J, false);
    EXPECT_EQ(ProductStock(J).Amount, 0);
    EXPECT_FALSE(ProductStock(J).Staple);

    // A product line as older files hold it.
    RxAddLine(rxProducts, T("0¹3¹Rijst"), 0);
    const int32_t Old = RxCount(rxProducts, 0) - 1;
    EXPECT_EQ(ProductStock(Old).Amount, 0);
    EXPECT_TRUE(ProductPacks(Old).empty());
    EXPECT_EQ(ProductFactsOf(Old).PieceGrams, 0);

    // Packs as typed, and how they are refused.
    TProductPack P;
    ASSERT_TRUE(ReadProductPack(u"doos 6", P));
    EXPECT_EQ(P.Amount, 6 * kQuantityOne);
    EXPECT_TRUE(P.Unit.empty());
    for (const char16_t *Bad : {u"pak", u"pak kg", u"1 kg @ duur", u"", u"pak 1e308 kg", u"pak 1 kg\u202E"})
        EXPECT_FALSE(ReadProductPack(Bad, P)) << U8(std::u16string_view(Bad));
    EXPECT_FALSE(ReadProductPack(std::u16string(10000, u'z') + u" 1 kg", P));

    // What one of a unit weighs: for a unit counted in; a weight or a volume unit weighs what it says.
    TNamedWeight Clove;
    ASSERT_TRUE(ReadUnitWeight(u"teen 5 g", Clove));
    EXPECT_EQ(Clove.Grams, 5 * kQuantityOne);
    for (const char16_t *Bad : {u"kg 5 g", u"l 900 g", u"teen\u202E 5 g", u"teen 1e308 kg"})
        EXPECT_FALSE(ReadUnitWeight(Bad, Clove)) << U8(std::u16string_view(Bad));
}

// What a recipe's word means in the catalogue: the same name, its synonym when the catalogue has that product, the one
// product whose name ends in the word; and the area a product new to the catalogue is likely bought in.
TEST_F(Products, ARecipesWordFindsTheCataloguesProductAndANewProductItsArea) {
    ApplyStarterFacts("# naam;gram per stuk;gram per ml;eenheden;afdeling\nPastinaak;150;;;Groenten\nZeezout;;;;\n");
    ReadProductSynonyms("# woord=Product\nboter=Roomboter\nroomboter=Boter\nei=Eieren\n\nzonder teken\n");
    StoreProduct(0, lmBuy, 0, u"Roomboter");
    StoreProduct(0, lmBuy, 0, u"Eieren");
    StoreProduct(0, lmBuy, 0, u"Kruimige aardappelen");
    StoreProduct(0, lmBuy, 0, u"Jonge kaas");
    StoreProduct(0, lmBuy, 0, u"Belegen kaas");
    const TProductKeys Keys;
    const std::pair<const char16_t *, const char *> Words[] = {
        {u"roomboter", "Roomboter"},
        {u"boter", "Roomboter"},
        {u"Ei", "Eieren"},
        {u"aardappelen", "Kruimige aardappelen"},
        {u"kaas", ""},         // two kinds: the recipe's word is no choice between them
        {u"zonder teken", ""}, // a line without "=" means nothing
        {u"margarine", ""},
    };
    for (const auto &[Word, Product] : Words)
        EXPECT_EQ(U8(Keys.Match(Word)), Product) << U8(std::u16string_view(Word));
    EXPECT_EQ(U8(Keys.Exact(u"boter")), "");

    const std::pair<const char16_t *, const char *> Areas[] = {
        {u"Pastinaak", "Groenten"}, // the starter table's area
        {u"Oude kaas", "Zuivel"},   {u"Rundergehakt", "Slagerij"}, {u"Tarwebloem", "Droge voeding"},
        {u"Bloemkool", "Groenten"}, {u"Zeezout", "Droge voeding"}, {u"Snoezelkrul", ""},
        {u"Ui", "Groenten"},
    };
    for (const auto &[Name, Area] : Areas) {
        const uint32_t Id = LikelyArea(Name);
        EXPECT_EQ(Id ? U8(AreaName(AreaIndex(Id))) : "", Area) << U8(std::u16string_view(Name));
    }
    // A product just made takes its area and the table's facts; one the person gave an area keeps it.
    const uint32_t Parsnip = StoreProduct(0, lmBuy, 0, u"Pastinaak");
    CompleteNewProduct(RxFindIndex(rxProducts, Parsnip, 0));
    const int32_t P = RxFindIndex(rxProducts, Parsnip, 0);
    EXPECT_EQ(U8(AreaName(AreaIndex(RxItemInt(rxProducts, P, prArea, -1)))), "Groenten");
    EXPECT_EQ(ProductFactsOf(P).PieceGrams, 150 * kQuantityOne);
    const uint32_t Bakery = AreaIdAt(1);
    const uint32_t Cheese = StoreProduct(0, lmBuy, Bakery, u"Kaasbroodje kaas");
    CompleteNewProduct(RxFindIndex(rxProducts, Cheese, 0));
    EXPECT_EQ(RxItemInt(rxProducts, RxFindIndex(rxProducts, Cheese, 0), prArea, -1), static_cast<int32_t>(Bakery));
    ReadProductSynonyms("");
    ApplyStarterFacts("");
}

// The shipped starter table weighs every counted unit that recipes of the sample book and of real Dutch pages count
// these products in, so that "2 tenen" and "3 teentjes" knoflook are one line and a tin of tomatoes has a weight.
TEST_F(Products, TheStarterTableWeighsTheUnitsRecipesCountIn) {
    std::ifstream F(std::string(MANDOLO_TEST_DATA) + "/../deploy/deployz/Productfeiten.txt", std::ios::binary);
    ASSERT_TRUE(F);
    const std::string Table((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    ApplyStarterFacts(Table);
    const std::pair<const char16_t *, const char16_t *> Used[] = {
        {u"Knoflook", u"teen"},         {u"Knoflook", u"teentjes"},    {u"Tomaten", u"blik"},
        {u"Tomatenpuree", u"blikje"},   {u"Peterselie", u"bos"},       {u"Peterselie", u"bosje"},
        {u"Koriander", u"bosje"},       {u"Munt", u"bosje"},           {u"Tijm", u"takje"},
        {u"Rozemarijn", u"takje"},      {u"Basilicum", u"takje"},      {u"Prei", u"stengel"},
        {u"Bleekselderij", u"stengel"}, {u"Bladerdeeg", u"vel"},       {u"Bladerdeeg", u"rol"},
        {u"Kipfilet", u"plakje"},       {u"Roomboter", u"klontje"},    {u"Laurierblad", u"blaadje"},
        {u"Bouillonblokje", u"blokje"}, {u"Zout", u"snufje"},          {u"Kaneel", u"snufje"},
        {u"Nasikruiden", u"zakje"},     {u"Augurken", u"pot"},         {u"Witte wijn", u"dopje"},
        {u"Melk", u"scheutje"},         {u"Geraspte kaas", u"handje"},
    };
    for (const auto &[Name, Unit] : Used) {
        const uint32_t Id = StoreProduct(0, lmBuy, 0, Name);
        CompleteNewProduct(RxFindIndex(rxProducts, Id, 0));
        Quantity Grams = 0;
        std::u16string Missing;
        EXPECT_TRUE(ConvertAmount(kQuantityOne, ListUnit(Unit), u"g", ProductFactsOf(RxFindIndex(rxProducts, Id, 0)),
                                  Grams, Missing))
            << U8(std::u16string_view(Name)) << " " << U8(std::u16string_view(Unit)) << ": " << U8(Missing);
        EXPECT_GT(Grams, 0);
    }
    ApplyStarterFacts("");
}

} // namespace
