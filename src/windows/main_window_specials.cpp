// The main window's special menus page, the extra needs of both pages, and the right column: news, tools, the
// service's messages and the notes.
#include "windows/main_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/builders.h"
#include "documents/resources.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "foundation/xbuzz.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/planning.h"
#include "online/service.h"
#include "online/web_books.h"
#include "records/rx_make_line.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/cookbook_windows.h"
#include "windows/help_window.h"
#include "windows/ingredient_editor.h"
#include "windows/main_window_int.h"
#include "windows/page_view.h"
#include "windows/product_windows.h"
#include "windows/settings_window.h"
#include "windows/stock_window.h"
#include "windows/viewer.h"

using namespace mainwin;

// Stacks the page from top to bottom: the list of special menus, the bold name of the chosen one
// beside its view button, that menu's lines, its extra needs, and the button that copies it to the
// planning. The three grids share the free height as 2 to 3 to 2. SpecCurrent is 0 while no menu
// is chosen, so the handlers below that need one test it first.
QWidget *TfoMain::BuildSpecialPage() {
    auto *Page = new QWidget;
    auto *L = new QVBoxLayout(Page);
    L->setContentsMargins(0, 0, 0, 0);
    grid_SMList = new TkoGrid;
    buSMListAdd = Button("Nieuw"), buSMListCopy = Button("Kopieer"), buSMListEdit = Button("Bewerk"),
    buSMListDel = Button("Wis");
    Speak(buSMListAdd, "Nieuw speciaal menu");
    Speak(buSMListCopy, "Kopieer speciaal menu", "het gekozen speciale menu kopiëren");
    Speak(buSMListEdit, "Bewerk naam speciaal menu", "de naam van het gekozen speciale menu wijzigen");
    Speak(buSMListDel, "Wis speciaal menu", "het gekozen speciale menu wissen");
    L->addLayout(GridRow(grid_SMList, "Mijn speciale menu's", {buSMListAdd, buSMListCopy, buSMListEdit, buSMListDel}),
                 2);
    auto *NameRow = new QHBoxLayout;
    laSMName = new QLabel;
    QFont F = laSMName->font();
    F.setBold(true);
    laSMName->setFont(F);
    buSpecView = new QToolButton;
    buSpecView->setPopupMode(QToolButton::MenuButtonPopup);
    buSpecView->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // popView has to be there before this page is built: the button takes the pointer as it is
    // now.
    buSpecView->setMenu(popView);
    MenuByKeys(buSpecView);
    NameRow->addWidget(laSMName, 1);
    NameRow->addWidget(buSpecView);
    L->addLayout(NameRow);
    grid_Spec = new TkoGrid;
    buSpecDel = Button("Wis"), buSpecDate = Button("Dag"), buSpecTxt = Button("Text");
    Speak(buSpecDel, "Wis regel speciaal menu", "de gekozen regel van het speciale menu wissen");
    Speak(buSpecDate, "Dag toevoegen aan speciaal menu", "een dag aan het speciale menu toevoegen");
    Speak(buSpecTxt, "Tekst toevoegen aan speciaal menu", "een tekstregel aan het speciale menu toevoegen");
    edSpecPQ = new TfrCount;
    edSpecPQ->SetNames(QStringLiteral("Aantal personen"));
    auto *PersonsLabel = new QLabel(QStringLiteral("Aantal\npers."));
    L->addLayout(
        GridRow(grid_Spec, "Planning speciaal menu", {buSpecDel, buSpecDate, buSpecTxt, PersonsLabel, edSpecPQ}), 3);
    grid_XSpec = new TkoGrid;
    buXSpecAdd = Button("Item"), buXSpecDel = Button("Wis");
    Speak(buXSpecAdd, "Item extra benodigd speciaal menu", "een ingrediënt toevoegen met de ingrediënteditor");
    Speak(buXSpecDel, "Wis extra benodigd speciaal menu", "de gekozen extra benodigdheid van het speciale menu wissen");
    L->addLayout(GridRow(grid_XSpec, "Extra benodigd speciaal menu", {buXSpecAdd, buXSpecDel}), 2);
    buSpecToMenu = Button("Naar planning");
    L->addWidget(buSpecToMenu);

    connect(buSMListAdd, &QPushButton::clicked, this, [this] { SpecialListAction(&gx_SMList, acNewMenu); });
    connect(buSMListCopy, &QPushButton::clicked, this, [this] {
        std::u16string Name = SpecCurrentName;
        if (!SpecCurrent || !DlgInput(Name, u"Speciale menu kopie:", diNeedsText)) return;
        const uint32_t Id = CopySpecial(Name);
        MenusModified = true;
        // With 1, GxUpdateSel takes a line id, so the copy becomes the selected menu.
        GxUpdateSel(gx_SMList, 1, static_cast<int>(Id));
    });
    connect(buSMListEdit, &QPushButton::clicked, this, [this] {
        std::u16string Name = SpecCurrentName;
        if (!SpecCurrent || !DlgInput(Name, u"Speciale menu:", diNeedsText)) return;
        // Only field 1, the name, is replaced, so the line keeps its id. SpecCurrentName and the
        // label hold copies of the name and have to be changed along with it.
        RxReplaceLine(rxSpecNames, std::u16string_view(Name), RxFindIndex(rxSpecNames, SpecCurrent, 0), 1, -1);
        SpecCurrentName = Name;
        laSMName->setText(QStr(Name));
        MenusModified = true;
        GxUpdate(gx_SMList);
    });
    connect(buSMListDel, &QPushButton::clicked, this, [this] {
        if (!SpecCurrent || !DlgConfirm(u"Verwijderen menu !\r\nZeker weten?")) return;
        DeleteSpecial();
        GxUpdateSel(gx_SMList, 3, 0);
        laSMName->clear();
    });
    connect(buSpecView, &QToolButton::clicked, this, [this] {
        // The kind of document is read from the button's tag property at the moment of the click;
        // without that property it is 0.
        if (SpecCurrent) MenuDocument(true, buSpecView->property("tag").toInt());
    });
    connect(buSpecDel, &QPushButton::clicked, this, [this] { PageDeleteLine(FSpecial); });
    connect(buSpecDate, &QPushButton::clicked, this, [this] { PageAddDay(FSpecial); });
    connect(buSpecTxt, &QPushButton::clicked, this, [this] { PageAddText(FSpecial); });
    connect(buXSpecAdd, &QPushButton::clicked, this, [this] { PageAddItem(FSpecial); });
    connect(buXSpecDel, &QPushButton::clicked, this, [this] { PageDeleteExtra(FSpecial); });
    connect(buSpecToMenu, &QPushButton::clicked, this, [this] {
        if (!SpecCurrent || !MayDropKeptList()) return;
        // The number of planning lines is taken before the copy. With 12 lines there, N is 12, and
        // index 12 is selected afterwards: counted from 0, the first place behind the old lines.
        const int N = RxCount(rxPlanning, 0);
        SpecialToPlanning();
        MenusModified = true;
        SwitchPage(0);
        GxUpdateSel(gx_Menu, 2, N);
        GxUpdateSel(gx_WXNeed, 6, 0);
    });
    return Page;
}

