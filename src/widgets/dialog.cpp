/*
 * Gathers the window helpers the desktop program shares: one reusable message window behind the
 * Dlg functions, file choosers, a popup menu builder, window placement and titles, and a queue for
 * work at idle time. A Dlg call packs buttons, picture and options into one bit mask; Run lays the
 * window out from it, waits in a nested event loop and returns the number of the pressed button.
 * The menu builder and the idle queue each keep a single shared state, so PopNew has to come
 * before the items of a new menu and PopShow after them. InstallDialogUserInterface puts these
 * dialogs behind the core's question interface.
 */
#include "widgets/dialog.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <vector>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/user_interface.h"
#include "widgets/images.h"

int32_t DialogLanguage = 0;

QString QStr(std::u16string_view S) {
    return QString::fromUtf16(S.data(), static_cast<qsizetype>(S.size()));
}

std::u16string UStr(const QString &S) {
    return std::u16string(reinterpret_cast<const char16_t *>(S.utf16()), static_cast<size_t>(S.size()));
}

std::u16string LangText(std::u16string_view Multi) {
    // FieldStr reads up to a terminator, which a view need not have, hence the copy. When the
    // field of the current language is empty the first one is shown, so a translation may be left
    // out.
    const std::u16string S(Multi);
    std::u16string Own = FieldStr(S.c_str(), DialogLanguage);
    return Own.empty() ? FieldStr(S.c_str(), 0) : Own;
}

namespace {

// The captions of the button numbers, one field per language, one item per number.
constexpr char16_t kButtonCaptions[] =
    u"Cancel\x02Ok\x02No\x02Yes\x02Retry\x02"
    u"Abort\x02"
    u"Close\x02New\x02None\x01"
    u"Annuleren\x02Ok\x02Nee\x02Ja\x02Opniew\x02Stoppen\x02Sluiten\x02Nieuw\x02Geen\x01"
    u"Annuler\x02Ok\x02Non\x02Oui\x02Reesayer\x02"
    u"Arreter\x02"
    u"Fermer\x02Nouveau\x02"
    u"Aucun";

// The place of an item in the table is the number of its button, so a caption moved or dropped in
// one language shifts those behind it. The fallback to the first language works for a whole empty
// field, not for a single item.
QString ButtonCaption(int32_t Number) {
    std::u16string Items = FieldStr(kButtonCaptions, DialogLanguage);
    if (Items.empty()) Items = FieldStr(kButtonCaptions, 0);
    return QStr(ItemStr(Items.c_str(), 0, Number));
}

constexpr int kClientWidth = 444, kMemoLeft = 64, kMemoWidth = 320, kMemoMax = 286, kPanelHeight = 41;

} // namespace

