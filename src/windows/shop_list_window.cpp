/*
 * Shows the shopping list with its shops, areas and a preview, and lets the user correct it before
 * it goes to a browser, printer, mail or the cloud. TShopMatrix changes which shop has which area
 * and reports through callbacks; EditNeed edits one line; TfoSList joins them and redraws the
 * preview after changes. They share the global rxShopList: Run computes it, or backs up a list
 * kept from before, and puts things back when the window is cancelled. ListModified marks changes
 * of this session, and Close turns it into ShopListKept, so that the list is not computed afresh
 * next time.
 */
#include "windows/shop_list_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/builders.h"
#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/xbuzz.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "online/cloud_mail.h"
#include "records/rx_make_line.h"
#include "records/rx_search.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/ingredient_editor.h"
#include "windows/page_view.h"
#include "windows/product_windows.h"
#include "windows/stock_window.h"
#include "windows/viewer.h"

namespace {

// The setting that keeps the list window's view action (0 browser, 1 print, 2 mail).
constexpr uint32_t kSettingListView = 9;
// Sizes in pixels: the column of area names, a shop column, the top row with the upright shop
// names and an area row. CellRect and sizeHint both rest on them.
constexpr int kAreaColWidth = 120, kShopColWidth = 32, kNameRowHeight = 92, kAreaRowHeight = 18;

// Colours written blue-green-red, as the window toolkit writes them.
QColor Bgr(uint32_t C) {
    // The lowest byte is red: 0xccffff gives red 255, green 255 and blue 204, a pale yellow.
    return QColor(C & 255, (C >> 8) & 255, (C >> 16) & 255);
}

// Actions of the list grid.
enum : uint8_t { acToggleMemo = 60, acEdit = 61, acDelete = 62, acLineShop = 63 };

TFormPlace NeedEdPlace{nullptr, 0, 0, 0, 0, psNeedEdit};

} // namespace

// --- The shops and areas matrix
// ---------------------------------------------------------------------------------------

TShopMatrix::TShopMatrix(QWidget *Parent) : QWidget(Parent) {
    // Takes the focus by Tab as well as by click, because keyPressEvent offers what the mouse
    // does.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Winkels en afdelingen"));
    setAccessibleDescription(QStringLiteral("per winkel de afdelingen die hij heeft; pijltjes, spatie en Enter"));
}

QSize TShopMatrix::sizeHint() const {
    return QSize(kAreaColWidth + kMaxShops * kShopColWidth + 1, kNameRowHeight + AreaCount * kAreaRowHeight + 1);
}

// Column 0 and row 0 are the headings and have sizes of their own. Column 2, row 3 starts at x =
// 120 + 32 = 152 and y = 92 + 2 * 18 = 128 and measures 32 by 18.
QRect TShopMatrix::CellRect(int Col, int Row) const {
    const int X = Col == 0 ? 0 : kAreaColWidth + (Col - 1) * kShopColWidth;
    const int Y = Row == 0 ? 0 : kNameRowHeight + (Row - 1) * kAreaRowHeight;
    return QRect(X, Y, Col == 0 ? kAreaColWidth : kShopColWidth, Row == 0 ? kNameRowHeight : kAreaRowHeight);
}

// Searches with CellRect, so hit testing follows the painted layout. When false is returned, Col
// and Row have run past the last cell and must not be used.
bool TShopMatrix::CellAt(QPoint P, int &Col, int &Row) const {
    for (Col = 0; Col <= kMaxShops; ++Col)
        for (Row = 0; Row <= AreaCount; ++Row)
            if (CellRect(Col, Row).contains(P)) return true;
    return false;
}

// Columns stand in the order of ShopOrder, so a column number must go through it to get the shop.
// Area names are bold when the list has something for that area; names of shops that are off are
// struck out.
void TShopMatrix::paintEvent(QPaintEvent *) {
    QPainter P(this);
    P.fillRect(rect(), palette().color(QPalette::Window));
    const QColor Header = Bgr(0xccffff);
    QFont Normal = font(), Bold = font(), Struck = font();
    Bold.setBold(true);
    Struck.setStrikeOut(true);
    P.fillRect(CellRect(0, 0), palette().color(QPalette::Button));
    for (int Row = 1; Row <= AreaCount; ++Row) {
        const QRect R = CellRect(0, Row);
        P.fillRect(R, Header);
        P.setFont(ListHasArea(AreaIdAt(Row - 1)) ? Bold : Normal);
        P.setPen(Qt::black);
        P.drawText(R.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QStr(AreaName(Row - 1)));
    }
    for (int Col = 1; Col <= kMaxShops; ++Col) {
        const int Shop = ShopOrder[Col - 1];
        const bool Enabled = ShopEnabled(Shop);
        const QRect H = CellRect(Col, 0);
        P.fillRect(H, Shop == CurrentShop ? Bgr(3261177) : Header);
        P.save();
        // Moves the origin to the foot of the heading and turns it a quarter left, so the name
        // reads upwards. The save and restore around it keep the cells below from being turned
        // too.
        P.translate(H.left() + H.width() / 2 + 5, H.bottom() - 4);
        P.rotate(-90);
        P.setFont(Enabled ? Normal : Struck);
        P.setPen(Qt::black);
        P.drawText(0, 0, QStr(ShopName(Shop)));
        P.restore();
        for (int Row = 1; Row <= AreaCount; ++Row) {
            const QRect R = CellRect(Col, Row);
            const bool In = AreaInShop(Shop, Row - 1);
            // A shop that is off still shows which areas it has, in light grey against grey, so
            // the choice can be seen before it is switched on again.
            P.fillRect(R, Enabled ? (In ? Bgr(0xff9999) : Bgr(0x808080)) : (In ? QColor(Qt::lightGray) : Qt::gray));
            if (Enabled && In) {
                P.setPen(Qt::white);
                P.setFont(Normal);
                P.drawText(R, Qt::AlignCenter, QStringLiteral("ok"));
            }
        }
    }
    P.setPen(palette().color(QPalette::Mid));
    for (int Col = 0; Col <= kMaxShops; ++Col)
        for (int Row = 0; Row <= AreaCount; ++Row)
            P.drawRect(CellRect(Col, Row).adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        P.setPen(QPen(palette().color(QPalette::Highlight), 2));
        P.drawRect(CellRect(FocusCol, FocusRow).adjusted(1, 1, -2, -2));
    }
}

