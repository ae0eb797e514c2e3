#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFileDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "documents/builders.h"
#include "documents/html_template.h"
#include "foundation/data_lock.h"
#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/user_interface.h"
#include "grid/ko_grid.h"
#include "gui_test.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/servers.h"
#include "online/service.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "widgets/phone_address.h"
#include "windows/cookbook_windows.h"
#include "windows/dish_editor.h"
#include "windows/dish_windows.h"
#include "windows/help_window.h"
#include "windows/ingredient_editor.h"
#include "windows/main_window.h"
#include "windows/main_window_fixture.h"
#include "windows/page_view.h"
#include "windows/product_windows.h"
#include "windows/settings_window.h"
#include "windows/shop_list_window.h"
#include "windows/viewer.h"

namespace fs = std::filesystem;

namespace {

TEST_F(MainWindow, DishesToThePlanning) {
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    EXPECT_EQ(W->gx_Dishes.gDClickAct, 32);   // the double click shows the dish (setting 2 not set)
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
    WhenModal("TfoDialog", [](QWidget *D) { QTest::keyClick(D, Qt::Key_Escape); });
    W->edMenuPQ->buInc->click();
    EXPECT_TRUE(ShopListKept);
    EXPECT_EQ(FieldStr(RxLineAt(rxPlanning, 0), plPersons), Before);
    WhenModal("TfoDialog", [](QWidget *D) { QTest::keyClick(D, Qt::Key_Return); });
    W->edMenuPQ->buInc->click();
    EXPECT_FALSE(ShopListKept);
    EXPECT_NE(FieldStr(RxLineAt(rxPlanning, 0), plPersons), Before);
    W->edXDFilt->clear();
    SaveReadmeShot(W.get(), "main_window.png");
}

TEST_F(MainWindow, NothingSelectedNothingToClearOrComment) {
    // "Wis" of the extra needs only with a line selected.
    EXPECT_FALSE(W->buWXDel->isEnabled());
    RxAddLine(rxExtraNeeds, T("¹Zout¹1¹pak"), 0);
    GxUpdate(W->gx_WXNeed);
    W->grid_WXNeed->Select(0, 0);
    EXPECT_TRUE(W->buWXDel->isEnabled());
    W->buWXDel->click();
    EXPECT_EQ(RxCount(rxExtraNeeds, 0), 0);
    EXPECT_FALSE(W->buWXDel->isEnabled());
    // A search that leaves no dish leaves no comment either.
    ASSERT_TRUE(GxFirstSel(W->gx_Dishes));
    RxAddLine(rxDishComments, u"Lekker met mosterd", RxLineId(rxDishes, 0));
    RxAddLine(rxDishComments, u"Van oma", W->gx_Dishes.gSelLineId);
    W->edXDFilt->setText(QStringLiteral("kiwi"));
    EXPECT_EQ(Rows(W->grid_Dishes), 0);
    EXPECT_TRUE(W->meComment->toPlainText().isEmpty());
}

TEST_F(MainWindow, TextLinesAndTheProductChooser) {
    // Text lines of the planning keep the default colour: grey is for dish lines without a dish.
    Type("Boodschappen doen");
    W->buWMTxt->click();
    W->buWMDate->click();
    std::map<int32_t, int32_t> ColourOfKind;
    for (int32_t Line = 0; Line < RxCount(rxPlanning, 0); ++Line) {
        W->gx_Menu.HitDataPtr = RxLineAt(rxPlanning, Line);
        W->gx_Menu.gFontColIdx = 0;
        W->gx_Menu.gSetFC(&W->gx_Menu);
        ColourOfKind[FieldInt(W->gx_Menu.HitDataPtr, plKind) & 3] = W->gx_Menu.gFontColIdx;
    }
    EXPECT_EQ(ColourOfKind, (std::map<int32_t, int32_t>{{pkDay, 3}, {pkText, 0}}));
    // A selected text line of the extra needs, for the eye.
    Type("Kaarsjes");
    W->buWXTxt->click();
    W->grid_WXNeed->Select(0, 0);
    W->grid_Menu->Select(1, 0);
    SaveShot(W.get(), "planning_text_lines.png");
    // Enter in the product chooser takes the one product the filter leaves.
    WhenModal("TfoIngSel", [](QWidget *D) {
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        auto *Filter = D->findChild<QLineEdit *>();
        QTest::keyClicks(Filter, QStringLiteral("andijv"));
        QTest::keyClick(Filter, Qt::Key_Return);
    });
    W->buIFAdd->click();
    ASSERT_EQ(W->lbIngFilt->count(), 1);
    EXPECT_EQ(W->lbIngFilt->item(0)->text(), QStringLiteral("Andijvie"));
    W->rbIF1->click();
    EXPECT_EQ(Rows(W->grid_Dishes), 1);
}

// A screen reader reads the dish list as a table, and every control by its name.
TEST_F(MainWindow, WhatAScreenReaderIsTold) {
    QAccessibleInterface *Dishes = QAccessible::queryAccessibleInterface(W->grid_Dishes);
    ASSERT_TRUE(Dishes);
    EXPECT_EQ(Dishes->role(), QAccessible::Table);
    EXPECT_EQ(Dishes->text(QAccessible::Name), QStringLiteral("Gerechten"));
    QAccessibleTableInterface *Table = Dishes->tableInterface();
    ASSERT_TRUE(Table);
    ASSERT_EQ(Table->rowCount(), 17);
    ASSERT_GE(Table->columnCount(), 2);
    EXPECT_EQ(Table->columnDescription(0), QStringLiteral("Gerecht"));
    for (int Row = 0; Row < Table->rowCount(); ++Row)
        EXPECT_EQ(Table->cellAt(Row, 0)->text(QAccessible::Name),
                  QStr(FieldStr(RxLineAt(rxDishes, W->grid_Dishes->RowLine(Row)), dsName)))
            << Row;
    // The header row comes first among the children, and a cell knows its place.
    QAccessibleInterface *Header = Dishes->child(0);
    ASSERT_TRUE(Header);
    EXPECT_EQ(Header->role(), QAccessible::ColumnHeader);
    QAccessibleInterface *Cell = Table->cellAt(3, 1);
    EXPECT_EQ(Dishes->indexOfChild(Cell), Table->columnCount() * 4 + 1);
    EXPECT_EQ(Cell->tableCellInterface()->rowIndex(), 3);

    // The selected row is reported, and the reader's focus follows it.
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    W->grid_Dishes->setFocus();
    W->grid_Dishes->Select(5, 0);
    EXPECT_EQ(Table->selectedRows(), QList<int>{5});
    EXPECT_TRUE(Table->cellAt(5, 0)->state().selected);
    EXPECT_FALSE(Table->cellAt(4, 0)->state().selected);
    EXPECT_EQ(Dishes->focusChild(), Table->cellAt(5, 0));
    EXPECT_TRUE(Table->cellAt(5, 0)->state().focused);
    // A reader may choose a row itself.
    EXPECT_TRUE(Table->selectRow(2));
    EXPECT_EQ(SelectedDishName(), FieldStr(RxLineAt(rxDishes, W->grid_Dishes->RowLine(2)), dsName));

    // Every control that takes the focus or a click has a name: buttons whose face is a sign or a picture too.
    for (int K = 0; K < 2; ++K) // developer mode shows its buttons too
        QTest::keyClick(W.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(W->DeveloperOn);
    EXPECT_EQ(UnnamedControls(W.get()), std::vector<std::string>{});
    W->buSP->click();
    EXPECT_EQ(UnnamedControls(W.get()), std::vector<std::string>{});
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
    WhenModal("TfoDialog", [](QWidget *D) {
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

// The planning and a special menu's page take the same steps the same way; only where their lines go and what a
// change marks differ.
TEST_F(MainWindow, BothPlanningPagesWorkAlike) {
    struct TPage {
        const char *Name;
        QPushButton *Day, *Text, *Delete;
        TfrCount *Persons;
        TkoGrid *Grid;
        TRxP *Lines;
        bool *Modified;
    };
    const TPage Pages[] = {
        {"planning", W->buWMDate, W->buWMTxt, W->buWMDel, W->edMenuPQ, W->grid_Menu, &rxPlanning, &MenusModified},
        {"special menu", W->buSpecDate, W->buSpecTxt, W->buSpecDel, W->edSpecPQ, W->grid_Spec, &rxSpecWork,
         &SpecWorkModified},
    };
    for (const TPage &P : Pages) {
        SCOPED_TRACE(P.Name);
        if (P.Lines == &rxSpecWork) {
            W->buSP->click();
            Type("Verjaardag");
            W->buSMListAdd->click();
            ASSERT_NE(SpecCurrent, 0u);
        }
        *P.Modified = false;
        W->buToMenu->click(); // the selected dish
        P.Day->click();
        Type("Taart bestellen");
        P.Text->click();
        ASSERT_EQ(RxCount(*P.Lines, 0), 3);
        EXPECT_TRUE(*P.Modified);
        EXPECT_EQ(FieldStr(RxLineAt(*P.Lines, 2), plText), u"Taart bestellen");
        // Persons on the dish line only.
        P.Grid->Select(1, 0);
        EXPECT_FALSE(P.Persons->isVisibleTo(W.get()));
        P.Grid->Select(0, 0);
        ASSERT_TRUE(P.Persons->isVisibleTo(W.get()));
        const Quantity Before = ItemQuantity(RxLineAt(*P.Lines, 0), plPersons);
        *P.Modified = false;
        P.Persons->buInc->click();
        EXPECT_EQ(ItemQuantity(RxLineAt(*P.Lines, 0), plPersons), Before + kQuantityOne);
        EXPECT_TRUE(*P.Modified);
        P.Delete->click();
        EXPECT_EQ(RxCount(*P.Lines, 0), 2);
        EXPECT_FALSE(P.Delete->isEnabled()); // nothing selected after it
    }
}

// "Item" adds ingredient lines one after another while "Ok + Add" is used; a double click edits one.
TEST_F(MainWindow, ExtraNeedsThroughTheIngredientEditor) {
    const auto Fill = [](QWidget *D, const char *Product, const char *Amount, const char *Unit) {
        for (QLabel *L : D->findChildren<QLabel *>()) {
            const QString T = L->text();
            auto *Box = qobject_cast<QLineEdit *>(L->buddy());
            if (!Box) continue;
            if (T == QStringLiteral("&Product:")) Box->setText(QString::fromUtf8(Product));
            if (T == QStringLiteral("&Hoeveelheid:")) Box->setText(QString::fromUtf8(Amount));
            if (T == QStringLiteral("&Eenheid:")) Box->setText(QString::fromUtf8(Unit));
        }
    };
    const auto Press = [](QWidget *D, const char *Caption) {
        for (QPushButton *B : D->findChildren<QPushButton *>())
            if (B->isVisible() && B->text() == QString::fromUtf8(Caption)) return B->click();
        ADD_FAILURE() << Caption;
    };
    ASSERT_TRUE(W->buWXItem->isEnabled());
    WhenModal("TfoIngEdit", [&](QWidget *D) {
        Fill(D, "Bloem", "0,5", "kg");
        WhenModal("TfoIngEdit", [&](QWidget *Next) { // opened again after "Ok + Add"; the first cancel ends the series
            Fill(Next, "Bloem", "1", "kg");
            WhenModal("TfoIngEdit", [](QWidget *Last) { QTest::keyClick(Last, Qt::Key_Escape); });
            Press(Next, "Ok + Add");
        });
        Press(D, "Ok + Add");
    });
    W->buWXItem->click();
    ASSERT_EQ(RxCount(rxExtraNeeds, 0), 2);
    EXPECT_EQ(U8(TextStr(RxLineAt(rxExtraNeeds, 0))), "¹Bloem¹0.5¹kg");
    EXPECT_TRUE(MenusModified);
    W->grid_WXNeed->Select(1, 0);
    WhenModal("TfoIngEdit", [&](QWidget *D) {
        Fill(D, "Bloem", "2,25", "kg");
        Press(D, "Ok");
    });
    GxAction(W->gx_WXNeed, gaDblClick);
    EXPECT_EQ(U8(TextStr(RxLineAt(rxExtraNeeds, 1))), "¹Bloem¹2.25¹kg");
}

// The shopping list window over three planned sample dishes.
class ShopListWindow : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        for (int Row : {0, 1, 3}) {
            W->grid_Dishes->Select(Row, 0);
            W->buToMenu->click();
        }
        ASSERT_EQ(RxCount(rxPlanning, 0), 3);
    }
    template <class T> static T *Named(QWidget *D, const char *Name) {
        for (T *C : D->findChildren<T *>())
            if (C->accessibleName() == QString::fromUtf8(Name) || C->text() == QString::fromUtf8(Name)) return C;
        return nullptr;
    }
    static TkoGrid *Grid(QWidget *D, const char *Name) {
        for (TkoGrid *G : D->findChildren<TkoGrid *>())
            if (G->accessibleName() == QString::fromUtf8(Name)) return G;
        return nullptr;
    }
    static TGx &ModelOf(TkoGrid *G) { return *static_cast<TGx *>(G->GxPtr); }
    // The areas of the printed list, in the order it walks them.
    static std::vector<std::u16string> ListAreas() {
        BuildListView();
        std::vector<std::u16string> Areas;
        for (int32_t I = 0; I < RxCount(rxListView, 0); ++I)
            if (FieldInt(RxLineAt(rxListView, I), 0) == 2) Areas.push_back(FieldStr(RxLineAt(rxListView, I), 1));
        return Areas;
    }
};

TEST_F(ShopListWindow, OkWithoutChangesKeepsNothing) {
    int32_t Result = -2;
    WhenModal("TfoSList", [&](QWidget *D) {
        EXPECT_FALSE(D->findChild<TShopMatrix *>()->isVisible()); // one shop: no matrix
        EXPECT_EQ(D->findChild<TShopMatrix *>()->CurrentShop, 0);
        EXPECT_GT(Grid(D, "Benodigde artikels")->RowCount, 5);
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        SaveReadmeShot(D, "shop_list.png");
        Named<QPushButton>(D, "Ok")->click();
    });
    Result = ShowShopList();
    EXPECT_EQ(Result, 0);
    EXPECT_FALSE(ShopListKept);
    // "CloudSync" asks for the cloud even when nothing changed.
    WhenModal("TfoSList", [](QWidget *D) { Named<QPushButton>(D, "CloudSync")->click(); });
    EXPECT_EQ(ShowShopList(), 4);
}

// "Hele stuks" beside "Toon memo": the list is computed again with whole pieces, and the page shows them.
TEST_F(ShopListWindow, WholePiecesRoundTheCountableAmountsUp) {
    WhenModal("TfoSList", [&](QWidget *D) {
        const auto TextOf = [](const char16_t *Name) {
            const int32_t I = RxFindText(rxShopList, Name, slName, 0);
            return I < 0 ? std::string("(weg)") : U8(FieldStr(RxLineAt(rxShopList, I), slText));
        };
        EXPECT_EQ(TextOf(u"Knolselderij"), "0,5"); // "stuks": pieces, which have no unit on the list
        const std::string Spliterwten = TextOf(u"Spliterwten");
        auto *Whole = D->findChild<QCheckBox *>(QStringLiteral("cbWhole"));
        ASSERT_NE(Whole, nullptr);
        const QString Before = D->findChild<THtmlView *>()->toPlainText();
        Whole->click();
        EXPECT_EQ(TextOf(u"Knolselderij"), "1");
        EXPECT_EQ(TextOf(u"Spliterwten"), Spliterwten); // weights keep their sums
        EXPECT_NE(D->findChild<THtmlView *>()->toPlainText(), Before);
        Whole->click();
        EXPECT_EQ(TextOf(u"Knolselderij"), "0,5");
        Named<QPushButton>(D, "Ok")->click();
    });
    ShowShopList();
    EXPECT_FALSE(WholePieces);
}

// A line sent to Winkel 2 for this planning: under Winkel 2 alone, on the list, the browser page and the phone page.
TEST_F(ShopListWindow, ALineSentToAnotherShopIsListedThereAlone) {
    MultiShop = true;
    ToggleShop(1);
    ToggleShop(2);
    ComputeShopList();
    const int32_t Index = RxFindText(rxShopList, u"Eieren", slName, 0);
    ASSERT_GE(Index, 0);
    WhenModal("TfoSList", [&](QWidget *D) {
        Grid(D, "Benodigde artikels")->Select(Index, 0);
        WhenModal("TfoLineShop", [](QWidget *S) {
            EXPECT_EQ(Child<QLabel>(S, "laProduct")->text(), QStringLiteral("Eieren"));
            auto *Shop = Child<QComboBox>(S, "cbShop");
            Shop->setCurrentIndex(Shop->findText(QStringLiteral("Winkel 2")));
            EXPECT_TRUE(Child<QRadioButton>(S, "rbWeek")->isChecked());
            EXPECT_EQ(UnnamedControls(S), std::vector<std::string>{});
            QTest::keyClick(S, Qt::Key_Return);
        });
        Child<QPushButton>(D, "buLineShop")->click();
        EXPECT_TRUE(D->findChild<THtmlView *>()->toPlainText().contains(QStringLiteral("Winkel 2:")));
        Named<QPushButton>(D, "Ok")->click();
    });
    ShowShopList();
    EXPECT_EQ(U8(WeekShop(u"Eieren")), "Winkel 2");
    EXPECT_EQ(ProductShop(FindProduct(u"Eieren")), u"");
    // On the list: once, after the heading of Winkel 2, which has nothing else.
    BuildListView();
    std::u16string Shop;
    int32_t Seen = 0;
    for (int32_t I = 0; I < RxCount(rxListView, 0); ++I) {
        const TTextPtr L = RxLineAt(rxListView, I);
        if (FieldInt(L, 0) == 1) Shop = FieldStr(L, 1);
        if (FieldInt(L, 0) == 3) {
            EXPECT_EQ(FieldStr(L, 1) == u"Eieren", Shop == u"Winkel 2") << U8(FieldStr(L, 1)) << " " << U8(Shop);
            Seen += FieldStr(L, 1) == u"Eieren";
        }
    }
    EXPECT_EQ(Seen, 1);
    // The pages: the browser's and the phone's name the product once, under Winkel 2.
    for (const char16_t *Page : {u"slist_browser", u"slist_cloud"}) {
        RenderShopList(GetTemplate(Page));
        const QString Html = QStr(HtmlOut);
        EXPECT_EQ(Html.count(QStringLiteral(">Eieren<")), 1) << U8(std::u16string_view(Page));
        const qsizetype At = Html.indexOf(QStringLiteral(">Eieren<"));
        EXPECT_EQ(Html.lastIndexOf(QStringLiteral("(Winkel"), At), Html.lastIndexOf(QStringLiteral("(Winkel 2)"), At))
            << U8(std::u16string_view(Page));
    }
    EXPECT_TRUE(QStr(HtmlOut).contains(
        QRegularExpression(QStringLiteral("data-shop=\"Winkel 2\" data-id=\"p[0-9a-f]{16}\"><label><input "
                                          "type=\"checkbox\"><span class=\"what\"><b>Eieren</b>"))));
    NewPlanning();
    EXPECT_TRUE(WeekShops.empty());
}

// The same by keys alone: the line chosen in the list, Alt+W, the shop with the arrow keys, Alt+A for always, Enter.
TEST_F(ShopListWindow, ALineGoesToAnotherShopByKeysAlone) {
    MultiShop = true;
    ToggleShop(1);
    ComputeShopList();
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        QApplication::setActiveWindow(D);
        List->setFocus();
        QTest::keyClick(List, Qt::Key_Home);
        const std::u16string First = RxItemStr(rxShopList, ModelOf(List).gSelLine, slName, -1);
        WhenModal("TfoLineShop", [](QWidget *S) {
            QApplication::setActiveWindow(S); // the offscreen desktop does not move the activation by itself
            QWidget *Focus = S->focusWidget();
            EXPECT_EQ(Focus, Child<QComboBox>(S, "cbShop"));
            QTest::keyClick(Focus, Qt::Key_End); // the last shop of the list: Winkel 1
            QTest::keyClick(S, Qt::Key_A, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([S] { return Child<QRadioButton>(S, "rbAlways")->isChecked(); }, 5000));
            QTest::keyClick(S->focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(List, Qt::Key_W, Qt::AltModifier); // the button is clicked a moment later
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ProductShop(FindProduct(First.c_str())).empty(); }, 5000));
        EXPECT_EQ(U8(ProductShop(FindProduct(First.c_str()))), "Winkel 1") << U8(First);
        QTest::keyClick(D, Qt::Key_Escape);
    });
    ShowShopList();
}

// The list window with the stand-in service on the line.
class ShopListWithService : public ShopListWindow {
protected:
    void SetUp() override {
        ShopListWindow::SetUp();
        Service = std::make_unique<TServiceProcess>(Path8("root"));
        ASSERT_GT(Service->Port, 0);
        SetSettingText(Service->Url("wad.php"), kServiceUrlSetting, 0);
        ASSERT_TRUE(LoadServiceParams(1));
    }
    void TearDown() override {
        Service.reset();
        ShopListWindow::TearDown();
    }
    std::unique_ptr<TServiceProcess> Service;
};

// "CloudSync" ends with the phone address as text to copy and as a QR code.
TEST_F(ShopListWithService, TheCloudCopyShowsThePhoneAddressAndItsCode) {
    WhenModal("TfoSList", [](QWidget *D) { Named<QPushButton>(D, "CloudSync")->click(); });
    bool Shown = false;
    WhenModal("TfoPhoneAddress", [&](QWidget *D) {
        Shown = true;
        EXPECT_TRUE(
            Child<QLabel>(D, "laText")->text().startsWith(QStringLiteral("De boodschappenlijst staat in de cloud.")));
        EXPECT_EQ(Child<QLineEdit>(D, "edAddress")->text(), QStr(CloudListAddress));
        EXPECT_TRUE(CloudListAddress.starts_with(u"http://127.0.0.1:"));
        const QPixmap Code = Child<QLabel>(D, "laCode")->pixmap();
        EXPECT_GE(Code.width(), 150);
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        SaveShot(D, "phone_address.png");
        QTest::keyClick(D, Qt::Key_Return);
    });
    W->buSListEdit->click();
    EXPECT_TRUE(Shown);
}

// What the phones ticked off is read back from the service: exactly those lines are marked bought, on the grid and the
// page, also when a line's amount was changed by hand after the list was sent (the phone names lines by their ids; a
// page of an earlier version by product and amount), and "Gekocht naar voorraad" books them alone.
TEST_F(ShopListWithService, TicksReadBackFromThePhoneMarkExactlyThoseLines) {
    ASSERT_TRUE(UploadShopList(false));
    // Two lines to buy ticked off, a third ticked and unticked again, a memo item and one added on the phone: the
    // service's file as the phones left it.
    std::vector<int32_t> Buy;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        if (!(RxItemInt(rxShopList, I, slFlags, -1) & (slMemo | slInHouse)) &&
            ItemQuantity(RxLineAt(rxShopList, I), slBuyQty) > 0 &&
            FindProduct(FieldPtr(RxLineAt(rxShopList, I), slName, 0)) >= 0)
            Buy.push_back(I);
    ASSERT_GE(Buy.size(), 3u);
    const auto Key = [](int32_t I) { return U8(PhoneLineId(I)); };
    const auto OldKey = [](int32_t I) {
        return U8(PhoneKey(FieldStr(RxLineAt(rxShopList, I), slName), FieldStr(RxLineAt(rxShopList, I), slText)));
    };
    const auto Item = [](const std::string &K, bool Done) {
        return "\"" + K + "\":{\"key\":\"" + K + "\",\"done\":" + (Done ? "true" : "false") +
               ",\"time\":1,\"phone\":\"p\"}";
    };
    Write("root/users/" + UserToken() + "/cloud/ticks.json",
          "{\"list\":\"" + U8(ListVersion) + "\",\"items\":{" + Item(Key(Buy[0]), true) + "," +
              Item(OldKey(Buy[1]), true) + "," + Item(Key(Buy[2]), false) + "," + Item("m:Zout|", true) + "," +
              "\"add:p:1\":{\"key\":\"add:p:1\",\"done\":true,\"time\":2,\"phone\":\"p\",\"text\":\"Bloemen\"}}}");
    // The first line's amount corrected by hand since it was sent.
    RxReplaceLine(rxShopList, u"3 zakken", Buy[0], slText, -1);
    ShopListKept = true;
    const std::u16string Third = FieldStr(RxLineAt(rxShopList, Buy[2]), slName);
    const TProductStock ThirdBefore = ProductStock(FindProduct(Third.c_str()));
    QString Told, Booked;
    WhenModal("TfoSList", [&](QWidget *D) {
        Answer(Told);
        Child<QPushButton>(D, "buPhone")->click();
        const QString Page = D->findChild<THtmlView *>()->toPlainText();
        EXPECT_EQ(Page.count(QStringLiteral("(gekocht)")), 2) << Page.toStdString();
        for (int32_t K : {0, 1})
            EXPECT_TRUE(
                Page.contains(QStr(FieldStr(RxLineAt(rxShopList, Buy[K]), slName)) + QStringLiteral(" (gekocht)")));
        Answer(Booked);
        Child<QPushButton>(D, "buStock")->click();
        Named<QPushButton>(D, "Ok")->click();
    });
    ShowShopList();
    EXPECT_EQ(Told, QStringLiteral("2 regels zijn op de telefoon afgevinkt en staan als gekocht op de lijst."));
    EXPECT_TRUE(Booked.startsWith(QStringLiteral("2 regels zijn in de voorraad geboekt"))) << Booked.toStdString();
    EXPECT_EQ(ProductStock(FindProduct(Third.c_str())).Amount, ThirdBefore.Amount);
    PhoneBought.clear();
}

// Without a browser "Browser" says where the page is and the list stays open, with nothing lost.
TEST_F(ShopListWindow, WithoutABrowserThePathIsToldAndTheListStays) {
    const TShellOpenHook Old = SetShellOpenHook([](std::u16string_view) { return false; });
    QString Said;
    WhenModal("TfoSList", [&](QWidget *D) {
        auto *Func = Named<QToolButton>(D, "Browser");
        ASSERT_NE(Func, nullptr);
        Answer(Said);
        Func->click();
        EXPECT_TRUE(D->isVisible());
        Named<QPushButton>(D, "Ok")->click();
    });
    EXPECT_EQ(ShowShopList(), 0);
    SetShellOpenHook(Old);
    EXPECT_TRUE(Said.startsWith(QStringLiteral("Geen browser gevonden; de pagina staat in /"))) << Said.toStdString();
    EXPECT_TRUE(Said.endsWith(QStringLiteral("Shoplijst.htm")));
}

// A staple is in the house: listed apart and not to buy; its check mark puts it back on the list for this week.
TEST_F(ShopListWindow, WhatIsInTheHouseIsPutBackWithItsCheckMark) {
    SetProductStaple(FindProduct(u"Ui"), true);
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        const int32_t Onion = RxFindText(rxShopList, u"Ui", slName, 0);
        ASSERT_GE(Onion, 0);
        EXPECT_TRUE(FieldInt(RxLineAt(rxShopList, Onion), slFlags) & slInHouse);
        BuildListView();
        EXPECT_EQ(RxItemStr(rxListView, RxCount(rxListView, 0) - 1, 1, -1), u"Ui"); // at the end, under "In huis"
        int Row = 0;
        while (Row < List->RowCount && List->RowLine(Row) != Onion)
            ++Row;
        ASSERT_LT(Row, List->RowCount);
        List->HitLine = List->RowLine(Row);
        GxAction(ModelOf(List), 60);
        const int32_t Flags = FieldInt(RxLineAt(rxShopList, RxFindText(rxShopList, u"Ui", slName, 0)), slFlags);
        EXPECT_FALSE(Flags & slInHouse);
        EXPECT_FALSE(Flags & slMemo);
        BuildListView();
        EXPECT_NE(RxItemStr(rxListView, RxCount(rxListView, 0) - 1, 1, -1), u"Ui");
        WhenModal("TfoDialog", [](QWidget *Ask) { QTest::keyClick(Ask, Qt::Key_Return); });
        QTest::keyClick(D, Qt::Key_Escape);
    });
    ShowShopList();
}

