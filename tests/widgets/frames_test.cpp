// The embeddable frames, the rich text frame and the text editor window, offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "documents/rtf.h"
#include "foundation/text.h"
#include "gui_test.h"
#include "records/rx_memory.h"
#include "widgets/dialog.h"
#include "widgets/rich_edit.h"
#include "widgets/text_editor.h"
#include "widgets/vx.h"

namespace {

// A frame that writes down every code it is sent.
struct TRecordingFrame : QWidget {
    // The record is a member of the widget, so a pointer to it is valid only as long as the widget
    // exists.
    TVx V;
    std::vector<int> Codes;
    bool AcceptCreate = true;
    // The handler has to be in place before VxCreate, which sends vxCreated through it. Every code
    // is answered with true, except vxCreated when AcceptCreate is false.
    TRecordingFrame() {
        V.vFrame = this;
        V.vFunc = [this](uint8_t Func, int32_t) {
            Codes.push_back(Func);
            return Func != vxCreated || AcceptCreate;
        };
    }
    int Count(int Code) const { return static_cast<int>(std::count(Codes.begin(), Codes.end(), Code)); }
};

TEST(VxFrames, KeptFrameSurvivesAnUnforcedCloseAndShowsOnce) {
    QWidget Host;
    // A QPointer turns null when its widget is deleted, which is how the test sees that the frame
    // was freed.
    QPointer<TRecordingFrame> F = new TRecordingFrame;
    F->setParent(&Host);
    F->V.vFlags = vfKeep;
    TVxP Vx = nullptr;
    ASSERT_TRUE(VxCreate(
        Vx, [&] { return &F->V; }, 7));
    // Taken as a base, so that the test does not depend on timers that already exist.
    const int Timers = VxTimerCount();
    VxShow(Vx, true);
    // A second show sends vxShown again, but neither a second vxFirstShow nor a second timer.
    VxShow(Vx, true);
    EXPECT_EQ(F->Count(vxFirstShow), 1);
    EXPECT_EQ(F->Count(vxShown), 2);
    EXPECT_EQ(VxTimerCount(), Timers + 1);
    VxTimeCall();
    EXPECT_EQ(F->Count(vxTick), 1);

    // With vfKeep an unforced close succeeds by hiding: the timer stops, while the frame and Vx
    // stay. Only the forced close below frees the frame and sets Vx to null.
    EXPECT_TRUE(VxClose(Vx, false));
    ASSERT_TRUE(F);
    EXPECT_EQ(Vx, &F->V);
    EXPECT_FALSE(F->V.vVisible);
    EXPECT_EQ(VxTimerCount(), Timers);
    EXPECT_TRUE(VxClose(Vx, true));
    EXPECT_FALSE(F);
    EXPECT_EQ(Vx, nullptr);

    // A frame that refuses to be made is freed at once; one that must not close stays until forced.
    QPointer<TRecordingFrame> No = new TRecordingFrame;
    // Set before VxCreate, which asks the frame at once and deletes it when the answer is no.
    No->AcceptCreate = false;
    EXPECT_FALSE(VxCreate(
        Vx, [&] { return &No->V; }, 0));
    EXPECT_FALSE(No);
    auto *Stay = new TRecordingFrame;
    Stay->V.vFlags = vfNoClose;
    ASSERT_TRUE(VxCreate(
        Vx, [&] { return &Stay->V; }, 0));
    // vfNoClose makes an unforced close return false. Forcing it overrules the flag.
    EXPECT_FALSE(VxClose(Vx, false));
    EXPECT_TRUE(VxClose(Vx, true));
}

// A frame whose idle action frees another frame waiting in the same check: the freed one is not touched.
TEST(VxFrames, AFrameFreedByAnotherIdleActionIsLeftAlone) {
    auto *First = new TRecordingFrame, *Second = new TRecordingFrame;
    First->V.vIdleTime = Second->V.vIdleTime = 1;
    TVxP A = nullptr, B = nullptr;
    ASSERT_TRUE(VxCreate(
        A, [&] { return &First->V; }, 0));
    ASSERT_TRUE(VxCreate(
        B, [&] { return &Second->V; }, 0));
    VxShow(A, true);
    VxShow(B, true);
    // Replaces the recording handler. B is captured by reference and becomes null once freed, so
    // the test on B keeps a later idle call from freeing it again.
    First->V.vFunc = [&](uint8_t Func, int32_t) {
        if (Func == vxIdle && B) VxFree(B);
        return true;
    };
    // The first check only starts the tickers. A second later both frames are due in the same
    // check.
    VxIdleCheckAt(20000);
    VxIdleCheckAt(21000); // the first frees the second; the second's memory is not read
    EXPECT_EQ(B, nullptr);
    // Only A is left in the idle list.
    EXPECT_EQ(VxIdleCount(), 1);
    VxDone(A);
}

TEST(VxFrames, IdleCodeAfterItsSecondsAndAgainEachTime) {
    auto *F = new TRecordingFrame;
    // Idle time is in seconds and the check takes milliseconds, so a ticker started at 10000 is
    // due at 13000.
    F->V.vIdleTime = 3;
    TVxP Vx = nullptr;
    ASSERT_TRUE(VxCreate(
        Vx, [&] { return &F->V; }, 0));
    VxShow(Vx, true);
    VxIdleCheckAt(10000); // the first check that sees it starts its ticker
    VxIdleCheckAt(12999);
    EXPECT_EQ(F->Count(vxIdle), 0);
    VxIdleCheckAt(13000);
    EXPECT_EQ(F->Count(vxIdle), 1);
    // The count starts again at the moment the code was sent: 13000 + 3000 gives 16000, and one
    // millisecond earlier nothing may happen.
    VxIdleCheckAt(15999);
    EXPECT_EQ(F->Count(vxIdle), 1);
    VxIdleCheckAt(16000);
    EXPECT_EQ(F->Count(vxIdle), 2);
    VxDone(Vx);
    // A finished frame must also leave the idle list.
    EXPECT_EQ(VxIdleCount(), 0);
}

TEST(RichText, SizeBoxTakesTheNumberAtTheStart) {
    // Sizes are held between 1 and 999, and a text without a number at the start gives 1. The last
    // number is too large for 64 bits and must end at 999 and not wrap round.
    const std::pair<const char *, int32_t> Cases[] = {
        {"5", 5}, {"2000", 999}, {"", 1}, {"abc", 1}, {"12 pt", 12}, {"0", 1}, {"99999999999999999999", 999}};
    for (const auto &[Text, Size] : Cases)
        EXPECT_EQ(FontSizeOfText(QString::fromUtf8(Text)), Size) << Text;
    TfrRichEd F;
    F.SetText(u"groot", true);
    F.RiEd->selectAll();
    F.ApplySizeText(QStringLiteral("2000"));
    EXPECT_EQ(F.RiEd->currentCharFormat().fontPointSize(), 999);
    // A size typed into the box that its list does not have, as a person types it.
    for (const auto &[Typed, Size] : {std::pair{"13", 13}, std::pair{"5", 5}}) {
        F.RiEd->selectAll();
        // Selecting the old size first makes the typed digits replace it. Otherwise they would be
        // added to it.
        F.cbFontSize->lineEdit()->selectAll();
        QTest::keyClicks(F.cbFontSize->lineEdit(), QString::fromLatin1(Typed));
        QTest::keyClick(F.cbFontSize->lineEdit(), Qt::Key_Return);
        // The format is read from a fresh selection of the whole text, so it does not depend on
        // where typing in the box left the cursor.
        F.RiEd->selectAll();
        EXPECT_EQ(F.RiEd->currentCharFormat().fontPointSize(), Size) << Typed;
    }
}

// The document the frame keeps for each format the toolbar sets comes back from its RTF unchanged.
TEST(RichText, EveryFormatOfTheEditorSurvivesItsRtf) {
    TRtfDocument Doc;
    TRtfParagraph Title;
    Title.Align = raCenter;
    TRtfRun T;
    T.Text = u"Stamppot";
    T.Bold = T.Italic = T.Underline = true;
    // 29 half points are 14.5 points, so a size that is not a whole number has to survive as well.
    T.HalfPoints = 29;
    T.Font = u"DejaVu Serif";
    T.Color = 0x336699;
    Title.Runs = {T};
    TRtfParagraph Item;
    Item.Bullet = true;
    TRtfRun I;
    // U+2028 breaks the line inside one paragraph, so it must not come back as a new paragraph.
    I.Text = u"1 kg aardappelen, \u2028boerenkool";
    I.Back = 0xFFFF00;
    Item.Runs = {I};
    // A copy of Item keeps its bullet and background colour, which gives two list items in a row.
    TRtfParagraph Second = Item;
    Second.Runs[0].Text = u"rookworst";
    TRtfParagraph Right;
    Right.Align = raRight;
    TRtfRun R;
    R.Text = u"Eet smakelijk €";
    Right.Runs = {R};
    // The paragraph without runs is there on purpose: an empty line has to come back too, and it
    // counts as one of the five blocks.
    Doc.Paragraphs = {Title, Item, Second, TRtfParagraph(), Right};

    TfrRichEd F;
    F.SetText(RtfWrite(Doc), true);
    EXPECT_EQ(F.RiEd->document()->blockCount(), 5);
    TRtfDocument Back;
    ASSERT_TRUE(RtfRead(F.GetText(), Back));
    // Compares the whole document, so a format that is lost or added anywhere makes the test fail.
    EXPECT_EQ(Back, Doc);

    // The toolbar's own changes are kept too.
    F.SetText(u"", true);
    QTest::keyClicks(F.RiEd, QStringLiteral("vet"));
    F.RiEd->selectAll();
    F.buBold->click();
    F.buAlCenter->click();
    ASSERT_TRUE(RtfRead(F.GetText(), Back));
    ASSERT_EQ(Back.Paragraphs.size(), 1u);
    EXPECT_TRUE(Back.Paragraphs[0].Runs[0].Bold);
    EXPECT_EQ(Back.Paragraphs[0].Align, raCenter);
}

TEST(RichText, LinesOfAContainer) {
    TRxP Rx;
    // A line with another id, to show that saving and trimming id 5 leave its neighbours alone.
    RxAddLine(Rx, u"andere regel", 3);
    TfrRichEd F;
    // Trim on an empty editor removes the line; without Trim the line holds an empty document.
    F.SetText(u"", true);
    // The returned text is an error message, so an empty one means that it worked.
    EXPECT_EQ(F.SaveToRx(Rx, 5, false), u"");
    EXPECT_TRUE(IsRtf(RxFieldOfId(Rx, 5, -1, -1)));
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(RxFieldOfId(Rx, 5, -1, -1), Doc));
    EXPECT_TRUE(Doc.Paragraphs.empty());
    EXPECT_EQ(F.SaveToRx(Rx, 5, true), u"");
    EXPECT_EQ(RxFindIndex(Rx, 5, 0), -1);
    EXPECT_EQ(RxCount(Rx, 3), 1);