// Handles the grid of extra needs for the page P. A selection change only sets the delete button,
// a move marks the page as changed, and a double click edits the line, in the ingredient editor or
// as plain text by its kind.
void TfoMain::PageExtraAction(TPlanPage &P, uint8_t Act) {
    TGx &Gx = *P.ExtraGx;
    if (Act == gaSelChange) {
        P.ExtraDelete->setEnabled(GxFirstSel(Gx)); // "Wis" needs a line to clear
        return;
    }
    if (Act == gaRowsMoved) P.Changed();
    // A move ends here as well, since it is no double click. GxFirstSel has to succeed before the
    // lines below, because it sets gSelDataP and gSelLine to the chosen line.
    if (Act != gaDblClick || !GxFirstSel(Gx) || !P.Ready()) return;
    // The two lowest bits of field 0 tell the kind: 0 is an ingredient, anything else a line of
    // text. A value of 4 gives 4 & 3 = 0 and opens the editor; 5 gives 1 and asks for a text.
    if ((FieldInt(Gx.gSelDataP, 0) & 3) == 0) {
        std::u16string Line = TextStr(Gx.gSelDataP);
        const int32_t Index = Gx.gSelLine;
        if (!EditIngredient(Line) || !P.MayChangeNeeds()) return;
        // Field -1 stands for the whole line here; the text branch below replaces field 1 alone
        // and leaves the kind in field 0 as it was.
        RxReplaceLine(*P.Extras, std::u16string_view(Line), Index, -1, -1);
        P.Changed();
        GxUpdateSel(Gx, 2, Index);
        return;
    }
    std::u16string Text = FieldStr(Gx.gSelDataP, 1);
    if (!DlgInput(Text, u"Omschrijving:", 0)) return;
    RxReplaceLine(*P.Extras, std::u16string_view(Text), Gx.gSelLine, 1, -1);
    P.Changed();
    GxUpdate(Gx);
}

