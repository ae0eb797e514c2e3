/*
 * Drives the dish editor and the settings window through a running main window and then checks the
 * in-memory rx tables and the stored settings. Modal windows shape each test: a handler, an answer
 * or a file choice is armed first, and then the click that opens the window is made. That click
 * returns once the window has closed, so checks on the result stand after it and checks on the
 * open window stand inside the handler. Dishes get into the tables either through the editor or
 * directly with StoreDish when a test needs a starting state.
 */
#include "windows/dish_editor.h"

#include <functional>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "documents/html.h"
#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "online/servers.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "test_text.h"
#include "windows/main_window_fixture.h"
#include "windows/pictures.h"
#include "windows/settings_window.h"

namespace {

// A small picture as the Base64 text a data file holds.
std::u16string PngText(Qt::GlobalColor Color) {
    // PNG is lossless, so a pixel read back later can be compared with the exact fill colour.
    QImage Picture(24, 16, QImage::Format_RGB32);
    Picture.fill(Color);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Picture.save(&Buffer, "png");
    return StreamToBase64(Bytes.constData(), static_cast<size_t>(Bytes.size()));
}

// The helpers read the global rx tables, not the files, so anything changed on disk is visible to
// them once W->ReloadAll() has run.
class DishEditor : public MainWindow {
protected:
    // A book of the person's own, loaded; its id.
    uint32_t OwnBook(const char16_t *Title) {
        // EXPECT and not ASSERT, because ASSERT can stand only in a function that returns void. If
        // creation fails the function goes on, and the lookup then gives 0 for a title that is not
        // there.
        std::u16string Name;
        EXPECT_TRUE(NewBookFile(Title, u"Ik", Name));
        W->ReloadAll();
        return BookId(Title);
    }
    // Gives the id of the first book with this exact title, or 0 if there is none; tests treat 0
    // as "no such book".
    static uint32_t BookId(std::u16string_view Title) {
        for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
            if (RxItemStr(rxBooks, I, bkTitle, -1) == Title) return RxLineId(rxBooks, I);
        return 0;
    }
    // The sample book as a published one, read-only.
    void PublishSampleBook() {
        // The flag is changed in a private copy of the file, found by line id 1, and saved before
        // the reload. A failing ASSERT here leaves only this helper: the calling test runs on,
        // with the book as it was.
        TRxP B;
        ASSERT_TRUE(RxLoad(B, Path("prog/Data/Kookboek.brx")));
        RxReplaceLine(B, u"1", RxFindIndex(B, 1, 0), bkFlags, -1);
        ASSERT_TRUE(RxSave(B, Path("prog/Data/Kookboek.brx"), true));
        W->ReloadAll();
    }
    // 0 when no dish is selected, so a test can tell "nothing chosen" from a dish id.
    uint32_t SelectedDish() { return GxFirstSel(W->gx_Dishes) ? W->gx_Dishes.gSelLineId : 0; }
    // Ids come in table order and duplicates are kept. Tests depend on both: they check the count
    // for unwanted copies and take [0] and [1] as the earlier and the later line.
    static std::vector<uint32_t> DishesNamed(std::u16string_view Name) {
        std::vector<uint32_t> Ids;
        for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
            if (RxItemStr(rxDishes, I, dsName, -1) == Name) Ids.push_back(RxLineId(rxDishes, I));
        return Ids;
    }
};

// Goes through the cases in order: no writable book, one, then two. The books made on the way
// stay, so the steps cannot be swapped.
TEST_F(DishEditor, ANewDishNeedsABookThenLandsInItAndSurvivesARestart) {
    PublishSampleBook(); // nothing can be written into it
    QString Said;
    // Armed before the click: the message is modal, and the click does not return until it has
    // been answered.
    Answer(Said);
    W->buDishNew->click();
    EXPECT_EQ(Said, QStringLiteral("Geen boeken, maak eerst een boek aan!"));

    const uint32_t Book = OwnBook(u"Mijn keuken");
    ASSERT_NE(Book, 0u);
    // The only book a dish can go into is taken without asking.
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        auto *Books = Child<QComboBox>(E, "cbBooks");
        // One entry, so there is no "--- Selecteer boek ---" line when there is nothing to choose.
        EXPECT_EQ(Books->count(), 1);
        EXPECT_EQ(Books->currentText(), QStringLiteral("Mijn keuken"));
        // Nothing was typed, so Escape closes the editor without a question; no answer is armed
        // for one.
        QTest::keyClick(E, Qt::Key_Escape);
    });
    W->buDishNew->click();
    ASSERT_NE(OwnBook(u"Uit de tuin"), 0u);
    // With the flour already in the catalogue, the ingredient line below can be stored without the
    // window for a new product, for which no handler is armed here.
    StoreProduct(0, lmBuy, AreaIdAt(1), u"Bloem");
    W->edXDFilt->setText(QStringLiteral("geen gerecht heet zo")); // the filter would hide the new dish
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        auto *Ok = Child<QPushButton>(E, "buOk");
        EXPECT_TRUE(Ok->isVisible());
        EXPECT_FALSE(Ok->isEnabled());
        // Two books of the person's own, the filter on neither: the person chooses; the published one is not offered.
        auto *Books = Child<QComboBox>(E, "cbBooks");
        // The prompt line plus the two own books makes 3; a published book in the list would make
        // it 4.
        EXPECT_EQ(Books->count(), 3);
        EXPECT_EQ(Books->currentText(), QStringLiteral("--- Selecteer boek ---"));
        EXPECT_TRUE(Child<QPushButton>(E, "buImport")->isVisible());
        Child<QLineEdit>(E, "edName")->setText(QStringLiteral("Poffertjes"));
        // Typed with a decimal comma, stored with a point: "2,5" here is 2.5 in the dish line
        // checked below.
        Child<QLineEdit>(E, "edRPQ")->setText(QStringLiteral("2,5"));
        EXPECT_FALSE(Ok->isEnabled()); // no book yet
        Books->setCurrentIndex(Books->findText(QStringLiteral("Mijn keuken")));
        EXPECT_TRUE(Ok->isEnabled());
        Child<QLineEdit>(E, "edRPQ")->clear();
        EXPECT_FALSE(Ok->isEnabled()); // no persons
        Child<QLineEdit>(E, "edRPQ")->setText(QStringLiteral("2,5"));
        Child<QComboBox>(E, "cbCat1")->setCurrentText(QStringLiteral("Soep"));
        // Differs from the first category only in case and is dropped as a duplicate: Soep, soep,
        // Vis is stored as Soep²Vis.
        Child<QComboBox>(E, "cbCat2")->setCurrentText(QStringLiteral("soep"));
        Child<QComboBox>(E, "cbCat3")->setCurrentText(QStringLiteral("Vis"));
        Child<QPlainTextEdit>(E, "meTxt1")->setPlainText(QStringLiteral("Bak ze goudbruin."));
        // Armed inside the outer handler, because the ingredient window opens on top of the
        // editor. Its boxes are found through the label texts and their buddies, so changing a
        // label or its "&" breaks this lookup.
        WhenModal("TfoIngEdit", [](QWidget *I) {
            for (QLabel *L : I->findChildren<QLabel *>()) {
                if (L->text() == QStringLiteral("&Product:")) qobject_cast<QLineEdit *>(L->buddy())->setText("Bloem");
                if (L->text() == QStringLiteral("&Hoeveelheid:")) qobject_cast<QLineEdit *>(L->buddy())->setText("1/2");
                if (L->text() == QStringLiteral("&Eenheid:")) qobject_cast<QLineEdit *>(L->buddy())->setText("kg");
            }
            for (QPushButton *B : I->findChildren<QPushButton *>())
                if (B->isVisible() && B->text() == QStringLiteral("Ok")) B->click();
        });
        Child<QPushButton>(E, "buIngAdd")->click();
        // Supplies the text for the prompt that the next click opens, so it has to come before
        // that click.
        Type("Voor het beslag");
        Child<QPushButton>(E, "buTxtAdd")->click();
        EXPECT_EQ(Child<TkoGrid>(E, "grid_Ingrid")->RowCount, 2);
        EXPECT_EQ(UnnamedControls(E), std::vector<std::string>{});
        SaveShot(E, "dish_editor.png");
        Ok->click();
    });
    W->buDishNew->click();

    // Chosen, with the filters that hid it cleared, and written to its book at once.
    EXPECT_EQ(U8(SelectedDishName()), "Poffertjes");
    EXPECT_TRUE(W->edXDFilt->text().isEmpty());
    const std::vector<uint32_t> Ids = DishesNamed(u"Poffertjes");
    ASSERT_EQ(Ids.size(), 1u);
    // ¹ separates fields and ² separates the items within one field. The book id is put in from
    // the variable, as it is known only at run time.
    EXPECT_EQ(U8(FindDish(Ids[0])), std::to_string(Book) + "¹1¹Poffertjes¹2.5¹Soep²Vis");
    // The product line has an empty first field and the amount 1/2 as 0.5; the text line below
    // starts with 1 and has its text where the product name stands here.
    EXPECT_EQ(U8(RxLineAt(rxIngs, DishIngredientLines(Ids[0])[0])), "¹Bloem¹0.5¹kg");
    EXPECT_EQ(U8(RxLineAt(rxIngs, DishIngredientLines(Ids[0])[1])), "1¹Voor het beslag");
    EXPECT_GE(W->cbCat->findText(QStringLiteral("Vis")), 0); // the new category is offered at once
    EXPECT_EQ(RxItemInt(rxBooks, RxFindIndex(rxBooks, Book, 0), bkModified, -1), 0);

    // Planned for its persons, its product is on the shopping list.
    W->buToMenu->click();
    // The shopping list is worked out first and the view lines are built from it afterwards; the
    // loop reads the view lines.
    ComputeShopList();
    BuildListView();
    bool Listed = false;
    // The dish is for 2.5 persons and planned for the same number, so its 0.5 kg is not scaled and
    // is shown as 500 g.
    for (int32_t I = 0; I < RxCount(rxListView, 0); ++I)
        Listed = Listed || U8(RxLineAt(rxListView, I)).starts_with("3¹Bloem¹500 g¹");
    EXPECT_TRUE(Listed);

    // After the restart the dish is looked up by name again instead of by the id from before.
    Restart();
    ASSERT_EQ(DishesNamed(u"Poffertjes").size(), 1u);
    EXPECT_EQ(U8(RxFindLine(rxDishTexts, DishesNamed(u"Poffertjes")[0], 0)), "Bak ze goudbruin.");
}

