// The main window's planning page: the future menus with their persons, the extra needs, the shopping list button
// and the dishes still to be made; and what the planning and a special menu's page share.
#include "windows/main_window.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/builders.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/xbuzz.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "online/cloud_mail.h"
#include "records/rx_make_line.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "widgets/phone_address.h"
#include "windows/dish_windows.h"
#include "windows/main_window_int.h"
#include "windows/shop_list_window.h"
#include "windows/viewer.h"

using namespace mainwin;

// Builds the planning page and carries out the commands on its lines, the extra needs and the
// dishes to make. A TPlanPage gathers the records, grids, controls and callbacks of one page, so
// that the same Page... methods serve both FPlanning and FSpecial. BindPages copies the widget
// pointers into them, so it must run after both pages are built and before those methods are used.
// Changes that touch the shopping needs first ask MayDropKeptList, then change the records, mark
// them modified and refresh the grid.
QWidget *TfoMain::BuildPlanningPage() {
    auto *Page = new QWidget;
    auto *L = new QVBoxLayout(Page);
    L->setContentsMargins(0, 0, 0, 0);
    auto *Top = new QHBoxLayout;
    buMenuNew = Button("Nieuw");
    Speak(buMenuNew, "Nieuwe planning", "een nieuwe planning beginnen");
    buMenuView = new QToolButton;
    buMenuView->setPopupMode(QToolButton::MenuButtonPopup);
    buMenuView->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The first callback hands a picked view to ChooseView, the second tells the menu which view
    // is current. That choice lives in the button's "tag" property, which reads as 0 until it is
    // set.
    popView = MakeViewMenu(
        this, [this](int32_t Tag) { ChooseView(Tag); }, [this] { return buMenuView->property("tag").toInt(); });
    buMenuView->setMenu(popView);
    MenuByKeys(buMenuView);
    Top->addWidget(buMenuNew);
    Top->addStretch();
    Top->addWidget(buMenuView);
    L->addLayout(Top);
    grid_Menu = new TkoGrid;
    buWMDel = Button("Wis"), buWMDate = Button("Dag"), buWMTxt = Button("Text");
    Speak(buWMDel, "Wis planningsregel", "de gekozen regel van de planning wissen");
    Speak(buWMDate, "Dag toevoegen", "de volgende dag aan de planning toevoegen");
    Speak(buWMTxt, "Tekst toevoegen", "een tekstregel aan de planning toevoegen");
    edMenuPQ = new TfrCount;
    edMenuPQ->SetNames(QStringLiteral("Aantal personen"));
    // The stretches 3, 2 and 2 share out the height of the three grids: of 700 spare pixels the
    // planning gets about 300 and the other two about 200 each.
    L->addLayout(GridRow(grid_Menu, "Planning", {buWMDel, buWMDate, buWMTxt, edMenuPQ}), 3);
    grid_WXNeed = new TkoGrid;
    buWXItem = Button("Item"), buWXTxt = Button("Tekst"), buWXDel = Button("Wis");
    Speak(buWXItem, "Item extra benodigd", "een ingrediënt toevoegen met de ingrediënteditor");
    Speak(buWXTxt, "Tekst extra benodigd", "een tekstregel aan de extra benodigdheden toevoegen");
    Speak(buWXDel, "Wis extra benodigd", "de gekozen regel van de extra benodigdheden wissen");
    L->addLayout(GridRow(grid_WXNeed, "Extra benodigd", {buWXItem, buWXTxt, buWXDel}), 2);
    paSList = new QWidget;
    auto *SList = new QHBoxLayout(paSList);
    buSListEdit = Button("Shop&lijst");
    buSListEdit->setIcon(QIcon(i16_Grid().At(giCart)));
    buSListEdit->setToolTip(QStringLiteral("de boodschappenlijst bekijken, aanpassen en afdrukken"));
    SList->addWidget(buSListEdit);
    L->addWidget(paSList);
    grid_MOld = new TkoGrid;
    buMoldView = Button("Bekijk recept"), buMoldReady = Button("Klaar!");
    Speak(buMoldReady, "Klaar!", "het gekozen gerecht is gemaakt: beoordelen en van de lijst halen");
    L->addLayout(GridRow(grid_MOld, "Klaar te maken", {buMoldView, buMoldReady}), 2);

    connect(buMenuNew, &QPushButton::clicked, this, [this] {
        if (!DlgConfirm(u"Nieuwe planning starten?")) return;
        NewPlanning();
        MenusModified = true;
        // The panel does not follow ShopListKept by itself, so it is coloured again after
        // NewPlanning.
        ColourShopListPanel();
        for (TGx *G : {&gx_Menu, &gx_WXNeed, &gx_MOld})
            GxUpdateSel(*G, 3, 0);
    });
    // Runs for a press on the button's face, not on its arrow, and also for the click() that
    // ChooseView makes. Either way the view is read from "tag" at that moment.
    connect(buMenuView, &QToolButton::clicked, this,
            [this] { MenuDocument(false, buMenuView->property("tag").toInt()); });
    connect(buWMDel, &QPushButton::clicked, this, [this] { PageDeleteLine(FPlanning); });
    connect(buWMDate, &QPushButton::clicked, this, [this] { PageAddDay(FPlanning); });
    connect(buWMTxt, &QPushButton::clicked, this, [this] { PageAddText(FPlanning); });
    connect(buWXTxt, &QPushButton::clicked, this, [this] {
        // An extra need changes what has to be bought, so the kept list is asked about before the
        // text is.
        if (!MayDropKeptList()) return;
        std::u16string Text;
        if (!DlgInput(Text, u"Omschrijving:", 0)) return;
        RxAddLine(rxExtraNeeds, RxMakeLine({1, Text}, kFieldSep), 0);
        MarkPlanning();
        GxUpdateSel(gx_WXNeed, 6, 0);
    });
    connect(buSListEdit, &QPushButton::clicked, this, [this] {
        const int32_t Code = ShowShopList();
        // A negative code means there is nothing to follow up. For the others the panel is
        // coloured again, as ShopListKept may have changed in the list window.
        if (Code < 0) return;
        ColourShopListPanel();
        // The list window opened the browser's and the printer's page itself.
        if (Code == scMail) ShopListDocument(Code);
        if (Code == scCloud) SendListToCloud();
    });
    connect(buWXItem, &QPushButton::clicked, this, [this] { PageAddItem(FPlanning); });
    connect(buWXDel, &QPushButton::clicked, this, [this] { PageDeleteExtra(FPlanning); });
    connect(buMoldView, &QPushButton::clicked, this, [this] { ToMakeAction(&gx_MOld, acView); });
    connect(buMoldReady, &QPushButton::clicked, this, [this] { ToMakeAction(&gx_MOld, acRate); });
    return Page;
}

