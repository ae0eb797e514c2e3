/*
 * Shows a record container as a grid of fields or as plain text and lets the user change a copy of
 * it. RxViewEdit makes the copy, runs the window modally and hands the copy back when it was
 * changed and the user confirms. Actions that change lines write straight into the copy and then
 * call Rebuild, which works out the facts, columns, row heights and labels again. Typing in the
 * text view stays in the editor until StoreText turns it into lines, so saving or loading a
 * container calls StoreText first.
 */
#include "windows/rx_viewer.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "grid/ko_grid.h"
#include "records/rx_files.h"
#include "records/rx_search.h"
#include "widgets/dialog.h"
#include "widgets/text_editor.h"

namespace {

TFormPlace RxViewPlace{nullptr, 0, 0, 0, 0, psRxView};
// Set from before the window is made until after it is released. The modal loop still handles
// events, so another call of RxViewEdit can arrive meanwhile; it then returns false instead of
// opening a second window.
bool ViewOpen = false;

constexpr int kHeadWidth = 56, kIdWidth = 80;

// A number as it is, 0 included.
std::u16string Num(uint32_t V) {
    return UStr(QString::number(V));
}

// A header value: a stamp (above 99,999) as its date and time, else the number.
std::u16string HeaderValue(uint32_t V) {
    return V > 99999 ? DateTimeStr(3, StampToDateTime(V)) : Num(V);
}

// Lines may lie at odd addresses: a copy.
std::u16string LineText(const TRxP &P, int32_t Line) {
    return TextStr(RxLineAt(P, Line));
}

} // namespace

// A null or empty container runs no loop and keeps the defaults: no ids, one field, text possible.
// MaxFields starts at 1, so the grid has a field column even then. Lines with 1, 3 and 2 fields
// give MaxFields 3 and rule out the text view, because one line with more than one field is enough
// for that.
TRxViewFacts RxViewFactsOf(const TRxP &P) {
    TRxViewFacts F;
    F.HasIds = P && P->rIDSize > 0;
    bool OneField = true;
    for (int32_t I = 0; P && I < P->rCount; ++I) {
        const int32_t N = FieldCount(RxLineAt(P, I));
        F.MaxFields = std::max(F.MaxFields, N);
        OneField = OneField && N <= 1;
    }
    F.TextPossible = !F.HasIds && OneField;
    return F;
}