// A line typed as a recipe writes it is read as an imported one is: its parts are shown in their boxes before Enter
// stores it, and the person may correct them there.
TEST_F(DishEditor, ATypedLineIsReadIntoItsParts) {
    OwnBook(u"Mijn keuken");
    // A second "Ui" is avoided if the catalogue has one already; FindProduct gives a negative
    // number when it finds nothing.
    if (FindProduct(u"Ui") < 0) StoreProduct(0, lmBuy, AreaIdAt(6), u"Ui");
    // Finds an input box by its label text. The result is null if no label matches or its buddy is
    // not a line edit; the cast on the last return gives both returns the same type, which the
    // lambda needs.
    const auto Box = [](QWidget *I, const char *Label) {
        for (QLabel *L : I->findChildren<QLabel *>())
            if (L->text() == QString::fromUtf8(Label)) return qobject_cast<QLineEdit *>(L->buddy());
        return static_cast<QLineEdit *>(nullptr);
    };
    // Arms one ingredient window: types the line key by key, lets Check look at or change the
    // boxes, then presses Enter. The inner lambda captures by value because Line and Check are
    // parameters that are gone by the time the window opens.
    const auto Typed = [&](const char *Line, std::function<void(QWidget *)> Check) {
        WhenModal("TfoIngEdit", [=](QWidget *I) {
            QLineEdit *Read = Box(I, "&Regel:");
            // Without the box the window is closed with Escape, so the test fails on the later
            // counts instead of waiting on an open window.
            if (!Read) return QTest::keyClick(I, Qt::Key_Escape);
            QTest::keyClicks(Read, QString::fromUtf8(Line));
            Check(I);
            QTest::keyClick(Read, Qt::Key_Return);
        });
    };
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        Child<QLineEdit>(E, "edName")->setText(QStringLiteral("Uiensoep"));
        Child<QLineEdit>(E, "edRPQ")->setText(QStringLiteral("4"));
        Typed("2 uien, gesnipperd", [&](QWidget *I) {
            EXPECT_EQ(Box(I, "&Product:")->text(), QStringLiteral("Ui")); // the catalogue's, not "uien"
            EXPECT_EQ(Box(I, "&Hoeveelheid:")->text(), QStringLiteral("2"));
            // A counted product has no unit: the 2 is simply two onions.
            EXPECT_EQ(Box(I, "&Eenheid:")->text(), QString());
            EXPECT_EQ(Box(I, "&Notitie:")->text(), QStringLiteral("gesnipperd"));
            SaveShot(I, "ingredient_editor_typed.png");
        });
        Child<QPushButton>(E, "buIngAdd")->click();
        Typed("1 1/2 liter runderbouillon", [&](QWidget *I) {
            EXPECT_EQ(Box(I, "&Hoeveelheid:")->text(), QStringLiteral("1,5"));
            // Enter is pressed in the typed line after this, so the test also proves that storing
            // takes the boxes and does not read the line again: 1,25 is kept, not 1,5.
            Box(I, "&Hoeveelheid:")->setText(QStringLiteral("1,25")); // corrected before it is stored
            Box(I, "&Notitie:")->setText(QStringLiteral("zelfgetrokken"));
            // Armed from within Check, because the product window opens on the Enter that Typed
            // sends after Check returns.
            WhenModal("TfoProdEdit", [](QWidget *P) { // a product new to the catalogue: its likely area offered
                auto *Area = P->findChild<QComboBox *>();
                EXPECT_EQ(Area->currentText(), QStringLiteral("Droge voeding"));
                // Another area than the offered one is chosen, found by its id and not by its
                // place in the list.
                Area->setCurrentIndex(Area->findData(AreaIdAt(4)));
                QTest::keyClick(Area, Qt::Key_Return);
            });
        });
        Child<QPushButton>(E, "buIngAdd")->click();
        EXPECT_EQ(Rows(Child<TkoGrid>(E, "grid_Ingrid")), 2);
        SaveShot(E, "dish_editor_notes.png");
        Child<QPushButton>(E, "buOk")->click();
    });
    W->buDishNew->click();
    const std::vector<uint32_t> Ids = DishesNamed(u"Uiensoep");
    ASSERT_EQ(Ids.size(), 1u);
    const auto Lines = DishIngredientLines(Ids[0]);
    ASSERT_EQ(Lines.size(), 2u);
    // The empty field between 2 and the note is the missing unit.
    EXPECT_EQ(U8(RxLineAt(rxIngs, Lines[0])), "¹Ui¹2¹¹gesnipperd");
    // The typed "liter" is stored as l, and the corrected amount and the added note replace what
    // was read.
    EXPECT_EQ(U8(RxLineAt(rxIngs, Lines[1])), "¹runderbouillon¹1.25¹l¹zelfgetrokken");
}