void TfoMain::SendListToCloud() {
    // The talk runs in the busy window; what came of it is told once it ended.
    std::u16string Error;
    // Success shows the message with the phone address dialog; failure shows the text left in
    // Error.
    if (XBuzzTalk(
            u"Shoplijst naar de cloud", [] { return UploadShopList(false); }, u"Upload error", Error))
        DlgPhoneAddress(CloudListMessage(), CloudListAddress);
    else
        DlgError(Error);
}

// Guards changes that would make a kept shopping list out of date; true means go ahead. With no
// kept list it does not ask. A yes clears ShopListKept at once, so the next change passes without
// a question, which is why it belongs directly before the change it guards.
bool TfoMain::MayDropKeptList() {
    if (!ShopListKept) return true;
    if (!DlgConfirm(u"Opgepast, wijzigingen in shoplijst gaan verloren, zeker weten?")) return false;
    ShopListKept = false;
    ColourShopListPanel();
    return true;
}

// Sets one of four backgrounds, by dark or light desktop and kept or not. Panel takes its number
// as blue-green-red: 16054266 is F4F7FA in hex, so red 250, green 247 and blue 244, just off the
// white of a kept list. Call this after ShopListKept changes.
void TfoMain::ColourShopListPanel() {
    // A kept list lights its panel up; on a dark desktop in a tone of its own that stays dark.
    if (DarkPalette())
        SetBackground(paSList, ShopListKept ? QColor(0x55, 0x4f, 0x2a) : palette().color(QPalette::Window));
    else
        SetBackground(paSList, ShopListKept ? QColor(Qt::white) : Panel(16054266));
}