// What was bought is booked into the house with one button, and the same button takes it back.
TEST_F(ShopListWindow, BoughtIntoTheHouseAndTakenBack) {
    QString Said;
    WhenModal("TfoSList", [&](QWidget *D) {
        auto *Stock = Child<QPushButton>(D, "buStock");
        const int32_t Onion = FindProduct(u"Ui");
        ASSERT_GE(Onion, 0);
        EXPECT_EQ(ProductStock(Onion).Amount, 0);
        Answer(Said);
        Stock->click();
        EXPECT_TRUE(Said.contains(QStringLiteral("in de voorraad geboekt"))) << Said.toStdString();
        EXPECT_GT(ProductStock(Onion).Amount, 0);
        EXPECT_EQ(Stock->text(), QStringLiteral("Voorraad &terugzetten"));
        Stock->click();
        EXPECT_EQ(ProductStock(Onion).Amount, 0);
        EXPECT_EQ(Stock->text(), QStringLiteral("Gekocht naar &voorraad"));
        QTest::keyClick(D, Qt::Key_Escape);
    });
    ShowShopList();
}

// The stock window: found by name, an amount typed as elsewhere, a staple marked; a wrong amount is told and nothing
// is stored; Annuleren leaves the stock as it was.
TEST_F(MainWindow, StockIsKeptInItsWindow) {
    QString Said;
    WhenModal("TfoStock", [&](QWidget *D) {
        auto *Table = Child<QTableWidget>(D, "tbStock");
        Child<QLineEdit>(D, "edFilter")->setText(QStringLiteral("Ui"));
        const QList<QTableWidgetItem *> Found = Table->findItems(QStringLiteral("Ui"), Qt::MatchExactly);
        ASSERT_EQ(Found.size(), 1);
        const int Row = Found[0]->row();
        EXPECT_FALSE(Table->isRowHidden(Row));
        Table->item(Row, 1)->setText(QStringLiteral("1,5 kilo"));
        Answer(Said);
        Child<QPushButton>(D, "buOk")->click();
        EXPECT_FALSE(Said.isEmpty()); // "1,5 kilo" is no amount: told, and the window stays
        EXPECT_TRUE(D->isVisible());
        Table->item(Row, 1)->setText(QStringLiteral("1 1/2"));
        Table->item(Row, 2)->setText(QStringLiteral("kg"));
        Table->item(Row, 3)->setCheckState(Qt::Checked);
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        SaveShot(D, "stock.png");
        Child<QPushButton>(D, "buOk")->click();
    });
    W->buStock->click();
    const TProductStock S = ProductStock(FindProduct(u"Ui"));
    EXPECT_EQ(S.Amount, QuantityFromFloat(1.5));
    EXPECT_EQ(S.Unit, u"kg");
    EXPECT_TRUE(S.Staple);
    WhenModal("TfoStock", [](QWidget *D) {
        auto *Table = Child<QTableWidget>(D, "tbStock");
        const int Row = Table->findItems(QStringLiteral("Ui"), Qt::MatchExactly)[0]->row();
        EXPECT_FALSE(Table->isRowHidden(Row)); // it has stock: shown without a filter
        Table->item(Row, 1)->setText(QString());
        Child<QPushButton>(D, "buCan")->click();
    });
    W->buStock->click();
    EXPECT_EQ(ProductStock(FindProduct(u"Ui")).Amount, QuantityFromFloat(1.5));
}