TfoDialog::TfoDialog(QWidget *Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("TfoDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    Image1 = new QLabel(this);
    Image1->setGeometry(16, 14, 32, 32);
    Memo1 = new QTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("Bericht"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDocumentMargin(0);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    ed1 = new QLineEdit(this);
    ed1->hide();
    connect(ed1, &QLineEdit::textChanged, this, [this] { ed1Change(); });
    cb1 = new QCheckBox(this);
    cb1->hide();
    connect(cb1, &QCheckBox::clicked, this, [this] { cb1Click(); });
    pa1 = new QWidget(this);
    pa1->setObjectName(QStringLiteral("pa1"));
    pa1->setAutoFillBackground(true);
    QPalette P = pa1->palette();
    P.setColor(QPalette::Window, palette().color(QPalette::Window).darker(104));
    pa1->setPalette(P);
    for (int I = 0; I < 4; ++I) {
        Buttons[I] = new QPushButton(pa1);
        // The buttons run from right to left: button 0 starts at 444 - 12 - 92 + 4 = 344 and ends
        // 12 pixels before the edge, button 1 starts at 252, button 3 at 68.
        Buttons[I]->setGeometry(kClientWidth - 12 - (I + 1) * 92 + 4, 8, 88, 26);
        connect(Buttons[I], &QPushButton::clicked, this, [this, I] { ButtonClick(I); });
    }
}

// The window is reused, so each run sets every part again from Kind. The caller fills InputText,
// OptionText and OptionChecked beforehand; the answers come back in InputText and OptionChecked.
int32_t TfoDialog::Run(uint32_t Kind, const QString &Text) {
    TitleWindow(this, u"");
    int32_t Count = 0;
    // Takes the asked numbers in rising order and stops at four. The lowest lands on Buttons[0],
    // the rightmost one and the one Esc presses. With 0 and 1 asked, Cancel stands at the right
    // and Ok, at index 1, becomes the default.
    for (int32_t N = 0; N <= 9 && Count < 4; ++N)
        if (Kind & dkButton(N)) FButtonMap[Count++] = N;
    const int Default = Count >= 2 ? 1 : 0;
    for (int I = 0; I < 4; ++I) {
        QPushButton *B = Buttons[I];
        B->setVisible(I < Count);
        // An earlier run can leave buttons disabled, since clearing ed1 at its end passes through
        // ed1Change.
        B->setEnabled(true);
        B->setAutoDefault(false);
        B->setDefault(I == Default && I < Count);
        if (I < Count) B->setText(ButtonCaption(FButtonMap[I]));
    }
    // The text: as many lines as it takes, scrolled beyond kMemoMax pixels.
    Memo1->setPlainText(Text);
    // The wrap width must be set before the size is read, or the height would belong to another
    // width. With a line spacing of 15, 20 lines make 300 pixels: the scroll bar comes on, the
    // height is cut to 286 and the box grows 18 pixels wider for the bar.
    Memo1->document()->setTextWidth(kMemoWidth);
    const int LineHeight = QFontMetrics(Memo1->font()).lineSpacing();
    const int Lines = std::max(1, qRound(Memo1->document()->size().height() / LineHeight));
    int MemoHeight = Lines * LineHeight;
    Memo1->setVerticalScrollBarPolicy(MemoHeight > kMemoMax ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    MemoHeight = std::min(MemoHeight, kMemoMax);
    Memo1->setGeometry(kMemoLeft, 16, kMemoWidth + (MemoHeight == kMemoMax ? 18 : 0), MemoHeight);
    int Y = 16 + MemoHeight + 10;
    OkNeedsText = false;
    ed1->setVisible(Kind & dkInput);
    if (Kind & dkInput) {
        ed1->setGeometry(kMemoLeft, Y, kMemoWidth, 24);
        ed1->setEchoMode(Kind & dkPassword ? QLineEdit::Password : QLineEdit::Normal);
        ed1->setText(InputText);
        ed1->selectAll();
        Y += 30;
        // The flag is set only after the text went in, and an unchanged text sends no signal, so
        // ed1Change is called by hand to give the buttons their first state.
        OkNeedsText = Kind & dkOkNeedsText;
        ed1Change();
    }
    cb1->setVisible(Kind & dkOption);
    if (Kind & dkOption) {
        cb1->setGeometry(kMemoLeft, Y, kMemoWidth, 22);
        cb1->setText(OptionText);
        cb1->setChecked(OptionChecked);
        // setChecked does not emit clicked, so the echo mode that belongs to the state of the box
        // is set by hand.
        cb1Click();
        Y += 30;
    }
    // The floor of 75 leaves room for the picture beside a short text. One line of 15 pixels gives
    // Y = 41, which is raised to 75, and a window height of 75 + 41 + 10 = 126.
    const int Height = std::max(Y, 75) + kPanelHeight + 10;
    setFixedSize(kClientWidth, Height);
    pa1->setGeometry(0, Height - kPanelHeight, kClientWidth, kPanelHeight);
    // Bits 12 to 14 hold the picture number, counted from 1 with 0 for none. Number 3 therefore
    // shows image 2 of the list and gets the name "Fout".
    const int Picture = static_cast<int>(Kind >> 12 & 7);
    Image1->setVisible(Picture != 0);
    if (Picture) Image1->setPixmap(Xim32().At(Picture - 1));
    static const char *const kPictureNames[] = {"Informatie", "Waarschuwing", "Fout", "Vraag", "Sleutel"};
    Image1->setAccessibleName(Picture >= 1 && Picture <= 5 ? QString::fromLatin1(kPictureNames[Picture - 1])
                                                           : QString());
    // The question is the name of the box it asks for.
    ed1->setAccessibleName(Text.section(u'\n', 0, 0).trimmed());
    CenterOnOwner(this);
    if (Kind & dkInput)
        ed1->setFocus();
    else if (Count)
        Buttons[Default]->setFocus();
    // 0 is also the number of Cancel in the caption table, so a window closed without a button
    // reads as cancelled.
    FResult = 0;
    exec();
    // exec has hidden the window by now, so it is the dkInput bit that decides here. The answers
    // are copied out before the fields are emptied for the next run.
    if (ed1->isVisible() || (Kind & dkInput)) InputText = ed1->text();
    if (Kind & dkOption) OptionChecked = cb1->isChecked();
    Image1->clear();
    Memo1->clear();
    ed1->clear();
    ed1->hide();
    cb1->hide();
    setWindowTitle(QString());
    return FResult;
}

void TfoDialog::keyPressEvent(QKeyEvent *Event) {
    // Esc presses Button1, the cancelling button.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // The key is swallowed even when no button shows, so QDialog's own handling of Esc, which
        // would call reject, does not run.
        if (Buttons[0]->isVisible()) ButtonClick(0);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfoDialog::reject() {
    // The window's close box: no button.
    FResult = 0;
    QDialog::done(0);
}

void TfoDialog::ButtonClick(int32_t Index) {
    // Esc calls this directly, without a real click, so the enabled state has to be tested here.
    if (!Buttons[Index]->isEnabled()) return;
    FResult = FButtonMap[Index];
    QDialog::done(1);
}

void TfoDialog::ed1Change() {
    if (!OkNeedsText) return;
    // Button 0 is left out, so a window that insists on a text can still be cancelled.
    for (int I = 1; I < 4; ++I)
        Buttons[I]->setEnabled(!ed1->text().isEmpty());
}

void TfoDialog::cb1Click() {
    // A click on the check box hands the focus back to the input. While Run is still preparing the
    // window it is not visible, and the focus stays where it is.
    if (isVisible() && ed1->isVisible()) ed1->setFocus();
    if (PasswordMode) ed1->setEchoMode(cb1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

TfoDialog *foDialog() {
    static QPointer<TfoDialog> Dialog;
    // Owned by no window: a window that closes (and is deleted once the event loop turns) must not take the one
    // message window with it, perhaps while that is showing. Qt still shows it over the active window.
    if (!Dialog) Dialog = new TfoDialog(nullptr);
    return Dialog;
}

// Both %s and %d take the next argument as ready text, and %% gives a single %. "%s of %d" with
// "3" and "7" becomes "3 of 7"; with one argument or three the format comes back unchanged. Plain
// messages pass through here too, so "50% done" survives as it is, while "100%%" loses a sign.
// Arguments are not scanned, so a % in a file name stays.
QString FormatText(std::u16string_view Text, std::initializer_list<std::u16string_view> Args) {
    QString R;
    auto Arg = Args.begin();
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != u'%') {
            R.append(QChar(Text[I]));
            continue;
        }
        const char16_t C = I + 1 < Text.size() ? Text[I + 1] : 0;
        if (C == u'%') {
            R.append(u'%');
        } else if ((C == u's' || C == u'd') && Arg != Args.end()) {
            R.append(QStr(*Arg++));
        } else {
            return QStr(Text); // a format that does not fit its arguments
        }
        ++I;
    }
    return Arg == Args.end() ? R : QStr(Text);
}

int32_t DlgShow(uint32_t Kind, std::u16string_view Text, std::initializer_list<std::u16string_view> Args) {
    return foDialog()->Run(Kind, FormatText(Text, Args));
}

void DlgError(std::u16string_view Text) {
    DlgShow(dkButton(dbClose) | dkPicture(3), Text);
}

void DlgInfo(std::u16string_view Text) {
    DlgShow(dkButton(dbOk) | dkPicture(1), Text);
}

void DlgInfoFmt(std::u16string_view Format, std::initializer_list<std::u16string_view> Args) {
    foDialog()->Run(dkButton(dbOk) | dkPicture(1), FormatText(Format, Args));
}

bool DlgConfirm(std::u16string_view Text) {
    return DlgShow(dkButton(dbCancel) | dkButton(dbOk) | dkPicture(4), Text) == dbOk;
}

bool DlgConfirmLoss(std::u16string_view Name) {
    const std::u16string Text = LangText(u"%s\r\nWarning, modifications will be lost!\r\nAre you shure?\x01"
                                         u"%s\r\nOpgepast, wijzigingen gaan verloren!\r\nZeker weten?");
    return DlgShow(dkButton(dbCancel) | dkButton(dbOk) | dkPicture(2), Text, {Name}) == dbOk;
}

bool DlgErrorText(std::u16string_view Text) {
    if (Text.empty()) return false;
    // Override cursors stack, so the arrow covers a wait cursor that may be on and the restore
    // brings that one back. The pending events are then handled before the caller goes on, which
    // means other handlers can run inside this call.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    DlgError(Text);
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    return true;
}

// True means that the step failed and its error was shown. A success gives false, but so does a
// failure that left LastError empty.
bool DlgCheck(bool Result) {
    return !Result && DlgErrorText(LastError);
}

// Text is both the starting value and the answer. It is written only when the entry is accepted,
// so after a false the caller still has the old text.
bool DlgInput(std::u16string &Text, std::u16string_view Prompt, int32_t Options) {
    TfoDialog *D = foDialog();
    D->PasswordMode = false;
    D->InputText = QStr(Text);
    uint32_t Kind = dkInput | dkButton(dbCancel) | dkButton(dbOk);
    if (Options & diOfferNone) Kind |= dkButton(dbNone);
    if (Options & diNeedsText) Kind |= dkOkNeedsText;
    if (Options & diPassword) {
        if (Options & diVerify) D->InputText.clear();
        Kind |= dkPassword | dkPicture(5);
        // The check box that makes a password readable comes only when the field starts empty, so
        // a stored password passed in Text is not offered for reading. With diVerify the field is
        // always emptied first.
        if (D->InputText.isEmpty()) {
            Kind |= dkOption;
            D->OptionText = QStringLiteral("Show");
            D->OptionChecked = false;
            D->PasswordMode = true;
        }
    }
    const int32_t Pressed = D->Run(Kind, QStr(Prompt));
    bool Accepted = Pressed == dbOk || Pressed == dbNone;
    // Run uses InputText again for the second entry, so the first is kept in New. The None button
    // stands for an empty answer, whatever was typed.
    const QString New = Pressed == dbNone ? QString() : D->InputText;
    const bool Shown = (Kind & dkOption) && D->OptionChecked;
    // A second entry is asked only for a text the person could not read while typing; an empty one
    // is not repeated either.
    if (Accepted && (Options & diVerify) && !Shown && !New.isEmpty()) {
        D->InputText.clear();
        // Clearing picture 7 wipes all three picture bits, so the 2 that follows does not mix with
        // the 5 set before: 5 | 2 would give 7.
        const uint32_t Again = (Kind & ~dkOption & ~dkPicture(7)) | dkPicture(2);
        Accepted = D->Run(Again, QStringLiteral("Enter again for verification!")) == dbOk;
        if (Accepted && D->InputText != New) {
            Accepted = false;
            DlgError(u"Verification error, different entries!");
        }
    }
    // An unchanged text gives the same false as a cancel, and the caller cannot tell the two
    // apart.
    if (Accepted && (Options & diMustChange) && UStr(New) == Text) Accepted = false;
    if (Accepted) Text = UStr(New);
    D->InputText.clear();
    D->PasswordMode = false;
    return Accepted;
}

std::u16string BarcodeText;

bool DlgBarcode() {
    // The answer stays in the global BarcodeText. Emptying it first means a cancelled input leaves
    // no earlier barcode behind.
    BarcodeText.clear();
    return DlgInput(BarcodeText, u"Barcode input:", diNeedsText);
}

// A window without a parent, such as the shared message window, goes over the active window
// instead. The position depends on the size, so the size must be final before this call, as it is
// in Run.
void CenterOnOwner(QWidget *Window) {
    const QWidget *Parent = Window->parentWidget();
    if (const QWidget *Owner = Parent ? Parent->window() : QApplication::activeWindow(); Owner && Owner != Window)
        Window->move(Owner->geometry().center() - Window->rect().center());
}

QHBoxLayout *OkCancelRow(QPushButton *Ok, QPushButton *Cancel) {
    auto *Row = new QHBoxLayout;
    Row->addStretch();
    Row->addWidget(Ok);
    if (Cancel) Row->addWidget(Cancel);
    return Row;
}

// With changes the pair reads Ok and Cancel; without them Ok is hidden and the other button reads
// Close. The default moves along, so Enter does not land on a hidden button.
void DlgOkCan(QPushButton *Ok, QPushButton *Cancel, bool Modified, bool SetDefault) {
    Ok->setVisible(Modified);
    if (Modified) Ok->setText(ButtonCaption(dbOk));
    Cancel->setText(ButtonCaption(Modified ? dbCancel : dbClose));
    if (SetDefault) {
        Ok->setDefault(Modified);
        Cancel->setDefault(!Modified);
    }
}

namespace {

// "Rx files|*.rx|All|*" as Qt writes it: "Rx files (*.rx);;All (*)".
QString QtFilter(std::u16string_view Filter) {
    // Captions and patterns alternate, so the loop goes by pairs and drops a last part without a
    // partner. "Pictures|*.jpg;*.png" becomes "Pictures (*.jpg *.png)".
    const QStringList Parts = QStr(Filter).split(u'|');
    QStringList Out;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Out << Parts[I] + QStringLiteral(" (") + QString(Parts[I + 1]).replace(u';', u' ') + u')';
    return Out.join(QStringLiteral(";;"));
}

// The closing slash decides: "/a/b/" opens the folder b, "/a/b" opens /a with b filled in as the
// file name.
void Preset(QFileDialog &D, const std::u16string &Path) {
    if (Path.empty()) return;
    if (Path.back() == u'/') {
        D.setDirectory(QStr(Path));
    } else {
        D.setDirectory(QStr(ExtractFilePath(Path)));
        D.selectFile(QStr(ExtractFileName(Path)));
    }
}

} // namespace

bool DlgOpenFile(std::u16string &Path, std::u16string_view Title, std::u16string_view Filter, bool Multi) {
    QFileDialog D(QApplication::activeWindow(), QStr(Title));
    D.setObjectName(QStringLiteral("QFileDialog"));
    D.setOption(QFileDialog::DontUseNativeDialog);
    D.setAcceptMode(QFileDialog::AcceptOpen);
    D.setFileMode(Multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    D.setNameFilter(QtFilter(Filter));
    Preset(D, Path);
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
    // With Multi the chosen paths come back in one string, parted by line feeds, so the caller has
    // to split it. After a cancel Path is unchanged.
    Path = UStr(D.selectedFiles().join(u'\n'));
    return true;
}

bool DlgOpenFolder(std::u16string &Path, std::u16string_view Title) {
    QFileDialog D(QApplication::activeWindow(), QStr(Title));
    D.setObjectName(QStringLiteral("QFileDialog"));
    D.setOption(QFileDialog::DontUseNativeDialog);
    D.setFileMode(QFileDialog::Directory);
    D.setOption(QFileDialog::ShowDirsOnly);
    Preset(D, Path);
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
    Path = WithTrailingSlash(UStr(D.selectedFiles().first()));
    return true;
}

bool DlgSaveFile(std::u16string &Path, std::u16string_view Title, std::u16string_view Filter, bool AskOverwrite,
                 std::u16string_view DefaultExt) {
    QFileDialog D(QApplication::activeWindow(), QStr(Title));
    D.setObjectName(QStringLiteral("QFileDialog"));
    D.setOption(QFileDialog::DontUseNativeDialog);
    D.setOption(QFileDialog::DontConfirmOverwrite);
    D.setAcceptMode(QFileDialog::AcceptSave);
    D.setNameFilter(QtFilter(Filter));
    D.setDefaultSuffix(QStr(DefaultExt));
    Preset(D, Path);
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
    const std::u16string Chosen = UStr(D.selectedFiles().first());
    // Qt's own question is switched off above, so this one takes its place. The default suffix is
    // already part of the chosen name, so the test looks at the file that will be written. A
    // refusal ends the call with false and does not return to the chooser.
    if (AskOverwrite && FileExists(Chosen) &&
        !DlgConfirm(LangText(u"Warning, file already exists!\r\nShure to replace it?\x01"
                             u"Opgelet, bestand bestaat reeds!\r\nBestand overschrijven, zeker weten?")))
        return false;
    Path = Chosen;
    return true;
}

// --- The context menu builder --------------------------------------------------------------------------------------

namespace {

// The one menu that is being built or shown. Levels is the path of open submenus with the root in
// front, and new items go into the last one. Slots holds what each item calls; an action remembers
// only its index there, because the vector moves its contents as it grows.
struct TPopState {
    QPointer<QMenu> Root;
    std::vector<QMenu *> Levels;
    const TImageList *Images = nullptr;
    TPopFunc Handler;
    struct TSlot {
        TPopFunc Func;
        int32_t Value;
    };
    std::vector<TSlot> Slots;
} Pop;

constexpr size_t kMaxSlots = 100;

} // namespace

bool PopSeparator = false;

QMenu *PopMenu() {
    if (!Pop.Root) Pop.Root = new QMenu();
    return Pop.Root;
}

void PopNew(const TImageList *Images, TPopFunc Handler, QWidget *) {
    PopMenu()->clear();
    // The old submenus are deleted later, not here, since the handler of one of their items may be
    // the very code that builds the new menu.
    for (QMenu *M : PopMenu()->findChildren<QMenu *>())
        M->deleteLater();
    Pop.Levels = {PopMenu()};
    Pop.Images = Images ? Images : &i16_Menu();
    Pop.Handler = std::move(Handler);
    Pop.Slots.clear();
    PopSeparator = false;
}

namespace {

// The wish for a separator waits until the next item or submenu arrives, so no line ends up at the
// top or the bottom of a menu. The flag serves once.
void SeparatorIfAsked() {
    if (PopSeparator && !Pop.Levels.back()->actions().isEmpty()) Pop.Levels.back()->addSeparator();
    PopSeparator = false;
}

} // namespace

void PopAdd(TPopFunc Func, int32_t Value, std::u16string_view Caption, const QKeySequence &ShortCut, int32_t Image,
            bool Default, bool Checked, bool Enabled) {
    if (Pop.Levels.empty()) PopNew(nullptr, nullptr, nullptr);
    SeparatorIfAsked();
    QMenu *Level = Pop.Levels.back();
    QAction *A = Level->addAction(QStr(LangText(Caption)));
    A->setShortcut(ShortCut);
    if (Image >= 0) A->setIcon(QIcon(Pop.Images->At(Image)));
    A->setCheckable(Checked);
    A->setChecked(Checked);
    A->setEnabled(Enabled);
    if (Default && Enabled) Level->setDefaultAction(A);
    int32_t Slot = -1;
    // An enabled item without a function and with value 0 takes no slot; when chosen, it calls the
    // common handler with 0.
    if (Enabled && (Func || Value != 0) && Pop.Slots.size() < kMaxSlots) {
        Slot = static_cast<int32_t>(Pop.Slots.size());
        Pop.Slots.push_back({std::move(Func), Value});
    }
    QObject::connect(A, &QAction::triggered, [Slot] {
        // The slot is copied before the call, because the function may start a new menu, and
        // PopNew empties Slots while it still runs.
        const TPopState::TSlot S =
            Slot >= 0 && static_cast<size_t>(Slot) < Pop.Slots.size() ? Pop.Slots[Slot] : TPopState::TSlot{};
        if (S.Func)
            S.Func(S.Value);
        else if (Pop.Handler)
            Pop.Handler(S.Value);
    });
}

void PopSub(std::u16string_view Caption, bool Enabled) {
    if (Pop.Levels.empty()) PopNew(nullptr, nullptr, nullptr);
    SeparatorIfAsked();
    QMenu *Sub = Pop.Levels.back()->addMenu(QStr(LangText(Caption)));
    Sub->setEnabled(Enabled);
    if (Pop.Levels.size() < 5) Pop.Levels.push_back(Sub);
}

void PopEnd() {
    // The root level stays, so one PopEnd too many still leaves a level to add to.
    if (Pop.Levels.size() > 1) Pop.Levels.pop_back();
}

void PopShow(const QPoint *Position) {
    // popup returns at once and the handlers run later from the event loop, so the shared state
    // must stay as it is until the person has chosen.
    if (!PopMenu()->actions().isEmpty()) PopMenu()->popup(Position ? *Position : QCursor::pos());
}

// --- Placements and windows on demand -----------------------------------------------------------------------------

void PlaceSave(QWidget *Window, int32_t Slot) {
    std::u16string Text;
    if (Window) {
        // A maximized or minimized window stores its normal place, so it has one to return to. The
        // text holds the flags, left, top, width and height: a maximized window that stays on top,
        // normally at 100, 50 and 800 by 600, gives 1 + 4 = 5 and then those four numbers. Without
        // a window an empty text is stored, which PlaceLoad takes as no placement.
        const QRect R = Window->isMaximized() || Window->isMinimized() ? Window->normalGeometry() : Window->geometry();
        int32_t Flags = Window->isMaximized() ? 1 : Window->isMinimized() ? 2 : 0;
        if (Window->windowFlags() & Qt::WindowStaysOnTopHint) Flags |= 4;
        Text = IntStrNZ(Flags);
        for (int32_t V : {R.left(), R.top(), R.width(), R.height()})
            Text.append(1, static_cast<char16_t>(kItemSep)).append(IntStrNZ(V));
    }
    SetSettingText(Text, 255, Slot);
}

void PlaceLoad(QWidget *Window, int32_t Slot, bool SizeOnly) {
    const TTextPtr Text = GetSettingText(255, Slot);
    if (!Text || *Text == 0) return;
    const int32_t Flags = ItemInt(Text, 0, 0);
    const int32_t W = ItemInt(Text, 0, 3), H = ItemInt(Text, 0, 4);
    if (W <= 0 || H <= 0) return;
    if (SizeOnly) {
        Window->resize(W, H);
        return;
    }
    // Changing a window flag hides a window that is showing, so this belongs before the window is
    // shown. Only the maximized state comes back: a window saved as minimized, flag 2, opens at
    // its normal place.
    Window->setWindowFlag(Qt::WindowStaysOnTopHint, Flags & 4);
    Window->setGeometry(ItemInt(Text, 0, 1), ItemInt(Text, 0, 2), W, H);
    if ((Flags & 3) == 1) Window->setWindowState(Window->windowState() | Qt::WindowMaximized);
}

// A living form is returned untouched. A new one gets the place remembered in Place, known by a
// width above 0, and otherwise the one stored under Slot. It also stays on top if the active
// window does, or it would open behind that window.
QWidget *FormGet(TFormPlace &Place, const std::function<QWidget *()> &Make) {
    if (Place.Form) return Place.Form;
    QWidget *F = Make();
    if (Place.Width > 0)
        F->setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
    else if (Place.Slot)
        PlaceLoad(F, Place.Slot, false);
    if (QWidget *Main = QApplication::activeWindow(); Main && (Main->windowFlags() & Qt::WindowStaysOnTopHint))
        F->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Place.Form = F;
    return F;
}

void FormRelease(TFormPlace &Place) {
    if (!Place.Form) return;
    const QRect R = Place.Form->geometry();
    Place.Left = R.left(), Place.Top = R.top(), Place.Width = R.width(), Place.Height = R.height();
    if (Place.Slot) PlaceSave(Place.Form, Place.Slot);
    // The form may be the one whose handler led here, so it is deleted from the event loop.
    // Place.Form is cleared at once, and a FormGet before that moment makes a new form.
    Place.Form->deleteLater();
    Place.Form = nullptr;
}

void NameWindow(QWidget *Window, const char *Name, std::u16string_view Subject) {
    Window->setObjectName(QString::fromLatin1(Name));
    TitleWindow(Window, Subject);
}

void TitleWindow(QWidget *Window, std::u16string_view Subject) {
    const QString Product = ProductName.empty() ? QStringLiteral("Mandolo") : QStr(ProductName);
    QString S = QStr(Subject).simplified();
    // A subject that names the product itself ("Mandolo: plannen") does not name it twice.
    if (S.startsWith(Product)) {
        // Only a name followed directly by a colon or a dash, or by nothing, is cut off. A longer
        // word that merely begins with the name keeps its whole text.
        const QString Rest = S.mid(Product.size());
        if (Rest.isEmpty() || Rest[0] == u':' || Rest[0] == u'-' || Rest[0] == u'\u2013')
            S = Rest.mid(Rest.isEmpty() ? 0 : 1).trimmed();
    }
    Window->setWindowTitle(S.isEmpty() ? Product : Product + QStringLiteral(" \u2013 ") + S);
}

void FitOnScreen(QWidget *Window) {
    if (Window->isMaximized() || Window->isFullScreen()) return;
    const QScreen *Screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!Screen) return;
    const QRect Area = Screen->availableGeometry();
    // The frame the window manager adds is known only once a window was shown; before, a typical title bar and
    // border are kept free.
    QMargins Frame(4, 30, 4, 4);
    if (const QWindow *Handle = Window->windowHandle(); Handle && Handle->isVisible()) Frame = Handle->frameMargins();
    const int MaxW = Area.width() - Frame.left() - Frame.right(), MaxH = Area.height() - Frame.top() - Frame.bottom();
    const QSize Min = Window->minimumSize().expandedTo(Window->minimumSizeHint());
    QRect R = Window->geometry();
    // The minimum size wins over the screen, so a window can stay larger than the area. The inner
    // max then keeps its top left corner in view, and keeps the upper limit of clamp from falling
    // below the lower one. On an area 1366 wide with borders of 4, a width of 1500 becomes 1358
    // and the left edge goes to 4.
    R.setWidth(std::max(std::min(R.width(), MaxW), Min.width()));
    R.setHeight(std::max(std::min(R.height(), MaxH), Min.height()));
    const int Left = Area.left() + Frame.left(), Top = Area.top() + Frame.top();
    R.moveLeft(std::clamp(R.left(), Left, std::max(Left, Area.right() - Frame.right() - R.width() + 1)));
    R.moveTop(std::clamp(R.top(), Top, std::max(Top, Area.bottom() - Frame.bottom() - R.height() + 1)));
    if (R != Window->geometry()) Window->setGeometry(R);
}

namespace {

// Fits each window as it is about to be shown, before the window system places it.
class TWindowFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *Target, QEvent *Event) override {
        // The filter sits on the application and sees the events of all objects in the main
        // thread, so this test comes first. It returns false in each case, and the event goes on
        // to its target.
        if (Event->type() != QEvent::Show || !Target->isWidgetType()) return false;
        auto *W = static_cast<QWidget *>(Target);
        const Qt::WindowType Type = W->windowType();
        // Popups, tooltips and tool windows have other types and keep the place they were given.
        if (W->isWindow() && (Type == Qt::Window || Type == Qt::Dialog)) FitOnScreen(W);
        return false;
    }
};

} // namespace

void InstallWindowFit() {
    static TWindowFit *Fit = nullptr;
    if (Fit || !qApp) return;
    Fit = new TWindowFit(qApp);
    qApp->installEventFilter(Fit);
}

namespace {

// Tag 0 takes in all fields; another tag only the widgets whose "tag" property equals it. A
// container is searched whatever its own tag is. Combo boxes and check boxes are disabled instead,
// having no read-only state.
void ReadOnlyIn(QWidget *Container, bool ReadOnly, int32_t Tag, int Depth) {
    if (Depth > 10) return;
    for (QWidget *W : Container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (Tag == 0 || W->property("tag").toInt() == Tag) {
            if (auto *E = qobject_cast<QLineEdit *>(W))
                E->setReadOnly(ReadOnly);
            else if (auto *T = qobject_cast<QTextEdit *>(W))
                T->setReadOnly(ReadOnly);
            else if (auto *P = qobject_cast<QPlainTextEdit *>(W))
                P->setReadOnly(ReadOnly);
            else if (auto *S = qobject_cast<QAbstractSpinBox *>(W))
                S->setReadOnly(ReadOnly);
            else if (qobject_cast<QComboBox *>(W) || qobject_cast<QCheckBox *>(W))
                W->setEnabled(!ReadOnly);
        }
        // These widgets carry inner parts of their own. Going into a spin box would treat its
        // inner QLineEdit as a separate field.
        if (!qobject_cast<QLineEdit *>(W) && !qobject_cast<QAbstractSpinBox *>(W) && !qobject_cast<QComboBox *>(W))
            ReadOnlyIn(W, ReadOnly, Tag, Depth + 1);
    }
}

} // namespace

QLabel *BuddyLabel(const QString &Text, QWidget *Buddy) {
    auto *L = new QLabel(Text);
    L->setBuddy(Buddy);
    return L;
}

QLabel *TitleLabel() {
    auto *L = new QLabel;
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
    return L;
}

void WidePopup(QComboBox *Box) {
    QAbstractItemView *View = Box->view();
    View->setTextElideMode(Qt::ElideNone);
    // The list gets the width of its longest entry plus both frame edges and the scroll bar: 180,
    // a frame of 1 and a bar of 14 give 196. The signals below belong to the model and view the
    // box has now, so a box that gets another model needs a new call after that.
    const auto Fit = [Box, View] {
        int Widest = 0;
        for (int Row = 0; Row < Box->count(); ++Row)
            Widest = std::max(Widest, View->sizeHintForIndex(Box->model()->index(Row, Box->modelColumn())).width());
        View->setMinimumWidth(Widest + 2 * View->frameWidth() + View->verticalScrollBar()->sizeHint().width());
    };
    Fit();
    QAbstractItemModel *Model = Box->model();
    QObject::connect(Model, &QAbstractItemModel::rowsInserted, Box, Fit);
    QObject::connect(Model, &QAbstractItemModel::modelReset, Box, Fit);
    QObject::connect(Model, &QAbstractItemModel::dataChanged, Box, Fit);
}

namespace {

class TMenuKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *Target, QEvent *Event) override {
        if (Event->type() != QEvent::KeyPress) return false;
        const auto *Key = static_cast<QKeyEvent *>(Event);
        // The modifiers must match exactly, so Alt+F4 and Ctrl+F4 pass on to their usual meaning.
        const bool Open = (Key->key() == Qt::Key_Down && Key->modifiers() == Qt::AltModifier) ||
                          (Key->key() == Qt::Key_F4 && Key->modifiers() == Qt::NoModifier);
        auto *Button = qobject_cast<QToolButton *>(Target);
        if (!Open || !Button || !Button->menu()) return false;
        Button->showMenu();
        return true;
    }
};

} // namespace

