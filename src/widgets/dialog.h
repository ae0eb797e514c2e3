// One modal message and input window for the whole program (TfoDialog) and the small window services around it:
// the Ok/Cancel pair of editor windows, file choosers, a context menu builder, window placements in the settings,
// windows made on demand, read-only switching, the clipboard, the idle dispatcher and the Rx editor hook.
// Texts may carry one field per language (English, Dutch, French; separator 1); DialogLanguage picks the field.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "foundation/user_interface.h"
#include "records/rx_memory.h"

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;
class TImageList;

extern int32_t DialogLanguage; // 0 English, 1 Dutch, 2 French

// The field of Multi for the dialog language, or field 0 when that one is empty.
std::u16string LangText(std::u16string_view Multi);
QString QStr(std::u16string_view S);
std::u16string UStr(const QString &S);

// Button numbers.
enum : int32_t {
    dbCancel = 0,
    dbOk = 1,
    dbNo = 2,
    dbYes = 3,
    dbRetry = 4,
    dbAbort = 5,
    dbClose = 6,
    dbNew = 7,
    dbNone = 8
};
// The kind word of DlgShow: one bit per button number, a picture, the input line and its options.
constexpr uint32_t dkButton(int32_t Number) {
    return 1u << Number;
}
constexpr uint32_t dkPicture(int32_t Picture) { // 1 information, 2 warning, 3 error, 4 question, 5 key
    return static_cast<uint32_t>(Picture) << 12;
}
inline constexpr uint32_t dkInput = 1u << 16;
inline constexpr uint32_t dkOption = 1u << 17;
inline constexpr uint32_t dkPassword = 1u << 18;
inline constexpr uint32_t dkOkNeedsText = 1u << 19;

// DlgInput options.
inline constexpr int32_t diMustChange = 1, diOfferNone = 2, diNeedsText = 4, diPassword = 8, diVerify = 16;

class TfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfoDialog(QWidget *Owner = nullptr);
    // Shows Text with the buttons, picture and input parts of Kind; the number of the button pressed, 0 when the
    // window was closed otherwise.
    int32_t Run(uint32_t Kind, const QString &Text);

    QLabel *Image1;
    QTextEdit *Memo1;
    QLineEdit *ed1;
    QCheckBox *cb1;
    QWidget *pa1;
    QPushButton *Buttons[4]; // Button1 (rightmost) ... Button4

    QString InputText;  // the input line before and after the dialog
    QString OptionText; // the option box: caption and state
    bool OptionChecked = false;
    bool PasswordMode = false;
    bool OkNeedsText = false;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void reject() override;

private:
    void ButtonClick(int32_t Index);
    void ed1Change();
    void cb1Click();

    int32_t FButtonMap[4] = {};
    int32_t FResult = 0;
};

// The dialog, made on first use.
TfoDialog *foDialog();

// %s, %d and %% in Text replaced by Args in order; a text whose placeholders do not match Args stays as given.
QString FormatText(std::u16string_view Text, std::initializer_list<std::u16string_view> Args);

int32_t DlgShow(uint32_t Kind, std::u16string_view Text, std::initializer_list<std::u16string_view> Args = {});
void DlgError(std::u16string_view Text);
void DlgInfo(std::u16string_view Text);
void DlgInfoFmt(std::u16string_view Format, std::initializer_list<std::u16string_view> Args);
bool DlgConfirm(std::u16string_view Text);
// "Name\r\nOpgepast, wijzigingen gaan verloren!\r\nZeker weten?": true for Ok.
bool DlgConfirmLoss(std::u16string_view Name);
// Shows a non-empty Text as an error with the arrow cursor; true when it did.
bool DlgErrorText(std::u16string_view Text);
// Shows LastError when Result is false; true when it did (the operation failed).
bool DlgCheck(bool Result);
// Asks for a text (options diMustChange ... diVerify); true when one was accepted, which then is in Text.
bool DlgInput(std::u16string &Text, std::u16string_view Prompt, int32_t Options);
extern std::u16string BarcodeText;
bool DlgBarcode();
// The button pair of an editor window: Ok shown only when something was modified.
void DlgOkCan(QPushButton *Ok, QPushButton *Cancel, bool Modified, bool SetDefault);
// Moves Window over the middle of its owner: its parent's window, else the active window.
void CenterOnOwner(QWidget *Window);
// The closing buttons of a window, at the right of their row (Cancel may be nil).
QHBoxLayout *OkCancelRow(QPushButton *Ok, QPushButton *Cancel);
// The system's file choosers. Path: a folder (ending in "/") or a file to start from; it receives the choice.
// Filter: pairs "description|pattern|...".
bool DlgOpenFile(std::u16string &Path, std::u16string_view Title, std::u16string_view Filter, bool Multi);
bool DlgSaveFile(std::u16string &Path, std::u16string_view Title, std::u16string_view Filter, bool AskOverwrite,
                 std::u16string_view DefaultExt);
// The chooser of a folder; Path receives it (ending in "/").
bool DlgOpenFolder(std::u16string &Path, std::u16string_view Title);