// Storing under another book adds a second dish there and leaves the first in its own book, so two
// dishes with the same name are expected at the end.
TEST_F(DishEditor, AnOwnDishOpensWithSluitenAndMovesToAnotherBookOnlyWhenAsked) {
    OwnBook(u"Eerste");
    OwnBook(u"Tweede");
    // Looked up after both books have been made, so both ids belong to the last reload.
    const uint32_t First = BookId(u"Eerste"), Second = BookId(u"Tweede");
    TDishDraft D;
    D.Name = u"Stoofpeertjes", D.Persons = u"4";
    const uint32_t Id = StoreDish(0, BookId(u"Eerste"), D, false);
    // The edit button works on the dish selected in the grid, so the new dish has to be selected
    // first.
    GxUpdateSel(W->gx_Dishes, 1, static_cast<int>(Id));
    ASSERT_TRUE(W->buDishEdit->isEnabled());
    // Counts that the handler got past the refused question; it would stay 0 if the editor never
    // opened.
    int Questions = 0;
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        auto *Ok = Child<QPushButton>(E, "buOk");
        EXPECT_FALSE(Ok->isVisible());
        EXPECT_EQ(Child<QPushButton>(E, "buCan")->text(), QStringLiteral("Sluiten"));
        EXPECT_FALSE(Child<QPushButton>(E, "buImport")->isVisible());
        auto *Books = Child<QComboBox>(E, "cbBooks");
        Books->setCurrentIndex(Books->findText(QStringLiteral("Tweede")));
        // The button for storing appears only after a change, here the other book.
        EXPECT_TRUE(Ok->isVisible());
        QString Asked;
        Answer(Asked); // "Annuleren": the editor stays
        Ok->click();
        EXPECT_EQ(Asked, QStringLiteral("Gerecht wordt bewaard in verschillend boek, zeker weten?"));
        EXPECT_TRUE(E->isVisible());
        ++Questions;
        // Armed again for the second click, now with Enter, which accepts the question and lets
        // the editor store and close.
        Answer(Asked, Qt::Key_Return);
        Ok->click();
    });
    W->buDishEdit->click();
    EXPECT_EQ(Questions, 1);
    const std::vector<uint32_t> Ids = DishesNamed(u"Stoofpeertjes");
    ASSERT_EQ(Ids.size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(FieldInt(FindDish(Ids[0]), dsBook)), First);
    EXPECT_EQ(static_cast<uint32_t>(FieldInt(FindDish(Ids[1]), dsBook)), Second);
    // The selection moves to the newly stored dish in the second book.
    EXPECT_EQ(SelectedDish(), Ids[1]);
}