// Only notes that the menus have changed. Whether a kept list may be dropped is asked separately,
// before the change.
void TfoMain::MarkPlanning() {
    MenusModified = true;
}

void TfoMain::ChooseView(int32_t Tag) {
    // Both buttons get the new view, so the planning and the special menu offer the same one
    // whichever page is in front.
    for (QToolButton *B : {buMenuView, buSpecView}) {
        B->setText(ViewCaption(Tag));
        B->setProperty("tag", Tag);
        // The icon is number 3 + Tag, held to the last one there is: with 8 icons, Tag 2 takes
        // number 5 and Tag 6 would be 9 but takes 7.
        B->setIcon(QIcon(i16_Menu().At(std::min(3 + Tag, i16_Menu().Count() - 1))));
    }
    // Under FLock only the faces change, so a view can be set without opening a document.
    // Otherwise the button of the page in front is clicked; its tag has to be set by then, as the
    // click handler reads it.
    if (FLock) return;
    (pc1->currentIndex() == 1 ? buSpecView : buMenuView)->click();
}

// The values are matched to TPlanPage's members by position, so this order must follow the struct.
// The last three are the callbacks Ready, MayChangeNeeds and Changed.
void TfoMain::BindPages() {
    FPlanning = {&rxPlanning,
                 &rxExtraNeeds,
                 &gx_Menu,
                 &gx_WXNeed,
                 edMenuPQ,
                 buWMDel,
                 buWXDel,
                 [] { return true; },
                 [this] { return MayDropKeptList(); },
                 [this] { MarkPlanning(); }};
    // The special page is ready only while SpecCurrent is not 0, puts no question about the
    // shopping list, and marks its own work copy instead of the planning.
    FSpecial = {&rxSpecWork,
                &rxSpecWorkExtras,
                &gx_Spec,
                &gx_XSpec,
                edSpecPQ,
                buSpecDel,
                buXSpecDel,
                [] { return SpecCurrent != 0; },
                [] { return true; },
                [] { SpecWorkModified = true; }};
    for (TPlanPage *P : {&FPlanning, &FSpecial}) {
        P->Persons->SetMin(0);
        // P is captured as a pointer to a member of the window, so it stays valid after the loop
        // and for as long as the window lives.
        P->Persons->ModifFunc = [this, P](TfrCount *) { PagePersonsChanged(*P); };
    }
}

// Remembers the selected line in P.Line, -1 for none, for PagePersonsChanged to write to. FLock is
// up so that SetVal does not come back as a change by the person.
void TfoMain::PageLineSelected(TPlanPage &P) {
    ++FLock;
    TGx &Gx = *P.Gx;
    P.Line = GxFirstSel(Gx) ? Gx.gSelLine : -1;
    // Only the lowest two bits give the kind, so the higher ones are masked off before comparing:
    // a field of 6 counts as kind 2.
    const bool Dish = P.Line >= 0 && (FieldInt(Gx.gSelDataP, plKind) & 3) == pkDish;
    P.Persons->setVisible(Dish);
    if (Dish) P.Persons->SetVal(ItemQuantity(Gx.gSelDataP, plPersons), true);
    P.Delete->setEnabled(P.Line >= 0);
    --FLock;
}

