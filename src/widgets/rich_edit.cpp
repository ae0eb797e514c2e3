/*
 * Turns RTF into an editable Qt document and back, with a toolbar and a context menu around the
 * editor. Text comes in through ShowText or LoadFile, which fill the document while FLock is set,
 * and goes out through RtfFromDocument and RtfWrite. A toolbar click changes the selection's
 * format, and SelectionChanged sets the buttons to what stands at the caret; FLock keeps these two
 * directions from setting each other off. EditChanged passes on the first change only, until Modif
 * is cleared again. A host works through the callbacks that RichEdFactory puts in Vx1: vxDisplay
 * fills the editor from vDat and vxOk writes the text back there.
 */
#include "widgets/rich_edit.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/text.h"
#include "widgets/dialog.h"

namespace {

// Handed to VxDialog by address at each RichEditDialog call, so all those dialogs share this one
// record.
TFormPlace RichEditPlace{nullptr, 0, 0, 0, 0, psRichEdit};

// Labels and patterns alternate, split by bars; several patterns under one label are split by
// semicolons, as in kBothFilter.
const char16_t kTextFilter[] = u"Text file (*.txt)|*.txt|Any file (*.*)|*.*";
const char16_t kRtfFilter[] = u"RTF file (*.rtf)|*.rtf|Any file (*.*)|*.*";
const char16_t kBothFilter[] = u"Text files (.txt .rtf)|*.txt;*.rtf|Any file (*.*)|*.*";

// The mask drops the alpha byte: opaque red 0xFFFF0000 becomes 0xFF0000. RtfToDocument reads the
// same order back with QColor::fromRgb.
uint32_t Rgb(const QBrush &B) {
    return B.style() == Qt::NoBrush ? kRtfNoColor : (B.color().rgb() & 0xFFFFFF);
}

// The small pictures of the alignment and bullet buttons: lines as text is set.
QIcon LinesIcon(int Kind) {
    QPixmap P(16, 16);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 1));
    for (int I = 0; I < 4; ++I) {
        // Four lines at heights 3, 6, 9 and 12, by turns 12 and 8 long, so the ragged side shows
        // the alignment. The short ones run from 2 to 10 for left, 4 to 12 for centre and 6 to 14
        // for right.
        const int Y = 3 + I * 3, W = I % 2 ? 8 : 12;
        switch (Kind) {
        case 0:
            G.drawLine(2, Y, 2 + W, Y);
            break;
        case 1:
            G.drawLine(8 - W / 2, Y, 8 + W / 2, Y);
            break;
        case 2:
            G.drawLine(14 - W, Y, 14, Y);
            break;
        // The bullet picture: a square dot before each line, and all lines equally long.
        default:
            G.fillRect(1, Y - 1, 2, 2, G.pen().color());
            G.drawLine(5, Y, 14, Y);
            break;
        }
    }
    return QIcon(P);
}

// The colour button's picture: a letter over a bar of the colour.
QIcon ColorIcon(const QColor &Color) {
    QPixmap P(16, 16);
    P.fill(Qt::transparent);
    QPainter G(&P);
    QFont F = QApplication::font();
    // Sized in pixels, since the letter must fit the 12 rows above the colour bar whatever the
    // screen's resolution.
    F.setPixelSize(11);
    F.setBold(true);
    G.setFont(F);
    G.setPen(QApplication::palette().color(QPalette::WindowText));
    G.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    G.fillRect(1, 12, 14, 4, Color);
    return QIcon(P);
}

} // namespace

// --- Documents and paragraphs ---------------------------------------------------------------------------------------