// The product editor keeps what a product weighs, its packs and its stock; what it cannot read is told at its box.
TEST_F(MainWindow, TheProductEditorKeepsFactsPacksAndStock) {
    const int32_t Flour = FindProduct(u"Bloem");
    ASSERT_GE(Flour, 0);
    const uint32_t Id = RxLineId(rxProducts, Flour);
    QString Said;
    WhenModal("TfoProdEdit", [&](QWidget *D) {
        auto Edit = [D](const char *Label) {
            for (QLabel *L : D->findChildren<QLabel *>())
                if (L->text() == QString::fromUtf8(Label)) return qobject_cast<QLineEdit *>(L->buddy());
            return static_cast<QLineEdit *>(nullptr);
        };
        ASSERT_TRUE(Edit("&Verpakkingen:"));
        EXPECT_EQ(Edit("&Dichtheid (g/ml):")->text(), QStringLiteral("0,55")); // from the starter table
        Edit("&Verpakkingen:")->setText(QStringLiteral("pak 1 kg @ 1,49; zak"));
        Edit("Voo&rraad:")->setText(QStringLiteral("750 g"));
        Answer(Said);
        auto *Ok = D->findChild<QPushButton *>(QStringLiteral("buOk"));
        ASSERT_TRUE(Ok);
        Ok->click();
        EXPECT_TRUE(Said.contains(QStringLiteral("zak"))) << Said.toStdString();
        EXPECT_TRUE(D->isVisible());
        Edit("&Verpakkingen:")->setText(QStringLiteral("pak 1 kg @ 1,49; zak 500 g"));
        auto *Shop = Child<QComboBox>(D, "cbShop");
        Shop->setCurrentIndex(Shop->findText(QStringLiteral("Winkel 2")));
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        SaveShot(D, "product_edit.png");
        Ok->click();
    });
    EXPECT_TRUE(EditProduct(Id, 0, u""));
    const int32_t I = FindProduct(u"Bloem");
    ASSERT_EQ(ProductPacks(I).size(), 2u);
    EXPECT_EQ(ProductPackText(ProductPacks(I)[0]), u"pak 1 kg @ 1,49");
    EXPECT_EQ(ProductStock(I).Amount, 750 * kQuantityOne);
    EXPECT_EQ(ProductFactsOf(I).Density, 5500);
    EXPECT_EQ(U8(ProductShop(I)), "Winkel 2");
}

