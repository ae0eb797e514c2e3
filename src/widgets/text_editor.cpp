/*
 * Edits plain text in a modal window, and shows texts made of parts as one editor paragraph per
 * part. TextEdit takes the window from FormGet, fills it while FLock is raised, and writes the
 * text back only when the window was accepted in edit mode. A line break inside a part is held as
 * U+2028, because a newline would start another paragraph; AppendShownPart makes that form and
 * ReadParts turns it into CR LF. SetPartsText and PartsText work on one string with a separator,
 * SetPartLines and PartLines on a vector.
 */
#include "widgets/text_editor.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"
#include "widgets/dialog.h"

// Written by ApplyWrap and read by TextEdit, so the choice made in one window holds for the next.
bool TextEditWrap = false;

namespace {

// The same record goes to FormGet and FormRelease. TextEdit sets title, mode and text anew at each
// call and does not count on a fresh window.
TFormPlace TextEditPlace{nullptr, 0, 0, 0, 0, psTextEdit};
const char16_t kFilter[] = u"Text file|*.txt|Any file|*.*";

} // namespace

TfoTextEdit::TfoTextEdit() {
    NameWindow(this, "TfoTextEdit", u"Tekst");
    resize(605, 413);
    laTitle = new QLabel;
    laTitle->setObjectName(QStringLiteral("laTitle"));
    laTitle->setAlignment(Qt::AlignCenter);
    laTitle->setAutoFillBackground(true);
    laTitle->setStyleSheet(QStringLiteral("background: silver; color: black; font-size: 16px; padding: 4px;"));
    re1 = new QPlainTextEdit;
    re1->setObjectName(QStringLiteral("re1"));
    re1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses come to the editor and drops usually to its viewport, so the filter has to watch
    // both.
    re1->installEventFilter(this);
    re1->viewport()->installEventFilter(this);
    laTitle->setBuddy(re1);
    cbWrap = new QCheckBox(QStringLiteral("&Wrap"));
    cbWrap->setObjectName(QStringLiteral("cbWrap"));
    laLines = new QLabel;
    laLines->setObjectName(QStringLiteral("laLines"));
    buOk = new QPushButton(QStringLiteral("Ok"));
    buOk->setObjectName(QStringLiteral("buOk"));
    buCan = new QPushButton(QStringLiteral("Cancel"));
    buCan->setObjectName(QStringLiteral("buCan"));
    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(cbWrap);
    Bottom->addWidget(laLines);
    Bottom->addStretch();
    Bottom->addWidget(buOk);
    Bottom->addWidget(buCan);
    auto *L = new QVBoxLayout(this);
    L->addWidget(laTitle);
    L->addWidget(re1, 1);
    L->addLayout(Bottom);
    connect(re1, &QPlainTextEdit::textChanged, this, &TfoTextEdit::re1Change);
    // The clicked signal comes from the user only; after setChecked in TextEdit, ApplyWrap has to
    // be called by hand.
    connect(cbWrap, &QCheckBox::clicked, this, &TfoTextEdit::ApplyWrap);
    connect(re1, &QWidget::customContextMenuRequested, this, &TfoTextEdit::ContextMenu);
    connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
}

// The count follows every change, but only an edit by the user sets Modif and enables Ok. It
// counts paragraphs, so a part with U+2028 breaks in it is one line.
void TfoTextEdit::re1Change() {
    laLines->setText(QStringLiteral("Lines: ") + QString::number(re1->blockCount()));
    if (FLock || RO) return;
    Modif = true;
    buOk->setEnabled(true);
}