// Column 0 holds the area names and does nothing. The heading of a shop makes it the current one;
// a cell switches one area of that shop on or off. The true passed to OnChanged asks the window to
// reload the area list too.
void TShopMatrix::Click(int Col, int Row) {
    if (Col < 1) return;
    const int Shop = ShopOrder[Col - 1];
    if (Row == 0) {
        // The matrix does not set CurrentShop itself: ChooseShop in the window does, together with
        // the name, the check box and the areas.
        if (Shop != CurrentShop && OnCurrent) OnCurrent(Shop);
        update();
        return;
    }
    ToggleAreaInShop(Shop, Row - 1);
    update();
    if (OnChanged) OnChanged(true);
}

void TShopMatrix::DoubleClick(int Col) {
    if (Col < 1) return;
    ToggleShop(ShopOrder[Col - 1]);
    update();
    // Only for the current shop must the panel beside the matrix be reloaded, as its check box
    // shows the same state.
    if (OnChanged) OnChanged(ShopOrder[Col - 1] == CurrentShop);
}

// Takes matrix columns, which start at 1, while MoveShop counts from 0: dragging column 3 to
// column 1 calls MoveShop(2, 0). Equal columns or the column of names change nothing.
void TShopMatrix::MoveColumn(int From, int To) {
    if (From < 1 || To < 1 || From == To) return;
    MoveShop(From - 1, To - 1);
    // Forgets the press that began the drag, so a later release without a press of its own cannot
    // count as a click.
    FPressCol = FPressRow = -1;
    update();
    if (OnChanged) OnChanged(false);
}

void TShopMatrix::mousePressEvent(QMouseEvent *Event) {
    setFocus(Qt::MouseFocusReason);
    // CellAt leaves its results past the end when it finds nothing; -1 tells the release that no
    // cell was pressed.
    if (!CellAt(Event->position().toPoint(), FPressCol, FPressRow)) FPressCol = FPressRow = -1;
}

void TShopMatrix::mouseReleaseEvent(QMouseEvent *Event) {
    int Col, Row;
    if (FPressCol < 0 || !CellAt(Event->position().toPoint(), Col, Row)) return;
    // Pressed on one shop heading and released on another: the shop is dragged there. For a click
    // both must be the same cell.
    if (FPressRow == 0 && Row == 0 && Col != FPressCol && FPressCol > 0) return MoveColumn(FPressCol, Col);
    if (Col != FPressCol || Row != FPressRow) return;
    // The focus stays within the shop columns, so a click on an area name puts it in the first
    // one.
    FocusCol = std::max(Col, 1), FocusRow = Row;
    Click(Col, Row);
}

void TShopMatrix::mouseDoubleClickEvent(QMouseEvent *Event) {
    int Col, Row;
    // Qt sends the ordinary press and release before this event, so the shop has already been made
    // current by Click when it is switched on or off here.
    if (CellAt(Event->position().toPoint(), Col, Row) && Row == 0) DoubleClick(Col);
}

void TShopMatrix::keyPressEvent(QKeyEvent *Event) {
    const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int To = std::clamp(FocusCol + (Event->key() == Qt::Key_Left ? -1 : 1), 1, kMaxShops);
        // At either edge the clamp makes To equal to FocusCol, and MoveColumn then does nothing.
        // Elsewhere the focus follows the moved shop.
        if (Ctrl && FocusRow == 0) MoveColumn(FocusCol, To);
        FocusCol = To;
        break;
    }
    case Qt::Key_Up:
        FocusRow = std::max(FocusRow - 1, 0);
        break;
    case Qt::Key_Down:
        FocusRow = std::min(FocusRow + 1, AreaCount);
        break;
    case Qt::Key_Space:
        Click(FocusCol, FocusRow);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the headings Enter is passed on, so that the dialog can use it for its default
        // button.
        if (FocusRow != 0) return QWidget::keyPressEvent(Event);
        DoubleClick(FocusCol);
        break;
    default:
        return QWidget::keyPressEvent(Event);
    }
    update();
}