TEST_F(ShopListWindow, ArticlesMemoMarksAndCancel) {
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        TGx &Gx = ModelOf(List);
        // An article already on the list: its amount grows by " + " the new one, marked changed, memo cleared.
        const int32_t Onion = RxFindText(rxShopList, u"Ui", slName, 0);
        ASSERT_GE(Onion, 0);
        const std::u16string Before = FieldStr(RxLineAt(rxShopList, Onion), slText);
        WhenModal("TfoIngEdit", [](QWidget *E) {
            for (QLabel *L : E->findChildren<QLabel *>()) {
                auto *Box = qobject_cast<QLineEdit *>(L->buddy());
                if (Box && L->text() == QStringLiteral("&Product:")) Box->setText(QStringLiteral("Ui"));
                if (Box && L->text() == QStringLiteral("&Hoeveelheid:")) Box->setText(QStringLiteral("2"));
            }
            Named<QPushButton>(E, "Ok")->click();
        });
        Named<QPushButton>(D, "&Artikel")->click();
        const TTextPtr Item = RxLineAt(rxShopList, RxFindText(rxShopList, u"Ui", slName, 0));
        EXPECT_EQ(FieldStr(Item, slText), Before + u" + 2");
        EXPECT_EQ(FieldInt(Item, slFlags), slByHand | slCombined);
        // The check mark of the first item: not to be bought, changed by hand.
        List->HitLine = List->RowLine(0);
        GxAction(Gx, 60);
        EXPECT_TRUE(FieldInt(RxLineAt(rxShopList, List->RowLine(0)), slFlags) & slMemo);
        // Cancelled after changes: asked first; "Annuleren" keeps the window, Ok drops the changes.
        WhenModal("TfoDialog", [](QWidget *Ask) { QTest::keyClick(Ask, Qt::Key_Escape); });
        QTest::keyClick(D, Qt::Key_Escape);
        EXPECT_TRUE(D->isVisible());
        WhenModal("TfoDialog", [](QWidget *Ask) { QTest::keyClick(Ask, Qt::Key_Return); });
        QTest::keyClick(D, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowShopList(), -1);
    EXPECT_FALSE(ShopListKept); // a computed list is computed again next time
    // A kept list comes back as it was when the changes are cancelled.
    ShopListKept = true;
    const std::u16string Kept = TextStr(RxLineAt(rxShopList, 0));
    static int Asked;
    Asked = 0;
    WhenModal("TfoSList", [](QWidget *D) {
        int32_t First = 0;
        RxDeleteLine(rxShopList, First);
        TkoGrid *List = Grid(D, "Benodigde artikels");
        List->HitLine = List->RowLine(0);
        GxAction(ModelOf(List), 60); // a check mark changes the list
        WhenModal("TfoDialog", [](QWidget *Ask) {
            ++Asked;
            QTest::keyClick(Ask, Qt::Key_Return);
        });
        QTest::keyClick(D, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowShopList(), -1);
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(ShopListKept);
    EXPECT_EQ(TextStr(RxLineAt(rxShopList, 0)), Kept);
}

TEST_F(ShopListWindow, ShopsAreasAndTheirOrder) {
    WhenModal("TfoSList", [&](QWidget *D) {
        auto *Multi = Named<QCheckBox>(D, "&Multi shop");
        Multi->click();
        auto *Matrix = D->findChild<TShopMatrix *>();
        ASSERT_TRUE(Matrix->isVisible());
        // A second shop switched on by a double click on its name, made current by a click, given the greengrocer.
        const int Shop = ShopOrder[1];
        QTest::mouseDClick(Matrix, Qt::LeftButton, {}, Matrix->CellRect(2, 0).center());
        EXPECT_TRUE(ShopEnabled(Shop));
        QTest::mouseClick(Matrix, Qt::LeftButton, {}, Matrix->CellRect(2, 0).center());
        EXPECT_EQ(Matrix->CurrentShop, Shop);
        const int32_t Greens = RxFindText(rxAreas, u"Groenten", arName, 0);
        QTest::mouseClick(Matrix, Qt::LeftButton, {}, Matrix->CellRect(2, Greens + 1).center());
        EXPECT_TRUE(AreaInShop(Shop, Greens));
        // Keyboard: a shop's name moved one place to the left.
        Matrix->setFocus();
        Matrix->FocusCol = 2, Matrix->FocusRow = 0;
        QTest::keyClick(Matrix, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(ShopOrder[0], Shop);
        // F2 names the shop of the column with the keyboard's focus: here the current one, then the base list.
        Type("Groenteboer");
        D->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(D));
        Matrix->setFocus();
        Matrix->FocusCol = 1; // the current shop, moved to the first place
        QTest::keyClick(Matrix, Qt::Key_F2);
        EXPECT_EQ(ShopName(Shop), u"Groenteboer");
        Type("Markt");
        D->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(D));
        Matrix->setFocus();
        Matrix->FocusCol = 2;
        const int Other = ShopOrder[1];
        QTest::keyClick(Matrix, Qt::Key_F2);
        EXPECT_EQ(ShopName(Other), u"Markt");
        EXPECT_EQ(ShopName(Shop), u"Groenteboer");
        SaveShot(D, "shop_list_multi.png");
        Multi->click(); // back to one shop: the base list
        EXPECT_FALSE(Matrix->isVisible());
        // The base list's areas reordered by moving a row: the list walks them in that order.
        TkoGrid *Areas = Grid(D, "Afdelingen van de winkel");
        TGx &AGx = ModelOf(Areas);
        const std::vector<std::u16string> Walked = ListAreas();
        ASSERT_GE(Walked.size(), 2u);
        const int32_t Last = RxFindText(*AGx.gRxPP, Walked.back().c_str(), arName, 0);
        RxMoveLine(*AGx.gRxPP, Last, 0);
        GxAction(AGx, gaRowsMoved);
        EXPECT_EQ(ListAreas().front(), Walked.back());
        const QString Page = D->findChild<THtmlView *>()->toPlainText();
        EXPECT_LT(Page.indexOf(QStr(Walked.back())), Page.indexOf(QStr(Walked.front())));
        Named<QPushButton>(D, "Ok")->click();
    });
    EXPECT_EQ(ShowShopList(), 0);
}

// The texts of the lines with Id in the data file Name as they are on disk now: what a kill -9 at this moment leaves.
std::vector<std::u16string> OnDisk(const char16_t *Name, uint32_t Id) {
    TRxP File;
    std::vector<std::u16string> Lines;
    if (!RxLoad(File, DataFolder + Name)) return Lines;
    for (int32_t I = 0; I < RxCount(File, 0); ++I)
        if (RxLineId(File, I) == Id) Lines.push_back(TextStr(RxLineAt(File, I)));
    return Lines;
}

// Lets the program run until Check holds of what is on disk (the save comes within a second; a busy machine may take
// longer to get there, never forever).
bool OnDiskSoon(const std::function<bool()> &Check) {
    for (int K = 0; K < 500; ++K) {
        if (Check()) return true;
        QTest::qWait(20);
    }
    return Check();
}

bool AnyHolds(const std::vector<std::u16string> &Lines, std::u16string_view Part) {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::u16string &L) { return L.find(Part) != L.npos; });
}