// The context menu builder. A clicked item calls its function with its value, or else the handler given to PopNew.
using TPopFunc = std::function<void(int32_t Value)>;
extern bool PopSeparator; // the next PopAdd starts with a separator when its level has items
void PopNew(const TImageList *Images, TPopFunc Handler, QWidget *Owner);
void PopAdd(TPopFunc Func, int32_t Value, std::u16string_view Caption, const QKeySequence &ShortCut = {},
            int32_t Image = -1, bool Default = false, bool Checked = false, bool Enabled = true);
void PopSub(std::u16string_view Caption, bool Enabled = true);
void PopEnd();
// Opens the menu at the mouse position when it has items (Position: elsewhere).
void PopShow(const QPoint *Position = nullptr);
QMenu *PopMenu();

// Window placements in setting 255 under key Slot: "flags, left, top, width, height" (flags 1 maximised,
// 2 minimised, 4 stays on top).
void PlaceSave(QWidget *Window, int32_t Slot);
void PlaceLoad(QWidget *Window, int32_t Slot, bool SizeOnly);

// Names a window for the task switcher, screen readers and tests: object name Name (its class, "TfoCookbooks") and the
// title "Mandolo – Subject" ("Mandolo" alone for an empty Subject; blanks around Subject dropped).
void NameWindow(QWidget *Window, const char *Name, std::u16string_view Subject);
// Sets the title of a named window to "Mandolo – Subject" as NameWindow does.
void TitleWindow(QWidget *Window, std::u16string_view Subject);
// Every window shown from now on opens within the available area of its screen: a remembered or designed size
// larger than the screen is made smaller (not below the window's minimum), and the window is moved inside it.
void InstallWindowFit();
// What InstallWindowFit does for one window, now.
void FitOnScreen(QWidget *Window);

// A window made on demand and remembered between its openings in a run.
// Placement slots: under which key of the per-user placements each window's last place is kept. All of them here,
// so that no two windows share one; 0 keeps none. Windows still to come take the free numbers after the last.
enum TPlaceSlot : int32_t {
    psNone = 0,
    psMain = 1,         // the main window
    psRating = 20,      // the rating and comment window
    psProductPick = 21, // the product chooser of the dish list's ingredient filter
    psProducts = 22,    // the product catalogue
    psProductEdit = 23, // one product
    psProductMove = 24, // products to another area
    psIngredient = 25,  // the ingredient line editor
    psShopList = 26,    // the shopping list
    psNeedEdit = 27,    // one item of the shopping list
    psDishEdit = 28,    // the dish editor
    psSettings = 29,    // the settings
    psCookbooks = 30,   // the cookbook manager
    psBookEdit = 31,    // one cookbook's properties
    psTextEdit = 32,    // the text editor of the data tools
    psRxView = 33,      // the record viewer and editor
    psVxDialog = 34,    // a frame's dialog without a placement of its own
    psRichEdit = 35,    // the formatted text dialog
    psHelp = 36,        // the user guide
};

struct TFormPlace {
    QPointer<QWidget> Form;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t Slot = 0;
};
QWidget *FormGet(TFormPlace &Place, const std::function<QWidget *()> &Make);
void FormRelease(TFormPlace &Place);

// Every edit (line, text, spin) below Container becomes read-only, combo and check boxes disabled; with Tag not 0
// only widgets whose "tag" property equals it.
void SetReadOnly(QWidget *Container, bool ReadOnly, int32_t Tag);
void CopyToClipboard(std::u16string_view Text);
// The drop-down list of Box as wide as its longest choice (also after the choices change): a list as narrow as the
// box cuts choices in the middle ("0 s…ren") in the styles that do not widen it themselves.
void WidePopup(QComboBox *Box);
// A label naming Buddy for a screen reader, with its Alt key ("&Filter:" is Alt+F).
QLabel *BuddyLabel(const QString &Text, QWidget *Buddy);
// A label in bold: the title line of a small editor window ("Ingredient bewerken").
QLabel *TitleLabel();
// The menu of a tool button with a menu arrow opens from the keyboard too: Alt+Down or F4, as a choice box opens.
void MenuByKeys(QToolButton *Button);

// The Rx viewer and editor; without one XEditRx shows "XEditRx undefined".
using TXEditRxHook = std::function<bool(TRxP &P, int32_t Params)>;
extern TXEditRxHook XEditRxHook;
bool XEditRx(TRxP &P, int32_t Params);

// The formatted text dialog (read only), installed by the rich text frame's unit.
using TRichEditHook = std::function<void(std::u16string &Text, std::u16string_view Caption, int32_t Para)>;
extern TRichEditHook RichEditDialogHook;

// The idle dispatcher: one deferred action per turn of the event loop once it has nothing else to do.
void IdleFree(QObject *Object);
void IdleCall(std::function<void()> Proc);
void IdleCallArg(std::function<void(intptr_t)> Method, intptr_t Arg);
void SetIdleHooks(std::function<void()> Hook1, std::function<void()> Hook2);

// The mail window's question (recipient and subject), installed by the window that asks it. With Send the window
// sends itself (in the busy window) and stays open after a failure; without, it only asks.
using TMailWindowHook = std::function<bool(const std::vector<std::u16string> &History, std::u16string &To,
                                           std::u16string &Subject, const TUserInterface::TMailSend &Send)>;
extern TMailWindowHook MailWindowHook;

// The core's questions answered with this dialog (and the file choosers, and the mail window).
void InstallDialogUserInterface();