TRtfDocument RtfFromDocument(const QTextDocument &Doc) {
    // Each text block gives a paragraph and each fragment is added to it with its own run format.
    // Size, colours and font name are taken only when the fragment itself sets them, so text in
    // the editor's default font stays without them and follows the default when it is loaded
    // again.
    TRtfDocument R;
    // An empty Qt document still has one block; without this test it would give one empty
    // paragraph instead of none.
    if (Doc.isEmpty()) return R;
    for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next()) {
        TRtfParagraph P;
        // Drops the vertical bits. What is neither centred, right nor justified then counts as
        // left.
        const Qt::Alignment A = B.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        P.Align = A & Qt::AlignHCenter                       ? raCenter
                  : A & (Qt::AlignRight | Qt::AlignTrailing) ? raRight
                  : A & Qt::AlignJustify                     ? raJustify
                                                             : raLeft;
        // Membership of any list counts, whatever its style; RtfToDocument makes disc lists of
        // them all.
        P.Bullet = B.textList() != nullptr;
        for (auto It = B.begin(); !It.atEnd(); ++It) {
            const QTextFragment F = It.fragment();
            const QTextCharFormat C = F.charFormat();
            TRtfRun Run;
            // The same limit as in SelectionChanged, so the Bold button and the saved text agree
            // on semi-bold fonts.
            Run.Bold = C.fontWeight() >= QFont::DemiBold;
            Run.Italic = C.fontItalic();
            Run.Underline = C.fontUnderline();
            // RTF counts sizes in half points: 10.5 points becomes 21. Rounding takes up sizes
            // that fall between two halves.
            if (C.hasProperty(QTextFormat::FontPointSize))
                Run.HalfPoints = static_cast<int32_t>(std::lround(C.fontPointSize() * 2));
            if (C.hasProperty(QTextFormat::ForegroundBrush)) Run.Color = Rgb(C.foreground());
            if (C.hasProperty(QTextFormat::BackgroundBrush)) Run.Back = Rgb(C.background());
            // A format can hold a list of fallback families; the first one is kept, and an empty
            // list gives an empty name.
            if (C.hasProperty(QTextFormat::FontFamilies)) Run.Font = UStr(C.fontFamilies().toStringList().value(0));
            std::u16string Text = UStr(F.text());
            std::erase(Text, u'\uFFFC'); // pictures and other objects are not kept
            RtfAddText(P, Run, Text);
        }
        R.Paragraphs.push_back(std::move(P));
    }
    return R;
}

// Replaces all of Doc, its undo history included, so the user cannot undo back into the former
// text. What a run leaves open stays unset in its format, and the document's default font shows
// through.
void RtfToDocument(const TRtfDocument &Rtf, QTextDocument &Doc) {
    Doc.clear();
    QTextCursor C(&Doc);
    QTextList *List = nullptr;
    for (size_t I = 0; I < Rtf.Paragraphs.size(); ++I) {
        const TRtfParagraph &P = Rtf.Paragraphs[I];
        QTextBlockFormat BF;
        BF.setAlignment(P.Align == raCenter    ? Qt::AlignHCenter
                        : P.Align == raRight   ? Qt::AlignRight
                        : P.Align == raJustify ? Qt::AlignJustify
                                               : Qt::AlignLeft);
        // A cleared document already has one block, which the first paragraph takes over;
        // inserting one for it would leave an empty line on top. Later blocks get an empty
        // character format, so the last run's look does not carry over into the next paragraph.
        if (I == 0)
            C.setBlockFormat(BF);
        else
            C.insertBlock(BF, QTextCharFormat());
        // Bulleted paragraphs that follow each other join one list. A plain paragraph ends it, so
        // the next bullet starts a new list.
        if (P.Bullet) {
            if (List)
                List->add(C.block());
            else
                List = C.createList(QTextListFormat::ListDisc);
        } else {
            List = nullptr;
        }
        for (const TRtfRun &R : P.Runs) {
            QTextCharFormat F;
            if (R.Bold) F.setFontWeight(QFont::Bold);
            if (R.Italic) F.setFontItalic(true);
            if (R.Underline) F.setFontUnderline(true);
            // Half points back to points: 21 gives 10.5. Zero or less means no size of its own.
            if (R.HalfPoints > 0) F.setFontPointSize(R.HalfPoints / 2.0);
            if (R.Color != kRtfNoColor) F.setForeground(QColor::fromRgb(R.Color));
            if (R.Back != kRtfNoColor) F.setBackground(QColor::fromRgb(R.Back));
            if (!R.Font.empty()) F.setFontFamilies({QStr(R.Font)});
            C.insertText(QStr(R.Text), F);
        }
    }
}

