// The record viewer and editor of the data tools, reached through XEditRx as every caller reaches it.
#include "windows/rx_viewer.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/text.h"
#include "kitchen/containers.h"
#include "main_window_fixture.h"
#include "records/rx_files.h"
#include "widgets/text_editor.h"

namespace {

// Opens the viewer on P through XEditRx with Act answering it; the result of XEditRx.
bool View(TRxP &P, bool Editable, std::function<void(TfoRxView *)> Act) {
    // The answer is queued before XEditRx is called, because that call returns only once the
    // window has closed. Act therefore has to close the viewer itself, which the tests do with
    // V->reject(); what XEditRx then returns tells whether changed data was handed back in P.
    WhenModal("TfoRxView", [Act](QWidget *D) { Act(qobject_cast<TfoRxView *>(D)); });
    return XEditRx(P, Editable ? 1 : 0);
}

// Answers the next text editor window: its text replaced by Text, then Ok.
void ReplaceText(const char *Text) {
    // Queue this just before the action that opens the editor. Only the pointer Text is captured,
    // so the string must live until the window appears; the string literals passed here do.
    WhenModal("TfoTextEdit", [Text](QWidget *D) {
        auto *E = qobject_cast<TfoTextEdit *>(D);
        E->re1->setPlainText(QString::fromUtf8(Text));
        E->buOk->click();
    });
}

// Whether a message window came; the pending answer is dropped when none did.
struct TNoQuestion {
    bool Asked = false;
    TNoQuestion() {
        // The answer captures this, so the object has to stay alive until the answer has run or
        // been dropped. Escape closes the message, so an unexpected question shows up as Asked
        // instead of blocking the test.
        WhenModal("TfoDialog", [this](QWidget *D) {
            Asked = true;
            QTest::keyClick(D, Qt::Key_Escape);
        });
    }
    ~TNoQuestion() {
        // This drops all the pending answers, not just the one queued by the constructor. The list
        // is cleared as well, because it would otherwise keep pointers to deleted timers that a
        // later test could reach.
        for (QTimer *Poll : PendingModalAnswers())
            delete Poll;
        PendingModalAnswers().clear();
    }
};

// A double click as a person gives it: the press that aims, then the double click.
void DClick(TkoGrid *G, int Col, int Row) {
    const QPoint At = G->CellRect(Col, Row).center();
    // Mouse events of a scrolling widget arrive at its viewport, so both clicks are sent there and
    // not to the grid itself.
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(G->viewport(), Qt::LeftButton, {}, At);
}

// A container of the given lines and ids, not marked as changed.
TRxP Container(uint8_t Flags, std::initializer_list<std::pair<std::u16string_view, uint32_t>> Lines) {
    TRxP P;
    RxNew(P, Flags, 0);
    for (const auto &[Text, Id] : Lines)
        RxAddLine(P, Text, Id);
    // The tests read rModif after the viewer has closed. Lines added during the set-up must not
    // count as an edit, or the checks on it would prove nothing.
    P->rModif = false;
    return P;
}

// Lines(3) gives "regel 0", "regel 1" and "regel 2". The container is made without ids, which the
// text view requires, and unlike Container this leaves rModif as the adding of lines set it.
TRxP Lines(int N) {
    TRxP P;
    RxNew(P, rxNoIds, 0);
    for (int I = 0; I < N; ++I)
        RxAddLine(P, Utf8ToText("regel " + std::to_string(I)), 0);
    return P;
}

TEST(RxViewer, TextViewBelowAThousandLines) {
    // The two counts sit on either side of the limit: 999 lines still open as text, 1000 open in
    // the grid.
    for (const auto &[Count, Text] : {std::pair{999, true}, std::pair{1000, false}}) {
        TRxP P = Lines(Count);
        View(P, false, [Text = Text, Count = Count](TfoRxView *V) {
            EXPECT_EQ(V->TextView(), Text) << Count;
            // The cast gives both branches of the conditional a common type, since the text box
            // and the grid are different widget classes.
            EXPECT_EQ(V->Pages->currentWidget(), Text ? static_cast<QWidget *>(V->meText) : V->Grid);
            EXPECT_TRUE(V->meText->isReadOnly());
            V->reject();
        });
    }
    // Ids or a second field: only the grid.
    TRxP P;
    RxAddLine(P, u"a\001b", 4);
    View(P, false, [](TfoRxView *V) {
        EXPECT_FALSE(V->TextView());
        EXPECT_FALSE(V->ViewTyp1->isEnabled());
        EXPECT_EQ(V->Grid->ColCount, 4); // line, id, two fields
        V->reject();
    });
}

TEST(RxViewer, ReadOnlyChangesNothingAndNeverAsks) {
    // The separators are \001 between fields and \002 between items within a field. An octal
    // escape takes at most three digits, so "\0011" is a separator followed by the digit 1, and
    // "\001500" is a separator followed by 500.
    TRxP P = Container(rxIds2, {{u"Bloem\001500\002g", 3}, {u"Melk\0011\002l", 2}});
    // Declared before the viewer opens, so that its answer is already waiting if a message comes
    // while the viewer is in use or closing.
    const TNoQuestion Question;
    EXPECT_FALSE(View(P, false, [](TfoRxView *V) {
        auto *File = qobject_cast<QMenu *>(V->miLoad->parent());
        // The menu is never opened on screen here, so its signal is sent by hand before the
        // enabled states of its items are read.
        emit File->aboutToShow();
        EXPECT_FALSE(V->miLoad->isEnabled());
        EXPECT_FALSE(V->miLoadX->isEnabled());
        EXPECT_FALSE(V->miClearX->isEnabled());
        EXPECT_FALSE(V->IdGB->isEnabled());
        // A field opens for reading only.
        WhenModal("TfoTextEdit", [](QWidget *D) {
            auto *E = qobject_cast<TfoTextEdit *>(D);
            EXPECT_TRUE(E->re1->isReadOnly());
            // A read-only text box still accepts text set by code. Accepting the window with other
            // text checks that the viewer itself drops the result, whatever the editor hands back.
            E->re1->setPlainText(QStringLiteral("anders"));
            E->accept();
        });
        // With ids shown, column 0 is the line number and column 1 the id, so field N stands in
        // column N + 2. Column 3 is field 1, here "500" and "g".
        DClick(V->Grid, 3, 0);
        DClick(V->Grid, 1, 0); // the id
        // These calls go round the menu, so the refusal to change a read-only container has to be
        // in the methods themselves and not just in disabled items.
        V->InsertLine(-1);
        V->DeleteLine(0);
        V->SortField(0, 0);
        V->Grid->setFocus();
        QTest::keyClick(V->Grid, Qt::Key_Menu);
        QStringList Items;
        for (QAction *A : PopMenu()->actions())
            if (!A->isSeparator()) Items << A->text();
        PopMenu()->close();
        EXPECT_EQ(Items, QStringList({QStringLiteral("Line edit"), QStringLiteral("Field edit")}));
        V->reject();
    }));
    EXPECT_FALSE(Question.Asked);
    EXPECT_FALSE(P->rModif);
    EXPECT_EQ(RxCount(P, 0), 2);
    EXPECT_EQ(TextStr(RxLineAt(P, 0)), u"Bloem\001500\002g");
}

TEST(RxViewer, OneEditedFieldComesBackAlone) {
    TRxP P = Container(
        rxIds4,
        {{u"Erwtensoep\0016\001Soep\002Winter", 2}, {u"Pannenkoeken\0014\001Zoet", 2}, {u"Bloem\001250\001g", 3}});
    // The record id is set to a value that can be recognised, to check at the end that it survives
    // the exchange of the edited container for the old one.
    P->rRecordId = 2;
    TRxP Expected;
    RxDuplicate(P, Expected);
    RxReplaceLine(Expected, u"Toetje\002Zoet", 1, 2, -1);

    QString Question;
    // Queued ahead of the viewer, as the question comes only when V->reject() finds changes.
    // Return accepts them, and the text of the message ends up in Question.
    Answer(Question, Qt::Key_Return);
    EXPECT_TRUE(View(P, true, [](TfoRxView *V) {
        EXPECT_EQ(V->Grid->RowHeight(0), 2 * V->Grid->RowUSize); // two items in its third field
        EXPECT_TRUE(UnnamedControls(V).empty());
        SaveShot(V, "rx_viewer.png");
        ReplaceText("Toetje\nZoet");
        DClick(V->Grid, 4, 1);
        // Row 1 began with one item in each field. The line break typed in the editor becomes an
        // item separator, so the row now needs twice the unit height.
        EXPECT_EQ(V->Grid->RowHeight(1), 2 * V->Grid->RowUSize);
        V->reject();
    }));
    EXPECT_EQ(Question, QStringLiteral("Save changes ?"));
    EXPECT_TRUE(P->rModif);
    // The counts must agree before the loop, which uses the same index in both containers.
    ASSERT_EQ(P->rCount, Expected->rCount);
    for (int32_t I = 0; I < P->rCount; ++I) {
        EXPECT_EQ(TextStr(RxLineAt(P, I)), TextStr(RxLineAt(Expected, I))) << I;
        EXPECT_EQ(RxLineId(P, I), RxLineId(Expected, I)) << I;
    }
    EXPECT_EQ(P->rRecordId, 2u);

    // Answered Cancel, the caller keeps its own container.
    Answer(Question, Qt::Key_Escape);
    EXPECT_FALSE(View(P, true, [](TfoRxView *V) {
        V->DeleteLine(0);
        V->reject();
    }));
    EXPECT_EQ(P->rCount, 3);
}

// A preparation text with line breaks, changed by one letter through "Line edit", "Field edit" and the text view,
// comes back with that letter alone changed: its line breaks are no field or item separators.
TEST(RxViewer, LineBreaksInsideAFieldStayLineBreaks) {
    const std::u16string Text = u"Snij de ui.\r\nBak hem.\r\n\r\nKlaar.";
    // Types Find's replacement into the editor of the next text window, then Ok.
    const auto Change = [](const char *Find, const char *By) {
        WhenModal("TfoTextEdit", [Find, By](QWidget *D) {
            auto *E = qobject_cast<TfoTextEdit *>(D);
            // The cursor that find returns has the match selected, so insertText replaces those
            // letters alone and leaves the line breaks around them as they were loaded.
            // ReplaceText would overwrite the whole text and could not show this.
            QTextCursor C = E->re1->document()->find(QString::fromUtf8(Find));
            ASSERT_FALSE(C.isNull());
            C.insertText(QString::fromUtf8(By));
            E->buOk->click();
        });
    };
    TRxP P = Container(rxIds4, {{u"Soep\001" + Text + u"\0012", 7}});
    QString Question;
    Answer(Question, Qt::Key_Return);
    EXPECT_TRUE(View(P, true, [&](TfoRxView *V) {
        // Each Change answers one editor window, so it is queued right before the call that opens
        // that window. EditLine shows the whole line, EditField(0, 1) just the second field, which
        // by then already holds "uien.".
        Change("ui.", "uien.");
        V->EditLine(0);
        Change("hem", "ze");
        V->EditField(0, 1);
        V->reject();
    }));
    EXPECT_EQ(TextStr(RxLineAt(P, 0)), u"Soep\001Snij de uien.\r\nBak ze.\r\n\r\nKlaar.\0012");

    TRxP One = Container(rxNoIds, {{Text, 0}, {u"tweede", 0}});
    Answer(Question, Qt::Key_Return);
    EXPECT_TRUE(View(One, true, [](TfoRxView *V) {
        ASSERT_TRUE(V->TextView());
        // The first line holds three line breaks of its own, yet the document has two blocks, one
        // for each container line. Were those breaks shown as blocks, the line could not be put
        // together again afterwards.
        EXPECT_EQ(V->meText->blockCount(), 2);
        QTextCursor C = V->meText->document()->find(QStringLiteral("Klaar"));
        C.insertText(QStringLiteral("Smakelijk"));
        // Leaving the text view carries the typed text back into the container lines, and the grid
        // then works on those.
        V->SetTextView(false);
        V->reject();
    }));
    ASSERT_EQ(RxCount(One, 0), 2);
    EXPECT_EQ(TextStr(RxLineAt(One, 0)), u"Snij de ui.\r\nBak hem.\r\n\r\nSmakelijk.");
}

TEST(RxViewer, LinesIdsAndOrderByTheMenu) {
    TRxP P = Container(rxIds1, {{u"b\00110", 1}, {u"a\0019", 2}, {u"c\001100", 1}});
    QString Question;
    EXPECT_TRUE(View(P, true, [&Question](TfoRxView *V) {
        // Compared as text, field 1 would give 10, 100, 9 and put "b" first. The numeric order
        // puts 9 first, which is the line of "a".
        V->SortField(1, 2); // numeric: 9, 10, 100
        EXPECT_EQ(V->CellText(2, 0), QStringLiteral("a"));
        V->SortField(0, -1); // inverted
        EXPECT_EQ(V->CellText(2, 0), QStringLiteral("c"));
        // A container with ids and no serials asks for the id of a new line.
        WhenModal("TfoDialog", [](QWidget *D) {
            EXPECT_EQ(Message(D), QStringLiteral("Line id:"));
            auto *Ed = D->findChild<QLineEdit *>();
            Ed->setText(QStringLiteral("7"));
            QTest::keyClick(Ed, Qt::Key_Return);
        });
        V->Grid->Select(0, 0);
        V->Grid->setFocus();
        QTest::keyClick(V->Grid, Qt::Key_Menu);
        QAction *Add = nullptr;
        QStringList Sorts;
        for (QAction *A : PopMenu()->actions()) {
            if (A->text() == QStringLiteral("Add line")) Add = A;
            if (A->menu()) Sorts << A->text();
        }
        PopMenu()->close();
        // From the keyboard no field is aimed at: each field has its sort.
        EXPECT_EQ(Sorts, QStringList({QStringLiteral("Sort field 0"), QStringLiteral("Sort field 1")}));
        ASSERT_NE(Add, nullptr);
        Add->trigger();
        // The id window and the save question are both TfoDialog windows. This answer is queued
        // only after the id has been given, so that it cannot be used up on the wrong one.
        Answer(Question, Qt::Key_Return);
        V->reject();
    }));
    ASSERT_EQ(P->rCount, 4);
    EXPECT_EQ(RxLineId(P, 3), 7u);
    EXPECT_EQ(TextStr(RxLineAt(P, 0)), u"c\001100");
}

TEST(RxViewer, TextViewEditsComeBackAsLines) {
    TRxP P = Lines(3);
    QString Question;
    Answer(Question, Qt::Key_Return);
    EXPECT_TRUE(View(P, true, [](TfoRxView *V) {
        ASSERT_TRUE(V->TextView());
        // Three lines are replaced by two, so the container has to shrink as well as take the new
        // text. The label must follow the edit at once, before the view is left.
        V->meText->setPlainText(QStringLiteral("een\ntwee"));
        EXPECT_EQ(V->Lab3->text(), QStringLiteral("Lines: 2"));
        V->reject();
    }));
    ASSERT_EQ(P->rCount, 2);
    EXPECT_EQ(TextStr(RxLineAt(P, 1)), u"twee");
}

class RxViewerFiles : public TestFolder {};

TEST_F(RxViewerFiles, SaveXDataWritesExactlyItsBytes) {
    TRxP P = Lines(2);
    RxSetXDataSize(P, 100);
    // The value wraps at 256: byte 36 is 252 and byte 37 is 3. Byte 0 is a zero and byte 38 a line
    // feed (266 - 256 = 10), so a save that stops at a zero or translates line ends would be
    // noticed.
    for (int I = 0; I < 100; ++I)
        RxXData(P)[I] = static_cast<unsigned char>(I * 7);
    QString Info;
    Answer(Info);
    View(P, false, [this](TfoRxView *V) {
        auto *File = qobject_cast<QMenu *>(V->miLoad->parent());
        emit File->aboutToShow();
        EXPECT_TRUE(V->miSaveX->isEnabled());
        V->SaveXData(Path("xdata.bin"));
        V->reject();
    });
    EXPECT_NE(Info.indexOf(QStringLiteral("100 bytes")), -1);
    const std::string Bytes = Read("xdata.bin");
    ASSERT_EQ(Bytes.size(), 100u);
    for (int I = 0; I < 100; ++I)
        EXPECT_EQ(static_cast<unsigned char>(Bytes[I]), static_cast<unsigned char>(I * 7));
}

TEST_F(MainWindow, DeveloperEditsAFieldOfADataFileAndTheProgramReadsIt) {
    // The developer mode comes on after the key combination has been pressed twice.
    for (int I = 0; I < 2; ++I)
        QTest::keyClick(W->meNotaz, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(W->DeveloperOn);
    const std::string Book = Path8("prog/Data/Kookboek.brx");
    // The file choice, the viewer and the save question are all prepared before the menu item is
    // triggered, because that one call runs through all three.
    ChooseFile(Book);
    WhenModal("TfoRxView", [](QWidget *D) {
        auto *V = qobject_cast<TfoRxView *>(D);
        // Line 1 is the first dish; field 1 its name.
        ASSERT_EQ(V->CellText(3, 1), QStringLiteral("Erwtensoep"));
        ReplaceText("Snert");
        DClick(V->Grid, 3, 1);
        V->reject();
    });
    QString Question;
    Answer(Question, Qt::Key_Return);
    W->buDebug->click();
    for (QAction *A : PopMenu()->actions())
        if (A->text() == QStringLiteral("rx file view/edit")) A->trigger();
    PopMenu()->close();
    EXPECT_EQ(Question, QStringLiteral("Save changes ?"));

    TRxP Saved;
    // The file is loaded from disk into a separate container, which shows that the accepted edit
    // was written and not just kept in memory.
    ASSERT_TRUE(RxLoad(Saved, Path(u"prog/Data/Kookboek.brx")));
    EXPECT_EQ(FieldStr(RxLineAt(Saved, 1), 1), u"Snert");
    Restart();
    bool Found = false;
    // After the restart the dishes come from the data files again. The name is searched for in all
    // lines, so the test does not depend on where the dish ends up in rxDishes.
    for (int32_t I = 0; I < RxCount(rxDishes, 0); ++I)
        Found = Found || FieldStr(RxLineAt(rxDishes, I), dsName) == u"Snert";
    EXPECT_TRUE(Found);
}

} // namespace