void TfoMain::PageAddItem(TPlanPage &P) {
    if (!P.Ready() || !P.MayChangeNeeds()) return;
    // Each accepted ingredient is stored and shown before the next editor opens: when the third
    // one is cancelled, the first two stay. MayChangeNeeds is called once, before the loop, for
    // the whole series.
    do {
        std::u16string Line;
        if (!EditIngredient(Line)) break;
        RxAddLine(*P.Extras, Line, 0);
        P.Changed();
        GxUpdateSel(*P.ExtraGx, 6, 0);
    } while (IngredientAddAnother);
}

void TfoMain::PageDeleteExtra(TPlanPage &P) {
    // GxFirstSel is needed for more than its answer: it sets gSelLine, the index that is deleted.
    if (!GxFirstSel(*P.ExtraGx) || !P.MayChangeNeeds()) return;
    RxDeleteLine(*P.Extras, P.ExtraGx->gSelLine);
    P.Changed();
    GxUpdateSel(*P.ExtraGx, 3, 0);
}

// Serves the list of special menus, both for the grid's own events and for the commands of its
// popup menu. The button for a new menu calls it with acNewMenu, so both ways run the same code.
void TfoMain::SpecialListAction(TGx *Gx, uint8_t Act) {
    switch (Act) {
    case gaSelChange: {
        // A selection change raised while a menu is being selected ends here instead of starting
        // the work again.
        if (FLock) break;
        ++FLock;
        SelectSpecial(GxFirstSel(*Gx) ? Gx->gSelLineId : 0);
        laSMName->setText(QStr(SpecCurrentName));
        for (QWidget *W : std::initializer_list<QWidget *>{buSMListEdit, buSMListCopy, buSMListDel, buSpecView,
                                                           buSpecTxt, buSpecDate, buSpecToMenu})
            W->setEnabled(SpecCurrent != 0);
        // The lock goes down before the two lists are refreshed, because SpecialAction ignores
        // selection changes while it is up.
        --FLock;
        GxUpdateSel(gx_Spec, 3, 0);
        GxUpdateSel(gx_XSpec, 3, 0);
        break;
    }
    case gaRowPopup:
        GxPopupItem(acNewMenu, u"Nieuw menu");
        GxPopupItem(acImportMenu, u"Import menu");
        GxPopupItem(acExportMenu, u"Export menu", SpecCurrent != 0);
        break;
    case acNewMenu: {
        std::u16string Name;
        if (!DlgInput(Name, u"Speciale menu:", diNeedsText)) break;
        // Field 0 is left empty and field 1 gets the name. The new line comes last, so its id is
        // read at RxCount - 1: with 5 menus after adding, at index 4.
        RxAddLine(rxSpecNames, RxMakeLine({u"", Name}, kFieldSep), 0);
        MenusModified = true;
        GxUpdateSel(gx_SMList, 1, static_cast<int>(RxLineId(rxSpecNames, RxCount(rxSpecNames, 0) - 1)));
        break;
    }
    case acExportMenu: {
        if (!SpecCurrent) break;
        std::u16string Path = CleanFileName(SpecCurrentName);
        if (DlgSaveFile(Path, u"Bewaar menu.", u"Menus|*.mrx", true, u"mrx")) DlgCheck(ExportSpecial(Path));
        break;
    }
    case acImportMenu: {
        std::u16string Path;
        if (!DlgOpenFile(Path, u"Selecteer bestand.", u"Menus|*.mrx", false)) break;
        const uint32_t Id = ImportSpecial(Path);
        // An id of 0 means that the import failed: it is reported, and the menus are not marked as
        // modified.
        if (!Id) {
            DlgCheck(false);
            break;
        }
        MenusModified = true;
        GxUpdateSel(gx_SMList, 1, static_cast<int>(Id));
        break;
    }
    default:
        break;
    }
}

// Passes the events of the chosen special menu's lines on with FSpecial. Selection changes are
// dropped while SpecialListAction is switching to another menu.
void TfoMain::SpecialAction(TGx *, uint8_t Act) {
    switch (Act) {
    case gaSelChange:
        if (!FLock) PageLineSelected(FSpecial);
        break;
    case gaRowsMoved:
        FSpecial.Changed();
        break;
    case gaDblClick:
        PageOpenLine(FSpecial);
        break;
    default:
        break;
    }
}