void MenuByKeys(QToolButton *Button) {
    // The button owns the filter, so it goes when the button goes.
    Button->installEventFilter(new TMenuKeys(Button));
}

void SetReadOnly(QWidget *Container, bool ReadOnly, int32_t Tag) {
    ReadOnlyIn(Container, ReadOnly, Tag, 1);
}

void CopyToClipboard(std::u16string_view Text) {
    // An empty text leaves the clipboard as it was.
    if (!Text.empty()) QApplication::clipboard()->setText(QStr(Text));
}

TXEditRxHook XEditRxHook;
TRichEditHook RichEditDialogHook;

bool XEditRx(TRxP &P, int32_t Params) {
    if (XEditRxHook) return XEditRxHook(P, Params);
    DlgError(u"XEditRx undefined");
    return false;
}

// --- The idle dispatcher -------------------------------------------------------------------------------------------

namespace {

// There is room for one waiting Proc and one waiting Method, so a later request replaces an
// earlier one that has not run yet. ToFree becomes null by itself if its object is deleted in the
// meantime.
struct TIdle {
    QPointer<QObject> ToFree;
    std::function<void()> Proc;
    std::function<void(intptr_t)> Method;
    intptr_t Arg = 0;
    std::function<void()> Hook1, Hook2;
    bool InHooks = false;
    bool Connected = false;
} Idle;

void IdleStep() {
    // The waiting object is freed first and does not use up the turn. After it runs one of Proc,
    // Method or the pair of hooks, in that order, so the hooks wait until no call is pending.
    if (Idle.ToFree) {
        delete Idle.ToFree.data();
        Idle.ToFree = nullptr;
    }
    if (Idle.Proc) {
        // The function is taken out before it is called, so it can ask for another idle call
        // itself; clearing the place afterwards would lose that request.
        const auto P = std::move(Idle.Proc);
        Idle.Proc = nullptr;
        P();
    } else if (Idle.Method) {
        const auto M = std::move(Idle.Method);
        Idle.Method = nullptr;
        M(Idle.Arg);
    } else if (!Idle.InHooks && (Idle.Hook1 || Idle.Hook2)) {
        // A hook that opens a message window runs a nested event loop, which comes back here when
        // it is about to wait. The flag keeps the hooks from starting again inside themselves,
        // while pending calls still run.
        Idle.InHooks = true;
        if (Idle.Hook1) Idle.Hook1();
        if (Idle.Hook2) Idle.Hook2();
        Idle.InHooks = false;
    }
    // One action per turn: a further pending one needs another turn.
    if (Idle.Proc || Idle.Method || Idle.ToFree)
        if (QAbstractEventDispatcher *D = QAbstractEventDispatcher::instance()) D->wakeUp();
}

// The step runs when the event loop is about to wait; a pending action wakes it once more.
void ConnectIdle() {
    // Connecting twice would run the step twice per turn. Without a dispatcher the flag stays
    // false and the next request tries again.
    if (Idle.Connected) return;
    if (QAbstractEventDispatcher *D = QAbstractEventDispatcher::instance()) {
        QObject::connect(D, &QAbstractEventDispatcher::aboutToBlock, D, &IdleStep);
        Idle.Connected = true;
    }
}

// aboutToBlock comes only when the loop is about to wait. A loop that already waits must be woken,
// or the request would lie there until some other event came.
void Wake() {
    ConnectIdle();
    if (QAbstractEventDispatcher *D = QAbstractEventDispatcher::instance()) D->wakeUp();
}

} // namespace