    // Plain text and RTF that cannot be read are shown as they stand; the latter says why.
    RxSetTextOfId(Rx, u"Gewoon 250 g bloem", 6, -1, -1);
    EXPECT_EQ(F.LoadFromRx(Rx, 6, false), u"");
    EXPECT_EQ(F.RiEd->toPlainText(), QStringLiteral("Gewoon 250 g bloem"));
    // The group that holds \rtf1 and the braces behind it open kRtfMaxDepth + 1 groups, one more
    // than the limit.
    const std::u16string Deep = u"{\\rtf1" + std::u16string(kRtfMaxDepth, u'{') + u"x}";
    RxSetTextOfId(Rx, Deep, 7, -1, -1);
    EXPECT_EQ(F.LoadFromRx(Rx, 7, true), u"RTF te diep genest");
    // The source text is shown unchanged, so nothing is lost when it cannot be read.
    EXPECT_EQ(UStr(F.RiEd->toPlainText()), Deep);
    EXPECT_EQ(F.LoadFromRx(Rx, 8, true), u""); // no line: empty
    EXPECT_TRUE(F.Empty());
}

TEST(RichText, ChangesCountOnlyAfterTheFirstShow) {
    // The host stays hidden at first, which lets the test type into the frame before its first
    // show.
    QWidget Host;
    Host.resize(600, 400);
    TVxP Vx = RichEdFactory();
    auto *F = static_cast<TfrRichEd *>(Vx->vFrame);
    F->setParent(&Host);
    int Changes = 0;
    Vx->vOnChange = [&] { ++Changes; };
    Vx->vEdit = true;
    // vDat carries the text both ways: vxDisplay loads it into the editor and vxOk writes the
    // edited text back.
    Vx->vDat = u"{\\rtf1 Hallo}";
    VxFunc(Vx, vxDisplay, 0);
    // This x does enter the text, but before the first show it does not count as a change.
    QTest::keyClicks(F->RiEd, QStringLiteral("x"));
    EXPECT_FALSE(F->Modif);
    EXPECT_EQ(Changes, 0);
    Host.show();
    VxShow(Vx, true);
    QTest::keyClicks(F->RiEd, QStringLiteral("yz"));
    EXPECT_TRUE(F->Modif);
    EXPECT_TRUE(Vx->vModified);
    // Two keys were typed after the show, but only the first change is reported.
    EXPECT_EQ(Changes, 1);
    VxFunc(Vx, vxOk, 0);
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(Vx->vDat, Doc));
    // The cursor stayed at the start, so the early x and the later yz all stand before the loaded
    // text.
    EXPECT_EQ(RtfPlainText(Doc), u"xyzHallo");
    // Read only: no toolbar, no highlighting.
    F->SetEditMode(false);
    EXPECT_FALSE(F->TB1->isVisibleTo(F));
    F->RiEd->selectAll();
    F->HighlightSel();
    ASSERT_TRUE(RtfRead(F->GetText(), Doc));
    EXPECT_EQ(Doc.Paragraphs[0].Runs[0].Back, kRtfNoColor);
    VxDone(Vx);
}