// --- The item editor -------------------------------------------------------------------------------------------------

namespace {

// Edits one line of the list. Modif covers the amount and the check box; a changed area is found
// by comparison in EditNeed, because it may belong to the product and not to the line.
struct TfoNeedEd : QDialog {
    QLabel *laTitle = TitleLabel();
    QCheckBox *cbNoBuy = new QCheckBox(QStringLiteral("&Niet kopen"));
    QLineEdit *edQuant = new QLineEdit;
    QLabel *laBeside = new QLabel; // what the line says beside its amount: stock, packs, a missing fact
    QComboBox *cbArea = new QComboBox;
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    bool Modif = false;
    int FLock = 0;
    TfoNeedEd() {
        NameWindow(this, "TfoNeedEd", u"Artikel bewerken");
        resize(400, 200);
        cbArea->setMaxVisibleItems(16);
        auto *Form = new QFormLayout;
        Form->addRow(BuddyLabel(QStringLiteral("&Hoeveelheid:"), edQuant), edQuant);
        laBeside->setWordWrap(true);
        Form->addRow(QString(), laBeside);
        Form->addRow(BuddyLabel(QStringLiteral("&Afdeling:"), cbArea), cbArea);
        Form->addRow(QString(), cbNoBuy);
        auto *Buttons = new QHBoxLayout;
        Buttons->addStretch();
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addWidget(laTitle);
        L->addLayout(Form);
        L->addStretch();
        L->addLayout(Buttons);
        connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(cbNoBuy, &QCheckBox::toggled, this, [this] { Modif = Modif || !FLock; });
        connect(edQuant, &QLineEdit::textChanged, this, [this] { Modif = Modif || !FLock; });
    }
};

} // namespace

// Returns 0 when nothing changed, 1 when only the area of the product changed and 2 when the line
// itself did. The list window treats just 2 as a correction by hand, since the area is kept with
// the product.
int32_t EditNeed(uint32_t ItemId) {
    const int32_t Index = RxFindIndex(rxShopList, ItemId, 0);
    if (Index < 0) return 0;
    // A copy of the line: P points into it and stays valid while the list is changed below.
    const std::u16string Item = TextStr(RxLineAt(rxShopList, Index));
    const TTextPtr P = Item.c_str();
    const std::u16string Name = FieldStr(P, slName);
    const uint32_t Area = static_cast<uint32_t>(FieldInt(P, slArea));
    auto *W = static_cast<TfoNeedEd *>(FormGet(NeedEdPlace, [] { return new TfoNeedEd; }));
    // Filling the controls sends their change signals; the lock keeps those from setting Modif.
    ++W->FLock;
    W->cbNoBuy->setChecked(FieldInt(P, slFlags) & slMemo);
    W->laTitle->setText(QStr(Name));
    std::u16string Amount, Beside;
    // The line keeps one text, of which only the amount can be edited; the rest is shown beneath
    // it and read out with the box.
    SplitListText(FieldStr(P, slText), Amount, Beside);
    W->edQuant->setText(QStr(Amount));
    W->laBeside->setText(QStr(Beside));
    W->laBeside->setVisible(!Beside.empty());
    W->edQuant->setAccessibleDescription(QStr(Beside));
    FillAreaChooser(W->cbArea, Area);
    DlgOkCan(W->buOk, W->buCan, true, true);
    W->Modif = false;
    --W->FLock;
    W->edQuant->setFocus();
    int32_t Result = 0;
    if (W->exec() == QDialog::Accepted) {
        const uint32_t Chosen = ChosenArea(W->cbArea);
        const int32_t Product = FindProduct(Name.c_str());
        // For a known product the area is stored with the product and then carried over to the
        // list.
        if (Chosen != Area && Product >= 0) {
            SetProductArea(RxLineId(rxProducts, Product), Chosen);
            RefreshListAreas();
            Result = 1;
        }
        // An article the catalogue does not know keeps the area chosen for it on the item itself. The line keeps its
        // price and what buying it brings unless its amount changed.
        if (W->Modif || (Chosen != Area && Product < 0)) {
            // Drops the old memo bit, sets it again from the check box and adds the mark of a
            // change by hand; the other flags stay.
            const int32_t Flags = (FieldInt(P, slFlags) & ~slMemo) | (W->cbNoBuy->isChecked() ? slMemo : 0) | slByHand;
            // Looked up again by id, so the write does not rest on an index from before the window
            // ran and the areas were refreshed.
            const int32_t At = RxFindIndex(rxShopList, ItemId, 0);
            RxReplaceInt(rxShopList, static_cast<int32_t>(Chosen), At, slArea, -1);
            RxReplaceInt(rxShopList, Flags, At, slFlags, -1);
            SetListLineAmount(At, UStr(W->edQuant->text()));
            // Replaces a 1 set above when both the product's area and the line changed.
            Result = 2;
        }
    }
    FormRelease(NeedEdPlace);
    return Result;
}

// --- The list window -------------------------------------------------------------------------------------------------

namespace {

// The list window. Its two grids read rxShopList and rxWork directly, so after a change in either
// container the matching GxUpdateSel or a repaint has to follow, and Render for the preview.
class TfoSList : public QDialog {
public:
    TfoSList();
    ~TfoSList() override;
    int32_t Run();
    void reject() override;
    bool eventFilter(QObject *Target, QEvent *Event) override;