void IdleFree(QObject *Object) {
    Idle.ToFree = Object;
    Wake();
}

void IdleCall(std::function<void()> Proc) {
    Idle.Proc = std::move(Proc);
    Wake();
}

void IdleCallArg(std::function<void(intptr_t)> Method, intptr_t Arg) {
    Idle.Method = std::move(Method);
    Idle.Arg = Arg;
    Wake();
}

void SetIdleHooks(std::function<void()> Hook1, std::function<void()> Hook2) {
    Idle.Hook1 = std::move(Hook1);
    Idle.Hook2 = std::move(Hook2);
    ConnectIdle();
}

// --- The core's questions -------------------------------------------------------------------------------------------

TMailWindowHook MailWindowHook;

namespace {

class TDialogUi : public TUserInterface {
public:
    void ShowError(std::u16string_view Text) override { DlgErrorText(Text); }
    void ShowInfo(std::u16string_view Text) override { DlgInfo(Text); }
    bool Confirm(std::u16string_view Question) override { return DlgConfirm(Question); }
    bool AskFileName(bool Save, std::u16string_view Title, std::u16string_view Filter,
                     std::u16string &FileName) override {
        const std::u16string Pattern(Filter);
        // Filter is a bare pattern here and serves as its own caption: "*.rx" becomes "*.rx|*.rx",
        // and the part after the last dot, "rx", is the suffix for a saved name. Without a dot
        // there is no suffix.
        const std::u16string Choices = Pattern + u"|" + Pattern;
        const size_t Dot = Pattern.rfind(u'.');
        const std::u16string Ext = Dot == std::u16string::npos ? u"" : Pattern.substr(Dot + 1);
        return Save ? DlgSaveFile(FileName, Title, Choices, true, Ext) : DlgOpenFile(FileName, Title, Choices, false);
    }
    bool AskMail(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject) override {
        // Without a mail window installed the answer is false, the same as a cancel. The null in
        // the last place means that the window gets no function to send with; AskAndSendMail
        // passes one.
        return MailWindowHook && MailWindowHook(History, To, Subject, nullptr);
    }
    bool AskAndSendMail(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject,
                        const TMailSend &Send) override {
        return MailWindowHook && MailWindowHook(History, To, Subject, Send);
    }
};

} // namespace

void InstallDialogUserInterface() {
    // SetUserInterface gets the address, so the object must outlive this call; a local one without
    // static would leave a dangling pointer.
    static TDialogUi Ui;
    SetUserInterface(&Ui);
}
