#include "windows/product_windows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "gui_test.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/products.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

// The default catalogue with bread and cheese in the bakery and the dairy, and a product without area.
class ProductWindows : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        LoadProducts();
        Bakery = AreaIdAt(1);
        Dairy = AreaIdAt(10);
        Bread = StoreProduct(0, lmBuy, Bakery, u"Brood");
        Cheese = StoreProduct(0, lmBuy, Dairy, u"Kaas");
        Loose = StoreProduct(0, lmBuy, 0, u"Kardemom");
    }
    static uint32_t AreaOf(uint32_t Id) {
        return static_cast<uint32_t>(RxItemInt(rxProducts, RxFindIndex(rxProducts, Id, 0), prArea, -1));
    }
    static std::u16string NameOf(uint32_t Id) {
        return RxItemStr(rxProducts, RxFindIndex(rxProducts, Id, 0), prName, -1);
    }
    template <class T> static T *Child(QWidget *W, const char *AccessibleName) {
        for (T *C : W->findChildren<T *>())
            if (C->accessibleName() == QString::fromUtf8(AccessibleName)) return C;
        return nullptr;
    }
    // Answers the message that the next modal step shows with Key, remembering its text.
    static void Answer(Qt::Key Key, QString *Text = nullptr) {
        WhenModal("TfoDialog", [Key, Text](QWidget *D) {
            if (Text) *Text = D->findChild<QTextEdit *>()->toPlainText();
            QTest::keyClick(D, Key);
        });
    }
    uint32_t Bakery = 0, Dairy = 0, Bread = 0, Cheese = 0, Loose = 0;
};

TEST_F(ProductWindows, TheProductEditor) {
    // Without area: "Product onvolledig", the name locked, Ok at once; it takes the area chosen.
    WhenModal("TfoProdEdit", [this](QWidget *W) {
        EXPECT_EQ(W->findChild<QLabel *>()->text(), QStringLiteral("Product onvolledig"));
        auto *Desc = W->findChild<QLineEdit *>();
        EXPECT_TRUE(Desc->isReadOnly());
        auto *Area = W->findChild<QComboBox *>();
        EXPECT_EQ(Area->currentIndex(), -1);
        Area->setCurrentIndex(Area->findData(Dairy));
        EXPECT_EQ(UnnamedControls(W), std::vector<std::string>{});
        SaveShot(W, "product_editor.png");
        QTest::keyClick(Desc, Qt::Key_Return);
    });
    EXPECT_TRUE(EditProduct(Loose, 0, u""));
    EXPECT_EQ(AreaOf(Loose), Dairy);
    // A name another product has is refused and the editor stays; a change of letter case alone is accepted.
    QString Message;
    WhenModal("TfoProdEdit", [&](QWidget *W) {
        EXPECT_EQ(W->findChild<QLabel *>()->text(), QStringLiteral("Product toevoegen"));
        W->findChild<QLineEdit *>()->setText(QStringLiteral("kaas"));
        Answer(Qt::Key_Return, &Message);
        QTest::keyClick(W->findChild<QLineEdit *>(), Qt::Key_Return);
        EXPECT_TRUE(W->isVisible());
        QTest::keyClick(W, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditProduct(0, Bakery, u""));
    EXPECT_EQ(Message, QStringLiteral("Omschrijving is reeds in gebruik!"));
    WhenModal("TfoProdEdit", [](QWidget *W) {
        W->findChild<QLineEdit *>()->setText(QStringLiteral("BROOD"));
        QTest::keyClick(W->findChild<QLineEdit *>(), Qt::Key_Return);
    });
    EXPECT_TRUE(EditProduct(Bread, 0, u""));
    EXPECT_EQ(NameOf(Bread), u"BROOD");
    // A new product named by the caller keeps that name; its id is left behind.
    WhenModal("TfoProdEdit", [this](QWidget *W) {
        EXPECT_TRUE(W->findChild<QLineEdit *>()->isReadOnly());
        auto *Area = W->findChild<QComboBox *>();
        Area->setCurrentIndex(Area->findData(Bakery));
        QTest::keyClick(Area, Qt::Key_Return);
    });
    ASSERT_TRUE(EditProduct(0, 0, u"Krentenbol"));
    EXPECT_EQ(NameOf(NewProductId), u"Krentenbol");
    EXPECT_EQ(AreaOf(NewProductId), Bakery);
    EXPECT_FALSE(EditProduct(9999, 0, u"")); // no such product: no window
}

TEST_F(ProductWindows, MovingProductsOfTwoAreas) {
    WhenModal("TfoProdMove", [this](QWidget *W) {
        auto *Area = W->findChild<QComboBox *>();
        auto *Ok = W->findChildren<QPushButton *>().first();
        EXPECT_EQ(W->findChild<QLabel *>()->text(), QStringLiteral("Afdeling wijzigen van 2 producten"));
        EXPECT_EQ(Area->currentIndex(), -1); // they have no area in common
        EXPECT_FALSE(Ok->isVisible() && Ok->isEnabled());
        Area->setCurrentIndex(Area->findData(Bakery));
        EXPECT_TRUE(Ok->isVisible() && Ok->isEnabled());
        Ok->click();
    });
    EXPECT_TRUE(MoveProducts({Bread, Cheese}));
    EXPECT_EQ(AreaOf(Cheese), Bakery);
    EXPECT_FALSE(MoveProducts({}));
}

TEST_F(ProductWindows, TheCatalogue) {
    const uint32_t Own = AddArea(u"Toko");
    SetProductArea(Cheese, Own);
    const int32_t Before = RxCount(rxAreas, 0);
    WhenModal("TfoProds", [&](QWidget *W) {
        auto *Prods = Child<TkoGrid>(W, "Producten");
        auto *Areas = Child<TkoGrid>(W, "Afdelingen");
        ASSERT_TRUE(Prods && Areas);
        auto &PGx = *static_cast<TGx *>(Prods->GxPtr);
        auto &AGx = *static_cast<TGx *>(Areas->GxPtr);
        EXPECT_EQ(Prods->RowCount, RxCount(rxProducts, 0));
        EXPECT_EQ(UnnamedControls(W), std::vector<std::string>{});
        SaveShot(W, "products.png");
        // An area chosen shows its products.
        Areas->Select(RxFindIndex(*AGx.gRxPP, Bakery, 0), 0);
        EXPECT_EQ(Prods->RowCount, 1);
        // "Verwijder info" on the shown product, confirmed: it stays, without area, and "Undefined" lists it.
        Prods->Select(0, 0);
        Answer(Qt::Key_Return);
        GxAction(PGx, 43);
        EXPECT_EQ(AreaOf(Bread), 0u);
        Child<QPushButton>(W, "Producten zonder afdeling")->click();
        EXPECT_EQ(Prods->RowCount, 2); // the bread and the cardamom
        // Deleting an area with products, answered "Annuleren", keeps everything.
        Areas->Select(RxFindIndex(*AGx.gRxPP, Own, 0), 0);
        Answer(Qt::Key_Escape);
        GxAction(AGx, 52);
        EXPECT_EQ(RxCount(rxAreas, 0), Before);
        EXPECT_EQ(AreaOf(Cheese), Own);
        // Moving an area to the top is the base list's new order.
        RxMoveLine(*AGx.gRxPP, RxFindIndex(*AGx.gRxPP, Own, 0), 0);
        GxAction(AGx, gaRowsMoved);
        QTest::keyClick(W, Qt::Key_Escape);
    });
    EXPECT_TRUE(ShowProducts());
    TRxP Order;
    ShopAreasList(Order, 0);
    EXPECT_EQ(RxLineId(Order, 0), Own);
    RxFree(Order);
}

// A published book and one of the person's own, each with a dish that uses bread.
class RecipesOfProducts : public ProductWindows {
protected:
    void SetUp() override {
        ProductWindows::SetUp();
        for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics})
            RxNew(*P, rxIds4, 0);
        for (TRxP *P : {&rxExtraNeeds, &rxSpecExtras, &rxSpecWorkExtras})
            RxFree(*P);
        RxAddLine(rxBooks, T("¹¹1¹46000.5¹Uitgegeven"), 1); // read-only: published
        RxAddLine(rxBooks, T("¹¹¹46001.5¹Eigen"), 2);
        RxAddLine(rxDishes, T("1¹1¹Broodpap¹2"), 10);
        RxAddLine(rxDishes, T("2¹1¹Tosti¹1"), 11);
        RxAddLine(rxIngs, T("¹Brood¹2"), 10);
        RxAddLine(rxIngs, T("¹brood¹2"), 11);
    }
};