    TkoGrid *grid_List = new TkoGrid, *grid_Areas = new TkoGrid;
    TGx gx_List, gx_Areas;
    TGxTable ListTable, AreaTable;
    TShopMatrix *dg1 = new TShopMatrix;
    QLabel *laShopName = new QLabel;
    QCheckBox *cbShopEna = new QCheckBox(QStringLiteral("Actief")),
              *cbShowMemo = new QCheckBox(QStringLiteral("Toon memo")),
              *cbWhole = new QCheckBox(QStringLiteral("&Hele stuks")),
              *cbMulti = new QCheckBox(QStringLiteral("&Multi shop"));
    THtmlView *htViewer = new THtmlView;
    QPushButton *buAdd = new QPushButton(QStringLiteral("&Artikel")),
                *buCloud = new QPushButton(QStringLiteral("CloudSync")),
                *buStock = new QPushButton(QStringLiteral("Gekocht naar &voorraad")),
                *buStockWin = new QPushButton(QStringLiteral("Voorraa&d...")),
                *buPhone = new QPushButton(QStringLiteral("Van de tele&foon")),
                *buLineShop = new QPushButton(QStringLiteral("Andere &winkel...")), *buOk = new QPushButton,
                *buCan = new QPushButton;
    QToolButton *buVFunc = new QToolButton;
    QMenu *popView = nullptr;
    TRxP rxWork;                         // the current shop's areas, in its order
    std::vector<TStockChange> StockUndo; // what "Gekocht naar voorraad" changed, while it can be undone

private:
    void ListAction(uint8_t Act);
    void AreaAction(uint8_t Act);
    void ChooseShop(int Shop);
    void ApplyShopMode();
    void Render();
    void Close(int32_t Code);
    void ToggleCurrentShop();
    void RenameShop(int32_t Shop);
    void ReadPhoneTicks();
    void SendLineToShop(int32_t Line);