TEST_F(DishEditor, AnImportedDishKeepsItsPictureAndABadPictureChangesNothing) {
    OwnBook(u"Mijn keuken");
    TDishDraft D;
    D.Name = u"Hutspot", D.Persons = u"4", D.PicType = u"png", D.PicData = PngText(Qt::red);
    D.Ings = {T("¹Winterpeen¹500¹g")};
    const uint32_t Source = StoreDish(0, BookId(u"Mijn keuken"), D, false);
    ASSERT_TRUE(ExportDish(Source, Path("hutspot.drx")));
    // Plain text under the names of a picture and a dish file, so that reading has to fail on the
    // content and not on the extension.
    Write("kapot.png", "geen plaatje");
    Write("niet.drx", "geen gerecht");
    QString Said;
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        // The file choice and the answer are both armed before the click: the import first asks
        // for a file and then reports that it cannot be read.
        ChooseFile(Path8("niet.drx"));
        Answer(Said);
        Child<QPushButton>(E, "buImport")->click();
        EXPECT_FALSE(Said.isEmpty());
        // The editor is still usable after the refused file, and the same button now takes a good
        // one. No answer is armed, as no message is expected.
        ChooseFile(Path8("hutspot.drx"));
        Child<QPushButton>(E, "buImport")->click();
        EXPECT_EQ(Child<QLineEdit>(E, "edName")->text(), QStringLiteral("Hutspot"));
        EXPECT_EQ(Child<QLineEdit>(E, "edRPQ")->text(), QStringLiteral("4"));
        EXPECT_FALSE(Child<TPictureView>(E, "img1")->Picture().isNull());
        // A file that is no picture is refused with a message, and the imported picture stays.
        ChooseFile(Path8("kapot.png"));
        Answer(Said);
        Child<QToolButton>(E, "buPic")->click();
        EXPECT_TRUE(Said.startsWith(QStringLiteral("Afbeelding kan niet gelezen worden: kapot.png")))
            << Said.toStdString();
        EXPECT_EQ(Child<TPictureView>(E, "img1")->Picture().pixel(0, 0), QColor(Qt::red).rgb());
        // Another name than the source dish, so that the lookup after closing finds the imported
        // one alone.
        Child<QLineEdit>(E, "edName")->setText(QStringLiteral("Hutspot 2"));
        auto *Books = Child<QComboBox>(E, "cbBooks");
        Books->setCurrentIndex(Books->findText(QStringLiteral("Mijn keuken")));
        Child<QPushButton>(E, "buOk")->click();
    });
    W->buDishNew->click();
    const std::vector<uint32_t> Ids = DishesNamed(u"Hutspot 2");
    ASSERT_EQ(Ids.size(), 1u);
    // Compares the whole stored picture text of both dishes, so a picture that was encoded anew
    // with other bytes would fail even if it looked the same.
    EXPECT_EQ(U8(RxFindLine(rxDishPics, Ids[0], 0)), U8(RxFindLine(rxDishPics, Source, 0)));
    EXPECT_EQ(DishIngredientLines(Ids[0]).size(), 1u);
}