void TfoMain::PageOpenLine(TPlanPage &P) {
    TGx &Gx = *P.Gx;
    if (!GxFirstSel(Gx)) return;
    const TTextPtr Line = Gx.gSelDataP;
    const int32_t Kind = FieldInt(Line, plKind) & 3;
    // A dish line opens the viewer with the persons of this line; day and text lines are edited in
    // place below.
    if (Kind == pkDish) {
        ShowDish(static_cast<uint32_t>(FieldInt(Line, plDish)), ItemQuantity(Line, plPersons));
        return;
    }
    std::u16string Text = FieldStr(Line, plText);
    // A new day name or text is taken without asking MayChangeNeeds, unlike a deleted line or
    // another number of persons.
    if (!DlgInput(Text, Kind == pkDay ? u"Dag:" : u"Tekst:", 0)) return;
    // A day line is built anew from its three fields and replaced whole; for a text line only the
    // field plText is replaced, and the others stay.
    if (Kind == pkDay)
        RxReplaceLine(*P.Lines, RxMakeLine({u"", pkDay, Text}, kFieldSep), Gx.gSelLine, -1, -1);
    else
        RxReplaceLine(*P.Lines, std::u16string_view(Text), Gx.gSelLine, plText, -1);
    P.Changed();
    GxUpdate(Gx);
}

void TfoMain::PageAddDay(TPlanPage &P) {
    // On the special page without a current menu this stops before anything is added.
    if (!P.Ready()) return;
    AddDayLine(*P.Lines);
    P.Changed();
    GxUpdateSel(*P.Gx, 6, 0);
}

void TfoMain::PageAddText(TPlanPage &P) {
    std::u16string Text;
    // Ready is tested before the dialog opens, so nobody types a text that has no menu to go to.
    if (!P.Ready() || !DlgInput(Text, u"Tekst:", 0)) return;
    RxAddLine(*P.Lines, RxMakeLine({u"", pkText, Text}, kFieldSep), 0);
    P.Changed();
    GxUpdateSel(*P.Gx, 6, 0);
}

void TfoMain::PageDeleteLine(TPlanPage &P) {
    // The selection is tested first, so the question about the shopping list comes only when there
    // is a line to delete.
    if (!GxFirstSel(*P.Gx) || !P.MayChangeNeeds()) return;
    RxDeleteLine(*P.Lines, P.Gx->gSelLine);
    P.Changed();
    GxUpdateSel(*P.Gx, 3, 0);
}

// Writes a new number of persons into the line that PageLineSelected remembered. It does nothing
// while FLock is up, which is the case when the box is being filled from that line.
void TfoMain::PagePersonsChanged(TPlanPage &P) {
    if (FLock || P.Line < 0) return;
    if (!P.MayChangeNeeds()) {
        GxUpdate(*P.Gx); // shows the old value again
        // Reads the selected line again, so that the count box too goes back to the stored number.
        PageLineSelected(P);
        return;
    }
    // The count box works in ten-thousandths: 25000 stands for 2.5 persons and 40000 for 4.
    const std::u16string Persons = FloatStr(2, P.Persons->GetVal() / 1e4);
    RxReplaceLine(*P.Lines, std::u16string_view(Persons), P.Line, plPersons, -1);
    P.Changed();
    // Only a repaint, not a GxUpdate as elsewhere, so the rows are not reloaded while the person
    // is still changing the number.
    P.Gx->Grid->viewport()->update();
}