    // A counter, not a flag, because locks nest: Run holds it while ChooseShop raises and lowers
    // it, and the outer lock must stay in force.
    int FLock = 0;
    // The code Close was given, which Run returns when the window is accepted.
    int32_t XCode = 0;
    // True when lines were corrected since the window opened. It makes reject ask first and Close
    // keep the list.
    bool ListModified = false;
};

TfoSList::TfoSList() {
    NameWindow(this, "TfoSList", u"Shoplijst");
    resize(1065, 546);
    grid_List->setAccessibleName(QStringLiteral("Benodigde artikels"));
    grid_Areas->setAccessibleName(QStringLiteral("Afdelingen van de winkel"));
    htViewer->setAccessibleName(QStringLiteral("Shoplijst"));
    laShopName->setAlignment(Qt::AlignCenter);
    laShopName->setAutoFillBackground(true);
    QPalette Pal = laShopName->palette();
    Pal.setColor(QPalette::Window, QColor(Qt::lightGray));
    Pal.setColor(QPalette::WindowText, QColor(Qt::black));
    laShopName->setPalette(Pal);
    QFont F = laShopName->font();
    F.setBold(true);
    laShopName->setFont(F);
    laShopName->setToolTip(QStringLiteral("dubbelklik of F2 om de winkel een andere naam te geven"));
    auto *Rename = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // In the matrix F2 names the shop whose column has the keyboard's focus; elsewhere the current shop.
    connect(Rename, &QShortcut::activated, this, [this] {
        RenameShop(dg1->hasFocus() && dg1->FocusCol >= 1 && dg1->FocusCol <= ShopCount ? ShopOrder[dg1->FocusCol - 1]
                                                                                       : dg1->CurrentShop);
    });
    cbShopEna->setAccessibleName(QStringLiteral("Winkel actief"));
    buVFunc->setPopupMode(QToolButton::MenuButtonPopup);
    buVFunc->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    popView = MakeViewMenu(
        this,
        [this](int32_t Tag) {
            buVFunc->setText(ViewCaption(Tag));
            buVFunc->setProperty("tag", Tag);
            // Picture 3 belongs to view 0, so view 2 takes picture 5; with fewer pictures the last
            // one is used.
            buVFunc->setIcon(QIcon(i16_Menu().At(std::min(3 + Tag, i16_Menu().Count() - 1))));
            // Choosing a view carries it out at once: view 0 closes with code 1, view 1 with 2 and
            // view 2 with 3. Run triggers the stored view under FLock, so that it is shown without
            // closing the window.
            if (!FLock) Close(Tag + 1);
        },
        [this] { return buVFunc->property("tag").toInt(); });
    buVFunc->setMenu(popView);
    MenuByKeys(buVFunc);
    buCloud->setToolTip(QStringLiteral("de lijst naar de telefoon sturen"));
    buAdd->setToolTip(QStringLiteral("een artikel aan de lijst toevoegen"));
    buStock->setObjectName(QStringLiteral("buStock"));
    buStockWin->setObjectName(QStringLiteral("buStockWin"));
    buStockWin->setToolTip(QStringLiteral("wat er in huis is; een lijst die niet met de hand is gewijzigd volgt"));
    buStock->setToolTip(QStringLiteral("wat op de lijst staat om te kopen, is gekocht: in de voorraad boeken"));
    buLineShop->setObjectName(QStringLiteral("buLineShop"));
    buLineShop->setToolTip(QStringLiteral("het gekozen artikel deze week of altijd in een andere winkel kopen"));
    buPhone->setObjectName(QStringLiteral("buPhone"));
    buPhone->setToolTip(QStringLiteral("lezen wat op de telefoon is afgevinkt: die regels zijn gekocht"));

    auto *ListBox = new QGroupBox(QStringLiteral(" Benodigde artikels "));
    auto *LL = new QVBoxLayout(ListBox);
    LL->addWidget(grid_List);
    auto *ShopBox = new QGroupBox;
    auto *SL = new QVBoxLayout(ShopBox);
    SL->addWidget(laShopName);
    SL->addWidget(cbShopEna);
    SL->addWidget(grid_Areas, 1);
    auto *PageBox = new QGroupBox(QStringLiteral(" Shoplijst "));
    auto *PL = new QVBoxLayout(PageBox);
    PL->addWidget(htViewer, 1);
    auto *PageChecks = new QHBoxLayout;
    PageChecks->addWidget(cbShowMemo);
    PageChecks->addWidget(cbWhole);
    PageChecks->addStretch();
    PL->addLayout(PageChecks);
    auto *Row = new QHBoxLayout;
    Row->addWidget(ListBox, 4);
    Row->addWidget(dg1);
    Row->addWidget(ShopBox, 2);
    Row->addWidget(PageBox, 4);
    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(buAdd);
    Bottom->addWidget(buLineShop);
    Bottom->addWidget(cbMulti);
    Bottom->addStretch();
    Bottom->addWidget(buStockWin);
    Bottom->addWidget(buPhone);
    Bottom->addWidget(buStock);
    Bottom->addWidget(buCloud);
    Bottom->addWidget(buVFunc);
    Bottom->addWidget(buOk);
    Bottom->addWidget(buCan);
    auto *L = new QVBoxLayout(this);
    L->addLayout(Row, 1);
    L->addLayout(Bottom);

    ListTable = {GxGridDef(0x5001),  GxColumnDef(u"Product", -10),    GxIconDef(kBaseImage | giCheckOn),
                 GxFieldDef(slName), GxColumnDef(u"Hoeveelheid", 13), GxFieldDef(slText)};
    ListTable[2].icoIconId = 1;
    // A click on the check mark arrives in ListAction as this action.
    ListTable[2].Act = acToggleMemo;
    ListTable[2].icoRight = 4;
    AreaTable = {GxGridDef(0x7811), GxColumnDef(u"Omschrijving", -10), GxFieldDef(arName)};
    GxInit(
        gx_List, grid_List, ListTable, [this](TGx *, uint8_t A) { ListAction(A); }, &rxShopList);
    // The check mark means to buy, so both a memo line and one that is in the house show it off.
    gx_List.gGetIcons = [](TGx *G, uint8_t, uint16_t &I1, uint16_t &I2) {
        I1 = kBaseImage | (FieldInt(G->HitDataPtr, slFlags) & (slMemo | slInHouse) ? giCheckOff : giCheckOn);
        I2 = 0;
    };
    gx_List.gSetFC = [](TGx *G) {
        const int32_t Flags = FieldInt(G->HitDataPtr, slFlags);
        if (Flags & slByHand) G->gFontColIdx = 4;
        // Without the test of the column the amount of a memo line would be struck out too.
        if ((Flags & slMemo) && G->HitDrawDefP && G->HitDrawDefP->Ix1 == slName) G->gFontStrikeOut = true;
        if (Flags & slInHouse) G->gFontItalic = true; // in the house: listed apart, not to buy
        // Ticked off on a phone: bought.
        if (!PhoneBought.empty() && BoughtOnPhone(RxFindIndex(rxShopList, G->HitLineId, 0))) G->gFontStrikeOut = true;
    };
    GxInit(
        gx_Areas, grid_Areas, AreaTable, [this](TGx *, uint8_t A) { AreaAction(A); }, &rxWork);
    // Bold marks the areas the list needs. The striking out applies with several shops only, as
    // with one shop everything is bought there.
    gx_Areas.gSetFC = [](TGx *G) {
        G->gFontBold = ListHasArea(G->HitLineId);
        G->gFontStrikeOut = MultiShop && FieldInt(G->HitDataPtr, 0) == 0;
    };

    dg1->OnCurrent = [this](int Shop) { ChooseShop(Shop); };
    // Reloads the panel of the shop only when its areas or state changed; the preview depends on
    // the order of the shops as well and is drawn each time.
    dg1->OnChanged = [this](bool AreasChanged) {
        if (AreasChanged) ChooseShop(dg1->CurrentShop);
        Render();
    };
    laShopName->installEventFilter(this);
    // ChooseShop sets this box to the state of the shop, which also sends toggled. Without the
    // lock, looking at another shop would switch it on or off.
    connect(cbShopEna, &QCheckBox::toggled, this, [this] {
        if (!FLock) ToggleCurrentShop();
    });
    connect(cbMulti, &QCheckBox::toggled, this, [this](bool On) {
        if (FLock) return;
        MultiShop = On;
        SapModified = true;
        ApplyShopMode();
    });
    connect(cbShowMemo, &QCheckBox::toggled, this, [this](bool On) {
        if (FLock) return;
        ShowMemo = On;
        SetSetting(On ? 1 : 0, kSettingShowMemo, 0);
        Render();
    });
    // Whole pieces change the amounts, which the list keeps as texts: a list without changes by hand is computed
    // again; one with them keeps its texts, and the choice counts from the next list on.
    cbWhole->setObjectName(QStringLiteral("cbWhole"));
    cbWhole->setToolTip(QStringLiteral("stuks, blikken, pakken en bossen naar boven afgerond op hele"));
    connect(cbWhole, &QCheckBox::toggled, this, [this](bool On) {
        if (FLock) return;
        WholePieces = On;
        SetSetting(On ? 1 : 0, kSettingWholePieces, 0);
        // The setting has been stored by now; only the computing is skipped, as it would overwrite
        // the corrected lines.
        if (ListModified || ShopListKept) {
            DlgInfo(u"De lijst is met de hand gewijzigd en blijft zoals hij is; hele stuks gelden vanaf de "
                    u"volgende lijst.");
            return;
        }
        ComputeShopList();
        GxUpdateSel(gx_List, 4, 0);
        ApplyShopMode();
    });
    connect(buAdd, &QPushButton::clicked, this, [this] {
        do {
            std::u16string Line;
            if (!EditIngredient(Line)) break;
            const uint32_t Id = AddListItem(Line.c_str());
            RxSort(rxShopList, slName, 0, smLoose, false);
            // Set at once, before the window is closed; Run puts the old value back when the
            // window is cancelled.
            ShopListKept = true;
            ListModified = true;
            // The sort has moved the new line, so it is selected by its id and not by a position.
            GxUpdateSel(gx_List, 1, static_cast<int>(Id));
            Render();
        } while (IngredientAddAnother);
    });
    connect(buOk, &QPushButton::clicked, this, [this] { Close(0); });
    connect(buCloud, &QPushButton::clicked, this, [this] { Close(scCloud); });
    connect(buStockWin, &QPushButton::clicked, this, [this] {
        if (!ShowStock() || ShopListKept) return;
        ComputeShopList();
        GxUpdateSel(gx_List, 4, 0);
        Render();
    });
    // Booked in one step, and taken back with the same button while the window is open.
    connect(buStock, &QPushButton::clicked, this, [this] {
        // A filled StockUndo means a booking can still be taken back, so it decides which of its
        // two jobs the button does.
        if (!StockUndo.empty()) {
            UndoStockChanges(StockUndo);
            buStock->setText(QStringLiteral("Gekocht naar &voorraad"));
            return;
        }
        const TBooking Done = BookBoughtIntoStock(StockUndo);
        // Nothing booked but something skipped still goes on, so that the user reads which lines
        // were left out; the undo text is added only after a real booking.
        if (Done.Booked == 0 && Done.Skipped.empty()) {
            DlgInfo(u"Er staat niets op de lijst om te kopen: er is niets in de voorraad geboekt.");
            return;
        }
        std::u16string Text = BookingText(Done);
        if (Done.Booked > 0) {
            buStock->setText(QStringLiteral("Voorraad &terugzetten"));
            Text += u"\n\n\"Voorraad terugzetten\" maakt dat ongedaan.";
        }
        DlgInfo(Text);
    });
    connect(buPhone, &QPushButton::clicked, this, [this] { ReadPhoneTicks(); });
    connect(buLineShop, &QPushButton::clicked, this, [this] {
        // GxFirstSel reports whether a row is selected; only then does gSelLine name a line.
        if (GxFirstSel(gx_List)) SendLineToShop(gx_List.gSelLine);
    });
    connect(buVFunc, &QToolButton::clicked, this, [this] { Close(buVFunc->property("tag").toInt() + 1); });
    connect(buCan, &QPushButton::clicked, this, &TfoSList::reject);
}

// Another shop for the line's product: for this planning (an offer elsewhere) or always (the product's own shop).
void TfoSList::SendLineToShop(int32_t Line) {
    if (Line < 0 || Line >= RxCount(rxShopList, 0)) return;
    if (!MultiShop) {
        DlgInfo(u"Met één winkel staat alles onder die winkel: zet \"Multi shop\" aan om een artikel in een andere "
                u"winkel te kopen.");
        return;
    }
    const std::u16string Name = RxItemStr(rxShopList, Line, slName, -1);
    const int32_t Product = FindProduct(Name.c_str());
    QDialog D(this);
    NameWindow(&D, "TfoLineShop", u"Andere winkel");
    auto *Form = new QFormLayout;
    auto *Shop = new QComboBox;
    Shop->setObjectName(QStringLiteral("cbShop"));
    // The empty value stands for no shop of its own: the line goes by its area.
    Shop->addItem(QStringLiteral("(volgens de afdeling)"), QString());
    for (int32_t K = 0; K < ShopCount; ++K)
        if (ShopEnabled(ShopOrder[K])) Shop->addItem(QStr(ShopName(ShopOrder[K])), QStr(ShopName(ShopOrder[K])));
    // The choice for this planning goes before the fixed shop of the product.
    const std::u16string Now = WeekShop(Name).empty() ? ProductShop(Product) : WeekShop(Name);
    // A shop that is switched off is not in the box; findData then gives -1, which becomes 0, the
    // entry that goes by the area.
    Shop->setCurrentIndex(std::max(0, Shop->findData(QStr(Now))));
    auto *Week = new QRadioButton(QStringLiteral("Alleen voor deze &planning"));
    auto *Always = new QRadioButton(QStringLiteral("&Altijd (de vaste winkel van het product)"));
    Week->setObjectName(QStringLiteral("rbWeek"));
    Always->setObjectName(QStringLiteral("rbAlways"));
    (WeekShop(Name).empty() && !ProductShop(Product).empty() ? Always : Week)->setChecked(true);
    // The fixed shop is stored with a product, so an article outside the catalogue can be sent
    // elsewhere for this planning only.
    Always->setEnabled(Product >= 0);
    auto *What = new QLabel(QStr(Name));
    What->setObjectName(QStringLiteral("laProduct"));
    Form->addRow(QStringLiteral("Artikel:"), What);
    auto *ShopLabel = new QLabel(QStringLiteral("&Winkel:"));
    ShopLabel->setBuddy(Shop);
    Form->addRow(ShopLabel, Shop);
    Form->addRow(QString(), Week);
    Form->addRow(QString(), Always);
    auto *Ok = new QPushButton(QStringLiteral("Ok")), *Cancel = new QPushButton(QStringLiteral("Annuleren"));
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, &D, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, &D, &QDialog::reject);
    auto *L = new QVBoxLayout(&D);
    L->addLayout(Form);
    L->addLayout(OkCancelRow(Ok, Cancel));
    Shop->setFocus();
    if (D.exec() != QDialog::Accepted) return;
    SendProductToShop(Name, UStr(Shop->currentData().toString()), Always->isChecked());
    Render();
}