TEST(RichText, ReadOnlyDialogThroughTheHook) {
    ASSERT_TRUE(RichEditDialogHook);
    std::u16string Text = u"{\\rtf1\\b Alleen lezen\\par}";
    // Shows that the window really opened. Without it the test would pass even if none of the
    // checks in the handler had run.
    bool Seen = false;
    // The handler has to be set before the hook is called, because the modal window keeps that
    // call from returning until it is closed.
    WhenModal("TfoVxDialog", [&](QWidget *D) {
        auto *Dialog = qobject_cast<TfoVxDialog *>(D);
        ASSERT_NE(Dialog, nullptr);
        auto *F = Dialog->findChild<TfrRichEd *>();
        ASSERT_NE(F, nullptr);
        EXPECT_TRUE(F->RiEd->isReadOnly());
        EXPECT_EQ(F->RiEd->toPlainText(), QStringLiteral("Alleen lezen"));
        EXPECT_FALSE(Dialog->buOk->isVisible());
        EXPECT_TRUE(UnnamedControls(Dialog).empty());
        SaveShot(Dialog, "rich_text_dialog.png");
        Seen = true;
        // The handler has to close the window, or the hook call would not return.
        Dialog->buCan->click();
    });
    RichEditDialogHook(Text, u"Opmerking", 0);
    EXPECT_TRUE(Seen);
    // Compared as RTF source, so even rewriting the same content in another form would be noticed.
    EXPECT_EQ(Text, u"{\\rtf1\\b Alleen lezen\\par}");
}

