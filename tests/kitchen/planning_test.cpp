/*
 * Checks the planning list, the extra needs and the special menus, in memory and through their
 * files. The state lives in global containers and flags such as rxPlanning, rxSpecItems and
 * MenusModified, which the fixture fills again for each test from a small book written to a folder
 * of its own. Products, books and menus are loaded in that order, because menu lines are tied to
 * the dishes loaded at that moment. Failures are read from LastError and LoadProblems, while a
 * recording user interface shows that nothing was reported to the person directly.
 */
#include "kitchen/planning.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/user_interface.h"
#include "kitchen/cookbooks.h"
#include "kitchen/products.h"
#include "recording_ui.h"
#include "records/rx_files.h"
#include "rx_lines.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class Planning : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        SetUserInterface(&Ui);
        DefaultPersons = 0;
        // A book with two dishes: Stamppot for 4 persons, and Appeltaart, whose yield of 1 is
        // counted in taarten. The ingredient line starts with 2, the number of its dish within the
        // book.
        TRxP B;
        RxNew(B, rxIds1, 0);
        B->rRecordId = 2;
        RxAddLine(B, T("1¹1¹¹KEY1¹Boek"), 1);
        RxAddLine(B, T("1¹Stamppot¹4"), 2);
        RxAddLine(B, T("2¹Appeltaart¹1¹¹¹¹taart,taarten"), 2);
        RxAddLine(B, T("2¹¹Appels¹1¹kg"), 3);
        ASSERT_TRUE(RxSave(B, Path("boek.brx"), true));
        LoadProducts();
        LoadAllBooks();
        LoadMenus();
        Stamppot = DishId("Stamppot");
        Taart = DishId("Appeltaart");
    }
    void TearDown() override {
        // Ui is a member of the fixture, so the global pointer to it must be gone before the
        // fixture is.
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    // Looks the id up by name because a load hands out new ids; 0 means that no such dish is
    // loaded.
    static uint32_t DishId(const char *Name) {
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
            if (U8(RxItemStr(rxDishes, I, dsName, -1)) == Name) return RxLineId(rxDishes, I);
        return 0;
    }
    TRecordingUi Ui;
    uint32_t Stamppot = 0, Taart = 0;
};

TEST_F(Planning, DishesAndDefaultPersons) {
    AddPlanningDish(rxPlanning, Stamppot);
    // Numbers of persons are held in ten-thousandths: 60000 is 6. With 0, as before this line, a
    // dish keeps the number from its recipe.
    DefaultPersons = 60000;
    AddPlanningDish(rxPlanning, Stamppot);
    AddPlanningDish(rxPlanning, Taart); // counted in taarten: never the default persons
    // Neither 0 nor an id that no dish has adds a line.
    AddPlanningDish(rxPlanning, 0);
    AddPlanningDish(rxPlanning, 999);
    // Besides the dish id, a line keeps the book's key and the dish's number in that book, by
    // which the dish can be found again once ids have changed.
    EXPECT_EQ(Lines(rxPlanning), (std::vector<std::string>{
                                     std::to_string(Stamppot) + "¹¹Stamppot¹4¹KEY1¹1",
                                     std::to_string(Stamppot) + "¹¹Stamppot¹6¹KEY1¹1",
                                     std::to_string(Taart) + "¹¹Appeltaart¹1¹KEY1¹2",
                                 }));
}

TEST_F(Planning, DayLines) {
    AddDayLine(rxPlanning);
    AddDayLine(rxPlanning);
    const int32_t Today = static_cast<int32_t>(DateTimeNow());
    // A day line keeps its day number in the persons field. The first one is tomorrow, and the
    // next follows the last day in the list.
    EXPECT_EQ(RxItemInt(rxPlanning, 0, plPersons, -1), Today + 1);
    EXPECT_EQ(RxItemInt(rxPlanning, 1, plPersons, -1), Today + 2);
    EXPECT_EQ(RxItemInt(rxPlanning, 1, plKind, -1), pkDay);
    EXPECT_EQ(RxItemStr(rxPlanning, 0, plText, -1), FormatDateTime(u"dddd d mmmm", Today + 1));
    TRxP March;
    RxAddLine(March, T("¹1¹vrijdag 15 maart¹45366"), 0); // 2024-03-15
    // The list goes on from its own last day, 45366, to 45367 and not to tomorrow.
    AddDayLine(March);
    EXPECT_EQ(U8(RxItemStr(March, 1, plText, -1)), "zaterdag 16 maart");
}

