#include "windows/cookbook_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "online/servers.h"
#include "online/service.h"
#include "online/web_books.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"
#include "test_text.h"
#include "windows/main_window_fixture.h"

namespace {

void ClickRow(TkoGrid *G, int Row, Qt::KeyboardModifiers Keys = {}) {
    QTest::mouseClick(G->viewport(), Qt::LeftButton, Keys, G->CellRect(0, Row).center());
}

// Opens the grid's menu from the keyboard and takes the item Caption.
void MenuItem(TkoGrid *G, const char *Caption) {
    G->setFocus();
    QTest::keyClick(G, Qt::Key_Menu);
    for (QAction *A : PopMenu()->actions())
        if (A->text() == QString::fromUtf8(Caption)) {
            EXPECT_TRUE(A->isEnabled()) << Caption;
            A->trigger();
        }
    PopMenu()->close();
}

class BookManager : public MainWindow {
protected:
    void TearDown() override {
        Service.reset();
        MainWindow::TearDown();
    }
    // The sample cookbook as a published book: Title, Key, Revision; FirstDish renames its first dish.
    void Published(const std::string &Target, const char *Title, const char *Key, int Revision,
                   const char *FirstDish = nullptr) {
        TRxP B;
        ASSERT_TRUE(RxLoad(B, Utf8ToText(std::string(MANDOLO_DEPLOYZ) + "/Kookboek.brx")));
        TBookProps P = BookPropsOf(B);
        P.Flags = 1, P.Title = Utf8ToText(Title), P.Key = Utf8ToText(Key), P.Revision = Revision;
        if (FirstDish) RxReplaceLine(B, std::u16string_view(Utf8ToText(FirstDish)), RxFindIndex(B, 2, 0), 1, -1);
        ASSERT_TRUE(WriteBookFile(B, P, false, u"", u"", Path(Target)));
    }
    // The stand-in service offering the books in root/books.
    void StartService() {
        Write("root/params.txt", "books_url={base}books/booklist.rx\n");
        Service = std::make_unique<TServiceProcess>(Path8("root"));
        ASSERT_GT(Service->Port, 0);
        SetSettingText(Service->Url("wad.php"), 40, 0);
        ParamsLoaded = false;
    }
    static std::vector<std::string> Titles() {
        std::vector<std::string> T;
        for (int32_t I = 0; I < RxCount(rxBooks, 0); ++I)
            T.push_back(U8(RxItemStr(rxBooks, I, bkTitle, -1)));
        return T;
    }
    // The stored book list: file and flags per line.
    std::vector<std::string> BookList() {
        TRxP L;
        EXPECT_TRUE(RxLoad(L, Path("prog/Data/booklist.rx")));
        std::vector<std::string> Out;
        for (int32_t I = 0; I < RxCount(L, 0); ++I)
            Out.push_back(U8(RxItemStr(L, I, 1, -1)) + " " + std::to_string(RxItemInt(L, I, 0, -1)));
        return Out;
    }
    std::unique_ptr<TServiceProcess> Service;
};

TEST_F(BookManager, DownloadsActivationAndTheStoredList) {
    std::filesystem::create_directories(Path8("root/books"));
    Published("root/books/Soepen.brx", "Soepen", "46100.5", 46100);
    Published("root/books/Toetjes.brx", "Toetjes", "46200.5", 46200);
    StartService();
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks"), *Avail = Child<TkoGrid>(M, "grid_NBooks");
        EXPECT_EQ(Active->RowCount, 1);
        ASSERT_EQ(Avail->RowCount, 2);
        EXPECT_FALSE(Child<QPushButton>(M, "buSetA")->isEnabled());
        ClickRow(Avail, 0);
        EXPECT_TRUE(Child<QLabel>(M, "laNFN")->text().startsWith(QStringLiteral("Bestand: Soepen.brx  rev ")));
        MenuItem(Avail, "Alles selecteren");
        EXPECT_TRUE(Child<QLabel>(M, "laNFN")->text().isEmpty()); // several chosen: no one file to tell of
        // One of the two has gone from the service since the list came: the other becomes active, it stays
        // available without its mark.
        std::filesystem::remove(Path8("root/books/Toetjes.brx"));
        Answer(Said);
        Child<QPushButton>(M, "buSetA")->click();
        EXPECT_FALSE(Said.isEmpty());
        EXPECT_EQ(Active->RowCount, 2);
        EXPECT_EQ(Avail->RowCount, 1);
        // The sample book (sorted first among the active ones) is put aside.
        ClickRow(Active, 0);
        EXPECT_EQ(Child<QLabel>(M, "laAFN")->text(), QStringLiteral("Bestand: Kookboek.brx  rev 09/12/2025"));
        Child<QPushButton>(M, "buSetN")->click();
        EXPECT_EQ(Active->RowCount, 1);
        EXPECT_EQ(Avail->RowCount, 2);
        EXPECT_EQ(UnnamedControls(M), std::vector<std::string>{});
        SaveShot(M, "cookbooks.png");
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_TRUE(W->isVisible());
    // Web books not fetched are not stored; the book put aside is stored inactive and is not loaded.
    EXPECT_EQ(BookList(), (std::vector<std::string>{"Soepen.brx " + std::to_string(blLocal | blActive | blReadOnly),
                                                    "Kookboek.brx " + std::to_string(blLocal | blReadOnly)}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Soepen"}));
    EXPECT_EQ(W->grid_Dishes->RowCount, 17);
}

// The main window steps aside while the manager is open. Closing the manager after a change must not end the
// program as closing its last visible window would: the window comes back with the books read again.
TEST_F(BookManager, ClosingAfterAChangeBringsTheMainWindowBack) {
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        EXPECT_FALSE(W->isVisible());
        ClickRow(Child<TkoGrid>(M, "grid_ABooks"), 0);
        Child<QPushButton>(M, "buSetN")->click();
        Child<QPushButton>(M, "buCan")->click();
    });
    // In the program's own event loop, as a person uses it: the loop must end by our word (7), not by the program's
    // end (0).
    QTimer Start, End;
    Start.setSingleShot(true);
    End.setSingleShot(true);
    QObject::connect(&Start, &QTimer::timeout, [&] {
        W->buBooks->click();
        End.start(100);
    });
    QObject::connect(&End, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    Start.start(0);
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(Titles(), std::vector<std::string>{});
    EXPECT_EQ(W->grid_Dishes->RowCount, 0);
}

// What the manager cannot store is said, and nothing unsaved is lost to the books being read again.
TEST_F(BookManager, FailuresAreToldAndNothingUnsavedIsLost) {
    std::u16string Own;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", Own));
    W->ReloadAll();
    W->buWMDate->click(); // a change of the planning, not stored yet
    ASSERT_TRUE(std::filesystem::create_directories(Path8("prog/Data/Menus.rx"))); // a folder in the way
    QString Opening, Reload, Edit, List;
    Answer(Opening); // the save as the manager opens
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        // The book's file cannot be written: the editor's Ok says so.
        ClickRow(Active, 0); // "Eigen"
        WhenModal("TfoCBookEdit", [&](QWidget *E) {
            Child<QLineEdit>(E, "edTitle")->setText(QStringLiteral("Eigen boek"));
            std::filesystem::remove(Path8("prog/Data/") + U8(Own));
            std::filesystem::create_directories(Path8("prog/Data/") + U8(Own));
            Answer(Edit);
            Child<QPushButton>(E, "buOk")->click();
        });
        MenuItem(Active, "Bewerken");
        // The book list cannot be written either: told as the manager closes.
        std::filesystem::remove(Path8("prog/Data/booklist.rx"));
        ASSERT_TRUE(std::filesystem::create_directories(Path8("prog/Data/booklist.rx")));
        ClickRow(Active, 1); // the sample book put aside
        Child<QPushButton>(M, "buSetN")->click();
        WhenModal("TfoDialog", [&](QWidget *D) {
            List = Message(D);
            Answer(Reload); // then: the books are not read again while the planning cannot be stored
            QTest::keyClick(D, Qt::Key_Escape);
        });
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_FALSE(Opening.isEmpty());
    EXPECT_FALSE(Edit.isEmpty());
    EXPECT_FALSE(List.isEmpty());
    EXPECT_TRUE(Reload.startsWith(QStringLiteral("De gegevens zijn niet opnieuw gelezen"))) << Reload.toStdString();
    EXPECT_EQ(RxCount(rxPlanning, 0), 1); // still in memory, to be stored later
    EXPECT_EQ(Titles().size(), 2u);
    EXPECT_TRUE(W->isVisible());
}

// An update that cannot be fetched is told; the book stays as it was.
TEST_F(BookManager, AFailedUpdateIsTold) {
    std::filesystem::create_directories(Path8("root/books"));
    Published("prog/Data/Soepen.brx", "Soepen", "46100.5", 46100);
    Published("root/books/Soepen.brx", "Soepen", "46100.5", 46150);
    StartService();
    SetSetting(1, kUpdateSetting, 0);
    AutoUpdate = false;
    W->ReloadAll();
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        ClickRow(Active, 1);
        ASSERT_TRUE(Child<QPushButton>(M, "buBUpd")->isVisible());
        std::filesystem::remove(Path8("root/books/Soepen.brx"));
        Answer(Said);
        Child<QPushButton>(M, "buBUpd")->click();
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_FALSE(Said.isEmpty());
    TRxP B;
    ASSERT_TRUE(OpenBook(B, Path("prog/Data/Soepen.brx")));
    EXPECT_EQ(BookPropsOf(B).Revision, 46100);
}

TEST_F(BookManager, AnUpdateKeepsThePersonsStars) {
    std::filesystem::create_directories(Path8("root/books"));
    Published("prog/Data/Soepen.brx", "Soepen", "46100.5", 46100);
    Published("root/books/Soepen.brx", "Soepen", "46100.5", 46150, "Erwtensoep nieuw");
    StartService();
    SetSetting(1, kUpdateSetting, 0); // no automatic updates: the person takes it
    AutoUpdate = false;
    W->ReloadAll();
    int32_t Dish = -1;
    for (int32_t I = 0; I < RxCount(rxDishes, 0) && Dish < 0; ++I)
        if (RxItemStr(rxDishes, I, dsName, -1) == u"Erwtensoep" &&
            RxItemStr(rxBooks, RxFindIndex(rxBooks, RxItemInt(rxDishes, I, dsBook, -1), 0), bkTitle, -1) == u"Soepen")
            Dish = I;
    ASSERT_GE(Dish, 0);
    RxReplaceLine(rxDishes, u"5", Dish, dsRating, -1);
    MarkBookModified(static_cast<uint32_t>(RxItemInt(rxDishes, Dish, dsBook, -1)), false);
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        ASSERT_EQ(Active->RowCount, 2); // "Hollandse pot", "Soepen"
        EXPECT_FALSE(Child<QPushButton>(M, "buBUpd")->isVisible());
        ClickRow(Active, 1);
        ASSERT_TRUE(Child<QPushButton>(M, "buBUpd")->isVisible());
        Child<QPushButton>(M, "buBUpd")->click();
        EXPECT_FALSE(Child<QPushButton>(M, "buBUpd")->isVisible());
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    bool Found = false;
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        if (RxItemStr(rxDishes, I, dsName, -1) == u"Erwtensoep nieuw") {
            Found = true;
            EXPECT_EQ(RxItemInt(rxDishes, I, dsRating, -1), 5);
        }
    EXPECT_TRUE(Found);
}

TEST_F(BookManager, OwnBooksMadeEditedExportedImportedAndDeleted) {
    QImage Picture(20, 20, QImage::Format_RGB32);
    Picture.fill(Qt::blue);
    ASSERT_TRUE(Picture.save(QString::fromStdString(Path8("boek.png"))));
    Write("elders.brx", "wordt vervangen");
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        // A new book: its title is needed.
        WhenModal("TfoCBookEdit", [&](QWidget *E) {
            EXPECT_TRUE(Child<QLabel>(E, "laFN")->text().startsWith(QStringLiteral("Bestand: Book_(")));
            EXPECT_FALSE(Child<QWidget>(E, "paGod")->isVisible());
            Child<QLineEdit>(E, "edAuthor")->setText(QStringLiteral("Ik"));
            Answer(Said);
            Child<QPushButton>(E, "buOk")->click();
            EXPECT_EQ(Said, QStringLiteral("Titel ontbreekt!"));
            Child<QLineEdit>(E, "edTitle")->setText(QStringLiteral("Mijn boek"));
            ChooseFile(Path8("boek.png"));
            Child<QToolButton>(E, "buPic")->click();
            EXPECT_EQ(UnnamedControls(E), std::vector<std::string>{});
            SaveShot(E, "cookbook_editor.png");
            Child<QPushButton>(E, "buOk")->click();
        });
        Child<QPushButton>(M, "buBAdd")->click();
        ASSERT_EQ(Active->RowCount, 2);
        EXPECT_EQ(Active->CurrentRow(), 1); // "Mijn boek", after "Hollandse pot"
        const QString File = Child<QLabel>(M, "laAFN")->text().mid(9);
        // Exported over an existing file after the question.
        ChooseFile(Path8("elders.brx"));
        Answer(Said, Qt::Key_Return);
        Child<QPushButton>(M, "buBExp")->click();
        EXPECT_EQ(Read("elders.brx"), Read("prog/Data/" + File.toStdString()));
        // Its picture cleared again through the editor (Enter on the row).
        WhenModal("TfoCBookEdit", [&](QWidget *E) {
            EXPECT_EQ(Child<QLineEdit>(E, "edTitle")->text(), QStringLiteral("Mijn boek"));
            Child<QToolButton>(E, "buPic")->menu()->actions()[1]->trigger();
            Child<QPushButton>(E, "buOk")->click();
        });
        Active->setFocus();
        QTest::keyClick(Active, Qt::Key_Return);
        TRxP B;
        EXPECT_TRUE(OpenBook(B, Path("prog/Data/") + UStr(File)));
        EXPECT_EQ(U8(BookPropsOf(B).Author), "Ik");
        EXPECT_FALSE(RxFindLine(B, 7, 0));
        // An import of a file the data folder already has is refused; under another name it becomes active.
        ChooseFile(Path8("elders.brx"));
        Child<QPushButton>(M, "buBImp")->click();
        EXPECT_EQ(Active->RowCount, 3);
        ChooseFile(Path8("elders.brx"));
        Answer(Said);
        Child<QPushButton>(M, "buBImp")->click();
        EXPECT_EQ(Said, QStringLiteral("Boek bestaat reeds!"));
        // The sample book's file deleted from the disk.
        ClickRow(Active, 0);
        Answer(Said, Qt::Key_Return);
        MenuItem(Active, "Bestand verwijderen van schijf");
        EXPECT_TRUE(Said.startsWith(QStringLiteral("Opgelet, bestand \"Kookboek.brx\" wordt verwijderd")));
        EXPECT_FALSE(std::filesystem::exists(Path8("prog/Data/Kookboek.brx")));
        EXPECT_EQ(Active->RowCount, 2);
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Mijn boek", "Mijn boek"}));
    EXPECT_EQ(W->grid_Dishes->RowCount, 0);
}

TEST_F(BookManager, OnlyDeletingAFileLeavesTheStoredListAlone) {
    std::u16string Name;
    ASSERT_TRUE(NewBookFile(u"Oud boek", u"", Name));
    W->ReloadAll();
    WhenModal("TfoCookbooks", [&](QWidget *M) { // the list is stored as it opens; the old book put aside
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        ClickRow(Active, 1);
        Child<QPushButton>(M, "buSetN")->click();
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    const std::string Before = Read("prog/Data/booklist.rx");
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Avail = Child<TkoGrid>(M, "grid_NBooks");
        ASSERT_EQ(Avail->RowCount, 1);
        ClickRow(Avail, 0);
        Answer(Said, Qt::Key_Return);
        MenuItem(Avail, "Bestand verwijderen van schijf");
        EXPECT_EQ(Avail->RowCount, 0);
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_EQ(Read("prog/Data/booklist.rx"), Before);
    EXPECT_FALSE(std::filesystem::exists(Path8("prog/Data/") + TextToUtf8(Name)));
}

TEST_F(BookManager, APublishedBookIsNotEditedOutsideDeveloperMode) {
    std::filesystem::create_directories(Path8("root/books"));
    Published("prog/Data/Soepen.brx", "Soepen", "46100.5", 46100);
    W->ReloadAll();
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        ClickRow(Active, 1);
        Answer(Said);
        MenuItem(Active, "Bewerken");
        EXPECT_EQ(Said, QStringLiteral("Boek is niet wijzigbaar!"));
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    TRxP B;
    ASSERT_TRUE(OpenBook(B, Path("prog/Data/Soepen.brx")));
    EXPECT_EQ(BookPropsOf(B).Revision, 46100);
}

TEST_F(BookManager, DeveloperModeKeyReadOnlyMarkAndTheWebList) {
    DeveloperMode = true; // what the windows ask; the main window sets it with its key
    std::u16string Name;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", Name));
    W->ReloadAll();
    QString Said;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        EXPECT_TRUE(Child<QPushButton>(M, "buWBMake")->isVisible());
        auto *Active = Child<TkoGrid>(M, "grid_ABooks");
        ClickRow(Active, 0); // "Eigen", before "Hollandse pot"
        WhenModal("TfoCBookEdit", [&](QWidget *E) {
            EXPECT_TRUE(Child<QWidget>(E, "paGod")->isVisible());
            EXPECT_NE(Child<QLabel>(E, "laTime")->text(), QStringLiteral("reset"));
            Child<QPushButton>(E, "buTimeClr")->click();
            EXPECT_EQ(Child<QLabel>(E, "laTime")->text(), QStringLiteral("reset"));
            Child<QCheckBox>(E, "cbRO")->click();
            Child<QPushButton>(E, "buOk")->click();
        });
        MenuItem(Active, "Bewerken");
        Answer(Said);
        Child<QPushButton>(M, "buWBMake")->click();
        EXPECT_EQ(Said, QStringLiteral("File webbooks.rx created with 2 books."));
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    TRxP Web;
    ASSERT_TRUE(RxLoad(Web, Path("prog/Data/webbooks.rx")));
    ASSERT_EQ(RxCount(Web, 0), 2);
    int Marked = 0; // "Eigen", now read-only
    for (int32_t I = 0; I < 2; ++I)
        Marked += U8(RxLineAt(Web, I)).rfind("2¹Book", 0) == 0;
    EXPECT_EQ(Marked, 1);
    // The cleared key: the next load gives the book a fresh one.
    TRxP B;
    ASSERT_TRUE(OpenBook(B, Path("prog/Data/") + Name));
    EXPECT_EQ(BookPropsOf(B).Flags, 1);
    EXPECT_TRUE(BookReadOnly(RxLineId(rxBooks, 0)));
}

// Recipes from a file into a book of the person's own: the report names each, a broken one with its reason, and
// Enter on a row opens the dish to review.
TEST_F(BookManager, RecipesAreImportedIntoAnOwnBookAndReviewed) {
    std::u16string Own;
    ASSERT_TRUE(NewBookFile(u"Eigen", u"", Own));
    W->ReloadAll();
    const int Before = W->grid_Dishes->RowCount;
    Write("recepten.csv", "naam,ingrediënten,bereiding\nErwtensoep,\"500 g spliterwten\n1 prei\",Kook.\n"
                          ",1 ui,Snijd.\nHutspot,1 kg winterpeen,Stamp.\n");
    QString Opened;
    WhenModal("TfoCookbooks", [&](QWidget *M) {
        WhenModal("TfoRecipeImport", [&](QWidget *D) {
            EXPECT_EQ(Child<QComboBox>(D, "cbBook")->currentText(), QStringLiteral("Eigen"));
            EXPECT_EQ(UnnamedControls(D), std::vector<std::string>{});
            Child<QPlainTextEdit>(D, "meSources")->setPlainText(QString::fromStdString(Path8("recepten.csv")));
            SaveShot(D, "recipe_import.png");
            Child<QPushButton>(D, "buOk")->click();
        });
        WhenModal("TfoImportReport", [&](QWidget *R) {
            auto *Table = Child<QTableWidget>(R, "tbReport");
            EXPECT_EQ(Table->rowCount(), 3);
            const QString Summary = Child<QLabel>(R, "laSummary")->text();
            EXPECT_TRUE(Summary.startsWith(QStringLiteral("3 recepten: 2 geïmporteerd, 1 mislukt.")))
                << Summary.toStdString();
            EXPECT_EQ(UnnamedControls(R), std::vector<std::string>{});
            SaveShot(R, "recipe_import_report.png");
            WhenModal("TfoDishEdit", [&](QWidget *E) {
                Opened = Child<QLineEdit>(E, "edName")->text();
                QMetaObject::invokeMethod(E, "reject", Qt::QueuedConnection);
            });
            const QList<QTableWidgetItem *> Found = Table->findItems(QStringLiteral("Hutspot"), Qt::MatchExactly);
            ASSERT_EQ(Found.size(), 1);
            Table->setCurrentItem(Found[0]);
            Table->setFocus();
            QTest::keyClick(Table, Qt::Key_Return);
            Child<QPushButton>(R, "buClose")->click();
        });
        Child<QPushButton>(M, "buRecipes")->click();
        Child<QPushButton>(M, "buCan")->click();
    });
    W->buBooks->click();
    EXPECT_EQ(Opened, QStringLiteral("Hutspot"));
    EXPECT_EQ(W->grid_Dishes->RowCount, Before + 2);
    // On disk, with where they came from: a second import adds nothing.
    TRxP B;
    ASSERT_TRUE(RxLoad(B, Path(u"prog/Data/" + Own)));
    EXPECT_EQ(RxCount(B, 2), 2);
}

} // namespace
