#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/user_interface.h"
#include "grid/ko_grid.h"
#include "gui_test.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "test_folder.h"
#include "test_text.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "windows/main_window.h"
#include "windows/page_view.h"

namespace fs = std::filesystem;

namespace {

// The program portable in a test folder (its own instance), with the sample data and no service on the line.
class MainWindow : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        fs::create_directories(Path8("prog/Data"));
        for (const char *Name : {"Kookboek.brx", "Cat.txt"})
            fs::copy_file(std::string(MANDOLO_DEPLOYZ) + "/" + Name, Path8("prog/Data/") + Name);
        ASSERT_TRUE(InitProgram({u"--xpath", Path(u"prog") , u"--xdatapath", Path("prog/Data")}));
        SetSettingText(u"http://127.0.0.1:1/wad.php", 40, 0);
        InstallDialogUserInterface();
        W = std::make_unique<TfoMain>();
        W->resize(1353, 807);
        W->OpenData();
        W->show();
    }
    void TearDown() override {
        W->CloseData();
        W.reset();
        CloseInstance();
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    std::u16string Path(std::u16string_view Rel) const { return Dir + std::u16string(Rel); }
    using TestFolder::Path;
    int Rows(TkoGrid *G) const { return G->RowCount; }
    std::u16string SelectedDishName() {
        return GxFirstSel(W->gx_Dishes) ? FieldStr(W->gx_Dishes.gSelDataP, dsName) : u"";
    }
    std::unique_ptr<TfoMain> W;
};

TEST_F(MainWindow, DishesToThePlanning) {
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    EXPECT_FALSE(SelectedDishName().empty()); // the first dish is selected
    EXPECT_TRUE(W->htViewer->toPlainText().contains(QStr(SelectedDishName())));
    W->edXDFilt->setText(QStringLiteral("soep"));
    EXPECT_EQ(Rows(W->grid_Dishes), 3);
    EXPECT_NE(SelectedDishName().find(u"soep"), std::u16string::npos); // a new search selects the first dish
    W->buToMenu->click();
    ASSERT_EQ(RxCount(rxPlanning, 0), 1);
    W->buWMDate->click();
    EXPECT_EQ((FieldInt(RxLineAt(rxPlanning, 1), plKind) & 3), pkDay);
    // With a kept shopping list, a change of persons asks first; "Annuleren" keeps everything.
    W->grid_Menu->Select(0, 0);
    ASSERT_TRUE(W->edMenuPQ->isVisibleTo(W.get()));
    const std::u16string Before = FieldStr(RxLineAt(rxPlanning, 0), plPersons);
    ShopListKept = true;
    WhenModal([](QWidget *D) { QTest::keyClick(D, Qt::Key_Escape); });
    W->edMenuPQ->buInc->click();
    EXPECT_TRUE(ShopListKept);
    EXPECT_EQ(FieldStr(RxLineAt(rxPlanning, 0), plPersons), Before);
    WhenModal([](QWidget *D) { QTest::keyClick(D, Qt::Key_Return); });
    W->edMenuPQ->buInc->click();
    EXPECT_FALSE(ShopListKept);
    EXPECT_NE(FieldStr(RxLineAt(rxPlanning, 0), plPersons), Before);
    W->edXDFilt->clear();
    SaveShot(W.get(), "main_window.png");
}

TEST_F(MainWindow, RatingAndIngredientFilters) {
    RxReplaceLine(rxDishes, u"4", 0, dsRating, -1);
    RxReplaceLine(rxDishes, u"5", 1, dsRating, -1);
    W->cbStars->setCurrentIndex(3); // "4 sterren"
    EXPECT_EQ(Rows(W->grid_Dishes), 1);
    W->cbStars->setCurrentIndex(4); // "minstens 4 sterren"
    EXPECT_EQ(Rows(W->grid_Dishes), 2);
    W->cbStars->setCurrentIndex(1); // "geen beoordeling (0 sterren)"
    EXPECT_EQ(Rows(W->grid_Dishes), 15);
    W->buDFClr->click();
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
}

TEST_F(MainWindow, SpecialMenusAndThePlanning) {
    for (int K = 0; K < 5; ++K)
        W->buWMDate->click();
    W->buSP->click();
    EXPECT_EQ(W->pc1->currentIndex(), 1);
    WhenModal([](QWidget *D) {
        D->findChild<QLineEdit *>()->setText(QStringLiteral("Kerst"));
        QTest::keyClick(D->findChild<QLineEdit *>(), Qt::Key_Return);
    });
    W->buSMListAdd->click();
    ASSERT_EQ(RxCount(rxSpecNames, 0), 1);
    EXPECT_NE(SpecCurrent, 0u);
    EXPECT_TRUE(W->buSpecToMenu->isEnabled());
    W->buSpecDate->click();
    W->buSpecToMenu->click();
    EXPECT_EQ(W->pc1->currentIndex(), 0);
    ASSERT_TRUE(GxFirstSel(W->gx_Menu));
    EXPECT_EQ(W->gx_Menu.gSelLine, 5); // the menu's name line
    EXPECT_EQ(U8(FieldStr(W->gx_Menu.gSelDataP, plText)), "Kerst");
}

TEST_F(MainWindow, DeveloperModeAndNotes) {
    QTest::keyClick(W.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(W->DeveloperOn);
    QTest::keyClick(W.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(W->DeveloperOn);
    EXPECT_TRUE(W->buDebug->isVisibleTo(W.get()));
    QTest::keyClick(W.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(W->DeveloperOn);
    QTest::keyClicks(W->meNotaz, QStringLiteral("Boodschappen op zaterdag"));
    W->CloseData();
    Notes.clear();
    LoadMenus();
    EXPECT_EQ(U8(Notes), "Boodschappen op zaterdag");
}

} // namespace