// Reads the digits in front and stops at the first other character, so the box's own "12 pt" gives
// 12 and "10.5 pt" gives 10. Text without digits in front gives 1 through the clamp.
int32_t FontSizeOfText(const QString &Text) {
    int64_t N = 0;
    for (const QChar Ch : Text.trimmed()) {
        // isDigit also accepts the digits of other scripts; the second test stops at those, since
        // subtracting '0' gives their value wrong.
        if (!Ch.isDigit() || Ch.unicode() > u'9') break;
        // The cap keeps a long row of digits from overflowing. It lies far above 999, so the
        // result after the clamp is the same.
        N = std::min<int64_t>(N * 10 + (Ch.unicode() - u'0'), 100000);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(N, 1, 999));
}

// --- The frame -------------------------------------------------------------------------------------------------------

TfrRichEd::TfrRichEd(QWidget *Owner) : QWidget(Owner) {
    // Builds all widgets first and connects the signals last, so nothing set up here reaches a
    // handler.
    setObjectName(QStringLiteral("TfrRichEd"));
    TB1 = new QToolBar;
    TB1->setObjectName(QStringLiteral("TB1"));
    TB1->setAccessibleName(QStringLiteral("Opmaak"));
    cbFont = new QFontComboBox;
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setAccessibleName(QStringLiteral("Font"));
    cbFont->setMaximumWidth(130);
    cbFontSize = new QComboBox;
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setAccessibleName(QStringLiteral("Font size"));
    cbFontSize->setEditable(true);
    // Without a completer a typed "1" is not filled up to "10" while the user is still typing.
    cbFontSize->setCompleter(nullptr);
    cbFontSize->setMaxVisibleItems(16);
    // A typed size is applied to the text but does not become a new entry of the list.
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char *S : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        cbFontSize->addItem(QString::fromLatin1(S));
    // Room for five characters, such as "12 pt".
    cbFontSize->setMinimumContentsLength(5);
    // Makes a button without a parent; the addWidget calls below hand it to the toolbar, which
    // then owns it. The hint doubles as accessible name because the caption can be a bare arrow or
    // empty.
    const auto Button = [this](const char *Name, const QString &Caption, const QString &Hint, bool Check) {
        auto *B = new QToolButton;
        B->setObjectName(QString::fromLatin1(Name));
        B->setText(Caption);
        B->setToolTip(Hint);
        B->setAccessibleName(Hint);
        B->setCheckable(Check);
        // Reached with Tab from the font boxes, so every format is at hand without a mouse.
        B->setFocusPolicy(Qt::TabFocus);
        return B;
    };
    buSizeUp = Button("buSizeUp", QStringLiteral("▲"), QStringLiteral("Larger"), false);
    buSizeDown = Button("buSizeDown", QStringLiteral("▼"), QStringLiteral("Smaller"), false);
    buBold = Button("buBold", QStringLiteral("B"), QStringLiteral("Bold"), true);
    buItalic = Button("buItalic", QStringLiteral("I"), QStringLiteral("Italic"), true);
    buUnderline = Button("buUnderline", QStringLiteral("U"), QStringLiteral("Underline"), true);
    // One font object serves all three captions, so each style is switched off again before the
    // next button gets its own.
    QFont F = buBold->font();
    F.setBold(true);
    buBold->setFont(F);
    F.setBold(false);
    F.setItalic(true);
    buItalic->setFont(F);
    F.setItalic(false);
    F.setUnderline(true);
    buUnderline->setFont(F);
    cbColF = Button("cbColF", QStringLiteral("A"), QStringLiteral("Color"), false);
    buAlLeft = Button("buAlLeft", QString(), QStringLiteral("Left"), true);
    buAlCenter = Button("buAlCenter", QString(), QStringLiteral("Center"), true);
    buAlRight = Button("buAlRight", QString(), QStringLiteral("Right"), true);
    buBull = Button("buBull", QString(), QStringLiteral("Bullets"), true);
    buAlLeft->setIcon(LinesIcon(0));
    buAlCenter->setIcon(LinesIcon(1));
    buAlRight->setIcon(LinesIcon(2));
    buBull->setIcon(LinesIcon(3));
    // Buttons with this setting under one parent release each other. Bold, italic, underline and
    // bullets do not have it and stay independent.
    buAlLeft->setAutoExclusive(true);
    buAlCenter->setAutoExclusive(true);
    buAlRight->setAutoExclusive(true);
    TB1->addWidget(cbFont);
    TB1->addWidget(cbFontSize);
    TB1->addWidget(buSizeUp);
    TB1->addWidget(buSizeDown);
    TB1->addSeparator();
    for (QToolButton *B : {buBold, buItalic, buUnderline, cbColF})
        TB1->addWidget(B);
    TB1->addSeparator();
    for (QToolButton *B : {buAlLeft, buAlCenter, buAlRight, buBull})
        TB1->addWidget(B);
    RiEd = new QTextEdit;
    RiEd->setObjectName(QStringLiteral("RiEd"));
    RiEd->setAccessibleName(QStringLiteral("Tekst"));
    RiEd->setAcceptRichText(true);
    RiEd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // White paper with black text on a dark desktop too, which fits the black that the colour
    // button shows for text without a colour.
    RiEd->setStyleSheet(QStringLiteral("QTextEdit { background: white; color: black; }"));
    QFont EdFont(QStringLiteral("Tahoma"));
    // A size in pixels leaves text without a format of its own without a point size, which is why
    // SelectionChanged and StepSize ask QFontInfo for one.
    EdFont.setPixelSize(11);
    RiEd->document()->setDefaultFont(EdFont);
    RiEd->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gets its mouse events on the viewport, so a filter on RiEd itself would not
    // see the clicks that open links.
    RiEd->viewport()->installEventFilter(this);
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    L->addWidget(TB1);
    L->addWidget(RiEd, 1);

    // Both signals are needed: the caret can move to a paragraph with another alignment or bullet
    // while the character format stays the same.
    connect(RiEd, &QTextEdit::currentCharFormatChanged, this, [this] { SelectionChanged(); });
    connect(RiEd, &QTextEdit::cursorPositionChanged, this, [this] { SelectionChanged(); });
    connect(RiEd, &QTextEdit::textChanged, this, [this] { EditChanged(); });
    connect(RiEd, &QWidget::customContextMenuRequested, this, &TfrRichEd::ContextMenu);
    // The numbers 0, 1 and 2 are the Style values that ToggleStyle tells apart.
    connect(buBold, &QToolButton::clicked, this, [this](bool On) { ToggleStyle(0, On); });
    connect(buItalic, &QToolButton::clicked, this, [this](bool On) { ToggleStyle(1, On); });
    connect(buUnderline, &QToolButton::clicked, this, [this](bool On) { ToggleStyle(2, On); });
    // This signal also comes when SelectionChanged sets the box. Without the lock test, moving the
    // caret would write a font family into the text.
    connect(cbFont, &QFontComboBox::currentFontChanged, this, [this](const QFont &Font) {
        if (FLock) return;
        QTextCharFormat C;
        C.setFontFamilies({Font.family()});
        RiEd->mergeCurrentCharFormat(C);
        RiEd->setFocus();
    });
    // Sent for a choice by the user only, so the setEditText call in SelectionChanged does not
    // come back here.
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString &T) {
        ApplySizeText(T);
        RiEd->setFocus();
    });
    // A size the list does not have ("5", "13") is taken as typed: the box signals no choice for it.
    connect(cbFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // A typed "12" is in the list and returns here, while the shown "12 pt" is not and is
        // applied below.
        if (cbFontSize->findText(cbFontSize->currentText()) >= 0) return; // the list's own choice follows
        ApplySizeText(cbFontSize->currentText());
        RiEd->setFocus();
    });
    connect(buSizeUp, &QToolButton::clicked, this, [this] { StepSize(1); });
    connect(buSizeDown, &QToolButton::clicked, this, [this] { StepSize(-1); });
    connect(cbColF, &QToolButton::clicked, this, &TfrRichEd::ChooseColor);
    connect(buAlLeft, &QToolButton::clicked, this, [this] { Align(Qt::AlignLeft); });
    connect(buAlCenter, &QToolButton::clicked, this, [this] { Align(Qt::AlignHCenter); });
    connect(buAlRight, &QToolButton::clicked, this, [this] { Align(Qt::AlignRight); });
    connect(buBull, &QToolButton::clicked, this, &TfrRichEd::Bullets);
}