TEST(RichText, EditDialogGivesTheTextBack) {
    std::u16string Text = u"{\\rtf1 Soep}";
    WhenModal("TfoVxDialog", [](QWidget *D) {
        auto *Dialog = qobject_cast<TfoVxDialog *>(D);
        auto *F = Dialog->findChild<TfrRichEd *>();
        // OK stays disabled until something changes, and is checked again after typing.
        EXPECT_FALSE(Dialog->buOk->isEnabled());
        for (const std::string &C : UnnamedControls(Dialog))
            ADD_FAILURE() << C;
        // The cursor starts before the loaded text, so without this move the words would land in
        // front of "Soep".
        F->RiEd->moveCursor(QTextCursor::End);
        QTest::keyClicks(F->RiEd, QStringLiteral(" van de dag"));
        SaveShot(Dialog, "rich_text_edit.png");
        EXPECT_TRUE(Dialog->buOk->isEnabled());
        Dialog->buOk->click();
    });
    // The edited text comes back through the pointer to Text.
    ASSERT_TRUE(VxDialog(u"Opmerking", RichEdFactory, nullptr, 0, &Text, true));
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(Text, Doc));
    EXPECT_EQ(RtfPlainText(Doc), u"Soep van de dag");
}

// Every format is reached from the keyboard: Shift+Tab leaves the text for the toolbar, Space presses a button.
TEST(RichText, FormatsAreReachedByKeyboard) {
    std::u16string Text = u"{\\rtf1 Soep}";
    WhenModal("TfoVxDialog", [](QWidget *D) {
        auto *Dialog = qobject_cast<TfoVxDialog *>(D);
        auto *F = Dialog->findChild<TfrRichEd *>();
        // Keys follow the keyboard focus, and a widget has that only while its window is active.
        Dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
        F->RiEd->setFocus();
        F->RiEd->selectAll();
        QStringList Seen;
        // Stops at the bold button or after twelve steps, so a toolbar that cannot be reached
        // gives a failure and not an endless loop.
        for (int I = 0; I < 12 && QApplication::focusWidget() && QApplication::focusWidget() != F->buBold; ++I) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // The names of the widgets passed on the way go into the failure message.
            Seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("-"));
        }
        EXPECT_EQ(QApplication::focusWidget(), F->buBold) << Seen.join(u' ').toStdString();
        // Space is pressed only when the focus is on the button. Sending it anyway would hide that
        // the keyboard does not get there.
        if (QApplication::focusWidget() == F->buBold) QTest::keyClick(F->buBold, Qt::Key_Space);
        EXPECT_TRUE(Dialog->buOk->isEnabled()); // a format is a change
        Dialog->buOk->setEnabled(true);         // (closes the window whatever went wrong)
        Dialog->buOk->click();
    });
    ASSERT_TRUE(VxDialog(u"Opmerking", RichEdFactory, nullptr, 0, &Text, true));
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(Text, Doc));
    // These two stop the test before the indexing below could read from an empty list.
    ASSERT_FALSE(Doc.Paragraphs.empty());
    ASSERT_FALSE(Doc.Paragraphs[0].Runs.empty());
    EXPECT_TRUE(Doc.Paragraphs[0].Runs[0].Bold);
}