// Rx is a reference to the caller's variable, not a container of the window's own. The caller's
// variable must therefore outlive the window, and what an action changes is at once what the
// caller holds.
TfoRxView::TfoRxView(TRxP &Copy, bool Editable) : Rx(Copy), Edit(Editable) {
    setObjectName(QStringLiteral("TfoRxView"));
    resize(820, 560);
    auto *Bar = new QMenuBar;
    QMenu *File = Bar->addMenu(QStringLiteral("&File"));
    miLoad = File->addAction(QStringLiteral("&Load Rx..."), this, [this] {
        std::u16string Path;
        if (DlgOpenFile(Path, u"Load Rx from file", u"Rx files (*.rx)|*.rx|Any file (*.*)|*.*", false)) LoadRx(Path);
    });
    miSave = File->addAction(QStringLiteral("&Save Rx..."), this, [this] {
        // Typed text lives in the editor until it is stored; without this step the saved file
        // would miss the latest typing. The text export below does the same.
        StoreText();
        std::u16string Path;
        if (DlgSaveFile(Path, u"Save Rx as file", u"Rx files (*.rx)|*.rx|Any file (*.*)|*.*", true, u"rx"))
            DlgCheck(RxSave(Rx, Path, true));
    });
    miSaveText = File->addAction(QStringLiteral("Save Rx as &text..."), this, [this] {
        StoreText();
        std::u16string Path;
        if (DlgSaveFile(Path, u"Save Rx as text", u"text files (*.txt)|*.txt|Any file (*.*)|*.*", true, u"txt"))
            DlgCheck(RxSaveText(Rx, Path, 0));
    });
    File->addSeparator();
    miLoadX = File->addAction(QStringLiteral("Load &XData..."), this, [this] {
        std::u16string Path;
        if (!DlgOpenFile(Path, u"Load XData from file", u"Any file (*.*)|*.*", false)) return;
        DlgCheck(RxLoadXData(Rx, Path));
        // XData is no part of the lines, so a refresh of the labels is enough here and Rebuild is
        // not needed.
        UpdateLabels();
    });
    miClearX = File->addAction(QStringLiteral("&Clear XData"), this, [this] {
        RxSetXDataSize(Rx, 0);
        UpdateLabels();
    });
    miSaveX = File->addAction(QStringLiteral("Save X&Data..."), this, [this] {
        std::u16string Path;
        if (DlgSaveFile(Path, u"Save XData to file", u"Any file (*.*)|*.*", true, u"")) SaveXData(Path);
    });
    File->addSeparator();
    File->addAction(QStringLiteral("E&xit"), this, &QDialog::reject);
    // The state of the menu items depends on the XData size, which changes while the window is
    // open, so it is set each time the menu opens.
    connect(File, &QMenu::aboutToShow, this, &TfoRxView::FileMenuShow);
    QMenu *View = Bar->addMenu(QStringLiteral("&View"));
    ViewTyp1 = View->addAction(QString(), this, [this] { SetTextView(!FTextView); });
    ViewTyp1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    V1M = View->addAction(QString());
    V2M = View->addAction(QString());
    // These two entries only display the header values that UpdateLabels puts in their text;
    // disabled, they cannot be chosen.
    V1M->setEnabled(false);
    V2M->setEnabled(false);

    laIdSize = new QLabel;
    IdGenGB = new QGroupBox;
    IdGenGB->setObjectName(QStringLiteral("IdGenGB"));
    IdGL = new QLabel;
    IdGL->setObjectName(QStringLiteral("IdGL"));
    IdGB = new QPushButton(QStringLiteral("..."));
    IdGB->setObjectName(QStringLiteral("IdGB"));
    IdGB->setAccessibleName(QStringLiteral("Id generator"));
    IdGB->setMaximumWidth(32);
    auto *Gen = new QHBoxLayout(IdGenGB);
    Gen->setContentsMargins(6, 2, 6, 2);
    Gen->addWidget(IdGL);
    Gen->addWidget(IdGB);
    Lab1 = new QLabel;
    Lab2 = new QLabel;
    Lab3 = new QLabel;
    Lab4 = new QLabel;
    auto *Top = new QHBoxLayout;
    Top->addWidget(laIdSize);
    Top->addWidget(IdGenGB);
    for (QLabel *L : {Lab1, Lab2, Lab3, Lab4}) {
        Top->addSpacing(12);
        Top->addWidget(L);
    }
    Top->addStretch();

    Grid = new TkoGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Lines"));
    Grid->BackColor = palette().color(QPalette::Base);
    Grid->Lock = 0;
    Grid->GFlags = gfSingle | gfColSize;
    Grid->RowUSize = fontMetrics().height() + 2;
    Grid->HeaderSize = Grid->RowUSize + 4;
    // The grid calls these while painting and handling the mouse. Cell text comes from the
    // container at that moment, so after a change the rows must be set up again by Rebuild before
    // the grid uses them.
    Grid->OnDrawDataCell = [this](TkoGrid *, QRect R) { DrawCell(R, false); };
    Grid->OnDrawHeadCell = [this](TkoGrid *, QRect R) { DrawCell(R, true); };
    Grid->OnCellText = [this](TkoGrid *, int Col, int Row) { return CellText(Col, Row); };
    Grid->OnDblClick = [this](TkoGrid *) { GridDblClick(); };
    Grid->OnPopup = [this](TkoGrid *) { GridMenu(); };
    meText = new QPlainTextEdit;
    meText->setObjectName(QStringLiteral("meText"));
    meText->setAccessibleName(QStringLiteral("Lines"));
    meText->setLineWrapMode(QPlainTextEdit::NoWrap);
    meText->setReadOnly(!Edit);
    // The signal also fires when SetTextView fills the editor. FLock is above zero then, so that
    // text does not count as typed, while the line count is still refreshed.
    connect(meText, &QPlainTextEdit::textChanged, this, [this] {
        Lab3->setText(QStringLiteral("Lines: ") + QString::number(meText->blockCount()));
        if (!FLock) TextDirty = true;
    });
    Pages = new QStackedWidget;
    Pages->addWidget(Grid);
    Pages->addWidget(meText);

    auto *L = new QVBoxLayout(this);
    L->setMenuBar(Bar);
    L->addLayout(Top);
    L->addWidget(Pages, 1);
    connect(IdGB, &QPushButton::clicked, this, &TfoRxView::EditSerial);

    // Rebuild has to come first: it fills Facts, on which the choice of view rests. A container of
    // 999 plain lines opens as text, one of 1000 opens as a grid, though the menu can still switch
    // that one to text.
    Rebuild();
    SetTextView(Facts.TextPossible && Rx->rCount < kRxTextViewMaxLines);
}