// RichEdFactory already calls this, so for its frames the later vxFirstShow finds IniDone set and
// does nothing.
void TfrRichEd::Init() {
    if (IniDone) return;
    IniDone = true;
    RiEd->viewport()->setMouseTracking(true);
    SelectionChanged();
}

// The editor itself holds the mode: the menu and HighlightSel ask RiEd->isReadOnly(), and no
// separate flag has to be kept in step.
void TfrRichEd::SetEditMode(bool Edit) {
    RiEd->setReadOnly(!Edit);
    // Links can be followed by keyboard too when the text is only read.
    RiEd->setTextInteractionFlags(Edit ? Qt::TextEditorInteraction
                                       : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TB1->setVisible(Edit);
}

// Brings the toolbar in line with the caret. FLock is held meanwhile, because setting the font box
// sends a signal that would otherwise format the text.
void TfrRichEd::SelectionChanged() {
    if (FLock) return;
    FLock = true;
    const QTextCharFormat C = RiEd->currentCharFormat();
    buBold->setChecked(C.fontWeight() >= QFont::DemiBold);
    buItalic->setChecked(C.fontItalic());
    buUnderline->setChecked(C.fontUnderline());
    // The format at the caret may name only some font properties; resolve fills in the others from
    // the document's default font.
    const QFont Shown = C.font().resolve(RiEd->document()->defaultFont());
    cbFont->setCurrentFont(Shown);
    // Without a size of its own the text shows the size the font really gets, rounded to half a
    // point: 8.25 doubles to 16.5, rounds to 17 and reads "8.5 pt".
    const double Size = C.fontPointSize() > 0 ? C.fontPointSize() : QFontInfo(Shown).pointSizeF();
    // With its unit: an editable box is read by its text, and a bare number says nothing.
    cbFontSize->setEditText(QString::number(std::round(Size * 2) / 2, 'g', 4) + QStringLiteral(" pt"));
    cbColF->setIcon(
        ColorIcon(C.hasProperty(QTextFormat::ForegroundBrush) ? C.foreground().color() : QColor(Qt::black)));
    buBull->setChecked(RiEd->textCursor().currentList() != nullptr);
    const Qt::Alignment A = RiEd->alignment();
    // Exactly one of the three is true, with justified text counted as left. The exclusive group
    // needs this: Qt does not let its checked button be unchecked directly, only released by
    // checking another one.
    buAlLeft->setChecked(!(A & (Qt::AlignHCenter | Qt::AlignRight)));
    buAlCenter->setChecked(A & Qt::AlignHCenter);
    buAlRight->setChecked(A & Qt::AlignRight);
    FLock = false;
}

// Reports the first change and then stays silent until Modif is cleared, as ShowText, LoadFile and
// GetText do. Filling the editor under FLock and changes before vSIDone is set do not count.
void TfrRichEd::EditChanged() {
    if (FLock || !Vx1.vSIDone || Modif) return;
    Modif = true;
    Vx1.vModified = true;
    if (Vx1.vOnChange) Vx1.vOnChange();
}

// The format holds just the one property, so merging it leaves the font, size and other styles of
// a mixed selection as they are.
void TfrRichEd::ToggleStyle(int Style, bool Down) {
    if (FLock) return;
    QTextCharFormat C;
    if (Style == 0) C.setFontWeight(Down ? QFont::Bold : QFont::Normal);
    if (Style == 1) C.setFontItalic(Down);
    if (Style == 2) C.setFontUnderline(Down);
    RiEd->mergeCurrentCharFormat(C);
}

void TfrRichEd::ApplySizeText(const QString &Text) {
    if (FLock) return;
    QTextCharFormat C;
    C.setFontPointSize(FontSizeOfText(Text));
    RiEd->mergeCurrentCharFormat(C);
    // Rewrites the box even when the size stays the same and the editor sends no signal, so a
    // typed "12" turns into "12 pt".
    SelectionChanged();
}

// Starts from the size at the caret and gives the whole selection the one result. The size is
// rounded to a whole point first: 10.5 becomes 11, so a step up gives 12 and a step down 10.
void TfrRichEd::StepSize(int Step) {
    const QTextCharFormat Cur = RiEd->currentCharFormat();
    const double Size =
        Cur.fontPointSize() > 0 ? Cur.fontPointSize() : QFontInfo(RiEd->document()->defaultFont()).pointSizeF();
    QTextCharFormat C;
    C.setFontPointSize(std::clamp(std::round(Size) + Step, 1.0, 999.0));
    RiEd->mergeCurrentCharFormat(C);
    SelectionChanged();
}

void TfrRichEd::ChooseColor() {
    const QColor Now = RiEd->textColor();
    const QColor Color = QColorDialog::getColor(Now, this, QStringLiteral("Color"));
    // The colour dialog returns an invalid colour when it is cancelled.
    if (!Color.isValid()) return;
    RiEd->setTextColor(Color);
    RiEd->setFocus();
    SelectionChanged();
}

// The clicked button is already checked by its exclusive group, so the toolbar needs no refresh
// here.
void TfrRichEd::Align(Qt::Alignment A) {
    if (FLock) return;
    RiEd->setAlignment(A);
}

void TfrRichEd::Bullets(bool On) {
    if (FLock) return;
    QTextCursor C = RiEd->textCursor();
    if (On) {
        C.createList(QTextListFormat::ListDisc);
    } else if (QTextList *L = C.currentList()) {
        // Taking a block out of its list leaves it with the list's indent. The format is read
        // after that and its indent set to 0, which puts the text back at the margin.
        L->remove(C.block());
        QTextBlockFormat B = C.blockFormat();
        B.setIndent(0);
        C.setBlockFormat(B);
    }
}

// Read-only mode stops the user's typing but not calls from code, so the test is needed to leave
// the document unchanged. The colour is kept on saving as the run's Back.
void TfrRichEd::HighlightSel() {
    if (RiEd->isReadOnly()) return;
    RiEd->setTextBackgroundColor(QColor(0xFF, 0xFF, 0x00));
}

std::u16string TfrRichEd::ShowText(std::u16string_view S) {
    // Held until the caret is placed, so that neither the new text nor the caret's move counts as
    // the user's work.
    FLock = true;
    std::u16string Message;
    TRtfDocument Doc;
    if (IsRtf(S) && RtfRead(S, Doc)) {
        RtfToDocument(Doc, *RiEd->document());
    } else {
        // What cannot be read as RTF is shown as it stands, so nothing of it is lost.
        if (IsRtf(S)) Message = LastError;
        RiEd->setPlainText(QStr(S));
    }
    RiEd->moveCursor(QTextCursor::Start);
    FLock = false;
    Modif = false;
    // The signals sent during the filling were ignored, so the toolbar is brought up to date by
    // hand.
    SelectionChanged();
    return Message;
}

std::u16string TfrRichEd::SetText(std::u16string_view S, bool Edit) {
    SetEditMode(Edit);
    return ShowText(S);
}

std::u16string TfrRichEd::GetText() {
    // From here on the next edit is reported to the host again.
    Modif = false;
    // Empty content gives an empty string and not the RTF frame of a document without text.
    if (Empty()) return {};
    return RtfWrite(RtfFromDocument(*RiEd->document()));
}

bool TfrRichEd::Empty() const {
    return RiEd->document()->isEmpty();
}

std::u16string TfrRichEd::LoadFile(std::u16string_view FileName, bool Edit) {
    SetEditMode(Edit);
    // Empties the editor first, so a load that fails does not leave the former text standing as if
    // it came from this file.
    ShowText(u"");
    TMemPtr Bytes;
    size_t Size = 0;
    if (!LoadFileToMem(Bytes, Size, FileName)) return LastError;
    // Checked before the conversions below make further copies of the bytes.
    if (Size > kRtfMaxSize) return u"RTF te groot " + std::u16string(FileName);
    const std::string_view Data(reinterpret_cast<const char *>(Bytes.get()), Size);
    const std::u16string Wide = RtfBytesToText(Data);
    // The bytes are first read in the way RTF needs, only to see whether they are RTF; otherwise
    // they are converted anew as plain text. With PlainText set, an RTF file shows its source.
    if (!PlainText && IsRtf(Wide)) return ShowText(Wide);
    FLock = true;
    RiEd->setPlainText(QStr(FileBytesToText(Data)));
    RiEd->moveCursor(QTextCursor::Start);
    FLock = false;
    Modif = false;
    return {};
}

// Leaves Modif as it is, unlike GetText: writing a file does not hand the text to the host.
std::u16string TfrRichEd::SaveFile(std::u16string_view FileName) {
    const std::string Bytes =
        PlainText ? TextToUtf8(UStr(RiEd->toPlainText())) : TextToUtf8(RtfWrite(RtfFromDocument(*RiEd->document())));
    if (!SaveFileSafe(FileName, Bytes.data(), Bytes.size())) return LastError;
    return {};
}

std::u16string TfrRichEd::LoadFromRx(const TRxP &Rx, uint32_t Lid, bool Edit) {
    return SetText(RxFieldOfId(Rx, Lid, -1, -1), Edit);
}

std::u16string TfrRichEd::SaveToRx(TRxP &Rx, uint32_t Lid, bool Trim) {
    // Trim decides what empty content leaves behind: an empty field, or without it the RTF of a
    // document without paragraphs.
    if (Trim && Empty()) {
        RxSetTextOfId(Rx, u"", Lid, -1, -1);
        return {};
    }
    const std::u16string Text = RtfWrite(RtfFromDocument(*RiEd->document()));
    RxSetTextOfId(Rx, Text, Lid, -1, -1);
    // Reads the field back, because the call above gives no result that is looked at here. Any
    // difference is reported as a lack of memory.
    if (RxFieldOfId(Rx, Lid, -1, -1) != Text) return u"Not enough memory";
    return {};
}

void TfrRichEd::LoadText() {
    // Static, so the last path is offered again, also in another frame. SaveText keeps one of its
    // own.
    static std::u16string Path;
    if (!DlgOpenFile(Path, u"Load text from file", PlainText ? kTextFilter : kBothFilter, false)) return;
    DlgErrorText(LoadFile(Path, true));
    if (Vx1.vSIDone) {
        // LoadFile works under FLock, so no signal has reported the new text. EditChanged is
        // called by hand, and it does nothing unless Modif is false.
        Modif = false;
        EditChanged(); // a loaded text is a change of the frame's data
    }
}

void TfrRichEd::SaveText() {
    static std::u16string Path;
    const bool Ok = PlainText ? DlgSaveFile(Path, u"Save text as file", kTextFilter, true, u"txt")
                              : DlgSaveFile(Path, u"Save text as RTF file", kRtfFilter, true, u"rtf");
    if (Ok) DlgErrorText(SaveFile(Path));
}

void TfrRichEd::ContextMenu(const QPoint &Pos) {
    const bool RO = RiEd->isReadOnly();
    const bool Selected = RiEd->textCursor().hasSelection();
    // The clipboard can give a null pointer, hence the test of Clip before hasText below.
    const QMimeData *Clip = QApplication::clipboard()->mimeData();
    PopNew(nullptr, nullptr, this);
    PopAdd([this](int32_t) { RiEd->cut(); }, 0, u"Cut", QKeySequence::Cut, -1, false, false, !RO && Selected);
    PopAdd([this](int32_t) { RiEd->copy(); }, 0, u"Copy", QKeySequence::Copy, -1, false, false, Selected);
    PopAdd([this](int32_t) { RiEd->paste(); }, 0, u"Paste", QKeySequence::Paste, -1, false, false,
           !RO && Clip && Clip->hasText());
    PopSeparator = true;
    PopAdd([this](int32_t) { HighlightSel(); }, 0, u"HighLight", {}, -1, false, false, !RO);
    PopAdd([this](int32_t) { RiEd->selectAll(); }, 0, u"Select all", QKeySequence::SelectAll);
    PopSeparator = true;
    PopAdd(nullptr, 0, u"Full window", {}, -1, false, false, false);
    PopAdd([this](int32_t) { LoadText(); }, 0, u"Load text...", {}, -1, false, false, !RO);
    PopAdd([this](int32_t) { SaveText(); }, 0, u"Save text...");
    // For a scroll area the position comes in the viewport's coordinates, so the viewport does the
    // mapping.
    const QPoint At = RiEd->viewport()->mapToGlobal(Pos);
    PopShow(&At);
}

// A web or mail address under the mouse, typed as text or set as a link, opens with the desktop's program.
bool TfrRichEd::OpenLinkAt(const QPoint &Pos) {
    // A link set in the text goes first; without one, the word under the mouse is cut out and
    // tested.
    QString Url = RiEd->anchorAt(Pos);
    if (Url.isEmpty()) {
        QTextCursor C = RiEd->cursorForPosition(Pos);
        const QString Line = C.block().text();
        // B and E start at the caret position and move outward to the nearest blank or the end of
        // the paragraph. The bounds are tested first, so Line is not read outside its length.
        int B = C.positionInBlock(), E = B;
        while (B > 0 && !Line[B - 1].isSpace())
            --B;
        while (E < Line.size() && !Line[E].isSpace())
            ++E;
        Url = Line.mid(B, E - B);
        // Drops punctuation that belongs to the sentence, one character at a time: a word ending
        // in ")." loses the point and then the bracket.
        while (!Url.isEmpty() && QStringLiteral(".,;:!?)]>\"'").contains(Url.back()))
            Url.chop(1);
        if (Url.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) Url.prepend(QStringLiteral("https://"));
        const bool Link = Url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                          Url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
                          Url.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
        if (!Link) return false;
        // Selects the word from blank to blank, so the user sees which address was taken.
        // Punctuation dropped from Url is still within B and E.
        C.setPosition(C.block().position() + B);
        C.setPosition(C.block().position() + E, QTextCursor::KeepAnchor);
        RiEd->setTextCursor(C);
    }
    return OpenUrl(UStr(Url));
}

bool TfrRichEd::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == RiEd->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        auto *M = static_cast<QMouseEvent *>(Event);
        // Acts on release and without a selection, so dragging over an address to select it does
        // not open it. The filter returns false, and the editor still handles the release itself.
        if (M->button() == Qt::LeftButton && !RiEd->textCursor().hasSelection()) OpenLinkAt(M->position().toPoint());
    }
    return false;
}