// Page 0 is the planning, page 1 the special menus. The button names the page it leads to, not the
// one in view: on page 1 it says "Planning" and has the day icon.
void TfoMain::SwitchPage(int Page) {
    pc1->setCurrentIndex(Page);
    buSP->setText(Page == 1 ? QStringLiteral("Planning") : QStringLiteral("Speciale menu"));
    buSP->setIcon(QIcon(i16_Grid().At(Page == 1 ? giDay : giNote)));
}

// Builds the column at a fixed width, so that widening the window gives its room to the pages. The
// news gets two parts of the free height and the messages one; the notes keep 80 pixels.
QWidget *TfoMain::BuildRightColumn() {
    auto *Column = new QWidget;
    Column->setFixedWidth(266);
    auto *L = new QVBoxLayout(Column);
    L->setContentsMargins(0, 0, 0, 0);
    auto *Logo = new QToolButton;
    // Its dark lettering made light on a dark desktop.
    Logo->setIcon(QIcon(QPixmap::fromImage(LightOnDark(QImage::fromData([] {
        const TResource *R = FindResource(u"LOGO", TResourceType::Image);
        return QByteArray(reinterpret_cast<const char *>(R->Data), static_cast<qsizetype>(R->Size));
    }())))));
    Logo->setIconSize(QSize(162, 40));
    Logo->setAutoRaise(true);
    Speak(Logo, "Mandolo website", "Naar de website");
    connect(Logo, &QToolButton::clicked, this, [] { ShellOpen(MainPageUrl()); });
    L->addWidget(Logo, 0, Qt::AlignHCenter);
    htViewer2 = new THtmlView;
    Speak(htViewer2, "Nieuws");
    htViewer2->setMinimumHeight(160);
    L->addWidget(htViewer2, 2);
    auto *Tools = new QGridLayout;
    // Each with its Alt key, free among the window's others.
    buSP = Button("S&peciale menu"), buBooks = Button("Boe&ken"), buProdMan = Button("In&gred."),
    buSetup = Button("Se&tup"), buHelp = Button("&Hulp"), buStock = Button("&Voorraad"), buDebug = Button("debug");
    buStock->setToolTip(QStringLiteral("wat er in huis is, en wat altijd in huis is"));
    buBooks->setToolTip(QStringLiteral("de kookboeken beheren: actief maken, nieuw, importeren, downloaden"));
    Speak(buProdMan, "Ingrediënten", "de producten en hun afdelingen beheren");
    buSetup->setToolTip(QStringLiteral("de instellingen van Mandolo"));
    // Hidden but still placed and connected: showing it is enough to make it work, and a hidden
    // widget takes no room in the grid.
    buDebug->hide();
    Tools->addWidget(buSP, 0, 0, 1, 2);
    Tools->addWidget(buBooks, 1, 0);
    Tools->addWidget(buProdMan, 1, 1);
    Tools->addWidget(buSetup, 2, 0);
    Tools->addWidget(buHelp, 2, 1);
    Tools->addWidget(buStock, 3, 0, 1, 2);
    Tools->addWidget(buDebug, 4, 0, 1, 2);
    L->addLayout(Tools);
    // While the start-up talk goes on: a line that says so, and the way to stop it.
    paTalk = new QWidget;
    auto *Talk = new QHBoxLayout(paTalk);
    Talk->setContentsMargins(0, 0, 0, 0);
    auto *laTalk = new QLabel(QStringLiteral("Contact met de service\u2026"));
    buTalkStop = Button("Stoppen");
    Speak(buTalkStop, "Contact met de service stoppen", "de verbinding met de service afbreken (Esc)");
    Talk->addWidget(laTalk, 1);
    Talk->addWidget(buTalkStop);
    paTalk->hide();
    L->addWidget(paTalk);
    connect(buTalkStop, &QPushButton::clicked, this, [this] { StopTalk(); });
    // Esc is the talk's only while it goes on: otherwise the controls keep it.
    FTalkKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    FTalkKey->setEnabled(false);
    connect(FTalkKey, &QShortcut::activated, this, [this] { StopTalk(); });
    grid_Memo = new TkoGrid;
    meNotaz = new QPlainTextEdit;
    // The label is tied to the control it gets, so the grid and the notes box are made before
    // their labels.
    L->addWidget(LabelFor("Be&richten", grid_Memo));
    L->addWidget(grid_Memo, 1);
    L->addWidget(LabelFor("&Nota", meNotaz));
    meNotaz->setFixedHeight(80);
    L->addWidget(meNotaz);
    connect(buSP, &QPushButton::clicked, this, [this] { SwitchPage(pc1->currentIndex() == 0 ? 1 : 0); });
    connect(buHelp, &QPushButton::clicked, this, [] { OpenHelp(); });
    // F1, as help opens in every desktop program.
    buHelp->setToolTip(QStringLiteral("de handleiding (F1)"));
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [] { OpenHelp(); });
    // The desktop's keys for leaving a program and finding in it.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this, [this] { close(); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        edXDFilt->setFocus(Qt::ShortcutFocusReason);
        // The old filter text is selected, so that typing replaces it.
        edXDFilt->selectAll();
    });
    connect(buProdMan, &QPushButton::clicked, this, [] { ShowProducts(); });
    connect(buStock, &QPushButton::clicked, this, [] { ShowStock(); });
    connect(buBooks, &QPushButton::clicked, this, [this] { OpenCookbooks(); });
    connect(buSetup, &QPushButton::clicked, this, [this] {
        // The settings are applied only when the window reports a change by returning true.
        if (ShowSettings()) ApplySettings();
    });
    connect(buDebug, &QPushButton::clicked, this, [this] { DebugMenu(); });
    return Column;
}