// What the phones ticked off: those lines are marked bought, and "Gekocht naar voorraad" then books them alone.
void TfoSList::ReadPhoneTicks() {
    std::u16string Error;
    if (!XBuzzTalk(u"Afgevinkt op de telefoon", FetchPhoneTicks, u"De service is niet bereikbaar.", Error))
        return DlgError(Error);
    int32_t Bought = 0;
    for (int32_t I = 0; I < RxCount(rxShopList, 0); ++I)
        Bought += BoughtOnPhone(I) ? 1 : 0;
    // The lines themselves are unchanged, but the grid strikes out what was bought when it draws,
    // so it has to be refreshed.
    GxUpdateSel(gx_List, 4, 0);
    Render();
    DlgInfo(Bought == 0
                ? std::u16string(u"Op de telefoon is nog niets van deze lijst afgevinkt.")
                : IntStrNZ(Bought) + u" regels zijn op de telefoon afgevinkt en staan als gekocht op de lijst.");
}

TfoSList::~TfoSList() {
    // The grids are detached first, because gx_Areas works on rxWork, which is freed last.
    GxDone(gx_List);
    GxDone(gx_Areas);
    RxFree(rxWork);
}

void TfoSList::Render() {
    ShopListPreview(*htViewer);
}

// Makes a shop current and brings the matrix, name, check box and area list in line with it.
// Calling it for the shop that is already current is the way to reload them after a change.
void TfoSList::ChooseShop(int Shop) {
    ++FLock;
    dg1->CurrentShop = Shop;
    dg1->update();
    laShopName->setText(QStr(ShopName(Shop)));
    cbShopEna->setChecked(ShopEnabled(Shop));
    // Shop 0 has no box to switch it off.
    cbShopEna->setVisible(Shop != 0);
    ShopAreasList(rxWork, Shop);
    GxUpdateSel(gx_Areas, 3, 0);
    --FLock;
}