void TfoMain::MenuAction(TGx *Gx, uint8_t Act) {
    const bool Selected = GxFirstSel(*Gx);
    // Dish is 0 when nothing is selected, which greys the rating item and stops acRate.
    const uint32_t Dish = Selected ? static_cast<uint32_t>(FieldInt(Gx->gSelDataP, plDish)) : 0;
    switch (Act) {
    case gaSelChange:
        if (!FLock) PageLineSelected(FPlanning);
        break;
    case gaRowsMoved:
        // Moving rows only marks the planning; it does not ask about a kept shopping list.
        FPlanning.Changed();
        break;
    case gaRowPopup:
        GxPopupItem(acView, u"Bekijken", Selected);
        PopSeparator = true;
        GxPopupItem(acDelete, u"Verwijderen", Selected);
        // Goes by the number of lines and not by the selection, since it clears them all.
        GxPopupItem(acDeleteAll, u"Verwijder alle lijnen", RxCount(rxPlanning, 0) > 0);
        PopSeparator = true;
        GxPopupItem(acToSpecial, u"Voeg toe aan speciale menus");
        GxPopupItem(acRate, u"Beoordeling", Dish != 0);
        break;
    case gaDblClick:
    case acView:
        PageOpenLine(FPlanning);
        break;
    case acDelete:
        PageDeleteLine(FPlanning);
        break;
    case acDeleteAll: {
        const int N = RxCount(rxPlanning, 0);
        if (!N || !MayDropKeptList()) break;
        if (!DlgConfirm(u"Verwijderen " + IntStrNZ(N) + u" lijn(en)!\r\nZeker weten?")) break;
        // rxPlanning is emptied in place. FPlanning holds its address, so the page goes on working
        // with the same variable.
        RxNew(rxPlanning, rxNoIds, 0);
        MarkPlanning();
        GxUpdateSel(gx_Menu, 3, 0);
        break;
    }
    case acToSpecial: {
        std::u16string Name;
        if (!DlgInput(Name, u"Speciale menu:", diNeedsText)) break;
        const uint32_t Id = PlanningToSpecial(Name);
        MenusModified = true;
        // The page is switched first; then the list of special menus selects the new one by the id
        // that PlanningToSpecial gave.
        SwitchPage(1);
        GxUpdateSel(gx_SMList, 1, static_cast<int>(Id));
        break;
    }
    case acRate:
        // The dish list shows ratings too, so it is reloaded after a new one.
        if (Dish && RateDish(Dish)) ReloadDishes(0);
        break;
    default:
        break;
    }
}

// Serves both the grid and the two buttons beside it. The buttons stay enabled without a
// selection, so the commands test for one here.
void TfoMain::ToMakeAction(TGx *Gx, uint8_t Act) {
    const bool Selected = GxFirstSel(*Gx);
    const uint32_t Dish = Selected ? static_cast<uint32_t>(FieldInt(Gx->gSelDataP, plDish)) : 0;
    switch (Act) {
    case gaRowPopup:
        GxPopupItem(acView, u"Bekijken", Selected);
        PopSeparator = true;
        GxPopupItem(acDelete, u"Verwijderen", Selected);
        GxPopupItem(acDeleteAll, u"Verwijder alle lijnen", RxCount(rxToMake, 0) > 0);
        PopSeparator = true;
        GxPopupItem(acRate, u"Beoordeling", Dish != 0);
        break;
    case gaDblClick:
    case acView:
        if (Selected) ShowDish(Dish, ItemQuantity(Gx->gSelDataP, plPersons));
        break;
    case acDelete:
        if (!Selected) break;
        RxDeleteLine(rxToMake, Gx->gSelLine);
        MarkPlanning();
        // Runs before the grid update, so that the grid shows the records as CleanToMake leaves
        // them.
        CleanToMake();
        GxUpdateSel(gx_MOld, 3, 0);
        break;
    case acDeleteAll: {
        const int N = RxCount(rxToMake, 0);
        if (!N || !DlgConfirm(u"Verwijderen " + IntStrNZ(N) + u" lijn(en)!\r\nZeker weten?")) break;
        RxNew(rxToMake, rxNoIds, 0);
        MarkPlanning();
        GxUpdateSel(gx_MOld, 3, 0);
        break;
    }
    case acRate:
        // "Klaar!": the dish was made; after its rating it leaves the list, and what it used may leave the house.
        if (!Dish || !RateDish(Dish)) break;
        // The question comes only for a dish that uses stock. A no leaves the stock alone, but the
        // dish still goes off the list below.
        if (DishUsesStock(Dish) &&
            DlgConfirm(u"Wat dit gerecht gebruikt uit de voorraad halen?\r\n(De voorraad gaat nooit onder nul.)")) {
            std::vector<TStockChange> Undo;
            TakeDishFromStock(Dish, ItemQuantity(Gx->gSelDataP, plPersons), Undo);
        }
        // The line is deleted last, because the stock step above still reads its number of persons
        // through gSelDataP.
        RxDeleteLine(rxToMake, Gx->gSelLine);
        MarkPlanning();
        CleanToMake();
        GxUpdate(gx_MOld);
        ReloadDishes(0);
        break;
    default:
        break;
    }
}
