/*
 * Drives the dialogs, popup menu, placement, count field, busy window, idle queue and desktop
 * opener mostly through keys and clicks, and checks what the calls return or leave behind. A modal
 * call blocks its caller, so a test first hands WhenModal a handler that inspects and answers the
 * window, and only then makes the call. Where one window leads to another, the running handler
 * registers the next one. Some tests touch process-wide state such as LastError, the XEditRx and
 * XBuzz hooks and PATH; a test that takes out a hook or changes PATH puts it back at its end.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/user_interface.h"
#include "foundation/xbuzz.h"
#include "gui_test.h"
#include "widgets/buzz.h"
#include "widgets/count_frame.h"
#include "widgets/desktop.h"
#include "widgets/dialog.h"

namespace {

void Press(QWidget *W, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(W, Key, Modifiers);
}

// The caption must match in full and the button must be visible; otherwise the result is null.
// Some callers dereference the result at once, so there the caption has to exist, while others
// test for null to show that a button is absent.
QPushButton *ButtonCaptioned(QWidget *W, const QString &Caption) {
    for (QPushButton *B : W->findChildren<QPushButton *>())
        if (B->isVisible() && B->text() == Caption) return B;
    return nullptr;
}

// With a single button, both the accepting and the cancelling key give that button's own result,
// so Esc cannot be told from Enter here.
TEST(Dialog, OneButtonAnswersEnterAndEsc) {
    for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Escape}) {
        WhenModal("TfoDialog", [Key](QWidget *W) {
            EXPECT_EQ(ButtonCaptioned(W, QStringLiteral("Sluiten"))->isDefault(), true);
            Press(W, Key);
        });
        EXPECT_EQ(DlgShow(dkButton(dbClose) | dkPicture(3), u"Mislukt"), dbClose);
    }
}

TEST(Dialog, ButtonsCaptionsAndResults) {
    WhenModal("TfoDialog", [](QWidget *W) {
        // The buttons in rising number from the right: Annuleren, Ok, Nee, Ja; more than four are dropped.
        EXPECT_TRUE(ButtonCaptioned(W, QStringLiteral("Ja")));
        EXPECT_FALSE(ButtonCaptioned(W, QStringLiteral("Opniew")));
        EXPECT_TRUE(ButtonCaptioned(W, QStringLiteral("Ok"))->isDefault());
        SaveShot(W, "dialog_buttons.png");
        ButtonCaptioned(W, QStringLiteral("Nee"))->click();
    });
    // Five buttons are asked for and "Nee", number 2, is clicked. The result names the button
    // itself and not its place on the screen.
    EXPECT_EQ(DlgShow(dkButton(0) | dkButton(1) | dkButton(2) | dkButton(3) | dkButton(4) | dkPicture(4),
                      u"Het menu van %s opslaan?", {u"zondag"}),
              dbNo);
    WhenModal("TfoDialog", [](QWidget *W) { W->close(); });
    EXPECT_FALSE(DlgConfirm(u"Zeker?")); // the close box: no button
    WhenModal("TfoDialog", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QTextEdit *>()->toPlainText(),
                  QStringLiteral("Kerst\nOpgepast, wijzigingen gaan verloren!\nZeker weten?"));
        SaveShot(W, "dialog_confirm_loss.png");
        Press(W, Qt::Key_Return);
    });
    EXPECT_TRUE(DlgConfirmLoss(u"Kerst"));
}

// A format is filled in completely or left entirely alone. Too few values ("%s en %s" with one) or
// an unknown conversion (%x) return the format unchanged, without a half-filled text. %d takes its
// value as text too, %% becomes one percent sign, and a surplus value is ignored.
TEST(Dialog, FormatsThatDoNotFitStayAsGiven) {
    EXPECT_EQ(FormatText(u"%s van %d", {u"3", u"4"}), QStringLiteral("3 van 4"));
    EXPECT_EQ(FormatText(u"100%% %s", {u"zeker"}), QStringLiteral("100% zeker"));
    EXPECT_EQ(FormatText(u"%s en %s", {u"een"}), QStringLiteral("%s en %s"));
    EXPECT_EQ(FormatText(u"%x", {}), QStringLiteral("%x"));
    EXPECT_EQ(FormatText(u"zonder", {u"over"}), QStringLiteral("zonder"));
}

TEST(Dialog, MessageHeightFollowsTheLines) {
    int Heights[2] = {};
    int Line = 0;
    for (int Lines : {3, 30}) {
        std::u16string Text;
        for (int K = 0; K < Lines; ++K)
            Text += u"regel\r\n";
        // Cuts the last "\r\n", two characters, so that the text has exactly Lines lines; a
        // trailing break would add an empty one and spoil the 3 * Line comparison.
        Text.resize(Text.size() - 2);
        WhenModal("TfoDialog", [&, Lines](QWidget *W) {
            auto *Memo = W->findChild<QTextEdit *>();
            Line = QFontMetrics(Memo->font()).lineSpacing();
            // The comparison serves as the index: the run with 3 lines fills element 0, the run
            // with 30 lines element 1.
            Heights[Lines == 30] = Memo->height();
            if (Lines == 30) SaveShot(W, "dialog_long.png");
            Press(W, Qt::Key_Return);
        });
        DlgInfo(Text);
    }
    EXPECT_EQ(Heights[0], 3 * Line);
    // The long text does not get 30 * Line; its height stops at a fixed 286 pixels.
    EXPECT_EQ(Heights[1], 286);
}

TEST(Dialog, InputMustChangeAndNone) {
    std::u16string Text = u"Soep";
    WhenModal("TfoDialog", [](QWidget *W) { Press(W, Qt::Key_Return); });
    // Enter on the untouched text counts as no input under diMustChange: the result is false and
    // Text keeps its value.
    EXPECT_FALSE(DlgInput(Text, u"Naam:", diMustChange));
    EXPECT_EQ(Text, u"Soep");
    WhenModal("TfoDialog", [](QWidget *W) {
        auto *Ed = W->findChild<QLineEdit *>();
        Ed->setText(QStringLiteral("Stoofpot"));
        SaveShot(W, "dialog_input.png");
        EXPECT_EQ(UnnamedControls(W), std::vector<std::string>{});
        Press(Ed, Qt::Key_Return);
    });
    EXPECT_TRUE(DlgInput(Text, u"Naam:", diMustChange));
    EXPECT_EQ(Text, u"Stoofpot");
    WhenModal("TfoDialog", [](QWidget *W) { ButtonCaptioned(W, QStringLiteral("Geen"))->click(); });
    // "Geen" is an answer, not a cancel: the call returns true and empties Text. A caller must
    // look at the result, since an empty text alone does not mean the dialog was cancelled.
    EXPECT_TRUE(DlgInput(Text, u"Naam:", diOfferNone));
    EXPECT_EQ(Text, u"");
    // Ok needs text: with an empty line the Ok button is off.
    WhenModal("TfoDialog", [](QWidget *W) {
        EXPECT_FALSE(ButtonCaptioned(W, QStringLiteral("Ok"))->isEnabled());
        W->findChild<QLineEdit *>()->setText(QStringLiteral("871234"));
        EXPECT_TRUE(ButtonCaptioned(W, QStringLiteral("Ok"))->isEnabled());
        ButtonCaptioned(W, QStringLiteral("Ok"))->click();
    });
    EXPECT_TRUE(DlgBarcode());
    EXPECT_EQ(BarcodeText, u"871234");
}

TEST(Dialog, PasswordWithVerification) {
    std::u16string Secret;
    // Makes a handler that fills in one password prompt and presses Enter. The pointer is captured
    // by value, which is enough because the callers pass string literals.
    auto Type = [](const char *Text) {
        return [Text](QWidget *W) {
            auto *Ed = W->findChild<QLineEdit *>();
            EXPECT_EQ(Ed->echoMode(), QLineEdit::Password);
            Ed->setText(QString::fromUtf8(Text));
            Press(Ed, Qt::Key_Return);
        };
    };
    WhenModal("TfoDialog", [&](QWidget *W) {
        EXPECT_TRUE(W->findChild<QCheckBox *>()->isVisible()); // "Show"
        Type("geheim")(W);
        // The prompt for the repeated password follows the first one, so its handler has to be
        // registered before this handler returns.
        WhenModal("TfoDialog", Type("geheim"));
    });
    EXPECT_TRUE(DlgInput(Secret, u"Wachtwoord:", diPassword | diVerify));
    EXPECT_EQ(Secret, u"geheim");
    // Three windows in a row: "een", then "twee", then the message about the difference. Each
    // handler registers the one for the window after it.
    WhenModal("TfoDialog", [&](QWidget *W) {
        Type("een")(W);
        WhenModal("TfoDialog", [&](QWidget *W2) {
            Type("twee")(W2);
            WhenModal("TfoDialog",
                      [](QWidget *W3) { Press(W3, Qt::Key_Return); }); // "Verification error, different entries!"
        });
    });
    EXPECT_FALSE(DlgInput(Secret, u"Wachtwoord:", diPassword | diVerify));
    // The failed verification leaves the password of the earlier successful call in place.
    EXPECT_EQ(Secret, u"geheim");
}

TEST(Dialog, CheckShowsLastError) {
    LastError = u"Kan niet opslaan";
    // The argument tells whether the operation succeeded, the result whether an error was shown.
    // So true gives false with no dialog, and false shows LastError and gives true.
    EXPECT_FALSE(DlgCheck(true));
    WhenModal("TfoDialog", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("Kan niet opslaan"));
        SaveShot(W, "dialog_error.png");
        Press(W, Qt::Key_Escape);
    });
    EXPECT_TRUE(DlgCheck(false));
    EXPECT_FALSE(DlgErrorText(u""));
}

TEST(PopupMenu, SlotsSeparatorsAndTheHundredthItem) {
    std::vector<int32_t> Got;
    // The default handler stores the negated value and the handler given with "Zeven" the plain
    // one, so the sign in Got tells which of the two ran. Items added with nullptr fall back on
    // the default.
    PopNew(
        nullptr, [&](int32_t V) { Got.push_back(-V); }, nullptr);
    PopAdd([&](int32_t V) { Got.push_back(V); }, 7, u"Zeven");
    PopSeparator = true;
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // the "Ac" of the second "Acht" would become part of \x01. The menu shows the part after that
    // character.
    PopAdd(nullptr, 8,
           u"Acht\x01"
           u"Acht (nl)");
    PopSub(u"Meer");
    PopSeparator = true; // nothing on this level yet: no separator
    for (int K = 0; K < 100; ++K)
        PopAdd(nullptr, 1000 + K, u"Item");
    PopEnd();
    const QList<QAction *> Top = PopMenu()->actions();
    // "Zeven", the separator, "Acht (nl)" and the submenu "Meer".
    ASSERT_EQ(Top.size(), 4);
    EXPECT_TRUE(Top[1]->isSeparator());
    EXPECT_EQ(Top[2]->text(), QStringLiteral("Acht (nl)"));
    Top[0]->trigger();
    Top[2]->trigger();
    const QList<QAction *> Sub = Top[3]->menu()->actions();
    ASSERT_EQ(Sub.size(), 100);
    // "Zeven" and "Acht" hold slots 1 and 2, so Sub[0] has slot 3 and Sub[97] slot 100. Its value
    // 1097 arrives as -1097, while the next item can no longer pass on its 1098.
    Sub[97]->trigger(); // slot 100 is the last one
    Sub[98]->trigger(); // beyond the table: the handler with 0
    EXPECT_EQ(Got, (std::vector<int32_t>{7, -8, -1097, 0}));
}

TEST(Placement, EmptyStoredPlacementChangesNothing) {
    QWidget W;
    W.setGeometry(100, 120, 300, 200);
    SetSettingText(u"", 255, 41);
    PlaceLoad(&W, 41, false);
    EXPECT_EQ(W.geometry(), QRect(100, 120, 300, 200));
    PlaceSave(&W, 42);
    QWidget Other;
    // With true only the size is checked here; the load with false below must bring back the
    // position as well.
    PlaceLoad(&Other, 42, true);
    EXPECT_EQ(Other.size(), QSize(300, 200));
    PlaceLoad(&Other, 42, false);
    EXPECT_EQ(Other.geometry(), QRect(100, 120, 300, 200));
}

TEST(Widgets, ReadOnlyAndRxEditorHook) {
    QWidget Form;
    auto *Line = new QLineEdit(&Form);
    auto *Tagged = new QLineEdit(&Form);
    Tagged->setProperty("tag", 3);
    // The check box sits one level deeper, in a plain widget, to show that SetReadOnly also
    // reaches nested children. QCheckBox has no read-only state, so being disabled stands in for
    // it.
    auto *Box = new QCheckBox(new QWidget(&Form));
    // With 3 only the line edit whose "tag" property is 3 changes; the later call with 0 reaches
    // the untagged one.
    SetReadOnly(&Form, true, 3);
    EXPECT_FALSE(Line->isReadOnly());
    EXPECT_TRUE(Tagged->isReadOnly());
    SetReadOnly(&Form, true, 0);
    EXPECT_TRUE(Line->isReadOnly());
    EXPECT_FALSE(Box->isEnabled());
    // Without a viewer installed the hook says so.
    const TXEditRxHook Installed = std::exchange(XEditRxHook, nullptr);
    TRxP P;
    WhenModal("TfoDialog", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("XEditRx undefined"));
        Press(W, Qt::Key_Return);
    });
    EXPECT_FALSE(XEditRx(P, 0));
    // The hook is global, so it has to go back for whatever runs later in the same process.
    XEditRxHook = Installed;
}

TEST(CountFrame, BoundsButtonsAndNotifications) {
    TfrCount F;
    F.SetMin(0);
    int Notified = 0;
    F.ModifFunc = [&](TfrCount *) { ++Notified; };
    // Setting the value that is already there sends no notification, and zero is shown as an empty
    // box.
    F.SetVal(0, true);
    EXPECT_EQ(Notified, 0);
    EXPECT_EQ(F.ed1->text(), QString());
    F.buDec->click(); // 0 stays 0
    EXPECT_EQ(F.GetVal(), 0);
    EXPECT_EQ(F.ed1->text(), QString());
    F.SetVal(5000, true);
    F.buDec->click(); // 0.5 - 1 clamps to 0
    EXPECT_EQ(F.ed1->text(), QString());
    F.ed1->setText(QStringLiteral("2.5"));
    F.buInc->click();
    EXPECT_EQ(F.ed1->text(), QStringLiteral("3.5"));
    // Values are counted in ten-thousandths: 3.5 in the box is 35000, just as 5000 above was 0.5.
    EXPECT_EQ(F.GetVal(), 35000);
    F.ed1->setText(QStringLiteral("-2"));
    // Text below the minimum stays in the box but gets another background colour, and GetVal gives
    // 0 instead of -2.
    EXPECT_NE(F.ed1->palette().color(QPalette::Base), F.palette().color(QPalette::Base));
    EXPECT_EQ(F.GetVal(), 0);
    EXPECT_GE(Notified, 4);
    // Without a mouse: the arrow keys in the box.
    F.ed1->setText(QStringLiteral("2"));
    Press(F.ed1, Qt::Key_Up);
    Press(F.ed1, Qt::Key_Up);
    Press(F.ed1, Qt::Key_Down);
    // 2 + 1 + 1 - 1 = 3, thus 30000.
    EXPECT_EQ(F.GetVal(), 30000);
    F.SetVal(20000, false);
    EXPECT_TRUE(F.ed1->isReadOnly());
    // The frame itself is never shown, so isVisible would be false in any case; isVisibleTo tells
    // whether the button itself was hidden.
    EXPECT_FALSE(F.buInc->isVisibleTo(&F));
}

TEST(Buzz, HistoryTitleNestingAndAbort) {
    InstallXBuzz();
    TfoBuzz *B = foBuzz();
    bool Ran = false, Nested = false;
    XBuzzRun(
        [&] {
            Ran = true;
            EXPECT_EQ(B->la0->text(), QStringLiteral("Mandolo data acces..."));
            // Level 2 keeps the three latest labels, newest first: after A, B, C and D the labels
            // read D, C, B and A has dropped out.
            for (const char *T : {"A", "B", "C", "D"})
                XBuzzLabel(std::u16string(1, static_cast<char16_t>(T[0])), 2);
            EXPECT_EQ(B->la2->text() + B->la2_1->text() + B->la2_2->text(), QStringLiteral("DCB"));
            // A new label on level 1 starts a new step and clears the history of level 2.
            XBuzzLabel(u"Boeken ophalen", 1);
            SaveShot(B, "buzz.png");
            EXPECT_EQ(B->la2->text() + B->la2_1->text() + B->la2_2->text(), QString());
            // A run inside a run executes its job at once in the same window. Its title remains
            // after it returns, as the next check shows.
            XBuzzRun([&] { Nested = true; }, u"Binnen");
            EXPECT_EQ(B->la0->text(), QStringLiteral("Binnen"));
            EXPECT_EQ(QApplication::topLevelWidgets().count(B), 1);
            WhenModal("TfoDialog",
                      [](QWidget *W) { Press(W, Qt::Key_Escape); }); // "Abort current operation." answered no
            // Ctrl+X only asks; XBuzzAbort changes when the question is accepted, as the second
            // round does with Enter.
            Press(B, Qt::Key_X, Qt::ControlModifier);
            EXPECT_FALSE(XBuzzAbort);
            WhenModal("TfoDialog", [](QWidget *W) { Press(W, Qt::Key_Return); });
            Press(B, Qt::Key_X, Qt::ControlModifier);
            EXPECT_TRUE(XBuzzAbort);
        },
        u"");
    EXPECT_TRUE(Ran);
    EXPECT_TRUE(Nested);
    EXPECT_FALSE(B->Busy());
    EXPECT_EQ(B->la0->text(), QString());
    // Without hooks XBuzzRun does not run the job at all but reports "No XBuzz", so Never stays
    // false.
    SetXBuzzHooks({});
    WhenModal("TfoDialog", [](QWidget *W) {
        EXPECT_EQ(W->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("No XBuzz"));
        Press(W, Qt::Key_Return);
    });
    // Routes the message to a TfoDialog, where the handler registered above can answer it.
    InstallDialogUserInterface();
    bool Never = false;
    XBuzzRun([&] { Never = true; }, u"");
    EXPECT_FALSE(Never);
    SetUserInterface(nullptr);
    InstallXBuzz(); // as the other tests have it
}

} // namespace

#include <QEventLoop>
#include <QFileDialog>
#include <fstream>

namespace {

TEST(Dialog, SaveOverAnExistingFileAsksFirst) {
    const std::string File = testing::TempDir() + "mandolo-save-test.drx";
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // dialog looks for it.
    std::ofstream(File) << "x";
    std::u16string Path = u"/tmp/";
    WhenModal("QFileDialog", [&](QWidget *W) {
        auto *D = qobject_cast<QFileDialog *>(W);
        ASSERT_TRUE(D);
        D->selectFile(QString::fromStdString(File));
        WhenModal("TfoDialog", [](QWidget *Confirm) { QTest::keyClick(Confirm, Qt::Key_Escape); });
        // Queued, so that accept runs after this handler has returned, with the handler for the
        // question already registered. Calling it by name is needed because accept is protected in
        // QFileDialog.
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    });
    EXPECT_FALSE(DlgSaveFile(Path, u"Gerecht bewaren", u"Gerechten|*.drx", true, u"drx"));
    // Declining to overwrite leaves the caller's path as it was.
    EXPECT_EQ(Path, u"/tmp/");
    std::remove(File.c_str());
}

TEST(Idle, OneDeferredActionPerTurn) {
    // The actions run when the event loop waits.
    auto Turn = [] {
        // Spins a local event loop for 30 ms, which gives the deferred actions time to run.
        QEventLoop Loop;
        QTimer::singleShot(30, &Loop, &QEventLoop::quit);
        Loop.exec();
    };
    std::vector<int> Order;
    IdleCall([&] { Order.push_back(1); });
    Turn();
    EXPECT_EQ(Order, std::vector<int>{1});
    IdleCallArg([&](intptr_t A) { Order.push_back(static_cast<int>(A)); }, 2);
    auto *Gone = new QObject;
    // QPointer turns null when its object is destroyed, which makes the deletion by IdleFree
    // visible without touching the freed object.
    QPointer<QObject> Watch(Gone);
    IdleFree(Gone);
    Turn();
    EXPECT_EQ(Order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Watch);
}

} // namespace

namespace {

// A style that keeps the drop-down list as narrow as its box unless told otherwise.
TEST(WidePopup, EveryChoiceShowsWhole) {
    // setStyle does not take ownership. Declared before Box, the style is destroyed after it and
    // stays valid as long as the box uses it.
    std::unique_ptr<QStyle> Narrow(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(Narrow);
    QComboBox Box;
    Box.setStyle(Narrow.get());
    Box.setFixedWidth(60);
    WidePopup(&Box); // before the choices come: a refill must widen it too
    Box.addItems({QStringLiteral("0 sterren"), QStringLiteral("geen beoordeling (0 sterren)")});
    Box.show();
    Box.showPopup();
    QAbstractItemView *View = Box.view();
    for (int Row = 0; Row < Box.count(); ++Row) {
        const QModelIndex Index = Box.model()->index(Row, 0);
        // Compares the width the list really has with the width each row asks for; 60 pixels, the
        // width of the box, would cut off the longer choice.
        EXPECT_GE(View->viewport()->width(), View->sizeHintForIndex(Index).width()) << Row;
    }
    Box.hidePopup();
}

} // namespace

namespace {

TEST(MenuByKeys, AltDownAndF4OpenTheMenu) {
    QToolButton Button;
    QMenu Menu;
    Menu.addAction(QStringLiteral("Print"));
    Button.setMenu(&Menu);
    Button.setPopupMode(QToolButton::MenuButtonPopup);
    MenuByKeys(&Button);
    Button.show();
    int Opened = 0;
    for (const QKeyCombination Key : {QKeyCombination(Qt::AltModifier, Qt::Key_Down), QKeyCombination(Qt::Key_F4)}) {
        // Set before the key is sent, because opening the menu can block until it closes. The
        // timer then fires inside the menu's own loop, counts the popup and closes it so that
        // keyClick can return.
        QTimer::singleShot(0, [&] {
            if (QApplication::activePopupWidget() == &Menu) ++Opened;
            Menu.close();
        });
        QTest::keyClick(&Button, Key.key(), Key.keyboardModifiers());
    }
    EXPECT_EQ(Opened, 2);
}

} // namespace

// The desktop's opener tells whether a program took the page: xdg-open fails without a browser.
TEST(Desktop, TheOpenerSaysWhetherABrowserTookThePage) {
    const std::string Bin = testing::TempDir() + "mandolo-opener";
    std::filesystem::create_directories(Bin);
    const QByteArray Path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the script written below is found before an
    // installed xdg-open.
    qputenv("PATH", QByteArray::fromStdString(Bin) + ":" + Path);
    for (const auto &[Status, Opened] : {std::pair{3, false}, std::pair{0, true}}) {
        // The script only ends with the given status: 3 must be reported as not opened, 0 as
        // opened. The temporary stream closes the file before it is run, since a file still open
        // for writing cannot be executed.
        std::ofstream(Bin + "/xdg-open") << "#!/bin/sh\nexit " << Status << "\n";
        std::filesystem::permissions(Bin + "/xdg-open", std::filesystem::perms::owner_all);
        EXPECT_EQ(OpenWithDesktop(QUrl::fromLocalFile(QStringLiteral("/tmp/Shoplijst.htm"))), Opened) << Status;
    }
    qputenv("PATH", Path);
    std::filesystem::remove_all(Bin);
}