void TfoSList::ApplyShopMode() {
    dg1->setVisible(MultiShop);
    // Shop 0 is the starting point in both modes; with the matrix hidden no other shop can be
    // clicked.
    ChooseShop(0);
    Render();
}

void TfoSList::ToggleCurrentShop() {
    ToggleShop(dg1->CurrentShop);
    // Chosen again so that the matrix and the panel show the new state.
    ChooseShop(dg1->CurrentShop);
    Render();
}

void TfoSList::ListAction(uint8_t Act) {
    const bool Selected = GxFirstSel(gx_List);
    switch (Act) {
    case gaRowPopup:
        GxPopupItem(acEdit, u"Bewerken", Selected);
        GxPopupItem(acLineShop, u"Andere winkel...", Selected);
        PopSeparator = true;
        GxPopupItem(acDelete, u"Verwijderen", Selected);
        break;
    case acLineShop:
        if (Selected) SendLineToShop(gx_List.gSelLine);
        break;
    case gaDblClick:
    case acEdit: {
        if (!Selected) break;
        const uint32_t Id = gx_List.gSelLineId;
        const int32_t Result = EditNeed(Id);
        // A result of 1 changed the area through the product, which needs a new preview but leaves
        // no correction to keep.
        if (Result == 2) {
            ListModified = true;
            GxUpdateSel(gx_List, 1, static_cast<int>(Id));
        }
        if (Result) Render();
        break;
    }
    case acDelete:
        if (!Selected) break;
        RxDeleteLine(rxShopList, gx_List.gSelLine);
        ListModified = true;
        GxUpdateSel(gx_List, 3, 0);
        Render();
        break;
    case acToggleMemo: {
        // The line under the mouse, not the selected one: a check mark can be clicked in a row
        // that is not selected.
        const int32_t Line = grid_List->HitLine;
        if (Line < 0 || Line >= RxCount(rxShopList, 0)) break;
        // What is in the house goes back on the list for this week; else the line is to buy or only to check.
        const int32_t Flags = RxItemInt(rxShopList, Line, slFlags, -1);
        RxReplaceInt(rxShopList, ((Flags & slInHouse) ? Flags & ~slInHouse : Flags ^ slMemo) | slByHand, Line, slFlags,
                     -1);
        grid_List->viewport()->update();
        ListModified = true;
        Render();
        break;
    }
    default:
        break;
    }
}