// A dish file with more than a dish holds comes in cut, and the editor says what was cut.
TEST_F(DishEditor, ADishFileBeyondTheLimitsSaysWhatWasCut) {
    OwnBook(u"Mijn keuken");
    TDishDraft D;
    D.Name = u"Hutspot", D.Persons = u"4", D.Categories = {u"Winter", u"Pot", u"Snel", u"Oud"};
    // StoreDish goes round the editor, whose three category boxes could not hold the fourth, and
    // so gives an export file with more than the editor accepts.
    ASSERT_TRUE(ExportDish(StoreDish(0, BookId(u"Mijn keuken"), D, false), Path("vol.drx")));
    QString Said;
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        ChooseFile(Path8("vol.drx"));
        Answer(Said);
        Child<QPushButton>(E, "buImport")->click();
        // The import goes on after the message: the rest of the dish is in the boxes and can be
        // stored.
        EXPECT_EQ(Child<QLineEdit>(E, "edName")->text(), QStringLiteral("Hutspot"));
        Child<QLineEdit>(E, "edName")->setText(QStringLiteral("Hutspot 2"));
        auto *Books = Child<QComboBox>(E, "cbBooks");
        Books->setCurrentIndex(Books->findText(QStringLiteral("Mijn keuken")));
        Child<QPushButton>(E, "buOk")->click();
    });
    W->buDishNew->click();
    EXPECT_TRUE(Said.contains(QStringLiteral("beperkt: categorieën na de 3e weggelaten"))) << Said.toStdString();
    const std::vector<uint32_t> Ids = DishesNamed(u"Hutspot 2");
    ASSERT_EQ(Ids.size(), 1u);
    // The first three are kept in their order and the fourth, Oud, is gone.
    EXPECT_EQ(U8(FieldStr(FindDish(Ids[0]), dsCategories)), "Winter²Pot²Snel");
}