void TfoRxView::UpdateLabels() {
    // The channel is the lowest three bits of rDataId, so a value of 29 (binary 11101) shows
    // channel 5.
    TitleWindow(this, u"Rx " + IdStr(Rx->rRecordId) + u"   Channel " + Num(Rx->rDataId & 7));
    laIdSize->setText(QStr(u" Id." + Num(Rx->rIDSize) + u" generator "));
    IdGL->setText(QString::number(Rx->rSerial));
    IdGL->setStyleSheet((Rx->rFlags & rfSerials) ? QStringLiteral("color: black;") : QStringLiteral("color: grey;"));
    IdGL->setAccessibleName((Rx->rFlags & rfSerials) ? QStringLiteral("Id generator on")
                                                     : QStringLiteral("Id generator off"));
    IdGB->setEnabled(Edit);
    Lab1->setText(QStr(u"XData size: " + FloatNumberStr(0, true, true, Rx->rXDataSize)));
    Lab2->setText(QStr(u"Text size: " + FloatNumberStr(0, true, true, Rx->rFreePtr - Rx->rTextPtr)));
    // In the text view the blocks of the editor are counted, because the container does not have
    // the typed lines until StoreText runs.
    Lab3->setText(FTextView ? QStringLiteral("Lines: ") + QString::number(meText->blockCount())
                            : QStr(u"Lines: " + FloatNumberStr(0, true, true, Rx->rCount)));
    Lab4->setText(QStr(u"RecTime: " + DateTimeStr(3, StampToDateTime(Rx->rVersion))));
    ViewTyp1->setText(FTextView ? QStringLiteral("View as &grid") : QStringLiteral("View as &text"));
    // Going back to the grid is possible at any time; going to the text needs a container that
    // fits it.
    ViewTyp1->setEnabled(FTextView || Facts.TextPossible);
    V1M->setText(QStr(u"RV1: " + HeaderValue(Rx->rV1)));
    V2M->setText(QStr(u"RV2: " + HeaderValue(Rx->rV2)));
}

// The fixed columns come first: the line number and, with ids, the id. A container with ids and
// three fields gets 2 + 3 = 5 columns, each field 120 wide. One field gets 400 and two get 200
// each. CellText, GridDblClick and GridMenu subtract XColCount to get back to the field number.
void TfoRxView::BuildColumns() {
    TkoGrid &G = *Grid;
    G.XColCount = Facts.HasIds ? 2 : 1;
    G.XColSize[0] = kHeadWidth;
    G.XFields[0] = 0;
    G.XColWidth[0] = 0;
    if (Facts.HasIds) {
        G.XColSize[1] = kIdWidth;
        G.XFields[1] = 1;
        G.XColWidth[1] = 0;
    }
    G.ColCount = G.XColCount + Facts.MaxFields;
    G.DefColWidth = Facts.MaxFields == 1 ? 400 : Facts.MaxFields == 2 ? 200 : 120;
}

