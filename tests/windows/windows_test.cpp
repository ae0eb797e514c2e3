/*
 * Exercises picture decoding, the HTML page view, the mail window and the dish windows through the
 * calls the program itself makes. The windows are modal, so a test first queues with WhenModal
 * what is to happen in a window and then makes the call that opens it; answers for inner windows
 * are queued from within the outer one. Addresses and files that would go to the desktop are
 * caught by a shell hook and collected in Opened, and the former hook is put back afterwards.
 * Tests that need message or mail windows install the dialog interface and remove it at their end.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "documents/html.h"
#include "documents/html_template.h"
#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/user_interface.h"
#include "gui_test.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "records/rx_make_line.h"
#include "test_text.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/dish_windows.h"
#include "windows/mail_window.h"
#include "windows/page_view.h"
#include "windows/pictures.h"
#include "windows/viewer.h"

namespace {

TEST(Pictures, BySignature) {
    QImage Picture;
    // The literal is split before "D" because a hex escape takes in all the hex digits that follow
    // it: "\x02D" would be read as one number.
    static const char GifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00"
                                   "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                   "D\x01\x00;";
    // The data contains zero bytes, so the length comes from the array, less the zero that ends
    // the literal. The 8 given for Unknown below is needed for the same reason.
    const std::string Gif(GifBytes, sizeof GifBytes - 1);
    EXPECT_TRUE(LoadPictureFromStream(Picture, Gif.data(), Gif.size()));
    EXPECT_EQ(Picture.size(), QSize(1, 1));
    const std::string Unknown("\x00\x00\x02\x00rest", 8);
    EXPECT_FALSE(LoadPictureFromStream(Picture, Unknown.data(), Unknown.size()));
    EXPECT_EQ(U8(LastError), "Unrecognized picture stream");
    // Picture still held the 1 by 1 GIF from before. A failed load must leave it empty, so that a
    // caller cannot go on to show the former picture.
    EXPECT_TRUE(Picture.isNull());
    // A picture goes to Base64 in its own format and comes back.
    QImage Square(8, 6, QImage::Format_RGB32);
    Square.fill(Qt::darkGreen);
    const std::u16string Text = PictureToBase64(Square, "png");
    ASSERT_FALSE(Text.empty());
    QImage Back;
    EXPECT_TRUE(Base64ToPicture(Text, Back));
    EXPECT_EQ(Back.size(), QSize(8, 6));
    // PNG loses nothing, so the colour must come back exactly and not just nearly.
    EXPECT_EQ(Back.pixelColor(3, 3), QColor(Qt::darkGreen));
    EXPECT_TRUE(PictureToBase64(QImage(), "png").empty());
    // TIFF pictures come through the image format plugins the build installs.
    QImage Back2;
    EXPECT_TRUE(Base64ToPicture(PictureToBase64(Square, "tiff"), Back2));
    EXPECT_EQ(Back2.size(), QSize(8, 6));
}

// What the shell hook was asked to open, in order. It is shared by the page view test and the
// Viewer tests, and SetUp of the latter clears it so that entries left by an earlier test do not
// count.
std::vector<std::u16string> Opened;

TEST(PageView, PicturesLinksAndSearch) {
    THtmlView View;
    View.resize(300, 200);
    View.show();
    // A line break follows the comma of the data address on purpose: the picture has to load with
    // white space in front of its Base64 text.
    const std::u16string Logo = u"data:image/png;base64,\r\n" + ResourceToBase64(u"LOGO", TResourceType::Image);
    View.LoadHtml(u"<p>Zie <a href=\"https://x.nl/\">x</a> en <a href=\"#onder\">onder</a></p><img src=\"" + Logo +
                      u"\">",
                  u"/tmp/");
    EXPECT_FALSE(View.loadResource(QTextDocument::ImageResource, QUrl(QStr(Logo))).value<QImage>().isNull());
    const TShellOpenHook Old = SetShellOpenHook([](std::u16string_view T) {
        Opened.emplace_back(T);
        // True reports the address as opened, so no browser starts during the test.
        return true;
    });
    emit View.anchorClicked(QUrl(QStringLiteral("https://x.nl/")));
    // A link that begins with # points into the page itself. It must not reach the shell, which is
    // why Opened still holds one entry after two clicks.
    emit View.anchorClicked(QUrl(QStringLiteral("#onder")));
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], u"https://x.nl/");
    // A right click with a selection offers the web search for it.
    QTextCursor C = View.textCursor();
    C.setPosition(0);
    // NextWord moves to the start of the following word, so the selection is "Zie " with its
    // space. That explains the trailing space in the menu text and the %20 at the end of the
    // search address.
    C.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    View.setTextCursor(C);
    WebSearchMenu(View);
    ASSERT_EQ(PopMenu()->actions().size(), 1);
    EXPECT_EQ(PopMenu()->actions()[0]->text(), QStringLiteral("Zoeken bij google naar: Zie "));
    PopMenu()->actions()[0]->trigger();
    EXPECT_EQ(Opened.back(), u"https://www.google.com/search?q=Zie%20");
    PopMenu()->close();
    // The hook is global, so the former one is put back before the next test runs.
    SetShellOpenHook(Old);
    EXPECT_FALSE(View.LoadFile(u"/geen/bestand.htm"));
}

TEST(MailWindow, AnEmptyAddressIsRefused) {
    InstallDialogUserInterface();
    InstallMailWindow();
    std::u16string To, Subject = u"Mandolo: Gerecht";
    WhenModal("TfoMail", [](QWidget *W) {
        auto *Mail = qobject_cast<TfoMail *>(W);
        ASSERT_TRUE(Mail);
        EXPECT_EQ(Mail->cbMailTo->currentText(), QStringLiteral("a@x.nl"));
        EXPECT_EQ(Mail->edSubject->text(), QStringLiteral("Mandolo: Gerecht"));
        Mail->cbMailTo->setEditText(QString());
        // The answer to the error is queued before Send is clicked, because the click does not
        // return until the error window has closed.
        WhenModal("TfoDialog", [Mail](QWidget *Error) {
            EXPECT_EQ(Error->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("Ongeldig email adres"));
            QTest::keyClick(Error, Qt::Key_Return);
            Mail->cbMailTo->setEditText(QStringLiteral("kok@x.nl"));
            SaveShot(Mail, "mail.png");
            EXPECT_EQ(UnnamedControls(Mail), std::vector<std::string>{});
            // The second Send is clicked from inside the answer to the error, after Return has
            // been given to that error and a valid address filled in. The click below thus sets
            // off the whole chain: refusal, correction and closing of the window.
            Mail->buSend->click();
        });
        Mail->buSend->click();
    });
    // To starts out empty and the window shows the first of the offered addresses. On success the
    // address finally typed is handed back through To.
    EXPECT_TRUE(UserInterface().AskMail({u"a@x.nl", u"b@x.nl"}, To, Subject));
    EXPECT_EQ(To, u"kok@x.nl");
    WhenModal("TfoMail", [](QWidget *W) { qobject_cast<TfoMail *>(W)->buCan->click(); });
    EXPECT_FALSE(UserInterface().AskMail({}, To, Subject));
    SetUserInterface(nullptr);
}

// A send that fails says why and leaves the window with what was typed; a later try that works closes it.
TEST(MailWindow, AFailedSendKeepsTheWindowAndWhatWasTyped) {
    InstallDialogUserInterface();
    InstallMailWindow();
    std::u16string To, Subject = u"Mandolo: Planning";
    int Tries = 0;
    const auto Send = [&](const std::u16string &Address, const std::u16string &About) {
        EXPECT_EQ(Address, u"kok@x.nl");
        EXPECT_EQ(About, u"Mandolo: Planning voor zondag");
        // The first call makes Tries 1 and fails with a reason in LastError; the second makes it 2
        // and succeeds. One function thus serves both the failure and the later success.
        if (++Tries > 1) return true;
        LastError = u"Fout bij verzenden van mail: de service antwoordt niet";
        return false;
    };
    QString Said;
    WhenModal("TfoMail", [&](QWidget *W) {
        auto *Mail = qobject_cast<TfoMail *>(W);
        Mail->cbMailTo->setEditText(QStringLiteral("kok@x.nl"));
        Mail->edSubject->setText(QStringLiteral("Mandolo: Planning voor zondag"));
        WhenModal("TfoDialog", [&](QWidget *E) {
            Said = E->findChild<QTextEdit *>()->toPlainText();
            QTest::keyClick(E, Qt::Key_Return);
        });
        Mail->buSend->click();
        // The first click has returned by now and its error has been answered. The window must
        // still be open with the typed address, so that the second click can send without anything
        // being entered again.
        EXPECT_TRUE(Mail->isVisible());
        EXPECT_EQ(Mail->cbMailTo->currentText(), QStringLiteral("kok@x.nl"));
        Mail->buSend->click();
    });
    EXPECT_TRUE(UserInterface().AskAndSendMail({}, To, Subject, Send));
    EXPECT_EQ(Tries, 2);
    EXPECT_EQ(Said, QStringLiteral("Fout bij verzenden van mail: de service antwoordt niet"));
    SetUserInterface(nullptr);
}

// One dish of 4 persons counted in cakes, with a picture.
class Viewer : public testing::Test {
protected:
    void SetUp() override {
        // These containers are global, so each is made anew before a test; otherwise lines from an
        // earlier test would still be there.
        for (TRxP *P : {&rxBooks, &rxDishes, &rxIngs, &rxDishTexts, &rxDishPics, &rxDishComments, &rxBookPics})
            RxNew(*P, rxIds4, 0);
        RxAddLine(rxBooks, T("¹¹¹46000.5¹Bakboek¹Oma¹¹1¹46000"), 1);
        // The id 5 ties the dish to its ingredient and its picture. The last field holds the
        // singular and the plural of the unit: a quantity of 4 shows "taarten", a quantity of 1
        // "taart".
        RxAddLine(rxDishes, T("1¹3¹Appeltaart¹4¹Taart¹12¹3¹taart,taarten"), 5);
        RxAddLine(rxIngs, T("0¹bloem¹400¹g"), 5);
        QImage Square(40, 30, QImage::Format_RGB32);
        Square.fill(Qt::darkYellow);
        RxAddLine(rxDishPics, T("png¹") + PictureToBase64(Square, "png"), 5);
        // Setting 8 starts at 0, so that the 1 found after the viewer has closed can only come
        // from choosing "Print" in the test.
        SetSetting(0, 8, 0);
        SetSetting(2, 10, 0);
        Opened.clear();
        Old = SetShellOpenHook([](std::u16string_view T) {
            Opened.emplace_back(T);
            return true;
        });
    }
    void TearDown() override { SetShellOpenHook(Old); }
    // Counts the image tags in the page as shown. The logo and the stars are included, so a dish
    // picture adds one to a base of two.
    static int Images(TfoViewer *V) { return static_cast<int>(V->htViewer->toHtml().count(QStringLiteral("<img"))); }
    TShellOpenHook Old = nullptr;
};

// The rating window: Ok stores stars and comment and marks the book; Ok without a change and Cancel store nothing.
TEST_F(Viewer, TheRatingWindow) {
    // Both lambdas read the containers afresh at each call, so they show what was stored by the
    // window that was closed last.
    const auto Rating = [] { return RxItemInt(rxDishes, 0, dsRating, -1); };
    const auto Marked = [] { return RxItemInt(rxBooks, 0, bkModified, -1); };
    WhenModal("TfoComment", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QComboBox *>()->currentIndex(), 3);
        EXPECT_EQ(UnnamedControls(W), std::vector<std::string>{});
        QTest::keyClick(W, Qt::Key_Escape);
    });
    // Escape gives false, while Ok gives true even when nothing was changed. The result therefore
    // tells how the window was closed and not whether anything was stored; Rating and Marked are
    // checked for that.
    EXPECT_FALSE(RateDish(5));
    WhenModal("TfoComment", [](QWidget *W) {
        W->findChild<QComboBox *>()->setCurrentIndex(1);
        W->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Te zoet"));
        QTest::keyClick(W, Qt::Key_Escape); // cancelled after changes
    });
    EXPECT_FALSE(RateDish(5));
    EXPECT_EQ(Rating(), 3);
    WhenModal("TfoComment", [](QWidget *W) {
        for (QPushButton *B : W->findChildren<QPushButton *>())
            if (B->text() == QStringLiteral("Ok")) B->click();
    });
    EXPECT_TRUE(RateDish(5)); // Ok without a change
    EXPECT_EQ(Marked(), 0);
    WhenModal("TfoComment", [](QWidget *W) {
        W->findChild<QComboBox *>()->setCurrentIndex(4);
        W->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Met slagroom!"));
        for (QPushButton *B : W->findChildren<QPushButton *>())
            if (B->text() == QStringLiteral("Ok")) B->click();
    });
    EXPECT_TRUE(RateDish(5));
    EXPECT_EQ(Rating(), 4);
    // The comment is looked up by the id of the dish, under which the window has to store it.
    EXPECT_EQ(TextStr(RxFindLine(rxDishComments, 5, 0)), u"Met slagroom!");
    EXPECT_EQ(Marked(), 1);
    EXPECT_FALSE(RateDish(99)); // no such dish: no window
}

TEST_F(Viewer, QuantityPicturesAndTheWayOut) {
    WhenModal("TfoViewer", [](QWidget *W) {
        auto *V = qobject_cast<TfoViewer *>(W);
        ASSERT_TRUE(V);
        EXPECT_EQ(V->edQty->text(), QStringLiteral("4"));
        EXPECT_EQ(V->laQDesc->text(), QStringLiteral("taarten"));
        EXPECT_EQ(Images(V), 3); // logo, stars, the normal picture
        V->edQty->setText(QStringLiteral("1"));
        // The page follows the quantity as it is typed, without any button. The dish has 400 g for
        // 4, so 1 gives 400 / 4 = 100 g, and the unit changes to the singular.
        EXPECT_TRUE(V->htViewer->toPlainText().contains(QStringLiteral("Benodigdheden voor 1 taart")));
        EXPECT_TRUE(V->htViewer->toPlainText().contains(QStringLiteral("100 g")));
        V->cbPicSize->setCurrentIndex(0); // "Geen"
        EXPECT_EQ(Images(V), 2);
        V->cbPicSize->setCurrentIndex(2);
        SaveShot(V, "dish_viewer_window.png");
        EXPECT_EQ(UnnamedControls(V), std::vector<std::string>{});
        EXPECT_TRUE(Opened.empty());
        V->ChooseView(1); // "Print": prints at once
        // The print goes out as an HTML file opened through the shell, so the hook sees its path.
        // Opened was checked to be empty just before, so this entry comes from ChooseView.
        ASSERT_EQ(Opened.size(), 1u);
        EXPECT_TRUE(Opened[0].ends_with(u"Gerecht.htm"));
        V->buClose->click();
    });
    ShowDish(5, 0);
    EXPECT_EQ(GetSetting(8, 0, 0), 1);
    // Opened again, it remembers "Print" without printing.
    WhenModal("TfoViewer", [](QWidget *W) {
        auto *V = qobject_cast<TfoViewer *>(W);
        EXPECT_EQ(V->buVFunc->text(), QStringLiteral("Print"));
        V->buClose->click();
    });
    ShowDish(5, 20000);
    // Still the single entry of the first window: restoring the view remembered in setting 8 must
    // not run its action.
    EXPECT_EQ(Opened.size(), 1u);
    WhenModal("TfoDialog", [](QWidget *W) { QTest::keyClick(W, Qt::Key_Return); });
    // The message about the missing book goes through the user interface, so the dialog version is
    // installed before ShowDish is called with an id that has no dish.
    InstallDialogUserInterface();
    ShowDish(0, 0); // "Boek ontbreekt!"
    SetUserInterface(nullptr);
}

} // namespace