// A recipe page of another site through "Importeren van web...": the page and its picture come in the busy window,
// the lines that need a look are told, and the dish is stored like any other.
TEST_F(DishEditor, AWebRecipeIsImportedWithItsPictureAndItsDoubtfulLinesTold) {
    // The page and its picture are placed under the folder that the service below is started on,
    // before it starts.
    std::filesystem::create_directories(Path8("root/site"));
    QImage Picture(24, 16, QImage::Format_RGB32);
    Picture.fill(Qt::green);
    ASSERT_TRUE(Picture.save(QString::fromStdString(Path8("root/site/soep.png"))));
    // The PAGE delimiter is needed because the recipe contains )" after "naar smaak", which would
    // end a plain raw string. The picture is named relative to the page, so the import has to
    // resolve it against the page's address.
    Write("root/site/soep.htm",
          R"PAGE(<html><head><script type="application/ld+json">{"@type":"Recipe","name":"Uiensoep","recipeYield":"2",
"image":"soep.png","recipeIngredient":["3 uien, in ringen","1 l bouillon","(naar smaak)"],
"recipeInstructions":"Fruit de uien."}</script></head></html>)PAGE");
    TServiceProcess Service(Path8("root"));
    ASSERT_GT(Service.Port, 0);
    OwnBook(u"Mijn keuken");
    QString Told;
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        // Held in a variable so that the text behind c_str() stays valid through the rest of the
        // handler.
        const std::string Address = U8(Service.Url("site/soep.htm"));
        Type(Address.c_str());
        // The last argument limits this handler to the dialog whose message starts with
        // "Nakijken", so that it is not spent on another TfoDialog during the import.
        WhenModal(
            "TfoDialog",
            [&](QWidget *D) {
                Told = Message(D);
                QTest::keyClick(D, Qt::Key_Return);
            },
            [](QWidget *D) { return Message(D).startsWith(QStringLiteral("Nakijken")); });
        Child<QPushButton>(E, "buWebImport")->click();
        EXPECT_EQ(Child<QLineEdit>(E, "edName")->text(), QStringLiteral("Uiensoep"));
        EXPECT_EQ(Child<QLineEdit>(E, "edRPQ")->text(), QStringLiteral("2"));
        EXPECT_EQ(Child<TPictureView>(E, "img1")->Picture().pixel(0, 0), QColor(Qt::green).rgb());
        EXPECT_TRUE(
            Child<QPlainTextEdit>(E, "meTxt1")->toPlainText().endsWith(QStr(u"Bron: " + Service.Url("site/soep.htm"))));
        auto *Books = Child<QComboBox>(E, "cbBooks");
        Books->setCurrentIndex(Books->findText(QStringLiteral("Mijn keuken")));
        Child<QPushButton>(E, "buOk")->click();
    });
    W->buDishNew->click();
    // Two of the three lines are told: bouillon is not in the catalogue and "(naar smaak)" names
    // no product. The onions are recognised and so are not mentioned.
    EXPECT_EQ(Told.toStdString(),
              "Nakijken voor het bewaren:\nnieuw product: bouillon\ngeen product gevonden: (naar smaak)");
    const std::vector<uint32_t> Ids = DishesNamed(u"Uiensoep");
    ASSERT_EQ(Ids.size(), 1u);
    EXPECT_TRUE(RxFindLine(rxDishPics, Ids[0], 0));
    // The onions are the catalogue's "Ui".
    const std::span<const int32_t> Lines = DishIngredientLines(Ids[0]);
    // The doubtful lines are stored too: being told about them does not remove them.
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(U8(RxItemStr(rxIngs, Lines[0], igName, -1)), "Ui");
}