// Every kind of change is on disk while the program runs, without closing it: the planning, an extra need, the
// notes, a special menu, a kept list and a shop's area order. A kept list whose changes are cancelled is written
// back as it was.
TEST_F(ShopListWindow, EveryChangeIsOnDiskWithoutClosing) {
    enum : uint32_t { mfPlanning = 2, mfNeeds = 3, mfSpecName = 5, mfSpecItem = 6, mfNotes = 9, mfShopList = 10 };
    EXPECT_TRUE(OnDiskSoon([] { return OnDisk(u"Menus.rx", mfPlanning).size() == 3; }));
    Type("Kaarsjes");
    W->buWXTxt->click();
    EXPECT_TRUE(OnDiskSoon([] { return AnyHolds(OnDisk(u"Menus.rx", mfNeeds), u"Kaarsjes"); }));
    W->meNotaz->setFocus();
    QTest::keyClicks(W->meNotaz, QStringLiteral("Bloemen halen"));
    EXPECT_TRUE(OnDiskSoon([] { return AnyHolds(OnDisk(u"Menus.rx", mfNotes), u"Bloemen halen"); }));
    W->buSP->click();
    Type("Verjaardag");
    W->buSMListAdd->click();
    W->buSpecDate->click();
    EXPECT_TRUE(OnDiskSoon([] {
        return AnyHolds(OnDisk(u"Menus.rx", mfSpecName), u"Verjaardag") && OnDisk(u"Menus.rx", mfSpecItem).size() == 1;
    }));
    // The list corrected by hand and an area moved to the front, then Ok.
    std::u16string Order;
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        List->HitLine = List->RowLine(0);
        GxAction(ModelOf(List), 60);
        TGx &Areas = ModelOf(Grid(D, "Afdelingen van de winkel"));
        RxMoveLine(*Areas.gRxPP, RxCount(*Areas.gRxPP, 0) - 1, 0);
        GxAction(Areas, gaRowsMoved);
        Named<QPushButton>(D, "Ok")->click();
    });
    ASSERT_EQ(ShowShopList(), 0);
    ASSERT_TRUE(ShopListKept);
    const int32_t Kept = RxCount(rxShopList, 0);
    const std::u16string Shop = IntStrNZ(ShopOrder[0]) + std::u16string(1, kFieldSep) + TextStr(RxLineAt(rxShops, 0));
    EXPECT_TRUE(OnDiskSoon([&] {
        return OnDisk(u"Menus.rx", mfShopList).size() == static_cast<size_t>(Kept) &&
               OnDisk(u"sap.rx", 3).front() == Shop; // sap.rx: the shops' lines, with their area order
    }));
    // A line of the kept list deleted and another sent to a shop for this week (which is on disk at once, and the
    // list as it is with it), then cancelled: the list on disk is the kept one again.
    WhenModal("TfoSList", [&](QWidget *D) {
        int32_t First = 0;
        RxDeleteLine(rxShopList, First);
        TkoGrid *List = Grid(D, "Benodigde artikels");
        List->HitLine = List->RowLine(0);
        GxAction(ModelOf(List), 60);
        SendProductToShop(FieldStr(RxLineAt(rxShopList, 0), slName), ShopName(0), false);
        EXPECT_TRUE(
            OnDiskSoon([&] { return OnDisk(u"Menus.rx", mfShopList).size() == static_cast<size_t>(Kept - 1); }));
        WhenModal("TfoDialog", [](QWidget *Ask) { QTest::keyClick(Ask, Qt::Key_Return); });
        QTest::keyClick(D, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowShopList(), -1);
    EXPECT_TRUE(OnDiskSoon([&] { return OnDisk(u"Menus.rx", mfShopList).size() == static_cast<size_t>(Kept); }));
}

TEST_F(ShopListWindow, AnItemsAreaMovesItsProduct) {
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        List->Select(0, 0);
        const std::u16string Name = FieldStr(RxLineAt(rxShopList, List->RowLine(0)), slName);
        const uint32_t Target = AreaIdAt(7);
        WhenModal("TfoNeedEd", [&](QWidget *E) {
            EXPECT_EQ(UnnamedControls(E), std::vector<std::string>{});
            auto *Area = E->findChild<QComboBox *>();
            Area->setCurrentIndex(Area->findData(Target));
            SaveShot(E, "shop_list_item.png");
            Named<QPushButton>(E, "Ok")->click();
        });
        GxAction(ModelOf(List), gaDblClick);
        const int32_t Product = FindProduct(Name.c_str());
        ASSERT_GE(Product, 0);
        EXPECT_EQ(static_cast<uint32_t>(FieldInt(RxLineAt(rxProducts, Product), prArea)), Target);
        Named<QPushButton>(D, "Ok")->click();
    });
    EXPECT_EQ(ShowShopList(), 0);
    EXPECT_FALSE(ShopListKept); // the catalogue changed, not the list
}