// Must follow every change of the lines. The facts come first because the columns are built from
// them, and the row list must have exactly one entry per line of the container.
void TfoRxView::Rebuild() {
    Facts = RxViewFactsOf(Rx);
    BuildColumns();
    TkoGrid &G = *Grid;
    G.RowCount = Rx->rCount;
    G.HasRowList = true;
    G.RowData.resize(Rx->rCount);
    for (int32_t I = 0; I < Rx->rCount; ++I) {
        // A line is as tall as its field with the most items.
        const std::u16string Line = LineText(Rx, I);
        uint32_t Most = 0;
        // The loop runs one step past the last character, so the end of the line closes the last
        // field as a separator would. A field of three items has two item separators and counts 2,
        // the rows it needs beyond its first; the largest count of the line wins.
        for (size_t B = 0, Count = 0; B <= Line.size(); ++B) {
            if (B == Line.size() || Line[B] == kFieldSep) {
                Most = std::max<uint32_t>(Most, static_cast<uint32_t>(Count));
                Count = 0;
            } else if (Line[B] == kItemSep) {
                ++Count;
            }
        }
        G.RowData[I] = static_cast<uint32_t>(I) | std::min<uint32_t>(Most, 63) << 24;
    }
    G.SelCount = 0;
    // After lines have gone the top row may lie past the end, so it is pulled back to the last
    // row, or to 0 when no rows are left.
    G.TopRow = std::min(G.TopRow, std::max(0, G.RowCount - 1));
    G.RowsChanged();
    G.AdjustGrid(0);
    G.viewport()->update();
    UpdateLabels();
}

// Asking for text on a container that cannot be shown as text gives the grid, so callers need not
// check first.
void TfoRxView::SetTextView(bool On) {
    if (On && !Facts.TextPossible) On = false;
    // Has to run while FTextView is still true, since StoreText does nothing otherwise and the
    // typing would be lost.
    if (FTextView && !On) StoreText();
    FTextView = On;
    if (On) {
        std::vector<std::u16string> Lines;
        RxToStrings(Rx, Lines);
        // Keeps the filling of the editor from marking the text as changed; otherwise merely
        // looking at the text would rebuild the container on the way out.
        ++FLock;
        SetPartLines(meText, Lines);
        --FLock;
        TextDirty = false;
        Pages->setCurrentWidget(meText);
    } else {
        Pages->setCurrentWidget(Grid);
    }
    UpdateLabels();
}

void TfoRxView::StoreText() {
    // Without a change the container stays untouched, so its modified mark is not set by opening
    // and closing the text view.
    if (!FTextView || !TextDirty) return;
    TextDirty = false;
    RxFromStrings(PartLines(meText), Rx);
    Rebuild();
}

// Row -1 asks for the title. With ids, column 0 is the line, column 1 the id and column 2 is field
// 0; without ids field 0 is in column 1. Field numbers count from 0, in the titles too.
QString TfoRxView::CellText(int Col, int Row) const {
    const int Fixed = Grid->XColCount;
    if (Row < 0)
        return Col == 0      ? QStringLiteral("Line")
               : Col < Fixed ? QStringLiteral("Id")
                             : QStringLiteral("Field ") + QString::number(Col - Fixed);
    const int32_t Line = Grid->RowLine(Row);
    if (Col == 0) return QString::number(Line);
    if (Col < Fixed) return QStr(IdStr(RxLineId(Rx, Line)));
    // Each item of the field on a row of its own.
    return QStr(ReplaceChar(FieldStr(RxLineAt(Rx, Line), Col - Fixed), kItemSep, u'\n'));
}

