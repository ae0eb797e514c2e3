#include "kitchen/kitchen.h"

#include <cctype>

#include <algorithm>

#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "kitchen/book_files.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class SampleData : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        for (const char *F : {"Kookboek.brx", "Cat.txt", "Productfeiten.txt", "Synoniemen.txt"}) {
            TMemPtr Data;
            size_t Size;
            ASSERT_TRUE(LoadFileToMem(Data, Size, Utf8ToText(std::string(MANDOLO_DEPLOYZ) + "/" + F)));
            ASSERT_TRUE(SaveMemToFile(Data.get(), Size, Path(F)));
        }
        DataFolder = Dir;
    }
    // Every data file as id:line texts, so that two writes can be compared.
    std::vector<std::string> Files() {
        std::vector<std::string> R;
        for (const char *F : {"sap.rx", "booklist.rx", "Kookboek.brx", "Menus.rx"}) {
            TRxP P;
            EXPECT_TRUE(RxLoad(P, Path(F))) << F;
            for (int32_t I = 0; I < RxCount(P, 0); ++I)
                R.push_back(std::string(F) + ":" + std::to_string(RxLineId(P, I)) + ":" + U8(RxLineAt(P, I)));
        }
        return R;
    }
};

TEST_F(SampleData, TheSampleBookLoadsAndGivesAShoppingList) {
    LoadAllData();
    ASSERT_EQ(RxCount(rxBooks, 0), 1);
    EXPECT_GE(RxCount(rxDishes, 0), 15);
    EXPECT_LE(RxCount(rxDishes, 0), 25);
    const std::u16string Key = RxItemStr(rxBooks, 0, bkKey, -1);
    const std::u16string Stored = u"\x01\x01\x01" + Key +
                                  u"\x01"
                                  u"1";
    const uint32_t Soup = ResolveDish(Stored.c_str());
    ASSERT_NE(Soup, 0u);
    AddPlanningDish(rxPlanning, Soup);
    RxReplaceLine(rxPlanning, u"12", 0, plPersons, -1); // twice the recipe
    ComputeShopList();
    const int32_t Peas = RxFindText(rxShopList, u"Spliterwten", slName, 0);
    ASSERT_GE(Peas, 0);
    EXPECT_EQ(U8(RxItemStr(rxShopList, Peas, slText, -1)), "1 kg");
    BuildListView();
    EXPECT_EQ(U8(RxItemStr(rxListView, 0, 1, -1)), "Basislijst");
    EXPECT_GE(RxCount(rxListView, 0), 8);
}

TEST_F(SampleData, EveryDishPlannedGivesAListWithEachProductOnceInOneUnit) {
    LoadAllData();
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        AddPlanningDish(rxPlanning, RxLineId(rxDishes, I));
    ComputeShopList();
    // One product, one name: no name is another's plural ("Ui"/"Uien") or a kind of it ("Melk"/"Volle melk").
    std::vector<std::string> Names;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I) {
        const std::string Name = U8(RxItemStr(rxShopList, I, slName, -1));
        EXPECT_EQ(U8(RxItemStr(rxShopList, I, slText, -1)).find(" + "), std::string::npos) << Name; // one unit
        // With the shipped facts every product's units add up: none stays apart naming a fact it lacks.
        EXPECT_EQ(std::count(Names.begin(), Names.end(), Name), 0)
            << Name << " " << U8(RxItemStr(rxShopList, I, slText, -1));
        Names.push_back(Name);
    }
    auto Lower = [](std::string S) {
        for (char &C : S)
            C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        return S;
    };
    for (const std::string &A : Names)
        for (const std::string &B : Names)
            if (&A != &B) {
                const std::string L = Lower(A), M = Lower(B);
                EXPECT_FALSE(M.rfind(L, 0) == 0 && (M == L + "en" || M == L + "s" || M == L + "n")) << A << " / " << B;
                EXPECT_FALSE(M.size() > L.size() && M.compare(M.size() - L.size() - 1, std::string::npos, " " + L) == 0)
                    << A << " / " << B;
            }
}