// Serves the grid of messages. The fetch and both deletions go through RefreshMessages, whose
// second argument tells them apart: 0 fetches, a message's id deletes that message, and -3 deletes
// them all. The selection is dropped after each of these, since the lines may have changed.
void TfoMain::MemoAction(TGx *Gx, uint8_t Act) {
    switch (Act) {
    case gaRowPopup: {
        const bool Selected = GxFirstSel(*Gx);
        GxPopupItem(acFetchMessages, u"Berichten opvragen");
        PopSeparator = true;
        GxPopupItem(acCopyMessage, DialogLanguage == 1 ? u"Kopiëren" : u"Copy", Selected, QKeySequence::Copy);
        PopSeparator = true;
        GxPopupItem(acDeleteMessage, u"Bericht verwijderen", Selected);
        GxPopupItem(acDeleteAllMessages, u"Alle berichten verwijderen", RxCount(rxMessages, 0) > 0);
        break;
    }
    case acFetchMessages:
        RefreshMessages(true, 0);
        GxUpdateSel(*Gx, 3, 0);
        break;
    case acCopyMessage:
        // The selection is tested again because GxFirstSel also sets gSelDataP, which the copy
        // reads.
        if (GxFirstSel(*Gx)) CopyToClipboard(TextStr(Gx->gSelDataP));
        break;
    case acDeleteMessage:
        if (!GxFirstSel(*Gx)) break;
        RefreshMessages(true, static_cast<int32_t>(Gx->gSelLineId));
        GxUpdateSel(*Gx, 3, 0);
        break;
    case acDeleteAllMessages:
        if (!DlgConfirm(u"Verwijderen van alle berichten.\r\nZeker weten?")) break;
        RefreshMessages(true, -3);
        GxUpdateSel(*Gx, 3, 0);
        break;
    default:
        break;
    }
}

// The manager works on the book files themselves: the window steps aside, and the books are loaded again when it
// changed them.
void TfoMain::OpenCookbooks() {
    // Closing the manager (or the busy window after it) closes the last visible window meanwhile: that must not end
    // the program.
    const bool Quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    // Text typed in the notes box is put in Notes before the books can be loaded again.
    StoreNotes();
    if (ShowCookbooks()) XBuzzRun([this] { ReloadAll(); }, u"");
    // The dot shows that there is a web book not yet seen: with 7 as the last one seen and 9 as
    // the highest, 7 < 9 gives the dot; at 9 the plain book returns.
    buBooks->setIcon(QIcon(i16_Grid().At(GetSetting(kSeenWebBookSetting, 0, 0) < HighestWebBook ? giDot : giBook)));
    show();
    // Put back only after show(), when there is a visible window again.
    QGuiApplication::setQuitOnLastWindowClosed(Quits);
}

// Moves the typed notes to Notes, guided by the document's own modified flag. Notes that were not
// touched do not mark the menus as modified, and clearing the flag makes a second call do nothing
// until something is typed.
void TfoMain::StoreNotes() {
    if (!meNotaz->document()->isModified()) return;
    Notes = UStr(meNotaz->toPlainText());
    MenusModified = true;
    meNotaz->document()->setModified(false);
}