TEST_F(Planning, NewPlanningKeepsWhatIsStillToBeMade) {
    RxAddLine(rxPlanning, T("¹1¹dag 1¹100"), 0);
    AddPlanningDish(rxPlanning, Stamppot);
    RxAddLine(rxPlanning, T("¹1¹dag 2¹101"), 0);
    RxAddLine(rxExtraNeeds, T("¹Melk¹1¹l"), 0);
    ShopListKept = true;
    NewPlanning();
    // "dag 1" moves along because a dish stands under it; "dag 2" has none and is dropped.
    EXPECT_EQ(RxCount(rxToMake, 0), 2);
    EXPECT_EQ(U8(RxItemStr(rxToMake, 0, plText, -1)), "dag 1");
    EXPECT_EQ(U8(RxItemStr(rxToMake, 1, plText, -1)), "Stamppot");
    EXPECT_EQ(RxCount(rxPlanning, 0), 0);
    EXPECT_EQ(RxCount(rxExtraNeeds, 0), 0);
    EXPECT_EQ(RxCount(rxShopList, 0), 0);
    EXPECT_FALSE(ShopListKept);
    EXPECT_TRUE(MenusModified);
}

TEST_F(Planning, MenusFileRoundTripAndUnloadedDishes) {
    AddDayLine(rxPlanning);
    AddPlanningDish(rxPlanning, Stamppot);
    // A dish from a book that is not loaded: no id, but its key and number stay.
    RxAddLine(rxPlanning, T("0¹0¹Weg gerecht¹2¹ANDERBOEK¹7"), 0);
    RxAddLine(rxExtraNeeds, T("¹Melk¹1¹l"), 0);
    Notes = u"Boodschappen\r\nvoor zaterdag";
    PlanningToSpecial(u"Verjaardag");
    MenusModified = true;
    SaveMenus();
    // The books go first: LoadMenus looks up each dish by book key and number among the dishes
    // then loaded.
    LoadAllBooks(); // new dish ids
    LoadMenus();
    EXPECT_EQ(Lines(rxPlanning).size(), 3u);
    EXPECT_EQ(RxItemInt(rxPlanning, 1, plDish, -1), static_cast<int32_t>(DishId("Stamppot")));
    // Shows that the ids did change, so the match above comes from a new lookup and not from the
    // number that was saved.
    EXPECT_NE(DishId("Stamppot"), Stamppot);
    EXPECT_EQ(U8(RxLineAt(rxPlanning, 2)), "¹0¹Weg gerecht¹2¹ANDERBOEK¹7"); // kept as it was, without dish
    EXPECT_EQ(Lines(rxExtraNeeds), (std::vector<std::string>{"¹Melk¹1¹l"}));
    EXPECT_EQ(U8(Notes), "Boodschappen\r\nvoor zaterdag");
    EXPECT_EQ(RxCount(rxSpecNames, 0), 1);
    // With an id other than 0, RxCount counts only the lines of that id, here the three planning
    // lines copied into the menu.
    EXPECT_EQ(RxCount(rxSpecItems, RxLineId(rxSpecNames, 0)), 3);
    EXPECT_NE(MenusDate, 0);
    EXPECT_FALSE(MenusModified);
}

TEST_F(Planning, ADamagedMenusFileIsNamedAndKeptAsideBeforeItIsWrittenOver) {
    const std::string Damaged = "Rx.2 but broken";
    Write("Menus.rx", Damaged);
    LoadProblems.clear();
    LoadMenus();
    ASSERT_EQ(LoadProblems.size(), 1u);
    // rfind with position 0 tests for a prefix: the problem starts with the name of the file.
    EXPECT_EQ(U8(LoadProblems[0]).rfind("Menus.rx: ", 0), 0u);
    EXPECT_EQ(RxCount(rxPlanning, 0), 0);
    AddDayLine(rxPlanning);
    MenusModified = true;
    ASSERT_TRUE(SaveMenus());
    EXPECT_EQ(Read("Menus.rx.damaged"), Damaged);
    // Emptied so that the check below sees the second load alone.
    LoadProblems.clear();
    LoadMenus();
    EXPECT_TRUE(LoadProblems.empty());
    EXPECT_EQ(RxCount(rxPlanning, 0), 1);
}

TEST_F(Planning, AFailedSaveIsReportedAndTriedAgain) {
    AddPlanningDish(rxPlanning, Stamppot);
    MenusModified = true;
    ASSERT_TRUE(ForceDir(Path("Menus.rx"))); // a folder in the way: the rename fails
    ClearError();
    EXPECT_FALSE(SaveMenus());
    EXPECT_NE(LastError, u"");
    // The flag stays set after a failure, so the next SaveMenus still has something to write.
    EXPECT_TRUE(MenusModified);
    // rmdir removes only an empty folder, so this also shows that the failed save left nothing
    // inside it.
    ASSERT_EQ(std::system(("rmdir '" + Path8("Menus.rx") + "'").c_str()), 0);
    EXPECT_TRUE(SaveMenus());
    EXPECT_FALSE(MenusModified);
    EXPECT_TRUE(Ui.Errors.empty()); // the caller shows it, once
}