// The shipped table of what products weigh: every line reads, the sample's products get their facts, the needs of
// one product in several units become one line, and facts the person set are not overwritten.
TEST_F(SampleData, TheShippedFactsAddMixedUnitsIntoOneLine) {
    std::string Table;
    ASSERT_TRUE(ReadRegularFile(Table, Path("Productfeiten.txt"), 1u << 20));
    int Lines = 0;
    std::set<std::string> Areas;
    for (size_t B = 0; B < Table.size();) {
        const size_t E = std::min(Table.find('\n', B), Table.size());
        const std::string Line = Table.substr(B, E - B);
        B = E + 1;
        if (Line.empty() || Line[0] == '#') continue;
        ++Lines;
        EXPECT_EQ(std::count(Line.begin(), Line.end(), ';'), 4) << Line;
        Areas.insert(Line.substr(Line.rfind(';') + 1));
    }
    EXPECT_GE(Lines, 200);
    LoadAllData();
    // Every product's area is one of the standard areas.
    for (const std::string &Area : Areas) {
        bool Known = false;
        for (int32_t I = 0; I < AreaCount; ++I)
            Known = Known || U8(AreaName(I)) == Area;
        EXPECT_TRUE(Known) << Area;
    }
    const int32_t Onion = FindProduct(u"Ui");
    ASSERT_GE(Onion, 0);
    EXPECT_EQ(ProductFactsOf(Onion).PieceGrams, 150 * kQuantityOne);
    SetProductFacts(Onion, {100 * kQuantityOne, 0, {}}); // the person's own
    ASSERT_TRUE(SaveAllData());
    LoadAllData();
    EXPECT_EQ(ProductFactsOf(FindProduct(u"Ui")).PieceGrams, 100 * kQuantityOne);

    RxAddLine(rxExtraNeeds, T("¹Ui¹3"), 0);
    RxAddLine(rxExtraNeeds, T("¹Ui¹200¹g"), 0);
    RxAddLine(rxExtraNeeds, T("¹Knoflook¹2¹tenen"), 0);
    RxAddLine(rxExtraNeeds, T("¹Knoflook¹1¹bol"), 0);
    ComputeShopList();
    std::vector<std::string> Got;
    for (const char16_t *Name : {u"Ui", u"Knoflook"})
        for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
            if (RxItemStr(rxShopList, I, slName, -1) == Name)
                Got.push_back(U8(std::u16string_view(Name)) + " " + U8(RxItemStr(rxShopList, I, slText, -1)));
    EXPECT_EQ(Got, (std::vector<std::string>{"Ui 5", "Knoflook 1,2 bollen"}));
}

TEST_F(SampleData, AFolderWrittenByTheProgramLoadsBackTheSame) {
    LoadAllData();
    AddPlanningDish(rxPlanning, RxLineId(rxDishes, 0));
    AddDayLine(rxPlanning);
    RxAddLine(rxExtraNeeds,
              u"\x01Melk\x01"
              u"1\x01l",
              0);
    Notes = u"niet vergeten";
    PlanningToSpecial(u"Zondag");
    MarkBookModified(RxLineId(rxBooks, 0), false);
    SapModified = MenusModified = true;
    SaveAllData();
    const std::vector<std::string> First = Files();
    LoadAllData();
    MarkBookModified(RxLineId(rxBooks, 0), false);
    SapModified = MenusModified = true;
    SaveAllData();
    EXPECT_EQ(Files(), First);
    EXPECT_EQ(RxCount(rxPlanning, 0), 2);
    EXPECT_EQ(U8(Notes), "niet vergeten");
}