void TfoTextEdit::ApplyWrap() {
    TextEditWrap = cbWrap->isChecked();
    laLines->setVisible(!TextEditWrap);
    re1->setLineWrapMode(TextEditWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Asked for by name; the desktop's font configuration gives the nearest sans-serif or fixed-pitch font.
    QFont F(TextEditWrap ? QStringLiteral("MS Sans Serif") : QStringLiteral("Courier New"));
    F.setStyleHint(TextEditWrap ? QFont::SansSerif : QFont::TypeWriter);
    re1->setFont(F);
    // Wrapped text is fitted to the window's width, so there is nothing to scroll sideways.
    re1->setHorizontalScrollBarPolicy(TextEditWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TfoTextEdit::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // Each showing starts in the text, not on the button that was used last.
    re1->setFocus();
}

void TfoTextEdit::ContextMenu(const QPoint &Pos) {
    const bool Selected = re1->textCursor().hasSelection();
    PopNew(nullptr, nullptr, this);
    PopAdd([this](int32_t) { re1->cut(); }, 1, u"Cut\001Knippen", QKeySequence::Cut, -1, false, false, !RO && Selected);
    PopAdd([this](int32_t) { re1->copy(); }, 2, u"Copy\001Kopiëren", QKeySequence::Copy, -1, false, false, Selected);
    PopAdd([this](int32_t) { re1->paste(); }, 3, u"Paste\001Plakken", QKeySequence::Paste, -1, false, false, !RO);
    PopAdd([this](int32_t) { re1->selectAll(); }, 4, u"Select all\001Selecteer alles", QKeySequence::SelectAll);
    PopSeparator = true;
    PopAdd(
        [this](int32_t) {
            // Loading and saving share FName, so the path chosen for one is handed to the dialog
            // of the other.
            if (!DlgOpenFile(FName, u"Load text from file", kFilter, false)) return;
            TMemPtr Bytes;
            size_t Size = 0;
            if (!LoadFileToMem(Bytes, Size, FName)) {
                DlgError(LastError);
                return;
            }
            // Done without raising FLock, so re1Change treats the loaded text as an edit and
            // enables Ok.
            re1->setPlainText(
                QStr(FileBytesToText(std::string_view(reinterpret_cast<const char *>(Bytes.get()), Size))));
        },
        5, u"Load from file", {}, -1, false, false, !RO);
    PopAdd(
        [this](int32_t) {
            if (!DlgSaveFile(FName, u"Save text as file", kFilter, true, u"txt")) return;
            const std::string Bytes = TextToUtf8(UStr(re1->toPlainText()));
            DlgCheck(SaveFileSafe(FName, Bytes.data(), Bytes.size()));
        },
        6, u"Save to file");
    const QPoint At = re1->viewport()->mapToGlobal(Pos);
    PopShow(&At);
}

bool TfoTextEdit::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == re1 && Event->type() == QEvent::KeyPress) {
        // The barcode key: the code read is put at the caret.
        if (static_cast<QKeyEvent *>(Event)->text() == QString(QChar(2))) {
            // The barcode dialog runs before RO is tested, so in a read-only window it still opens
            // but its code is not inserted. Returning true keeps the key itself from the editor.
            if (DlgBarcode() && !RO) re1->insertPlainText(QStr(BarcodeText));
            return true;
        }
    }
    const QEvent::Type T = Event->type();
    // Drops on the text area reach the viewport or, when that takes none, the editor itself.
    if ((Watched == re1 || Watched == re1->viewport()) && !RO &&
        (T == QEvent::DragEnter || T == QEvent::DragMove || T == QEvent::Drop)) {
        // Qt's drag enter and drag move events derive from QDropEvent, so this cast holds for all
        // three types.
        auto *D = static_cast<QDropEvent *>(Event);
        // Dragged text without file names is left to the editor's own handling.
        if (!D->mimeData()->hasUrls()) return false;
        // Enter and move must be accepted as well, or Qt sends no drop.
        if (T != QEvent::Drop) {
            D->acceptProposedAction();
            return true;
        }
        // Dropped files are added as their full names, one line each.
        for (const QUrl &Url : D->mimeData()->urls())
            if (Url.isLocalFile()) re1->appendPlainText(Url.toLocalFile());
        D->acceptProposedAction();
        return true;
    }
    return false;
}

bool TextEdit(std::u16string_view Title, std::u16string &Text, bool Edit, char16_t Sep) {
    auto *W = static_cast<TfoTextEdit *>(FormGet(TextEditPlace, [] { return new TfoTextEdit; }));
    // Setting the text sends textChanged, which would otherwise mark the window as modified before
    // the user has typed.
    ++W->FLock;
    W->laTitle->setText(QStr(Title));
    TitleWindow(W, Title);
    W->RO = !Edit;
    W->re1->setReadOnly(!Edit);
    W->re1->setAccessibleName(QStr(Title));
    W->cbWrap->setChecked(TextEditWrap);
    W->ApplyWrap();
    // With a separator each part becomes a paragraph; with 0 the text is shown line by line.
    if (Sep) {
        SetPartsText(W->re1, Text, Sep);
    } else {
        std::u16string Shown = Text;
        std::erase(Shown, u'\r'); // the editor ends lines with LF alone
        W->re1->setPlainText(QStr(Shown));
    }
    DlgOkCan(W->buOk, W->buCan, Edit, true);
    W->buOk->setEnabled(false);
    W->Modif = false;
    --W->FLock;
    // Refreshes the line count. With the lock gone it also sets Modif and enables Ok in edit mode,
    // which the two lines after it take back.
    W->re1Change();
    W->Modif = false;
    W->buOk->setEnabled(false);
    // In a read-only window even Ok gives false, and Text stays as it was.
    const bool Ok = W->exec() == QDialog::Accepted && Edit;
    // Without Sep the lines come back ended by LF alone, also when Text came in with CR LF.
    if (Ok) Text = Sep ? PartsText(W->re1, Sep) : UStr(W->re1->toPlainText());
    // Comes after the text has been read, since W is not to be used once the window is released.
    FormRelease(TextEditPlace);
    return Ok;
}