TEST_F(Planning, SpecialMenus) {
    AddPlanningDish(rxPlanning, Stamppot);
    // Making a menu returns its id but does not select it; SelectSpecial does that.
    const uint32_t A = PlanningToSpecial(u"A");
    const uint32_t B = PlanningToSpecial(u"B");
    SelectSpecial(A);
    EXPECT_EQ(U8(SpecCurrentName), "A");
    // Edits go into the working copy rxSpecWork, not straight into the lines of menu A.
    AddPlanningDish(rxSpecWork, Taart);
    SpecWorkModified = true;
    const uint32_t C = CopySpecial(u"C"); // holds the edit not yet committed
    EXPECT_EQ(RxCount(rxSpecItems, C), 2);
    // Copying first commits the edit, so A has both dishes as well, and A stays the selected menu.
    EXPECT_EQ(RxCount(rxSpecItems, A), 2);
    EXPECT_EQ(SpecCurrent, A);
    // Works on the selected menu, so A goes and nothing is selected afterwards; B and C keep their
    // order.
    DeleteSpecial();
    EXPECT_EQ(SpecCurrent, 0u);
    EXPECT_EQ(RxCount(rxSpecItems, A), 0);
    EXPECT_EQ(RxFindIndex(rxSpecNames, B, 0), 0);
    EXPECT_EQ(RxFindIndex(rxSpecNames, C, 0), 1);
    SelectSpecial(C);
    RxFree(rxPlanning);
    SpecialToPlanning();
    EXPECT_EQ(U8(RxItemStr(rxPlanning, 0, plText, -1)), "C");
    EXPECT_EQ(RxItemInt(rxPlanning, 0, plKind, -1), pkText);
    // A text line with the menu's name, then its two dishes.
    EXPECT_EQ(RxCount(rxPlanning, 0), 3);
}

TEST_F(Planning, ExportAndImport) {
    AddPlanningDish(rxPlanning, Stamppot);
    RxAddLine(rxExtraNeeds, T("¹Melk¹1¹l"), 0);
    // Selected first because ExportSpecial takes no id and writes the selected menu.
    SelectSpecial(PlanningToSpecial(u"Feest"));
    ASSERT_TRUE(ExportSpecial(Path("feest.mrx")));
    DefaultPersons = 80000;
    const uint32_t N = ImportSpecial(Path("feest.mrx"));
    ASSERT_NE(N, 0u);
    EXPECT_EQ(U8(RxFieldOfId(rxSpecNames, N, 1, -1)), "Feest");
    // The dish was exported with 4 persons and takes the default of 80000, which is 8.
    EXPECT_EQ(RxIntOfId(rxSpecItems, N, plPersons, -1), 8);
    EXPECT_EQ(RxIntOfId(rxSpecItems, N, plDish, -1), static_cast<int32_t>(Stamppot));
    EXPECT_EQ(RxCount(rxSpecExtras, N), 1);
    // Only dish lines of dishes that are loaded take the default persons; day, text and missing-dish lines keep theirs.
    RxNew(rxPlanning, rxNoIds, 0);
    AddDayLine(rxPlanning);
    RxAddLine(rxPlanning, T("0¹2¹Zondag¹7"), 0);
    RxAddLine(rxPlanning, T("0¹0¹Weg gerecht¹2¹ANDERBOEK¹7"), 0);
    AddPlanningDish(rxPlanning, Stamppot);
    const std::vector<std::string> Exported = Lines(rxPlanning);
    SelectSpecial(PlanningToSpecial(u"Week"));
    ASSERT_TRUE(ExportSpecial(Path("week.mrx")));
    const uint32_t W = ImportSpecial(Path("week.mrx"));
    ASSERT_NE(W, 0u);
    std::vector<std::string> Imported;
    // The items of all menus share one container, so the imported ones are picked out by their
    // menu id.
    for (int32_t I = 0; I < RxCount(rxSpecItems, 0); ++I)
        if (RxLineId(rxSpecItems, I) == W) Imported.push_back(U8(RxLineAt(rxSpecItems, I)));
    ASSERT_EQ(Imported.size(), 4u);
    for (size_t I = 0; I < 3; ++I)
        EXPECT_EQ(U8(FieldStr(T(Imported[I]).c_str(), plPersons)), U8(FieldStr(T(Exported[I]).c_str(), plPersons)))
            << Imported[I];
    EXPECT_EQ(U8(FieldStr(T(Imported[3]).c_str(), plPersons)), "8");

    // A readable container with just an empty line is refused as a menu, and no menu name is left
    // behind.
    TRxP Empty;
    RxNew(Empty, rxIds1, 0);
    Empty->rRecordId = 5;
    RxAddLine(Empty, u"", 1);
    ASSERT_TRUE(RxSave(Empty, Path("leeg.mrx"), true));
    const int32_t Menus = RxCount(rxSpecNames, 0);
    EXPECT_EQ(ImportSpecial(Path("leeg.mrx")), 0u);
    EXPECT_EQ(RxCount(rxSpecNames, 0), Menus);
    EXPECT_EQ(U8(LastError), "Ongeldig menu bestand");
    EXPECT_EQ(ImportSpecial(Path("geen.mrx")), 0u);
    // For a file that does not exist the message names the file.
    EXPECT_NE(LastError.find(u"geen.mrx"), std::u16string::npos);
    EXPECT_TRUE(Ui.Errors.empty()); // the caller shows it, once
}

} // namespace