// The editor's new name reaches the person's recipe and says how many published dishes keep the old one.
TEST_F(RecipesOfProducts, ARenameReachesTheOwnRecipes) {
    QString Said;
    WhenModal("TfoProdEdit", [](QWidget *W) {
        W->findChild<QLineEdit *>()->setText(QStringLiteral("Boerenbrood"));
        QTest::keyClick(W->findChild<QLineEdit *>(), Qt::Key_Return);
    });
    Answer(Qt::Key_Return, &Said);
    EXPECT_TRUE(EditProduct(Bread, 0, u""));
    EXPECT_EQ(NameOf(Bread), u"Boerenbrood");
    EXPECT_EQ(Said.left(53), QStringLiteral("1 gerecht(en) uit gepubliceerde boeken houden de naam"));
    EXPECT_EQ(U8(RxItemStr(rxIngs, 1, 1, -1)), "Boerenbrood");
    EXPECT_EQ(U8(RxItemStr(rxIngs, 0, 1, -1)), "Brood"); // the published book is not changed
    EXPECT_EQ(RxLineId(rxProducts, FindProduct(u"Brood")), Bread);
}

// A dish stored with a product the catalogue lacks shows it under "Undefined" at once.
TEST_F(RecipesOfProducts, AProductOfAStoredDishIsUndefinedAtOnce) {
    TDishDraft D;
    D.Name = u"Salade", D.Persons = u"2",
    D.Ings = {u"\x01Pimpernel\x01"
              u"1"};
    ASSERT_NE(StoreDish(0, 2, D, false), 0u);
    WhenModal("TfoProds", [&](QWidget *W) {
        Child<QPushButton>(W, "Producten zonder afdeling")->click();
        EXPECT_EQ(Child<TkoGrid>(W, "Producten")->RowCount, 2); // the cardamom and the pimpernel
        QTest::keyClick(W, Qt::Key_Escape);
    });
    ShowProducts();
}

} // namespace