// Paints the cell that the grid has put in HitCol and HitRow. The text comes from CellText, so the
// screen and a screen reader agree, and each item of a field is drawn one unit of RowUSize lower,
// which matches the row height set in Rebuild.
void TfoRxView::DrawCell(const QRect &R, bool Head) {
    TkoGrid &G = *Grid;
    QPainter &P = *G.Canvas;
    const QPalette &Pal = palette();
    const bool Fixed = G.HitCol < G.XColCount;
    QColor Back = Head || Fixed ? Pal.color(QPalette::Button) : Pal.color(QPalette::Base);
    QColor Fore = Head || Fixed ? Pal.color(QPalette::ButtonText) : Pal.color(QPalette::Text);
    if (!Head && G.HitSelected && !Fixed) {
        Back = Pal.color(QPalette::Highlight);
        Fore = Pal.color(QPalette::HighlightedText);
    }
    P.fillRect(R, Back);
    P.setPen(Pal.color(QPalette::Mid));
    P.drawLine(R.topRight(), R.bottomRight());
    P.drawLine(R.bottomLeft(), R.bottomRight());
    P.setPen(Fore);
    const QStringList Lines = CellText(G.HitCol, Head ? -1 : G.HitRow).split(u'\n');
    for (int I = 0; I < Lines.size(); ++I)
        P.drawText(QRect(R.left() + 3, R.top() + I * G.RowUSize, R.width() - 6, G.RowUSize),
                   Qt::AlignVCenter | (Fixed && !Head ? Qt::AlignRight : Qt::AlignLeft), Lines[I]);
}

// The column decides what opens: the line number the whole line, the id column the id, the others
// their field. For a read-only container EditId returns by itself, and the two text editors only
// show.
void TfoRxView::GridDblClick() {
    TkoGrid &G = *Grid;
    if (G.CliRow < 0 || G.CliRow >= G.RowCount) return;
    const int32_t Line = G.RowLine(G.CliRow);
    if (G.CliCol == 0)
        EditLine(Line);
    else if (G.CliCol < G.XColCount)
        EditId(Line);
    else
        EditField(Line, G.CliCol - G.XColCount);
}

void TfoRxView::GridMenu() {
    TkoGrid &G = *Grid;
    const bool OnRow = G.CliRow >= 0 && G.CliRow < G.RowCount;
    // Line and Field are worked out once and copied into the actions, so the choice applies to the
    // cell that was aimed at. They are -1 when there is none, which the called methods turn down.
    const int32_t Line = OnRow ? G.RowLine(G.CliRow) : -1;
    const int32_t Field = OnRow && G.CliCol >= G.XColCount ? G.CliCol - G.XColCount : -1;
    PopNew(nullptr, nullptr, this);
    // Opening a line or a field works in both modes (read only it is only shown); the rest only when editing.
    PopAdd([this, Line](int32_t) { EditLine(Line); }, 0, u"Line edit", {}, -1, false, false, OnRow);
    PopAdd([this, Line, Field](int32_t) { EditField(Line, Field); }, 0, u"Field edit", {}, -1, false, false,
           Field >= 0);
    if (Edit) {
        PopAdd([this, Line](int32_t) { EditId(Line); }, 0, u"Line id...", {}, -1, false, false, OnRow && Facts.HasIds);
        PopSeparator = true;
        PopAdd([this, Line](int32_t) { DeleteLine(Line); }, 0, u"Delete line", {}, -1, false, false, OnRow);
        PopAdd(
            [this](int32_t) {
                uint32_t Id = 0;
                if (!AskId(Id, u"Delete lines with id:") || Id == 0) return;
                RxClear(Rx, Id);
                Rebuild();
            },
            0, u"Delete id lines", {}, -1, false, false, Facts.HasIds);
        PopAdd([this, Line](int32_t) { InsertLine(Line); }, 0, u"Insert line", {}, -1, false, false, OnRow);
        PopAdd([this](int32_t) { InsertLine(-1); }, 0, u"Add line");
        const auto SortMenu = [this](int32_t F) {
            PopSub(u"Sort field " + Num(F));
            PopAdd([this, F](int32_t) { SortField(F, smText); }, 0, u"Nocase");
            PopAdd([this, F](int32_t) { SortField(F, smLoose); }, 0, u"Alpha");
            PopAdd([this, F](int32_t) { SortField(F, smNumber); }, 0, u"Numeric");
            PopAdd([this, F](int32_t) { SortField(F, smId); }, 0, u"lineId");
            PopAdd([this, F](int32_t) { SortField(F, -1); }, 0, u"Inverted");
            PopEnd();
        };
        PopSeparator = true;
        // Over a field its own sort; from the keyboard (no field aimed at) one for each of the first fields.
        if (Field >= 0)
            SortMenu(Field);
        else
            for (int32_t F = 0; F < std::min(Facts.MaxFields, 16) && OnRow; ++F)
                SortMenu(F);
    }
    // A position is present when the grid knows where the menu was asked for; without one PopShow
    // picks the place.
    if (G.PopupPos) {
        const QPoint At = *G.PopupPos;
        PopShow(&At);
    } else {
        PopShow();
    }
}

