#include "windows/ingredient_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/user_interface.h"
#include "gui_test.h"
#include "kitchen/containers.h"
#include "kitchen/products.h"
#include "kitchen/units.h"
#include "records/rx_search.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

class IngredientEditor : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        DataFolder = Dir;
        RxFree(rxUserUnits);
        LoadProducts();
        StoreProduct(0, lmBuy, AreaIdAt(1), u"Bloem");
    }
    static QLineEdit *Box(QWidget *W, const char *Label) {
        for (QLabel *L : W->findChildren<QLabel *>())
            if (L->text() == QString::fromUtf8(Label)) return qobject_cast<QLineEdit *>(L->buddy());
        return nullptr;
    }
    static QPushButton *Button(QWidget *W, const QString &Caption) {
        for (QPushButton *B : W->findChildren<QPushButton *>())
            if (B->isVisible() && B->text() == Caption) return B;
        return nullptr;
    }
    static void Fill(QWidget *W, const char *Product, const char *Amount, const char *Unit) {
        Box(W, "&Product:")->setText(QString::fromUtf8(Product));
        Box(W, "&Hoeveelheid:")->setText(QString::fromUtf8(Amount));
        Box(W, "&Eenheid:")->setText(QString::fromUtf8(Unit));
    }
};

// A product the catalogue lacks is added through the product editor; cancelling that keeps the line's input.
TEST_F(IngredientEditor, AnUnknownProductJoinsTheCatalogue) {
    std::u16string Line;
    int ProductEditors = 0;
    WhenModal("TfoIngEdit", [&](QWidget *W) {
        EXPECT_EQ(W->findChild<QLabel *>()->text(), QStringLiteral("Ingredient toevoegen"));
        EXPECT_EQ(UnnamedControls(W), std::vector<std::string>{});
        Fill(W, "Tamarinde", "1/2", "el");
        SaveShot(W, "ingredient_editor.png");
        WhenModal("TfoProdEdit", [&](QWidget *P) { // "Product toevoegen", the name locked: cancelled
            ++ProductEditors;
            EXPECT_TRUE(P->findChild<QLineEdit *>()->isReadOnly());
            QTest::keyClick(P, Qt::Key_Escape);
        });
        Button(W, QStringLiteral("Ok"))->click();
        ASSERT_TRUE(W->isVisible());
        EXPECT_EQ(Box(W, "&Product:")->text(), QStringLiteral("Tamarinde"));
        WhenModal("TfoProdEdit", [&](QWidget *P) { // now given an area
            ++ProductEditors;
            auto *Area = P->findChild<QComboBox *>();
            Area->setCurrentIndex(Area->findData(AreaIdAt(4)));
            QTest::keyClick(Area, Qt::Key_Return);
        });
        Button(W, QStringLiteral("Ok"))->click();
    });
    ASSERT_TRUE(EditIngredient(Line));
    EXPECT_EQ(ProductEditors, 2);
    EXPECT_EQ(U8(Line), "¹Tamarinde¹0.5¹el");
    const int32_t Index = FindProduct(u"Tamarinde");
    ASSERT_GE(Index, 0);
    EXPECT_EQ(static_cast<uint32_t>(FieldInt(RxLineAt(rxProducts, Index), prArea)), AreaIdAt(4));
}

// Typed into the filter letter by letter, the product follows: an earlier match is not kept once the filter leaves
// it out, and with no match left the typed text is the product.
TEST_F(IngredientEditor, TheProductFollowsTheFilter) {
    StoreProduct(0, lmBuy, AreaIdAt(3), u"Speklappen");
    std::u16string Line;
    WhenModal("TfoIngEdit", [&](QWidget *W) {
        QLineEdit *Filter = Box(W, "&Regel:");
        Filter->setFocus();
        QTest::keyClicks(Filter, QStringLiteral("pen"));
        EXPECT_EQ(Box(W, "&Product:")->text(), QStringLiteral("Speklappen"));
        QTest::keyClicks(Filter, QStringLiteral("ne"));
        EXPECT_EQ(Box(W, "&Product:")->text(), QStringLiteral("penne"));
        Box(W, "&Hoeveelheid:")->setText(QStringLiteral("250"));
        WhenModal("TfoProdEdit", [](QWidget *P) { // the new product completed with its area
            auto *Area = P->findChild<QComboBox *>();
            Area->setCurrentIndex(Area->findData(AreaIdAt(4)));
            QTest::keyClick(Area, Qt::Key_Return);
        });
        Button(W, QStringLiteral("Ok"))->click();
    });
    ASSERT_TRUE(EditIngredient(Line));
    EXPECT_EQ(U8(Line), "¹penne¹250¹");
}

// The linking mode chosen in developer mode is kept between uses.
TEST_F(IngredientEditor, TheLinkingModeIsKept) {
    DeveloperMode = true;
    std::u16string Line;
    WhenModal("TfoIngEdit", [](QWidget *W) {
        auto *Mode = W->findChild<QComboBox *>();
        EXPECT_EQ(Mode->currentIndex(), 1); // "1 Filter" at first
        Mode->setCurrentIndex(2);
        QTest::keyClick(W, Qt::Key_Escape);
    });
    EditIngredient(Line);
    WhenModal("TfoIngEdit", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QComboBox *>()->currentIndex(), 2);
        W->findChild<QComboBox *>()->setCurrentIndex(1);
        QTest::keyClick(W, Qt::Key_Escape);
    });
    EditIngredient(Line);
    DeveloperMode = false;
}

TEST_F(IngredientEditor, AmountsUnitsAndExistingLines) {
    // An amount that cannot be read is refused before Ok, with how to write it.
    QString Message;
    std::u16string Line = T("0¹Bloem¹0.25¹kg");
    WhenModal("TfoIngEdit", [&](QWidget *W) {
        EXPECT_EQ(W->findChild<QLabel *>()->text(), QStringLiteral("Ingredient bewerken"));
        EXPECT_EQ(Box(W, "&Hoeveelheid:")->text(), QStringLiteral("0,25")); // as it is typed
        EXPECT_FALSE(Button(W, QStringLiteral("Ok")));                      // "Sluiten" until the first change
        EXPECT_TRUE(Button(W, QStringLiteral("Sluiten")));
        Box(W, "&Hoeveelheid:")->setText(QStringLiteral("een snufje"));
        WhenModal("TfoDialog", [&](QWidget *E) {
            Message = E->findChild<QTextEdit *>()->toPlainText();
            QTest::keyClick(E, Qt::Key_Return);
        });
        Button(W, QStringLiteral("Ok"))->click();
        ASSERT_TRUE(W->isVisible());
        Fill(W, "Bloem", "1 1/2", "handje,handjes");
        Button(W, QStringLiteral("Ok"))->click();
    });
    ASSERT_TRUE(EditIngredient(Line));
    EXPECT_NE(Message.indexOf(QStringLiteral("niet te lezen")), -1);
    EXPECT_EQ(U8(Line), "¹Bloem¹1.5¹handje,handjes");
    // A unit typed by hand is offered the next time.
    BuildUnitNames();
    EXPECT_GE(RxFindText(rxUnitNames, u"handje,handjes", 0, 0), 0);
    // Text lines are not edited here: refused without a window.
    std::u16string Text = T("1¹Kaarsjes");
    EXPECT_FALSE(EditIngredient(Text));
}

} // namespace