namespace {

// A part as the editor shows it: its line breaks as U+2028, the line separator, which stays inside a paragraph.
void AppendShownPart(std::u16string &Shown, std::u16string_view Part) {
    for (size_t I = 0; I < Part.size(); ++I) {
        const char16_t C = Part[I];
        if (C == u'\r' || C == u'\n') {
            // CR LF is one break and takes both characters: "a\r\nb" becomes a, U+2028, b. A lone
            // CR or LF gives a break as well, and comes back from ReadParts as CR LF.
            if (C == u'\r' && I + 1 < Part.size() && Part[I + 1] == u'\n') ++I;
            Shown.push_back(u'\u2028');
        } else {
            Shown.push_back(C);
        }
    }
}

// The editor's text with paragraphs ended by Sep (U+2029 in the raw text) and line breaks inside them as CR LF.
std::u16string ReadParts(const QPlainTextEdit *Editor, char16_t Sep) {
    // The raw text is needed because toPlainText turns both U+2028 and U+2029 into a newline, and
    // parts could no longer be told from breaks inside them.
    const std::u16string Raw = UStr(Editor->document()->toRawText());
    std::u16string Text;
    Text.reserve(Raw.size());
    for (char16_t C : Raw) {
        if (C == u'\u2029')
            Text.push_back(Sep);
        else if (C == u'\u2028')
            Text += u"\r\n";
        else
            Text.push_back(C);
    }
    return Text;
}

} // namespace

void SetPartsText(QPlainTextEdit *Editor, std::u16string_view Text, char16_t Sep) {
    std::u16string Shown;
    Shown.reserve(Text.size());
    for (size_t B = 0;;) {
        // Without a further separator find gives npos, and min makes that the end of the text. For
        // "a;b" with ';' the parts are 0 to 1 and 2 to 3, where the loop stops; "a;" gives a and
        // then an empty part, so a separator at the end is kept.
        const size_t E = std::min(Text.find(Sep, B), Text.size());
        AppendShownPart(Shown, Text.substr(B, E - B));
        if (E == Text.size()) break;
        Shown.push_back(u'\n');
        B = E + 1;
    }
    Editor->setPlainText(QStr(Shown));
}

std::u16string PartsText(const QPlainTextEdit *Editor, char16_t Sep) {
    return ReadParts(Editor, Sep);
}

void SetPartLines(QPlainTextEdit *Editor, const std::vector<std::u16string> &Lines) {
    std::u16string Shown;
    for (size_t I = 0; I < Lines.size(); ++I) {
        // Newlines go between the lines only; one after the last would show as an extra empty
        // line.
        if (I) Shown.push_back(u'\n');
        AppendShownPart(Shown, Lines[I]);
    }
    Editor->setPlainText(QStr(Shown));
}

std::vector<std::u16string> PartLines(const QPlainTextEdit *Editor) {
    std::vector<std::u16string> Lines;
    // An editor without text gives no lines, so a vector holding one empty string comes back
    // empty.
    if (Editor->document()->isEmpty()) return Lines;
    // With U+2029 as separator the paragraph ends pass through unchanged. That character cannot
    // stand inside a paragraph, so the split below falls exactly between them.
    const std::u16string Text = ReadParts(Editor, u'\u2029');
    for (size_t B = 0;;) {
        const size_t E = std::min(Text.find(u'\u2029', B), Text.size());
        Lines.push_back(Text.substr(B, E - B));
        if (E == Text.size()) break;
        B = E + 1;
    }
    return Lines;
}