bool TfrRichEd::FrameFunc(uint8_t Func, int32_t) {
    switch (Func) {
    case vxFirstShow:
        Init();
        break;
    case vxDisplay:
        DlgErrorText(SetText(Vx1.vDat, Vx1.vEdit));
        // Cleared after SetText, so the text just shown counts as unchanged for both the frame and
        // the host.
        Modif = false;
        Vx1.vModified = false;
        break;
    case vxOk:
        Vx1.vDat = GetText();
        break;
    default:
        break;
    }
    return true;
}

// Key is a reference: code 5 with Ctrl held becomes 0 in the caller's variable, and other keys
// come back as they were.
void TfrRichEd::FrameKeyPress(char16_t &Key) {
    if (Key == 5 && (QApplication::keyboardModifiers() & Qt::ControlModifier)) Key = 0;
}

TVxP RichEdFactory() {
    // The returned TVx is a member of the widget and its callbacks hold the bare pointer F, so
    // neither may be used once the frame is deleted.
    auto *F = new TfrRichEd;
    F->setParent(nullptr);
    TVx &V = F->Vx1;
    V.vFrame = F;
    V.vFunc = [F](uint8_t Func, int32_t Para) { return F->FrameFunc(Func, Para); };
    V.vKeyPress = [F](char16_t &Key) { F->FrameKeyPress(Key); };
    V.vFlags = 0;
    V.vBarMap = 0;
    V.vIdleTime = 0;
    F->Init();
    F->resize(540, F->height());
    return &V;
}

void RichEditDialog(std::u16string &Text, std::u16string_view Caption, int32_t Para) {
    VxDialog(Caption, RichEdFactory, &RichEditPlace, Para, &Text, false);
}

void InstallRichEdit() {
    // Needed before anything opens the dialog through the hook.
    RichEditDialogHook = &RichEditDialog;
}