void TfoRxView::EditLine(int32_t Line) {
    if (Line < 0 || Line >= Rx->rCount) return;
    std::u16string Text = LineText(Rx, Line);
    if (!TextEdit(u"Line edit", Text, Edit, kFieldSep)) return;
    // The two -1 values stand for no single field and no single item: the whole line is replaced.
    // EditField passes a field number instead and leaves the other fields as they are.
    RxReplaceLine(Rx, std::u16string_view(Text), Line, -1, -1);
    Rebuild();
}

void TfoRxView::EditField(int32_t Line, int32_t Field) {
    if (Line < 0 || Line >= Rx->rCount || Field < 0) return;
    std::u16string Text = FieldStr(RxLineAt(Rx, Line), Field);
    if (!TextEdit(u"Field edit", Text, Edit, kItemSep)) return;
    RxReplaceLine(Rx, std::u16string_view(Text), Line, Field, -1);
    Rebuild();
}

// Reads an unsigned 32-bit number. Id comes in as the proposal, with 0 shown as an empty box, and
// is written only on success. An answer of 0 counts as success, so callers that need a real id
// test for it themselves.
bool TfoRxView::AskId(uint32_t &Id, const char16_t *Prompt) {
    std::u16string Text = Id ? Num(Id) : u"";
    if (!DlgInput(Text, Prompt, 0)) return false;
    const std::string Digits = TextToUtf8(Text);
    char *End = nullptr;
    const unsigned long long V = std::strtoull(Digits.c_str(), &End, 10);
    // End points at the first character that was not read: for "12a" that is the "a", so it is
    // refused, as are an empty answer and 4294967296, one more than fits.
    if (Digits.empty() || *End || V > 0xFFFFFFFFull) {
        DlgError(u"Ongeldig getal: " + Text);
        return false;
    }
    Id = static_cast<uint32_t>(V);
    return true;
}

void TfoRxView::EditId(int32_t Line) {
    if (!Edit || !Facts.HasIds || Line < 0 || Line >= Rx->rCount) return;
    uint32_t Id = RxLineId(Rx, Line);
    if (!AskId(Id, u"Line id:")) return;
    RxSetLineId(Rx, Line, Id);
    Rebuild();
}

void TfoRxView::InsertLine(int32_t Before) {
    if (!Edit) return;
    uint32_t Id = 0;
    // With ids but without the generator the user has to give the id, and 0 or Cancel inserts
    // nothing. With the generator on, no question is asked and 0 is passed along.
    if (Facts.HasIds && !(Rx->rFlags & rfSerials) && (!AskId(Id, u"Line id:") || Id == 0)) return;
    if (Before < 0 || Before >= Rx->rCount)
        RxAddLine(Rx, std::u16string_view(), Id);
    else
        RxInsertLine(Rx, Before, std::u16string_view(), Id);
    Rebuild();
}

void TfoRxView::DeleteLine(int32_t Line) {
    if (!Edit || Line < 0 || Line >= Rx->rCount) return;
    int32_t Index = Line;
    RxDeleteLine(Rx, Index);
    Rebuild();
}

void TfoRxView::SortField(int32_t Field, int32_t Mode) {
    if (!Edit) return;
    if (Mode >= 0) {
        RxSort(Rx, Field, -1, Mode, false);
    } else {
        const int32_t N = Rx->rCount;
        for (int32_t I = 0; I + 1 < N; ++I)
            RxMoveLine(Rx, N - 1, I);
    }
    Rebuild();
}