void TfoSList::AreaAction(uint8_t Act) {
    if (Act != gaRowsMoved) return;
    // The grid has already put the rows of rxWork in their new order; here that order is written
    // back to the current shop.
    SetShopAreaOrder(rxWork, dg1->CurrentShop);
    Render();
}

// A label has no signal for a double click, so the window catches the event itself and stops it
// there.
bool TfoSList::eventFilter(QObject *Target, QEvent *Event) {
    if (Target != laShopName || Event->type() != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(Target, Event);
    RenameShop(dg1->CurrentShop);
    return true;
}

void TfoSList::RenameShop(int32_t Shop) {
    std::u16string Name = ShopName(Shop);
    if (!DlgInput(Name, u"Naam winkel:", diNeedsText)) return;
    SetShopName(Shop, Name);
    dg1->update();
    // F2 can rename a shop other than the current one; the current shop stays chosen and its name
    // is set anew in case it was the one renamed.
    ChooseShop(dg1->CurrentShop);
    Render();
}

// Ends the window as accepted, with Code as the result; the Ok button uses 0. When the page cannot
// be opened it returns before anything is marked, so the window goes on as if the button had not
// been used.
void TfoSList::Close(int32_t Code) {
    // The page for the browser or the printer is opened from here: when no browser takes it the person is told
    // where it is, and the list stays open.
    if ((Code == scBrowser || Code == scPrint) && !ShopListDocument(Code)) return;
    XCode = Code;
    if (ListModified) {
        // From now on the list counts as kept: the next Run shows it as it is instead of computing
        // it.
        ShopListKept = true;
        MenusModified = true;
        ListModified = false;
    }
    accept();
}

void TfoSList::reject() {
    // A list corrected by hand is not dropped without asking.
    if (ListModified && !DlgConfirmLoss(u"Shoplist")) return;
    QDialog::reject();
}

// Prepares the list and the controls under FLock, runs the window and returns the code given to
// Close, or -1 when it was cancelled.
int32_t TfoSList::Run() {
    ++FLock;
    const bool WasKept = ShopListKept;
    TRxP Backup;
    if (WasKept) {
        // The copy is made before the areas are refreshed, so a cancel brings back the list
        // exactly as it came in.
        RxDuplicate(rxShopList, Backup);
        RefreshListAreas();
    } else {
        ComputeShopList();
    }
    GxUpdateSel(gx_List, 4, 0);
    const int32_t View = GetSetting(kSettingListView, 0, 0);
    // The stored number is used as a position in the menu, so the actions must stay in the order
    // browser, print, mail. An unknown number falls back to the browser.
    popView->actions().at(View == 1 || View == 2 ? View : 0)->trigger();
    cbMulti->setChecked(MultiShop);
    cbShowMemo->setChecked(ShowMemo);
    cbWhole->setChecked(WholePieces);
    dg1->CurrentShop = -1;
    ApplyShopMode();
    // Reset after the preparations and before exec, so that only what the user does from here on
    // counts.
    ListModified = false;
    XCode = 0;
    DlgOkCan(buOk, buCan, true, false);
    --FLock;
    const bool Ok = exec() == QDialog::Accepted;
    if (!Ok) {
        // What was done here is undone: a kept list comes back as it was, a computed one is computed again next time.
        // The list is written again: what was changed here may be on disk meanwhile.
        if (WasKept) RxAssign(Backup, rxShopList);
        // Adding an article sets this mark at once, so after a cancel it has to be put back.
        ShopListKept = WasKept;
        MenusModified = MenusModified || WasKept;
    }
    RxFree(Backup);
    // Kept after a cancel too: the chosen view is a preference, no part of the list.
    SetSetting(buVFunc->property("tag").toInt(), kSettingListView, 0);
    return Ok ? XCode : -1;
}

} // namespace

int32_t ShowShopList() {
    // Static, so the same place record serves each call of FormGet and FormRelease.
    static TFormPlace Place{nullptr, 0, 0, 0, 0, psShopList};
    auto *W = static_cast<TfoSList *>(FormGet(Place, [] { return new TfoSList; }));
    const int32_t Result = W->Run();
    FormRelease(Place);
    return Result;
}