// A product renamed in the catalogue: the person's own recipes, needs, menus and kept list follow; the published
// sample book is not changed, and its dishes find the product under the old name, also after a restart.
TEST_F(SampleData, ARenameReachesTheOwnDataAndKeepsTheOldNameForPublishedBooks) {
    std::u16string OwnFile;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", OwnFile));
    LoadAllData();
    const int32_t Own = RxFindText(rxBooks, u"Eigen", bkTitle, 0);
    ASSERT_GE(Own, 0);
    ASSERT_TRUE(BookReadOnly(RxLineId(rxBooks, Own == 0 ? 1 : 0))); // the sample is published
    TDishDraft D;
    D.Name = u"Uiensoep", D.Persons = u"2",
    D.Ings = {u"\x01ui\x01"
              u"3"};
    const uint32_t Soup = StoreDish(0, RxLineId(rxBooks, Own), D, false);
    ASSERT_NE(Soup, 0u);
    SaveAllData();
    int32_t PublishedWithOnion = 0;
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        if (RxLineId(rxDishes, I) != Soup && DishHasProducts(RxLineId(rxDishes, I), u"\x01Ui", false))
            ++PublishedWithOnion;
    ASSERT_GT(PublishedWithOnion, 0);
    RxAddLine(rxExtraNeeds,
              u"\x01Ui\x01"
              u"1",
              0);
    RxAddLine(rxSpecExtras,
              u"\x01UI\x01"
              u"2",
              7);
    ShopListKept = true;
    RxNew(rxShopList, rxIds4Serial, 0);
    RxAddLine(rxShopList,
              u"\x01\x01Ui\x01"
              u"1",
              0);
    const uint32_t Onion = RxLineId(rxProducts, FindProduct(u"Ui"));

    EXPECT_EQ(RenameProduct(Onion, u"Rode ui"), PublishedWithOnion);
    EXPECT_EQ(U8(RxItemStr(rxIngs, DishIngredientLines(Soup)[0], igName, -1)), "Rode ui");
    EXPECT_EQ(RxItemInt(rxBooks, Own, bkModified, -1), 1);
    EXPECT_EQ(U8(RxItemStr(rxExtraNeeds, 0, igName, -1)), "Rode ui");
    EXPECT_EQ(U8(RxItemStr(rxSpecExtras, 0, igName, -1)), "Rode ui");
    EXPECT_EQ(U8(RxItemStr(rxShopList, 0, slName, -1)), "Rode ui");
    EXPECT_TRUE(MenusModified);
    EXPECT_EQ(RenameProduct(Onion, u"Spliterwten"), -1); // another product's name
    EXPECT_EQ(RenameProduct(9999, u"Iets"), -1);

    // The old name leads to the product: on the list, one line for the published and the own dish.
    ShopListKept = false;
    RxClear(rxExtraNeeds, 0);
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        AddPlanningDish(rxPlanning, RxLineId(rxDishes, I));
    ComputeShopList();
    EXPECT_LT(RxFindText(rxShopList, u"Ui", slName, 0), 0);
    EXPECT_GE(RxFindText(rxShopList, u"Rode ui", slName, 0), 0);
    // After a restart the old name does not come back as a product of its own.
    ASSERT_TRUE(SaveAllData());
    LoadAllData();
    EXPECT_LT(RxFindText(rxProducts, u"Ui", prName, 0), 0);
    EXPECT_EQ(U8(RxItemStr(rxProducts, FindProduct(u"ui"), prName, -1)), "Rode ui");
    EXPECT_NE(RxItemInt(rxProducts, FindProduct(u"Ui"), prArea, -1), 0);
}

// Saves find a dish's lines through indexes kept between saves: each save writes the lines as they are then, after
// a change in place, a dish added and a reload alike.
TEST_F(SampleData, EachSaveWritesTheDishLinesAsTheyAreThen) {
    std::u16string OwnFile;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", OwnFile));
    LoadAllData();
    const uint32_t Own = RxLineId(rxBooks, RxFindText(rxBooks, u"Eigen", bkTitle, 0));
    TDishDraft D;
    D.Name = u"Uiensoep", D.Persons = u"2",
    D.Ings = {u"\x01ui\x01"
              u"3"};
    const uint32_t Soup = StoreDish(0, Own, D, false);
    ASSERT_TRUE(SaveAllData());
    RxReplaceLine(rxIngs, u"5", DishIngredientLines(Soup)[0], igAmount, -1);
    D.Name = u"Prei", D.Ings = {u"\x01prei\x01"
                                u"1"};
    ASSERT_NE(StoreDish(0, Own, D, false), 0u);
    MarkBookModified(Own, false);
    ASSERT_TRUE(SaveAllData());
    auto Amounts = [] {
        std::vector<std::string> Got;
        for (const char16_t *Name : {u"Uiensoep", u"Prei"}) {
            const int32_t Dish = RxFindText(rxDishes, Name, dsName, 0);
            if (Dish < 0) continue;
            for (const int32_t I : DishIngredientLines(RxLineId(rxDishes, Dish)))
                Got.push_back(U8(RxItemStr(rxIngs, I, igAmount, -1)));
        }
        return Got;
    };
    LoadAllData();
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "1"}));
    // Again after the reload, whose containers may look like the ones before.
    RxReplaceLine(rxIngs, u"7", DishIngredientLines(RxLineId(rxDishes, RxFindText(rxDishes, u"Prei", dsName, 0)))[0],
                  igAmount, -1);
    MarkBookModified(Own, false);
    ASSERT_TRUE(SaveAllData());
    LoadAllData();
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7"}));
}