TEST_F(DishEditor, APublishedDishIsNotEditedAndClosingAfterTypingAsksFirst) {
    PublishSampleBook();
    ASSERT_NE(SelectedDish(), 0u); // a sample dish, from the published sample book
    QString Said;
    Answer(Said);
    // Refused with a message before any editor opens, so no editor handler is armed.
    W->buDishEdit->click();
    EXPECT_EQ(Said, QStringLiteral("Boek is niet wijzigbaar!"));

    OwnBook(u"Mijn keuken");
    WhenModal("TfoDishEdit", [&](QWidget *E) {
        Child<QLineEdit>(E, "edName")->setText(QStringLiteral("Half getypt"));
        // One answer serves one question, so it is armed again before the second Escape, that time
        // with Enter to accept losing the text.
        Answer(Said); // "Annuleren" on the question: the editor stays with the text
        QTest::keyClick(E, Qt::Key_Escape);
        EXPECT_TRUE(Said.contains(QStringLiteral("wijzigingen gaan verloren")));
        EXPECT_TRUE(E->isVisible());
        Answer(Said, Qt::Key_Return);
        QTest::keyClick(E, Qt::Key_Escape);
    });
    // Opens the editor directly for a given book and gives 0, since nothing was stored.
    EXPECT_EQ(NewDish(BookId(u"Mijn keuken")), 0u);
    EXPECT_TRUE(DishesNamed(u"Half getypt").empty());
}