void TfoRxView::LoadRx(const std::u16string &Path) {
    if (!Edit) return;
    // Clears TextDirty as well. Otherwise, when the loaded container cannot be shown as text,
    // SetTextView below would store the old typing over it.
    StoreText();
    TRxP New;
    if (DlgCheck(RxLoad(New, Path))) return;
    // The loaded content takes over the identity of the record being edited, so it goes back under
    // the same record. The modified mark makes RxViewEdit ask whether to save.
    New->rRecordId = Rx->rRecordId;
    New->rDataId = Rx->rDataId;
    New->rModif = true;
    RxAssign(New, Rx);
    Rebuild();
    SetTextView(Facts.TextPossible && Rx->rCount < kRxTextViewMaxLines);
}

void TfoRxView::SaveXData(const std::u16string &Path) {
    const uint32_t Size = Rx->rXDataSize;
    if (DlgCheck(SaveFileSafe(Path, RxXData(Rx), Size))) return;
    DlgInfo(u"XData saved: " + FloatNumberStr(0, true, true, Size) + u" bytes\r\n" + Path);
}

void TfoRxView::FileMenuShow() {
    miLoad->setEnabled(Edit);
    miLoadX->setEnabled(Edit);
    miClearX->setEnabled(Edit && Rx->rXDataSize > 0);
    miSaveX->setEnabled(Rx->rXDataSize > 0);
}

void TfoRxView::EditSerial() {
    if (!Edit) return;
    TfoDialog *D = foDialog();
    D->PasswordMode = false;
    D->InputText = QString::number(Rx->rSerial);
    D->OptionText = QStringLiteral("Enabled");
    D->OptionChecked = Rx->rFlags & rfSerials;
    const int32_t Pressed =
        D->Run(dkInput | dkOption | dkButton(dbOk) | dkButton(dbCancel), QStringLiteral("Id generator:"));
    const QString Answer = D->InputText.trimmed();
    const bool On = D->OptionChecked;
    D->InputText.clear();
    if (Pressed != dbOk) return;
    bool Ok = false;
    const uint32_t Serial = Answer.toUInt(&Ok);
    // The conversion fails on an empty, negative or too large number; nothing is written then, not
    // even the changed option.
    if (!Ok) {
        DlgError(u"Ongeldig getal: " + UStr(Answer));
        return;
    }
    Rx->rSerial = Serial;
    Rx->rFlags = static_cast<uint8_t>(On ? Rx->rFlags | rfSerials : Rx->rFlags & ~rfSerials);
    // The header is written directly here, not through a record function, so the marks of a change
    // must be set by hand. Without rModif the new generator value would be dropped without a
    // question at the end.
    Rx->rModif = true;
    ++Rx->rModifCnt;
    UpdateLabels();
}

void TfoRxView::closeEvent(QCloseEvent *Event) {
    // Stores typing when the window is closed by its frame. The Exit action ends the dialog
    // without a close event; for that RxViewEdit stores once more.
    StoreText();
    QDialog::closeEvent(Event);
}

// Works on a duplicate, so P stays as it was until the user agrees. A false result covers a null
// container, a window already open, lack of memory, no change and a refused save alike.
bool RxViewEdit(TRxP &P, bool Editable) {
    if (!P || ViewOpen) return false;
    TRxP Copy;
    if (!RxDuplicate(P, Copy)) {
        DlgError(u"Not enough memory");
        return false;
    }
    ViewOpen = true;
    auto *W = static_cast<TfoRxView *>(FormGet(RxViewPlace, [&] { return new TfoRxView(Copy, Editable); }));
    W->exec();
    W->StoreText();
    // Asked after StoreText, because typing may be the only change. A read-only view skips the
    // question.
    const bool Keep = Editable && Copy->rModif && DlgConfirm(u"Save changes ?");
    // The window refers to Copy, so it is released while Copy still exists.
    FormRelease(RxViewPlace);
    ViewOpen = false;
    if (Keep) RxAssign(Copy, P);
    return Keep;
}

void InstallRxViewer() {
    // A value of Params other than 0 opens the container for editing.
    XEditRxHook = [](TRxP &P, int32_t Params) { return RxViewEdit(P, Params != 0); };
}