// The books are read ahead on a helper thread: a damaged one among them is left out with its reason, and every
// other book comes in with its own dishes.
TEST_F(SampleData, ADamagedBookAmongOthersIsLeftOutWithItsReason) {
    const std::vector<std::u16string> Titles = {u"Een", u"Twee", u"Drie", u"Vier"};
    std::vector<std::u16string> Files(Titles.size());
    for (size_t K = 0; K < Titles.size(); ++K)
        ASSERT_TRUE(NewBookFile(Titles[K], u"", Files[K]));
    LoadAllData();
    for (const std::u16string &Title : Titles) {
        TDishDraft D;
        D.Name = u"Soep uit " + Title, D.Persons = u"2",
        D.Ings = {u"\x01ui\x01"
                  u"1"};
        ASSERT_NE(StoreDish(0, RxLineId(rxBooks, RxFindText(rxBooks, Title.c_str(), bkTitle, 0)), D, false), 0u);
    }
    ASSERT_TRUE(SaveAllData());
    const std::string Damaged = Path8(U8(Files[1]));
    ASSERT_EQ(truncate(Damaged.c_str(), 30), 0);

    LoadAllData();
    // The reason comes from the thread that read the file.
    ASSERT_EQ(LoadProblems.size(), 1u);
    EXPECT_EQ(U8(LoadProblems[0]), U8(Files[1]) + ": Ongeldig boek bestand (boek niet geladen)");
    EXPECT_LT(RxFindText(rxBooks, u"Twee", bkTitle, 0), 0);
    for (const std::u16string Title : {u"Een", u"Drie", u"Vier"}) {
        const std::u16string Name = u"Soep uit " + Title;
        const int32_t Dish = RxFindText(rxDishes, Name.c_str(), dsName, 0);
        ASSERT_GE(Dish, 0) << U8(Title);
        const uint32_t Book = static_cast<uint32_t>(RxItemInt(rxDishes, Dish, dsBook, -1));
        EXPECT_EQ(RxItemStr(rxBooks, RxFindIndex(rxBooks, Book, 0), bkTitle, -1), Title);
    }
}

// This program writes each dish's lines right after the dish; a book file from elsewhere may have them anywhere, with
// a second text for a dish and lines of a number no dish has. It comes in as in its own order: each dish with its
// ingredients in order and its first text, picture and comment.
TEST_F(SampleData, ABookFileInAnyLineOrderLoadsAsInItsOwnOrder) {
    auto Dishes = [] {
        std::vector<std::string> R;
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I) {
            const uint32_t Id = RxLineId(rxDishes, I);
            std::string D = U8(RxItemStr(rxDishes, I, dsName, -1));
            for (int32_t K : DishIngredientLines(Id))
                D += " | " + U8(RxLineAt(rxIngs, K));
            for (const TRxP *Extra : {&rxDishTexts, &rxDishPics, &rxDishComments})
                D += " | " + U8(RxFindLine(*Extra, Id, 0));
            R.push_back(D);
        }
        return R;
    };
    LoadAllData();
    const std::vector<std::string> InOrder = Dishes();
    ASSERT_GE(InOrder.size(), 15u);

    // Line ids of a book file: 1 the header, 2 a dish, 3 an ingredient, 4 a text; a dish's lines start with its number.
    TRxP F, Mixed;
    ASSERT_TRUE(RxLoad(F, Path("Kookboek.brx")));
    ASSERT_TRUE(RxNew(Mixed, F->rFlags, 0));
    Mixed->rRecordId = F->rRecordId;
    for (int32_t I = 0; I < RxCount(F, 0); ++I)
        if (RxLineId(F, I) != 2) RxAddLine(Mixed, RxLineAt(F, I), RxLineId(F, I));
    const std::u16string First = FieldStr(RxFindLine(F, 2, 0), 0);
    RxAddLine(Mixed, First + u"\x01Een tweede bereiding", 4);
    RxAddLine(Mixed,
              u"99999\x01\x01spook\x01"
              u"1",
              3);
    for (int32_t I = 0; I < RxCount(F, 0); ++I)
        if (RxLineId(F, I) == 2) RxAddLine(Mixed, RxLineAt(F, I), 2);
    ASSERT_TRUE(RxSave(Mixed, Path("Kookboek.brx"), true));

    LoadAllData();
    EXPECT_EQ(Dishes(), InOrder);
}