// Adds nothing to the main window fixture; it gives the settings tests their own group name.
class SettingsWindow : public MainWindow {};

TEST_F(SettingsWindow, ClosedWithoutChangesItStoresNothing) {
    WhenModal("TfoConfig", [](QWidget *S) {
        EXPECT_FALSE(Child<QWidget>(S, "cbBooksAU")->isVisible()); // developer mode only
        EXPECT_EQ(UnnamedControls(S), std::vector<std::string>{});
        SaveShot(S, "settings.png");
        QTest::keyClick(S, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowSettings());
    // A setting without text gives a null pointer. The number below is read with -1 as its
    // fallback, so getting -1 back shows that nothing was stored there.
    EXPECT_EQ(GetSettingText(kSettingDefaultPersons, 0), TTextPtr());
    EXPECT_EQ(GetSetting(2, 0, -1), -1);
}

TEST_F(SettingsWindow, ChangesAreKeptHoweverItCloses) {
    QString Said;
    WhenModal("TfoConfig", [&](QWidget *S) {
        Child<QComboBox>(S, "cbDishDC")->setCurrentIndex(1);
        Child<QCheckBox>(S, "cbWhole")->click();
        Child<QLineEdit>(S, "edCount")->setText(QStringLiteral("krat, tray"));
        auto *Persons = Child<QLineEdit>(S, "edDefMPQ");
        // Two decimal commas make this unreadable as a number; "2½" further on is readable and is
        // stored as 2.5.
        Persons->setText(QStringLiteral("2,5,5"));
        // Has to come before close(), because the message about the amount appears while close()
        // is still running.
        Answer(Said);
        S->close(); // the close box: an amount that cannot be read keeps the window open
        EXPECT_FALSE(Said.isEmpty());
        EXPECT_TRUE(S->isVisible());
        Persons->setText(QStringLiteral("2½"));
        S->close();
    });
    W->buSetup->click();
    // The fallback 0 differs from the expected 1, so the check can pass only on a stored value.
    EXPECT_EQ(GetSetting(2, 0, 0), 1);
    EXPECT_EQ(U8(GetSettingText(kSettingDefaultPersons, 0)), "2.5");
    EXPECT_EQ(W->gx_Dishes.gDClickAct, 33); // applied: a double click edits
    EXPECT_TRUE(WholePieces);
    EXPECT_EQ(GetSetting(kSettingWholePieces, 0, 0), 1);
    // The typed "krat, tray" is split into separate units, so one of them can be asked for alone.
    EXPECT_TRUE(CountableUnit(u"krat"));
    // Put back by hand so that the switched-on value does not carry over into what runs next.
    WholePieces = false;
    // An empty number: dishes keep their own number of persons.
    WhenModal("TfoConfig", [](QWidget *S) {
        Child<QLineEdit>(S, "edDefMPQ")->clear();
        for (QPushButton *B : S->findChildren<QPushButton *>())
            if (B->text() == QStringLiteral("Sluit")) B->click();
    });
    // True because something changed, against false for the window closed unchanged. Clearing the
    // box takes the setting away instead of storing an empty text, so the pointer below is null
    // again.
    EXPECT_TRUE(ShowSettings());
    EXPECT_EQ(GetSettingText(kSettingDefaultPersons, 0), TTextPtr());
}

} // namespace