// An item with stock: the amount alone is in the field and the stock beside it; an unchanged amount keeps what the
// line brings into the house, a new one brings what it says.
TEST_F(ShopListWindow, AnItemsAmountIsEditedApartFromItsStock) {
    SetProductStock(FindProduct(u"Spliterwten"), 200 * kQuantityOne, u"g");
    WhenModal("TfoSList", [&](QWidget *D) {
        TkoGrid *List = Grid(D, "Benodigde artikels");
        const int32_t Line = RxFindText(rxShopList, u"Spliterwten", slName, 0);
        ASSERT_GE(Line, 0);
        const std::string Before = U8(RxItemStr(rxShopList, Line, slBuyQty, -1));
        for (int Row = 0; Row < List->RowCount; ++Row)
            if (List->RowLine(Row) == Line) List->Select(Row, 0);
        for (const char *Typed : {"", "2 kg"}) {
            WhenModal("TfoNeedEd", [&](QWidget *E) {
                auto *Amount = E->findChild<QLineEdit *>();
                EXPECT_EQ(Amount->text().toStdString(), "300 g");
                bool Said = false;
                for (QLabel *L : E->findChildren<QLabel *>())
                    Said = Said || L->text() == QStringLiteral("(in huis 200 g)");
                EXPECT_TRUE(Said);
                if (*Typed) Amount->setText(QString::fromUtf8(Typed));
                Named<QPushButton>(E, "Ok")->click();
            });
            GxAction(ModelOf(List), gaDblClick);
            const int32_t Now = RxFindText(rxShopList, u"Spliterwten", slName, 0);
            if (*Typed) {
                EXPECT_EQ(U8(RxItemStr(rxShopList, Now, slText, -1)), "2 kg");
                EXPECT_EQ(U8(RxItemStr(rxShopList, Now, slBuyQty, -1)) + " " +
                              U8(RxItemStr(rxShopList, Now, slBuyUnit, -1)),
                          "2 kg");
            } else {
                EXPECT_EQ(U8(RxItemStr(rxShopList, Now, slText, -1)), "300 g (in huis 200 g)");
                EXPECT_EQ(U8(RxItemStr(rxShopList, Now, slBuyQty, -1)), Before);
            }
        }
        Named<QPushButton>(D, "Ok")->click();
    });
    EXPECT_EQ(ShowShopList(), 0);
}

// The weekly loop in the window: an unknown article added with its area lands under that area, an item unticked,
// and the list opened in the browser from the main window.
TEST_F(ShopListWindow, FromThePlanningToTheBrowser) {
    static std::vector<std::u16string> Opened;
    Opened.clear();
    const TShellOpenHook Old = SetShellOpenHook([](std::u16string_view Target) {
        Opened.emplace_back(Target);
        return true;
    });
    const int32_t Dry = RxFindText(rxAreas, u"Droge voeding", arName, 0);
    WhenModal("TfoSList", [&](QWidget *D) {
        WhenModal("TfoIngEdit", [&](QWidget *E) {
            for (QLabel *L : E->findChildren<QLabel *>()) {
                auto *Box = qobject_cast<QLineEdit *>(L->buddy());
                if (Box && L->text() == QStringLiteral("&Product:")) Box->setText(QStringLiteral("Tamarinde"));
                if (Box && L->text() == QStringLiteral("&Hoeveelheid:")) Box->setText(QStringLiteral("1/2"));
            }
            WhenModal("TfoProdEdit", [&](QWidget *P) { // the product editor for the unknown product
                auto *Area = P->findChild<QComboBox *>();
                Area->setCurrentIndex(Area->findData(AreaIdAt(Dry)));
                Named<QPushButton>(P, "Ok")->click();
            });
            Named<QPushButton>(E, "Ok")->click();
        });
        Named<QPushButton>(D, "&Artikel")->click();
        BuildListView();
        int32_t AreaLine = -1, ItemLine = -1;
        for (int32_t I = 0; I < RxCount(rxListView, 0); ++I) {
            const TTextPtr L = RxLineAt(rxListView, I);
            if (FieldInt(L, 0) == 2 && FieldStr(L, 1) == u"Droge voeding") AreaLine = I;
            if (FieldInt(L, 0) == 3 && FieldStr(L, 1) == u"Tamarinde") ItemLine = I;
        }
        EXPECT_GE(AreaLine, 0);
        EXPECT_GT(ItemLine, AreaLine);
        TkoGrid *List = Grid(D, "Benodigde artikels");
        List->HitLine = List->RowLine(0);
        GxAction(ModelOf(List), 60);
        QToolButton *View = nullptr;
        for (QToolButton *B : D->findChildren<QToolButton *>())
            if (B->text() == QStringLiteral("Browser")) View = B;
        ASSERT_TRUE(View);
        View->click();
    });
    W->buSListEdit->click();
    SetShellOpenHook(Old);
    EXPECT_TRUE(ShopListKept);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_NE(Opened[0].find(u"Shoplijst.htm"), std::u16string::npos);
}