// Runs TextEdit with Act answering its window.
bool RunTextEdit(std::u16string &Text, bool Edit, char16_t Sep, std::function<void(TfoTextEdit *)> Act) {
    WhenModal("TfoTextEdit", [Act](QWidget *D) { Act(qobject_cast<TfoTextEdit *>(D)); });
    return TextEdit(u"Line edit", Text, Edit, Sep);
}

TEST(TextEditor, FieldsOnLinesAndBackJoined) {
    // An octal escape takes at most three digits, so \001b is code unit 1 followed by b. A
    // hexadecimal \x01b would take the b as a digit.
    std::u16string Text = u"a\001b\001c";
    // With separator 1 the fields are shown one to a line, and on OK the lines are joined again,
    // so the line added here becomes a fourth field.
    EXPECT_TRUE(RunTextEdit(Text, true, 1, [](TfoTextEdit *W) {
        EXPECT_EQ(W->re1->blockCount(), 3);
        EXPECT_EQ(W->laLines->text(), QStringLiteral("Lines: 3"));
        EXPECT_FALSE(W->buOk->isEnabled());
        EXPECT_TRUE(UnnamedControls(W).empty());
        W->re1->moveCursor(QTextCursor::End);
        QTest::keyClicks(W->re1, QStringLiteral("2"));
        QTest::keyClick(W->re1, Qt::Key_Return);
        QTest::keyClicks(W->re1, QStringLiteral("d"));
        EXPECT_TRUE(W->buOk->isEnabled());
        SaveShot(W, "text_editor.png");
        W->buOk->click();
    }));
    EXPECT_EQ(Text, u"a\001b\001c2\001d");
}