// A large book is added in two halves at once, the second on a thread of its own: it loads exactly as when added in
// one walk, with the same dish ids and its units made known in the order of its lines.
TEST_F(SampleData, ABookAddedInTwoHalvesLoadsAsInOneWalk) {
    // A unit and a product new to the catalogue, each met in both halves under a spelling of its own, and a product met
    // only in the second half.
    TRxP F;
    ASSERT_TRUE(RxLoad(F, Path("Kookboek.brx")));
    const int32_t Last = RxFindIndex(F, 3, RxCount(F, 3) - 1), First = RxFindIndex(F, 3, 0);
    RxReplaceLine(F, u"handvol", Last, 4, -1);
    RxReplaceLine(F, u"Handvol", First, 4, -1);
    RxReplaceLine(F, u"kiwano", Last, 2, -1);
    RxReplaceLine(F, u"Kiwano", First, 2, -1);
    RxReplaceLine(F, u"Sterappel", RxFindIndex(F, 3, RxCount(F, 3) - 2), 2, -1);
    ASSERT_TRUE(RxSave(F, Path("Kookboek.brx"), true));
    auto Load = [](int32_t Split) {
        SplitBookLines = Split;
        DishCounter = 0;
        RxFree(rxUserUnits);
        LoadAllData();
        std::vector<std::string> R;
        for (const TRxP *P :
             {&rxDishes, &rxIngs, &rxDishTexts, &rxDishComments, &rxDishPics, &rxUserUnits, &rxProducts})
            for (int32_t I = 0; I < RxCount(*P, 0); ++I)
                R.push_back(std::to_string(RxLineId(*P, I)) + ":" + U8(RxLineAt(*P, I)));
        R.push_back("dishes handed out: " + std::to_string(DishCounter));
        return R;
    };
    const int32_t Usual = SplitBookLines;
    const std::vector<std::string> OneWalk = Load(1 << 30), Halves = Load(1);
    SplitBookLines = Usual;
    EXPECT_EQ(Halves, OneWalk);
    // The two spellings are one unit and one product, under the spelling met first.
    EXPECT_NE(std::find(OneWalk.begin(), OneWalk.end(), "0:Handvol"), OneWalk.end());
    const auto Products = [&](const std::string &Name) {
        return std::count_if(OneWalk.begin(), OneWalk.end(), [&](const std::string &L) { return L.ends_with(Name); });
    };
    EXPECT_EQ(Products("¹Kiwano"), 1);
    EXPECT_EQ(Products("¹kiwano"), 0);
    EXPECT_EQ(Products("¹Sterappel"), 1);
}

// A published book is read, not written: the core refuses to store a dish into it.
TEST_F(SampleData, NoDishIsStoredIntoAPublishedBook) {
    LoadAllData();
    ASSERT_TRUE(BookReadOnly(RxLineId(rxBooks, 0)));
    TDishDraft D;
    D.Name = u"Stiekem", D.Persons = u"1";
    LastError.clear();
    EXPECT_EQ(StoreDish(0, RxLineId(rxBooks, 0), D, false), 0u);
    EXPECT_EQ(U8(LastError), "Boek is niet wijzigbaar!");
    EXPECT_EQ(RxItemInt(rxBooks, 0, bkModified, -1), 0);
}

} // namespace