TEST_F(MainWindow, DeveloperModeAndNotes) {
    // Whatever has the focus: the notes take every key they get.
    W->meNotaz->setFocus();
    QTest::keyClick(W->meNotaz, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(W->DeveloperOn);
    QTest::keyClick(W->meNotaz, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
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

TEST_F(MainWindow, CaptionDaysAndANewPlanning) {
    EXPECT_EQ(W->windowTitle(), QStringLiteral("Mandolo v1.3"));
    W->buWMDate->click();
    W->buWMDate->click();
    const std::u16string Second = FieldStr(RxLineAt(rxPlanning, 1), plText);
    // The line with the largest day loses its number when edited: "Dag" goes on from the other one.
    W->grid_Menu->Select(1, 0);
    Type("Feestdag");
    GxAction(W->gx_Menu, gaDblClick);
    EXPECT_EQ(U8(FieldStr(RxLineAt(rxPlanning, 1), plText)), "Feestdag");
    W->buWMDate->click();
    EXPECT_EQ(FieldStr(RxLineAt(rxPlanning, 2), plText), Second);
    // "Nieuw": everything goes to the dishes to be made; day lines with nothing after them are dropped.
    W->grid_Dishes->Select(0, 0);
    W->buToMenu->click();
    WhenModal("TfoDialog", [](QWidget *D) { QTest::keyClick(D, Qt::Key_Return); });
    W->buMenuNew->click();
    EXPECT_EQ(RxCount(rxPlanning, 0), 0);
    ASSERT_EQ(RxCount(rxToMake, 0), 2); // the last day line and its dish
    EXPECT_EQ(FieldInt(RxLineAt(rxToMake, 1), plKind) & 3, pkDish);
    // "Klaar!" cancelled in the rating window keeps the line.
    W->grid_MOld->Select(1, 0);
    WhenModal("TfoComment", [](QWidget *D) {
        SaveShot(D, "rating.png");
        EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
        QTest::keyClick(D, Qt::Key_Escape);
    });
    W->buMoldReady->click();
    EXPECT_EQ(RxCount(rxToMake, 0), 2);
}

TEST_F(MainWindow, EveryDishFilter) {
    EXPECT_EQ(W->cbBooks->count(), 1); // one book: no "--- Alle ---"
    EXPECT_EQ(W->cbAuthor->count(), 2);
    W->cbCat->setCurrentIndex(W->cbCat->findText(QStringLiteral("Soep")));
    const int Soups = Rows(W->grid_Dishes);
    EXPECT_GT(Soups, 0);
    EXPECT_LT(Soups, 17);
    W->cbCat->setCurrentIndex(0);
    W->cbAuthor->setCurrentIndex(1);
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    // Ingredients: "minstens 1" without entries changes nothing; with two entries "-- alle --" needs both.
    W->rbIF1->click();
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    W->lbIngFilt->addItem(QStringLiteral("Spliterwten"));
    W->lbIngFilt->addItem(QStringLiteral("Rookworst"));
    W->rbIF2->click();
    const int Both = Rows(W->grid_Dishes);
    W->rbIF1->click();
    const int Either = Rows(W->grid_Dishes);
    EXPECT_GE(Both, 1);
    EXPECT_GT(Either, Both);
    W->buDFClr->click();
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    EXPECT_EQ(W->lbIngFilt->count(), 2); // the entries stay
}

TEST_F(MainWindow, SpecialMenuCommands) {
    W->buSP->click();
    Type("Kerst");
    W->buSMListAdd->click();
    Type("Kerst kopie");
    W->buSMListCopy->click();
    ASSERT_EQ(RxCount(rxSpecNames, 0), 2);
    EXPECT_EQ(U8(SpecCurrentName), "Kerst kopie");
    Type("Pasen");
    W->buSMListEdit->click();
    EXPECT_EQ(U8(RxItemStr(rxSpecNames, RxFindIndex(rxSpecNames, SpecCurrent, 0), 1, -1)), "Pasen");
    // Export and import through the file choosers.
    const std::string File = Path8("pasen.mrx");
    WhenModal("QFileDialog", [&](QWidget *D) {
        qobject_cast<QFileDialog *>(D)->selectFile(QString::fromStdString(File));
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    });
    GxAction(W->gx_SMList, 52);
    EXPECT_TRUE(fs::exists(File));
    WhenModal("QFileDialog", [&](QWidget *D) {
        qobject_cast<QFileDialog *>(D)->selectFile(QString::fromStdString(File));
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    });
    GxAction(W->gx_SMList, 51);
    EXPECT_EQ(RxCount(rxSpecNames, 0), 3);
    // A file that is no menu: its error is shown once.
    const std::string Bad = Path8("geen.mrx");
    std::ofstream(Bad) << "geen menu";
    WhenModal("QFileDialog", [&](QWidget *D) {
        qobject_cast<QFileDialog *>(D)->selectFile(QString::fromStdString(Bad));
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    });
    int Shown = 0;
    QTimer Closer;
    Closer.setInterval(5);
    QObject::connect(&Closer, &QTimer::timeout, [&Shown] {
        QWidget *D = QApplication::activeModalWidget();
        if (!D || !D->isVisible() || D != foDialog()) return;
        ++Shown;
        QTest::keyClick(D, Qt::Key_Escape);
    });
    Closer.start();
    GxAction(W->gx_SMList, 51);
    Closer.stop();
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(RxCount(rxSpecNames, 0), 3);
    WhenModal("TfoDialog", [](QWidget *D) { QTest::keyClick(D, Qt::Key_Return); });
    W->buSMListDel->click();
    EXPECT_EQ(RxCount(rxSpecNames, 0), 2);
    EXPECT_EQ(SpecCurrent, 0u);
}

TEST_F(MainWindow, ASecondStartWakesTheFirst) {
    // The program itself started again on the same folders.
    const std::string Prog = Path8("prog"), Data = Path8("prog/Data");
    const pid_t Child = fork();
    if (Child == 0) {
        execl(MANDOLO_APP, MANDOLO_APP, "--xpath", Prog.c_str(), "--xdatapath", Data.c_str(), nullptr);
        _exit(127);
    }
    int Status = -1;
    waitpid(Child, &Status, 0);
    EXPECT_EQ(WEXITSTATUS(Status), 0); // the later copy ends
    for (int K = 0; K < 20 && W->WakeUps == 0; ++K) {
        QEventLoop Loop;
        QTimer::singleShot(25, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    EXPECT_EQ(W->WakeUps, 1);
}

TEST_F(MainWindow, ASaveThatFailsKeepsTheWindowUntilThePersonDecides) {
    EXPECT_TRUE(DataFolderLocked()); // the one writer of its data folder while it runs
    W->buWMDate->click();
    ASSERT_TRUE(fs::create_directories(Path8("prog/Data/Menus.rx"))); // a folder in the way: the save fails
    WhenModal("TfoDialog", [](QWidget *D) {
        SaveShot(D, "save_failed_question.png");
        QTest::keyClick(D, Qt::Key_Return); // by keyboard: Enter (and Esc) keep the window
    });
    EXPECT_FALSE(W->close());
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(RxCount(rxPlanning, 0), 1); // still in memory
    fs::remove(Path8("prog/Data/Menus.rx"));
    EXPECT_TRUE(W->close()); // saved now, without a question
    EXPECT_TRUE(fs::is_regular_file(Path8("prog/Data/Menus.rx")));
    EXPECT_FALSE(DataFolderLocked());
}

// The program itself against a service host that accepts and never answers: a later start, and a first start on an
// empty data folder (which asks the service for the books it hands out).
class SilentService : public TestFolder, public testing::WithParamInterface<bool> {};

TEST_P(SilentService, TheWindowComesFirstAndSigtermStillSaves) {
    TRawServer Silent(TRawServer::Silent);
    const std::string Prog = Path8("prog"), Data = Path8("prog/Data");
    fs::create_directories(Data);
    const bool FirstStart = GetParam();
    if (!FirstStart) fs::copy_file(std::string(MANDOLO_DEPLOYZ) + "/Kookboek.brx", Data + "/Kookboek.brx");
    ASSERT_TRUE(InitProgram({u"--xpath", Dir + u"prog"}));
    ResolveFolders(fmAuto, u""); // the program's folders: its settings lie in prog/
    ASSERT_TRUE(OpenSettings(smTwoFiles, u"mandolo"));
    const std::string Url = "http://127.0.0.1:" + std::to_string(Silent.Port) + "/wad.php";
    SetSettingText(Utf8ToText(Url), 40, 0);
    ASSERT_TRUE(SaveSettings(true));
    const pid_t Child = fork();
    if (Child == 0) {
        execl(MANDOLO_APP, MANDOLO_APP, "--xpath", Prog.c_str(), nullptr);
        _exit(127);
    }
    // The service is asked only once the window is shown: its first request means the window is there.
    for (int K = 0; K < 1000 && Silent.Accepted == 0; ++K)
        usleep(10000);
    ASSERT_GT(Silent.Accepted, 0);
    kill(Child, SIGTERM);
    int Status = -1;
    for (int K = 0; K < 500 && waitpid(Child, &Status, WNOHANG) == 0; ++K)
        usleep(10000);
    ASSERT_TRUE(WIFEXITED(Status)) << "still running, or killed by a signal";
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    // The closing steps ran: the window's place was stored with the settings.
    ASSERT_TRUE(OpenSettings(smTwoFiles, u"mandolo"));
    EXPECT_TRUE(GetSettingText(255, 1));
    SaveSettings(true);
    EXPECT_TRUE(fs::exists(Data + "/Kookboek.brx")); // a first start has its sample data without the service
}

INSTANTIATE_TEST_SUITE_P(LaterAndFirst, SilentService, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &I) { return I.param ? "FirstStart" : "LaterStart"; });

// The window against a host that accepts and never answers: it is used at once, with no window over it; a line says
// the talk goes on, and Esc stops it.
class SilentHost : public MainWindow {
protected:
    void BeforeOpen() override {
        Silent = std::make_unique<TRawServer>(TRawServer::Silent);
        Before = std::getenv("MANDOLO_SERVICE");
        setenv("MANDOLO_SERVICE", Silent->Url8("").c_str(), 1);
    }
    bool WaitsForTheTalk() const override { return false; }
    void TearDown() override {
        MainWindow::TearDown();
        setenv("MANDOLO_SERVICE", Before.c_str(), 1);
        Silent.reset();
    }
    std::unique_ptr<TRawServer> Silent;
    std::string Before;
};

TEST_F(SilentHost, TheWindowIsUsedWhileTheHostKeepsItWaiting) {
    for (int K = 0; K < 500 && Silent->Accepted == 0; ++K)
        QTest::qWait(10);
    ASSERT_GT(Silent->Accepted, 0);
    QTest::qWait(100);
    EXPECT_FALSE(W->StartDone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(W->buTalkStop->isVisibleTo(W.get()));
    EXPECT_EQ(W->buTalkStop->accessibleName(), QStringLiteral("Contact met de service stoppen"));
    // The dishes answer the person meanwhile.
    const int All = Rows(W->grid_Dishes);
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    W->edXDFilt->setFocus();
    QTest::keyClicks(W->edXDFilt, QStringLiteral("soep"));
    EXPECT_LT(Rows(W->grid_Dishes), All);
    EXPECT_GT(Rows(W->grid_Dishes), 0);
    // Esc stops the talk; the window knows it ended, and the line goes.
    QTest::keyClick(W->grid_Dishes, Qt::Key_Escape);
    for (int K = 0; K < 300 && !W->StartDone; ++K)
        QTest::qWait(10);
    EXPECT_TRUE(W->StartDone);
    EXPECT_FALSE(W->buTalkStop->isVisibleTo(W.get()));
}

class FirstStart : public MainWindow {
protected:
    bool WithSample() const override { return false; }
};

TEST_F(FirstStart, AnEmptyDataFolderGetsTheSampleOnce) {
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
    fs::remove(Path8("prog/Data/Cat.txt"));
    Restart();
    EXPECT_FALSE(fs::exists(Path8("prog/Data/Cat.txt")));
    EXPECT_EQ(Rows(W->grid_Dishes), 17);
}

// The desktop's keys: an Alt key for each button of the window (no two alike), Ctrl+F to the dish search, Ctrl+Q
// to close.
TEST_F(MainWindow, TheKeysOfADesktopProgram) {
    std::map<QChar, std::string> Taken;
    const auto Note = [&](const QString &Text) {
        const int Amp = Text.indexOf(u'&');
        if (Amp < 0 || Amp + 1 >= Text.size()) return false;
        const QChar Key = Text[Amp + 1].toLower();
        EXPECT_EQ(Taken.count(Key), 0u) << "Alt+" << QString(Key).toStdString() << " for " << Text.toStdString()
                                        << " and " << Taken[Key];
        Taken[Key] = Text.toStdString();
        return true;
    };
    for (QLabel *L : W->findChildren<QLabel *>())
        if (L->buddy() && L->isVisibleTo(W.get())) Note(L->text());
    for (QPushButton *B : {W->buSListEdit, W->buSP, W->buBooks, W->buProdMan, W->buSetup, W->buHelp})
        EXPECT_TRUE(Note(B->text())) << B->text().toStdString() << " has no Alt key";
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    W->grid_Dishes->setFocus();
    QTest::keyClick(W->grid_Dishes, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(W->edXDFilt->hasFocus());
    bool Opened = false;
    WhenModal("TfoCookbooks", [&](QWidget *D) {
        Opened = true;
        D->close();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::AltModifier); // "Boe&ken", clicked a moment later
    for (int K = 0; K < 200 && !Opened; ++K)
        QTest::qWait(10);
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(W->isVisible());
}

// The books the service hands out to a new folder come in the start's talk, after the window, and are loaded then.
class FirstStartWithService : public FirstStart {
protected:
    void BeforeOpen() override {
        fs::create_directories(Path8("root/books"));
        Write("root/params.txt", "books_url={base}books/booklist.rx\nbooks_deploy=Eigen.brx\n");
        TRxP B;
        ASSERT_TRUE(RxLoad(B, Utf8ToText(std::string(MANDOLO_DEPLOYZ) + "/Kookboek.brx")));
        TBookProps P = BookPropsOf(B);
        P.Title = u"Van de service", P.Key = u"46300.5";
        ASSERT_TRUE(WriteBookFile(B, P, false, u"", u"", Path("root/books/Eigen.brx")));
        Service = std::make_unique<TServiceProcess>(Path8("root"));
        ASSERT_GT(Service->Port, 0);
        // Into the settings file the start reads.
        ResolveFolders(fmAuto, u"");
        ASSERT_TRUE(OpenSettings(smTwoFiles, u""));
        SetSettingText(Service->Url("wad.php"), 40, 0);
        ASSERT_TRUE(SaveSettings(true));
        ParamsLoaded = false; // an earlier test's parameters are not this service's
    }
    void TearDown() override {
        FirstStart::TearDown();
        Service.reset();
    }
    std::unique_ptr<TServiceProcess> Service;
};

TEST_F(FirstStartWithService, TheServicesBooksAreLoadedWhenTheyArrive) {
    EXPECT_TRUE(fs::exists(Path8("prog/Data/Eigen.brx")));
    EXPECT_EQ(Rows(W->grid_Dishes), 34); // the sample's and the service's
    EXPECT_FALSE(W->NewDataFolder);
}

// The person's settings of the list apply from the start, as mandolo-cli applies them.
TEST_F(MainWindow, TheListSettingsApplyAtStart) {
    SetSetting(1, kSettingWholePieces, 0);
    SetSettingText(u"krat", kSettingCountableUnits, 0);
    WholePieces = false;
    OwnCountableUnits.clear();
    Restart();
    EXPECT_TRUE(WholePieces);
    EXPECT_EQ(OwnCountableUnits, u"krat");
}

} // namespace

namespace {

// Every window opens within the available area of the screen. Run on the screens that tests/CMakeLists.txt gives
// (1366 × 768, and 1920 × 1080 at 150 %); skipped on the default offscreen screen.
class ScreenFit : public MainWindow {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("MANDOLO_TEST_SCREEN")) GTEST_SKIP() << "no screen size given";
        MainWindow::SetUp();
    }
    void TearDown() override {
        if (W)
            MainWindow::TearDown();
        else
            TestFolder::TearDown();
    }
    static void ExpectInside(QWidget *Window) {
        const QRect Area = Window->screen()->availableGeometry();
        const QRect R = Window->frameGeometry();
        EXPECT_TRUE(Area.contains(R)) << Window->objectName().toStdString() << " " << R.width() << "x" << R.height()
                                      << "+" << R.x() << "+" << R.y() << " on " << Area.width() << "x" << Area.height();
    }
    // Answers the next window named Name: checked, then closed.
    static void CheckAndClose(const char *Name) {
        WhenModal(Name, [](QWidget *D) {
            ExpectInside(D);
            // A title that says what the window is, for the task switcher and screen readers: the name once.
            const QString Title = D->windowTitle();
            EXPECT_TRUE(Title.startsWith(QStringLiteral("Mandolo \u2013 "))) << Title.toStdString();
            EXPECT_EQ(Title.count(QStringLiteral("Mandolo")), 1) << Title.toStdString();
            EXPECT_FALSE(Title.contains(QStringLiteral("  "))) << Title.toStdString();
            SaveShot(D, (std::string("fit_") + D->objectName().toStdString() + ".png").c_str());
            D->close();
        });
    }
};

TEST_F(ScreenFit, EveryWindowOpensWithinTheScreen) {
    ExpectInside(W.get());
    // A place kept on a larger screen.
    W->setGeometry(300, 200, 2400, 1400);
    Restart();
    ExpectInside(W.get());
    SaveShot(W.get(), "fit_TfoMain.png");
    W->grid_Dishes->Select(0, 0);
    const uint32_t Dish = W->gx_Dishes.gSelLineId;
    CheckAndClose("TfoViewer");
    ShowDish(Dish, 0);
    CheckAndClose("TfoSList");
    ShowShopList();
    // A line of the list to another shop, and the phone's address after a cloud copy.
    for (int Row : {0, 1}) {
        W->grid_Dishes->Select(Row, 0);
        W->buToMenu->click();
    }
    MultiShop = true;
    ToggleShop(1);
    WhenModal("TfoSList", [](QWidget *D) {
        D->findChild<TkoGrid *>()->Select(0, 0);
        CheckAndClose("TfoLineShop");
        Child<QPushButton>(D, "buLineShop")->click();
        D->close();
    });
    ShowShopList();
    CheckAndClose("TfoPhoneAddress");
    DlgPhoneAddress(u"De boodschappenlijst staat in de cloud.\r\nOp de telefoon: http://192.168.1.20:8478/cloud/"
                    u"0123456789abcdef/sldata.htm",
                    u"http://192.168.1.20:8478/cloud/0123456789abcdef/sldata.htm");
    W->grid_Dishes->Select(0, 0);
    std::u16string Own;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", Own));
    W->ReloadAll();
    uint32_t Id = 0; // a new dish, for the person's own book
    CheckAndClose("TfoDishEdit");
    EditDish(Id, true);
    CheckAndClose("TfoCookbooks");
    ShowCookbooks();
    CheckAndClose("TfoConfig");
    ShowSettings();
    CheckAndClose("TfoProds");
    ShowProducts();
    std::u16string Line;
    CheckAndClose("TfoIngEdit");
    EditIngredient(Line);
    W->grid_Dishes->Select(0, 0); // the books were read again: dish ids are new
    CheckAndClose("TfoStock");
    W->buStock->click();
    CheckAndClose("TfoComment");
    RateDish(W->gx_Dishes.gSelLineId);
    ShowHelp();
    for (QWidget *T : QApplication::topLevelWidgets())
        if (T->objectName() == QStringLiteral("TfoHelp") && T->isVisible()) {
            ExpectInside(T);
            T->close();
        }
}

} // namespace

namespace {

// On a dark desktop palette (the test program run with MANDOLO_TEST_DARK): the grids are dark with light text, the
// headers' labels read on their face, and the logo's lettering is light.
class DarkDesktop : public MainWindow {
protected:
    void SetUp() override {
        if (!DarkPalette()) GTEST_SKIP() << "the desktop's palette is light";
        MainWindow::SetUp();
    }
    void TearDown() override {
        if (W)
            MainWindow::TearDown();
        else
            TestFolder::TearDown();
    }
};

TEST_F(DarkDesktop, TheWindowReadsOnADarkPalette) {
    const QColor Back = W->grid_Dishes->BackColor;
    EXPECT_LT(Back.lightness(), 80);
    const TGx &Gx = W->gx_Dishes;
    EXPECT_GT(GxColor(Gx.gColors[0]).lightness(), 180); // the dishes' names
    // The header's label in the button text colour, drawn over the button face.
    const QImage Shot = W->grid_Dishes->viewport()->grab().toImage();
    bool LightText = false;
    for (int X = 4; X < 80 && !LightText; ++X)
        for (int Y = 2; Y < W->grid_Dishes->HeaderSize - 3 && !LightText; ++Y)
            LightText = Shot.pixelColor(X * Shot.devicePixelRatio(), Y * Shot.devicePixelRatio()).lightness() > 170;
    EXPECT_TRUE(LightText);
    SaveShot(W.get(), "main_window_dark.png");
    WhenModal("TfoSList", [](QWidget *D) {
        SaveShot(D, "shop_list_dark.png");
        D->close();
    });
    ShowShopList();
    WhenModal("TfoPhoneAddress", [](QWidget *D) {
        SaveShot(D, "phone_address_dark.png");
        D->close();
    });
    DlgPhoneAddress(u"De boodschappenlijst staat in de cloud.",
                    u"http://192.168.1.20:8478/cloud/0123456789abcdef/sldata.htm");
}

} // namespace