TEST(TextEditor, WrapHidesTheCounterAndIsKept) {
    std::u16string Text = u"een lange regel";
    // The wrap setting outlives the window, so the test sets it to a known value first.
    TextEditWrap = false;
    RunTextEdit(Text, true, 0, [](TfoTextEdit *W) {
        EXPECT_EQ(W->re1->font().family(), QStringLiteral("Courier New"));
        W->cbWrap->click();
        EXPECT_FALSE(W->laLines->isVisibleTo(W));
        EXPECT_EQ(W->re1->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(W->re1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Cancel drops the text but not the wrap setting, which the next window has to start with.
        W->buCan->click();
    });
    EXPECT_TRUE(TextEditWrap);
    RunTextEdit(Text, true, 0, [](TfoTextEdit *W) {
        EXPECT_TRUE(W->cbWrap->isChecked());
        // Switches wrapping off again, which also leaves the shared setting as this test began.
        W->cbWrap->click();
        W->buCan->click();
    });
    EXPECT_FALSE(TextEditWrap);
}

TEST(TextEditor, DroppedFilesAreAddedAsLines) {
    std::u16string Text = u"begin";
    EXPECT_TRUE(RunTextEdit(Text, true, 0, [](TfoTextEdit *W) {
        QMimeData Data;
        // Only the path is added and the file is not opened, so it need not exist. The space must
        // come out as a space and not as %20.
        Data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/soep en brood.txt"))});
        QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, {});
        // As the desktop delivers a drop: entering first, which makes the editor the target.
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, {});
        QApplication::sendEvent(W->re1->viewport(), &Enter);
        QApplication::sendEvent(W->re1->viewport(), &Drop);
        W->buOk->click();
    }));
    // With separator 0 the lines stay apart by a line feed.
    EXPECT_EQ(Text, u"begin\n/tmp/soep en brood.txt");
}

TEST(TextEditor, ReadOnlyNeverChangesTheText) {
    std::u16string Text = u"x\001y";
    EXPECT_FALSE(RunTextEdit(Text, false, 1, [](TfoTextEdit *W) {
        EXPECT_FALSE(W->buOk->isVisible());
        W->re1->selectAll();
        // Asks for the menu directly, as a right click would. All text is selected first, because
        // copying is possible only with a selection.
        emit W->re1->customContextMenuRequested(QPoint(5, 5));
        // Collected by label, so the checks do not depend on the order of the menu.
        std::map<QString, bool> Enabled;
        for (QAction *A : PopMenu()->actions())
            if (!A->isSeparator()) Enabled[A->text()] = A->isEnabled();
        PopMenu()->close();
        EXPECT_FALSE(Enabled[QStringLiteral("Knippen")]);
        EXPECT_TRUE(Enabled[QStringLiteral("Kopiëren")]);
        EXPECT_FALSE(Enabled[QStringLiteral("Plakken")]);
        EXPECT_FALSE(Enabled[QStringLiteral("Load from file")]);
        EXPECT_TRUE(Enabled[QStringLiteral("Save to file")]);
        // Typing must have no effect, and neither may the accept that follows: the call returns
        // false and Text keeps its separator.
        QTest::keyClicks(W->re1, QStringLiteral("zzz"));
        W->accept(); // even an accepted read-only window gives nothing back
    }));
    EXPECT_EQ(Text, u"x\001y");
}

} // namespace
