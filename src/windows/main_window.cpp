#include "windows/main_window.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/builders.h"
#include "documents/html_template.h"
#include "documents/resources.h"
#include "foundation/data_lock.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "foundation/wait_tick.h"
#include "foundation/xbuzz.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/shop_list.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/service.h"
#include "online/web_books.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/dish_windows.h"
#include "windows/page_view.h"
#include "windows/viewer.h"

// How long the window waits at start for a mandolo-cli command that is changing the data folder.
constexpr int32_t kDesktopLockWaitMs = 10000;
// How long the start-up talk with the service may take in all.
constexpr int32_t kStartContactMs = 15000;

namespace {

TfoMain *Main = nullptr;

// Actions of the windows' grid menus.
enum : uint8_t {
    acView = 40, acDelete = 41, acDeleteAll = 42, acToSpecial = 43, acRate = 44,
    acNewMenu = 50, acImportMenu = 51, acExportMenu = 52,
    acFetchMessages = 60, acCopyMessage = 61, acDeleteMessage = 62, acDeleteAllMessages = 63,
    dcView = 32, dcEdit = 33, dcRate = 34, dcToMenu = 35, dcExport = 38, dcForward = 39, dcDelete = 17,
};

// Commands whose windows come later: present, disabled, saying what they will do.
void Later(QWidget *W, const char *What) {
    W->setEnabled(false);
    W->setToolTip(QString::fromUtf8(What) + QStringLiteral(" (komt in een volgende versie)"));
}

QPushButton *Button(const char *Text) {
    return new QPushButton(QString::fromUtf8(Text));
}

// What a screen reader says of a control whose face says too little (a sign, a picture, one of several "Wis"); the
// description is the tooltip too.
void Speak(QWidget *W, const char *Name, const char *Description = nullptr) {
    W->setAccessibleName(QString::fromUtf8(Name));
    if (Description) W->setToolTip(QString::fromUtf8(Description));
}

// A label that names the control beside it, with its Alt key ("&Boek:" is Alt+B).
QLabel *LabelFor(const char *Text, QWidget *Buddy) {
    auto *L = new QLabel(QString::fromUtf8(Text));
    L->setBuddy(Buddy);
    return L;
}

QColor Panel(uint32_t Bgr) {
    // Colours of the window toolkit are written blue-green-red.
    return QColor(Bgr & 255, (Bgr >> 8) & 255, (Bgr >> 16) & 255);
}

void SetBackground(QWidget *W, QColor C) {
    QPalette P = W->palette();
    P.setColor(QPalette::Window, C);
    W->setPalette(P);
    W->setAutoFillBackground(true);
}

// Planning lines: the persons of dish lines, day lines and dish lines without a dish coloured; text lines
// keep the default colour (grey would read as a missing dish).
void PlanningLooks(TGx &Gx) {
    Gx.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) {
        Text = (FieldInt(Line, plKind) & 3) == pkDish ? FloatNumberStr(2, true, false, ItemQuantity(Line, plPersons) / 1e4)
                                                       : std::u16string();
    };
    Gx.gSetFC = [](TGx *G) {
        const int32_t Kind = FieldInt(G->HitDataPtr, plKind) & 3;
        if (Kind == pkDay) G->gFontColIdx = 3, G->gFontBold = true;
        if (Kind == pkDish && FieldInt(G->HitDataPtr, plDish) == 0) G->gFontColIdx = 1;
    };
}

void ExtraLooks(TGx &Gx) {
    Gx.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) {
        Text = FieldStr(Line, 1);
        if ((FieldInt(Line, 0) & 3) == 0) {
            const std::u16string Q = QuantityText(FieldStr(Line, 3), ItemQuantity(Line, 2));
            if (!Q.empty()) Text += u" " + Q;
        }
    };
    Gx.gSetFC = [](TGx *G) {
        if (FieldInt(G->HitDataPtr, 0) & 3) G->gFontColIdx = 2;
    };
}

TGxTable PlanningTable(const char16_t *Title) {
    TGxTable T = {GxGridDef(0x7811), GxColumnDef(Title, -10), GxFieldDef(plText), GxColumnDef(u"Aantal", 6),
                  GxFieldDef(0, ffText, tfRight, -1, stStrFunc)};
    return T;
}

} // namespace

TfoMain *foMain() {
    return Main;
}

TfoMain::TfoMain(QWidget *Parent) : QMainWindow(Parent) {
    Main = this;
    qApp->installEventFilter(this);
    resize(1353, 807);
    setFont(QFont(QStringLiteral("Calibri"), 10)); // Carlito stands in for it where Calibri is not installed
    FTables.reserve(8);
    auto *Central = new QWidget;
    auto *Row = new QHBoxLayout(Central);
    Row->setContentsMargins(4, 4, 4, 4);
    Row->addWidget(BuildDishColumn(), 1);
    pc1 = new QStackedWidget;
    pc1->addWidget(BuildPlanningPage());
    pc1->addWidget(BuildSpecialPage());
    pc1->setFixedWidth(478);
    Row->addWidget(pc1);
    Row->addWidget(BuildRightColumn());
    setCentralWidget(Central);
    BindPages();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Tick(); });
}

TfoMain::~TfoMain() {
    for (TGx *G : {&gx_Dishes, &gx_Menu, &gx_WXNeed, &gx_MOld, &gx_SMList, &gx_Spec, &gx_XSpec, &gx_Memo})
        GxDone(*G);
    if (Main == this) Main = nullptr;
}

// --- Layout ---------------------------------------------------------------------------------------------------------

QWidget *TfoMain::BuildDishColumn() {
    auto *Column = new QSplitter(Qt::Vertical);
    auto *Top = new QWidget;
    auto *L = new QVBoxLayout(Top);
    L->setContentsMargins(0, 0, 0, 0);
    paFind = new QWidget;
    auto *Find = new QGridLayout(paFind);
    cbBooks = new QComboBox, cbAuthor = new QComboBox, cbStars = new QComboBox, cbCat = new QComboBox;
    cbStars->addItems({QStringLiteral("--- Alle ---"), QStringLiteral("geen beoordeling (0 sterren)"),
                       QStringLiteral("5 sterren"), QStringLiteral("4 sterren"), QStringLiteral("minstens 4 sterren"),
                       QStringLiteral("3 sterren"), QStringLiteral("minstens 3 sterren"), QStringLiteral("2 sterren"),
                       QStringLiteral("minstens 2 sterren"), QStringLiteral("1 ster"), QStringLiteral("minstens 1 ster")});
    for (QComboBox *B : {cbBooks, cbAuthor, cbStars, cbCat})
        WidePopup(B);
    edXDFilt = new QLineEdit;
    edXDFilt->setClearButtonEnabled(true);
    Find->addWidget(LabelFor("&Boek:", cbBooks), 0, 0);
    Find->addWidget(cbBooks, 0, 1);
    Find->addWidget(LabelFor("A&uteur:", cbAuthor), 0, 2);
    Find->addWidget(cbAuthor, 0, 3);
    Find->addWidget(LabelFor("&Sterren:", cbStars), 1, 0);
    Find->addWidget(cbStars, 1, 1);
    Find->addWidget(LabelFor("T&ype:", cbCat), 1, 2);
    Find->addWidget(cbCat, 1, 3);
    lbIngFilt = new QListWidget;
    lbIngFilt->setMaximumHeight(64);
    buIFAdd = Button("+"), buIFDel = Button("\u2212");
    Speak(buIFAdd, "Ingrediënt toevoegen", "een ingrediënt aan het filter toevoegen");
    Speak(buIFDel, "Ingrediënt weghalen", "het gekozen ingrediënt uit het filter halen");
    Speak(lbIngFilt, "Ingrediënten", "de ingrediënten die een gerecht moet hebben; dubbelklik of Enter om te wijzigen");
    rbIF0 = new QRadioButton(QStringLiteral("geen")), rbIF1 = new QRadioButton(QStringLiteral("minstens 1")),
    rbIF2 = new QRadioButton(QStringLiteral("-- alle --"));
    rbIF0->setChecked(true);
    auto *Ing = new QHBoxLayout;
    auto *IngButtons = new QVBoxLayout;
    IngButtons->addWidget(buIFAdd);
    IngButtons->addWidget(buIFDel);
    auto *Modes = new QVBoxLayout;
    Modes->addWidget(rbIF0), Modes->addWidget(rbIF1), Modes->addWidget(rbIF2);
    Ing->addWidget(lbIngFilt, 1);
    Ing->addLayout(IngButtons);
    Ing->addLayout(Modes);
    Speak(rbIF0, "geen ingrediëntfilter");
    Speak(rbIF1, "minstens 1 ingrediënt");
    Speak(rbIF2, "alle ingrediënten");
    Find->addWidget(LabelFor("&Ingredient:", lbIngFilt), 2, 0, Qt::AlignTop);
    Find->addLayout(Ing, 2, 1, 1, 3);
    Find->addWidget(LabelFor("&Zoeken:", edXDFilt), 3, 0);
    Find->addWidget(edXDFilt, 3, 1, 1, 2);
    buDFClr = Button("Wis filters");
    buDFClr->setToolTip(QStringLiteral("wis alle filters"));
    Find->addWidget(buDFClr, 3, 3);
    L->addWidget(paFind);
    grid_Dishes = new TkoGrid;
    Speak(grid_Dishes, "Gerechten");
    L->addWidget(grid_Dishes, 1);
    auto *Buttons = new QHBoxLayout;
    buDishView = Button("Bekijk"), buDishEdit = Button("Bewerk"), buDishNew = Button("Nieuw"),
    buToMenu = Button("Zet gerecht op de planning");
    Later(buDishEdit, "Bewerk: het gerecht wijzigen in de gerechteditor");
    Later(buDishNew, "Nieuw: een nieuw gerecht maken in de gerechteditor");
    for (QPushButton *B : {buDishView, buDishEdit, buDishNew, buToMenu})
        Buttons->addWidget(B);
    L->addLayout(Buttons);
    auto *Bottom = new QWidget;
    auto *BL = new QVBoxLayout(Bottom);
    BL->setContentsMargins(0, 0, 0, 0);
    htViewer = new THtmlView;
    Speak(htViewer, "Gekozen gerecht");
    BL->addWidget(htViewer, 1);
    auto *Rating = new QHBoxLayout;
    buStar = new QToolButton;
    buStar->setToolTip(QStringLiteral("Beoordeel dit gerecht"));
    meComment = new QPlainTextEdit;
    meComment->setReadOnly(true);
    meComment->setMaximumHeight(48);
    Speak(meComment, "Uw opmerkingen");
    Rating->addWidget(LabelFor("Uw &beoordeling:", buStar));
    Rating->addWidget(buStar);
    Rating->addWidget(meComment, 1);
    BL->addLayout(Rating);
    Column->addWidget(Top);
    Column->addWidget(Bottom);
    Column->setSizes({379, 208});

    connect(cbBooks, &QComboBox::currentIndexChanged, this, [this] {
        if (FLock) return;
        FDishFilter.Book = cbBooks->currentData().toUInt();
        ReloadDishes(5);
    });
    connect(cbAuthor, &QComboBox::currentIndexChanged, this, [this] {
        if (FLock) return;
        FDishFilter.Author = cbAuthor->currentIndex() > 0 ? UStr(cbAuthor->currentText()) : u"";
        ReloadDishes(3);
    });
    connect(cbStars, &QComboBox::currentIndexChanged, this, [this] {
        if (FLock) return;
        FDishFilter.Stars = static_cast<TStarChoice>(cbStars->currentIndex());
        ReloadDishes(0);
    });
    connect(cbCat, &QComboBox::currentIndexChanged, this, [this] {
        if (FLock) return;
        FDishFilter.Category = cbCat->currentIndex() > 0 ? UStr(cbCat->currentText()) : u"";
        ReloadDishes(3);
    });
    connect(buIFAdd, &QPushButton::clicked, this, [this] {
        std::u16string Name;
        if (!SelectProduct(Name)) return;
        lbIngFilt->addItem(QStr(Name));
        ApplyIngredientFilter();
    });
    connect(lbIngFilt, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        std::u16string Name = UStr(Item->text());
        if (!SelectProduct(Name)) return;
        Item->setText(QStr(Name));
        ApplyIngredientFilter();
    });
    connect(buIFDel, &QPushButton::clicked, this, [this] {
        delete lbIngFilt->currentItem();
        ApplyIngredientFilter();
    });
    for (QRadioButton *R : {rbIF0, rbIF1, rbIF2})
        connect(R, &QRadioButton::clicked, this, [this] { ApplyIngredientFilter(); });
    connect(edXDFilt, &QLineEdit::textChanged, this, [this] {
        if (FLock) return;
        bool Lock = false;
        gx_Dishes.gNewSel = 4;
        GxEditChange(edXDFilt, Lock);
    });
    connect(buDFClr, &QPushButton::clicked, this, [this] { ClearFilters(); });
    connect(buDishView, &QPushButton::clicked, this, [this] { ShowDish(FDish, 0); });
    connect(buToMenu, &QPushButton::clicked, this, [this] { AddDishToPlanning(); });
    connect(buStar, &QToolButton::clicked, this, [this] {
        if (RateDish(FDish)) ReloadDishes(0);
    });
    return Column;
}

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
    popView = MakeViewMenu(this, [this](int32_t Tag) { ChooseView(Tag); },
                           [this] { return buMenuView->property("tag").toInt(); });
    buMenuView->setMenu(popView);
    Top->addWidget(buMenuNew);
    Top->addStretch();
    Top->addWidget(buMenuView);
    L->addLayout(Top);
    auto *PlanRow = new QHBoxLayout;
    grid_Menu = new TkoGrid;
    Speak(grid_Menu, "Planning");
    PlanRow->addWidget(grid_Menu, 1);
    auto *PlanButtons = new QVBoxLayout;
    buWMDel = Button("Wis"), buWMDate = Button("Dag"), buWMTxt = Button("Text");
    Speak(buWMDel, "Wis planningsregel", "de gekozen regel van de planning wissen");
    Speak(buWMDate, "Dag toevoegen", "de volgende dag aan de planning toevoegen");
    Speak(buWMTxt, "Tekst toevoegen", "een tekstregel aan de planning toevoegen");
    edMenuPQ = new TfrCount;
    edMenuPQ->SetNames(QStringLiteral("Aantal personen"));
    for (QWidget *W : std::initializer_list<QWidget *>{buWMDel, buWMDate, buWMTxt, edMenuPQ})
        PlanButtons->addWidget(W);
    PlanButtons->addStretch();
    PlanRow->addLayout(PlanButtons);
    L->addLayout(PlanRow, 3);
    auto *ExtraRow = new QHBoxLayout;
    grid_WXNeed = new TkoGrid;
    Speak(grid_WXNeed, "Extra benodigd");
    ExtraRow->addWidget(grid_WXNeed, 1);
    auto *ExtraButtons = new QVBoxLayout;
    buWXItem = Button("Item"), buWXTxt = Button("Tekst"), buWXDel = Button("Wis");
    Speak(buWXItem, "Item extra benodigd");
    Speak(buWXTxt, "Tekst extra benodigd", "een tekstregel aan de extra benodigdheden toevoegen");
    Speak(buWXDel, "Wis extra benodigd", "de gekozen regel van de extra benodigdheden wissen");
    Later(buWXItem, "Item: een ingrediënt toevoegen met de ingrediënteditor");
    for (QWidget *W : std::initializer_list<QWidget *>{buWXItem, buWXTxt, buWXDel})
        ExtraButtons->addWidget(W);
    ExtraButtons->addStretch();
    ExtraRow->addLayout(ExtraButtons);
    L->addLayout(ExtraRow, 2);
    paSList = new QWidget;
    auto *SList = new QHBoxLayout(paSList);
    buSListEdit = Button("Shoplijst");
    buSListEdit->setIcon(QIcon(i16_Grid().At(giCart)));
    Later(buSListEdit, "Shoplijst: de boodschappenlijst bekijken, aanpassen en afdrukken");
    SList->addWidget(buSListEdit);
    L->addWidget(paSList);
    auto *OldRow = new QHBoxLayout;
    grid_MOld = new TkoGrid;
    Speak(grid_MOld, "Klaar te maken");
    OldRow->addWidget(grid_MOld, 1);
    auto *OldButtons = new QVBoxLayout;
    buMoldView = Button("Bekijk recept"), buMoldReady = Button("Klaar!");
    Speak(buMoldReady, "Klaar!", "het gekozen gerecht is gemaakt: beoordelen en van de lijst halen");
    OldButtons->addWidget(buMoldView);
    OldButtons->addWidget(buMoldReady);
    OldButtons->addStretch();
    OldRow->addLayout(OldButtons);
    L->addLayout(OldRow, 2);

    connect(buMenuNew, &QPushButton::clicked, this, [this] {
        if (!DlgConfirm(u"Nieuwe planning starten?")) return;
        NewPlanning();
        MenusModified = true;
        ColourShopListPanel();
        for (TGx *G : {&gx_Menu, &gx_WXNeed, &gx_MOld})
            GxUpdateSel(*G, 3, 0);
    });
    connect(buMenuView, &QToolButton::clicked, this,
            [this] { MenuDocument(false, buMenuView->property("tag").toInt()); });
    connect(buWMDel, &QPushButton::clicked, this, [this] { PageDeleteLine(FPlanning); });
    connect(buWMDate, &QPushButton::clicked, this, [this] { PageAddDay(FPlanning); });
    connect(buWMTxt, &QPushButton::clicked, this, [this] { PageAddText(FPlanning); });
    connect(buWXTxt, &QPushButton::clicked, this, [this] {
        if (!MayDropKeptList()) return;
        std::u16string Text;
        if (!DlgInput(Text, u"Omschrijving:", 0)) return;
        RxAddLine(rxExtraNeeds, RxMakeLine({1, Text}, kFieldSep), 0);
        MarkPlanning();
        GxUpdateSel(gx_WXNeed, 6, 0);
    });
    connect(buWXDel, &QPushButton::clicked, this, [this] { PageDeleteExtra(FPlanning); });
    connect(buMoldView, &QPushButton::clicked, this, [this] { ToMakeAction(&gx_MOld, acView); });
    connect(buMoldReady, &QPushButton::clicked, this, [this] { ToMakeAction(&gx_MOld, acRate); });
    return Page;
}

QWidget *TfoMain::BuildSpecialPage() {
    auto *Page = new QWidget;
    auto *L = new QVBoxLayout(Page);
    L->setContentsMargins(0, 0, 0, 0);
    auto *ListRow = new QHBoxLayout;
    grid_SMList = new TkoGrid;
    Speak(grid_SMList, "Mijn speciale menu's");
    ListRow->addWidget(grid_SMList, 1);
    auto *ListButtons = new QVBoxLayout;
    buSMListAdd = Button("Nieuw"), buSMListCopy = Button("Copy"), buSMListEdit = Button("Bewerk"),
    buSMListDel = Button("Wis");
    Speak(buSMListAdd, "Nieuw speciaal menu");
    Speak(buSMListCopy, "Copy speciaal menu", "het gekozen speciale menu kopiëren");
    Speak(buSMListEdit, "Bewerk naam speciaal menu", "de naam van het gekozen speciale menu wijzigen");
    Speak(buSMListDel, "Wis speciaal menu", "het gekozen speciale menu wissen");
    for (QWidget *W : std::initializer_list<QWidget *>{buSMListAdd, buSMListCopy, buSMListEdit, buSMListDel})
        ListButtons->addWidget(W);
    ListButtons->addStretch();
    ListRow->addLayout(ListButtons);
    L->addLayout(ListRow, 2);
    auto *NameRow = new QHBoxLayout;
    laSMName = new QLabel;
    QFont F = laSMName->font();
    F.setBold(true);
    laSMName->setFont(F);
    buSpecView = new QToolButton;
    buSpecView->setPopupMode(QToolButton::MenuButtonPopup);
    buSpecView->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buSpecView->setMenu(popView);
    NameRow->addWidget(laSMName, 1);
    NameRow->addWidget(buSpecView);
    L->addLayout(NameRow);
    auto *SpecRow = new QHBoxLayout;
    grid_Spec = new TkoGrid;
    Speak(grid_Spec, "Planning speciaal menu");
    SpecRow->addWidget(grid_Spec, 1);
    auto *SpecButtons = new QVBoxLayout;
    buSpecDel = Button("Wis"), buSpecDate = Button("Dag"), buSpecTxt = Button("Text");
    Speak(buSpecDel, "Wis regel speciaal menu", "de gekozen regel van het speciale menu wissen");
    Speak(buSpecDate, "Dag toevoegen aan speciaal menu", "een dag aan het speciale menu toevoegen");
    Speak(buSpecTxt, "Tekst toevoegen aan speciaal menu", "een tekstregel aan het speciale menu toevoegen");
    edSpecPQ = new TfrCount;
    edSpecPQ->SetNames(QStringLiteral("Aantal personen"));
    auto *PersonsLabel = new QLabel(QStringLiteral("Aantal\npers."));
    for (QWidget *W : std::initializer_list<QWidget *>{buSpecDel, buSpecDate, buSpecTxt, PersonsLabel, edSpecPQ})
        SpecButtons->addWidget(W);
    SpecButtons->addStretch();
    SpecRow->addLayout(SpecButtons);
    L->addLayout(SpecRow, 3);
    auto *XRow = new QHBoxLayout;
    grid_XSpec = new TkoGrid;
    Speak(grid_XSpec, "Extra benodigd speciaal menu");
    XRow->addWidget(grid_XSpec, 1);
    auto *XButtons = new QVBoxLayout;
    buXSpecAdd = Button("Item"), buXSpecDel = Button("Wis");
    Speak(buXSpecAdd, "Item extra benodigd speciaal menu");
    Speak(buXSpecDel, "Wis extra benodigd speciaal menu", "de gekozen extra benodigdheid van het speciale menu wissen");
    Later(buXSpecAdd, "Item: een ingrediënt toevoegen met de ingrediënteditor");
    XButtons->addWidget(buXSpecAdd);
    XButtons->addWidget(buXSpecDel);
    XButtons->addStretch();
    XRow->addLayout(XButtons);
    L->addLayout(XRow, 2);
    buSpecToMenu = Button("Naar planning");
    L->addWidget(buSpecToMenu);

    connect(buSMListAdd, &QPushButton::clicked, this, [this] { SpecialListAction(&gx_SMList, acNewMenu); });
    connect(buSMListCopy, &QPushButton::clicked, this, [this] {
        std::u16string Name = SpecCurrentName;
        if (!SpecCurrent || !DlgInput(Name, u"Speciale menu kopie:", diNeedsText)) return;
        const uint32_t Id = CopySpecial(Name);
        MenusModified = true;
        GxUpdateSel(gx_SMList, 1, static_cast<int>(Id));
    });
    connect(buSMListEdit, &QPushButton::clicked, this, [this] {
        std::u16string Name = SpecCurrentName;
        if (!SpecCurrent || !DlgInput(Name, u"Speciale menu:", diNeedsText)) return;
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
        if (SpecCurrent) MenuDocument(true, buSpecView->property("tag").toInt());
    });
    connect(buSpecDel, &QPushButton::clicked, this, [this] { PageDeleteLine(FSpecial); });
    connect(buSpecDate, &QPushButton::clicked, this, [this] { PageAddDay(FSpecial); });
    connect(buSpecTxt, &QPushButton::clicked, this, [this] { PageAddText(FSpecial); });
    connect(buXSpecDel, &QPushButton::clicked, this, [this] { PageDeleteExtra(FSpecial); });
    connect(buSpecToMenu, &QPushButton::clicked, this, [this] {
        if (!SpecCurrent || !MayDropKeptList()) return;
        const int N = RxCount(rxPlanning, 0);
        SpecialToPlanning();
        MenusModified = true;
        SwitchPage(0);
        GxUpdateSel(gx_Menu, 2, N);
        GxUpdateSel(gx_WXNeed, 6, 0);
    });
    return Page;
}

QWidget *TfoMain::BuildRightColumn() {
    auto *Column = new QWidget;
    Column->setFixedWidth(266);
    auto *L = new QVBoxLayout(Column);
    L->setContentsMargins(0, 0, 0, 0);
    auto *Logo = new QToolButton;
    Logo->setIcon(QIcon(QPixmap::fromImage(QImage::fromData(
        [] {
            const TResource *R = FindResource(u"LOGO", TResourceType::Image);
            return QByteArray(reinterpret_cast<const char *>(R->Data), static_cast<qsizetype>(R->Size));
        }()))));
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
    buSP = Button("Speciale menu"), buBooks = Button("Boeken"), buProdMan = Button("Ingred."), buSetup = Button("Setup"),
    buHelp = Button("Hulp"), buDebug = Button("debug");
    Later(buBooks, "Boeken: de kookboeken beheren en downloaden");
    Later(buProdMan, "Ingred.: de producten en winkels beheren");
    Later(buSetup, "Setup: de instellingen van Mandolo");
    buDebug->hide();
    Tools->addWidget(buSP, 0, 0, 1, 2);
    Tools->addWidget(buBooks, 1, 0);
    Tools->addWidget(buProdMan, 1, 1);
    Tools->addWidget(buSetup, 2, 0);
    Tools->addWidget(buHelp, 2, 1);
    Tools->addWidget(buDebug, 3, 0, 1, 2);
    L->addLayout(Tools);
    grid_Memo = new TkoGrid;
    meNotaz = new QPlainTextEdit;
    L->addWidget(LabelFor("Be&richten", grid_Memo));
    L->addWidget(grid_Memo, 1);
    L->addWidget(LabelFor("&Nota", meNotaz));
    meNotaz->setFixedHeight(80);
    L->addWidget(meNotaz);
    connect(buSP, &QPushButton::clicked, this, [this] { SwitchPage(pc1->currentIndex() == 0 ? 1 : 0); });
    connect(buHelp, &QPushButton::clicked, this, [] { ShellOpen(HelpUrl()); });
    connect(buDebug, &QPushButton::clicked, this, [this] { DebugMenu(); });
    return Column;
}

// --- Opening and closing ----------------------------------------------------------------------------------------------

void TfoMain::BindGrids() {
    auto Table = [this](TGxTable T) -> TGxTable & {
        FTables.push_back(std::move(T));
        return FTables.back();
    };
    TGxTable &Dishes = Table({GxGridDef(0xd00d, goHorzLines), GxColumnDef(u"Gerecht", -20, cfDefaultSort),
                              GxFieldDef(dsName, ffLoose), GxColumnDef(u"Pagina", 12),
                              GxFieldDef(0, ffText, 0, -1, stStrFunc), GxColumnDef(u"Ster", 5),
                              GxIconDef(0, 0, ifNoRoomWhenEmpty), GxFieldDef(dsRating, ffNumber, tfRight)});
    Dishes[2].drwId = 1; // the search box filters the names
    Dishes[6].icoIconId = 1;
    GxInit(gx_Dishes, grid_Dishes, Dishes, [this](TGx *G, uint8_t A) { DishAction(G, A); }, &rxDishes);
    gx_Dishes.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) { Text = BookCode(Line); };
    gx_Dishes.gGetIcons = [](TGx *G, uint8_t, uint16_t &I1, uint16_t &I2) {
        I1 = FieldInt(G->HitDataPtr, dsRating) > 0 ? (kBaseImage | giStarOn) : 0;
        I2 = 0;
    };
    gx_Dishes.gCustFilt = [this](TGx *, TTextPtr Line, int Index) { return FDishFilter.Keeps(Line, Index); };
    GxBindFilterEdit(gx_Dishes, edXDFilt, false);

    GxInit(gx_Menu, grid_Menu, Table(PlanningTable(u"Planning toekomstige menu's")),
           [this](TGx *G, uint8_t A) { MenuAction(G, A); }, &rxPlanning);
    PlanningLooks(gx_Menu);
    gx_Menu.gDClickAct = acView;
    GxInit(gx_WXNeed, grid_WXNeed,
           Table({GxGridDef(0x7811), GxColumnDef(u"Extra benodigd", -5), GxFieldDef(0, ffText, 0, -1, stStrFunc)}),
           [this](TGx *, uint8_t A) { PageExtraAction(FPlanning, A); }, &rxExtraNeeds);
    ExtraLooks(gx_WXNeed);
    GxInit(gx_MOld, grid_MOld, Table({GxGridDef(0x7001), GxColumnDef(u"Klaar te maken", -10), GxFieldDef(plText)}),
           [this](TGx *G, uint8_t A) { ToMakeAction(G, A); }, &rxToMake);
    PlanningLooks(gx_MOld);
    gx_MOld.gDClickAct = acView;
    GxInit(gx_SMList, grid_SMList,
           Table({GxGridDef(0x7001), GxColumnDef(u"Mijn speciale menu's", -10), GxFieldDef(1)}),
           [this](TGx *G, uint8_t A) { SpecialListAction(G, A); }, &rxSpecNames);
    GxInit(gx_Spec, grid_Spec, Table(PlanningTable(u"Planning speciale menu's")),
           [this](TGx *G, uint8_t A) { SpecialAction(G, A); }, &rxSpecWork);
    PlanningLooks(gx_Spec);
    GxInit(gx_XSpec, grid_XSpec,
           Table({GxGridDef(0x7811), GxColumnDef(u"Extra benodigd", -5), GxFieldDef(0, ffText, 0, -1, stStrFunc)}),
           [this](TGx *, uint8_t A) { PageExtraAction(FSpecial, A); }, &rxSpecWorkExtras);
    ExtraLooks(gx_XSpec);
    GxInit(gx_Memo, grid_Memo, Table({GxGridDef(0x4001), GxColumnDef(u"Berichten", -5), GxFieldDef(0, ffText, tfWrap)}),
           [this](TGx *G, uint8_t A) { MemoAction(G, A); }, &rxMessages);
}

void TfoMain::OpenData() {
    ProgramVersion = kProgramVersion;
    ProductName = u"Mandolo";
    const std::u16string Deploy = ExecutableFolder + u"deployz/";
    InitDataFolder(fmAuto, u"");
    // A later copy of the program wakes this one: the window comes to the front.
    SetWakeUpHandler([] {
        if (TfoMain *M = foMain()) {
            ++M->WakeUps;
            M->showNormal();
            M->raise();
            M->activateWindow();
        }
    });
    if (InstanceWakeUpFd() >= 0) {
        auto *Wake = new QSocketNotifier(InstanceWakeUpFd(), QSocketNotifier::Read, this);
        connect(Wake, &QSocketNotifier::activated, this, [] { InstanceHandleWakeUps(); });
    }
    if (!ForceDir(ProgramFolder)) {
        DlgCheck(false);
        std::exit(1);
    }
    DialogLanguage = 1;
    setWindowTitle(QStr(ProductName) + QStringLiteral(" v") + QStr(VersionStr()));
    FLock = 1;
    if (!ForceDir(DataFolder)) {
        // Without data nothing may touch the containers: the window shows, its commands stay off.
        LastError = u"Error creating " + DataFolder;
        centralWidget()->setEnabled(false);
        return;
    }
    // One writer per data folder: a mandolo-cli change is waited for, another window is not.
    if (!LockDataFolder(dhDesktop, kDesktopLockWaitMs)) {
        DlgError(LastError);
        centralWidget()->setEnabled(false);
        return;
    }
    RemoveStaleSaveFiles(DataFolder, u"*");
    if (DataFolderIsNew()) {
        DeployBooks();
        CopyDeployFolder(Deploy);
    }
    SetSetting(ProgramVersion, 5, 0);
    GxFontName = QStringLiteral("Calibri");
    GxFontSize = 10;
    GxDefaultTheme = 1;
    MainUrl = MainPageUrl();
    BindGrids();
    // After the grids are bound: binding resets what the settings put into them (the double-click action).
    ApplySettings();
    const int32_t View = GetSetting(7, 0, 0);
    ChooseView(View == 1 || View == 2 ? View : 0);
    ApplyWebBookSettings();
    LoadCachedMessages();
    PicSize = 2;
    FDataOpen = true;
    ReloadAll();
    Timer1->start();
    // The service is asked once the window is on the screen, never before: a host that does not answer must not keep
    // the window away.
    QTimer::singleShot(0, this, [this] { ContactService(); });
    if (!LoadProblems.empty()) {
        // Once, over the window: what was not read is kept aside before anything is written over it.
        std::u16string Text = u"Niet alles kon worden gelezen:";
        for (const std::u16string &Problem : LoadProblems)
            Text += u"\r\n" + Problem;
        QTimer::singleShot(0, this, [Text] { DlgError(Text); });
    }
}

void TfoMain::ContactService() {
    if (FClosed) return;
    // Short waits, one deadline for the whole talk, progress and a way to stop in the busy window.
    HttpSetTimeouts(3, 10);
    HttpSetDeadline(kStartContactMs);
    bool Downloaded = false;
    XBuzzRun(
        [&Downloaded] {
            XBuzzLabel(u"Service parameters", 1);
            if (!LoadServiceParams(0)) return;
            XBuzzLabel(u"Kookboeken", 1);
            Downloaded = CheckWebBooks();
            XBuzzLabel(u"Berichten", 1);
            RefreshMessages(false, 0);
        },
        u"Contact met de service...");
    HttpSetDeadline(0);
    HttpSetTimeouts(10, 30);
    StartDone = true;
    // Closed meanwhile (the session ended, a signal): nothing more to show.
    if (FClosed) return;
    if (Downloaded) {
        ReloadAll();
        return;
    }
    GxUpdateSel(gx_Memo, 3, 0);
    buBooks->setIcon(QIcon(i16_Grid().At(SeenWebBook < HighestWebBook ? giDot : giBook)));
}

void TfoMain::ApplySettings() {
    DefaultPersons = static_cast<Quantity>(std::llround(GetSettingFloat(3, 0) * kQuantityOne));
    ShowMemo = GetSetting(6, 0, 0) & 1;
    FDblAct = static_cast<uint8_t>(32 + std::clamp(GetSetting(2, 0, 0), 0, 3));
    gx_Dishes.gDClickAct = FDblAct;
    AutoUpdate = !(GetSetting(13, 0, 0) & 1);
}

void TfoMain::ReloadAll() {
    FLock = 1;
    LoadAllData();
    for (TGx *G : {&gx_Menu, &gx_WXNeed, &gx_MOld, &gx_SMList, &gx_Spec, &gx_XSpec, &gx_Memo})
        GxUpdateSel(*G, 3, 0);
    FillChoosers();
    ColourShopListPanel();
    edMenuPQ->hide();
    edSpecPQ->hide();
    buWMDel->setEnabled(false);
    for (QWidget *W : std::initializer_list<QWidget *>{buSMListEdit, buSMListCopy, buSMListDel, buSpecView, buSpecTxt,
                                                        buSpecDate, buSpecToMenu})
        W->setEnabled(false);
    meNotaz->setPlainText(QStr(Notes));
    meNotaz->document()->setModified(false);
    FLock = 0;
    FDishFilter.Book = cbBooks->currentData().toUInt();
    ReloadDishes(5);
    buBooks->setIcon(QIcon(i16_Grid().At(SeenWebBook < HighestWebBook ? giDot : giBook)));
}

void TfoMain::StoreNotes() {
    if (!meNotaz->document()->isModified()) return;
    Notes = UStr(meNotaz->toPlainText());
    MenusModified = true;
    meNotaz->document()->setModified(false);
}

bool TfoMain::CloseData() {
    if (FClosed || !FDataOpen) return true;
    StoreNotes();
    if (!SaveAllData()) return false;
    FClosed = true;
    Timer1->stop();
    SetSetting(buMenuView->property("tag").toInt(), 7, 0);
    PlaceSave(this, 1);
    const bool SettingsSaved = SaveSettings(false);
    UnlockDataFolder();
    return SettingsSaved;
}

void TfoMain::closeEvent(QCloseEvent *Event) {
    if (CloseData()) {
        Event->accept();
        return;
    }
    // The person decides, knowing what failed: stay (free some room, then close again) or close without it. Staying
    // is the answer Enter and Esc give, so that no key press alone loses anything.
    const std::u16string Why = LastError;
    if (FClosed || DlgShow(dkButton(dbNo) | dkButton(dbYes) | dkPicture(2),
                           u"Opslaan is mislukt:\r\n%s\r\n\r\nOpen blijven om het opnieuw te proberen?\r\n"
                           u"Bij Nee sluit Mandolo en gaat wat niet is opgeslagen verloren.",
                           {Why}) == dbNo) {
        FClosed = true;
        UnlockDataFolder();
        Event->accept();
        return;
    }
    Event->ignore();
}

void TfoMain::showEvent(QShowEvent *Event) {
    QMainWindow::showEvent(Event);
    if (FShowOnce) return;
    FShowOnce = true;
    PlaceLoad(this, 1, false);
}

void TfoMain::Tick() {
    if (BannerCount < 1) {
        std::u16string Page;
        if (NextPubPage(Page))
            htViewer2->LoadFile(Page);
        else
            htViewer2->Clear();
        BannerCount = PubCountdown;
    }
    --BannerCount;
}

// --- Planning (8.1) ---------------------------------------------------------------------------------------------------

bool TfoMain::MayDropKeptList() {
    if (!ShopListKept) return true;
    if (!DlgConfirm(u"Opgepast, wijzigingen in shoplijst gaan verloren, zeker weten?")) return false;
    ShopListKept = false;
    ColourShopListPanel();
    return true;
}

void TfoMain::ColourShopListPanel() {
    SetBackground(paSList, ShopListKept ? QColor(Qt::white) : Panel(16054266));
}

void TfoMain::MarkPlanning() {
    MenusModified = true;
}

void TfoMain::ChooseView(int32_t Tag) {
    for (QToolButton *B : {buMenuView, buSpecView}) {
        B->setText(ViewCaption(Tag));
        B->setProperty("tag", Tag);
        B->setIcon(QIcon(i16_Menu().At(std::min(3 + Tag, i16_Menu().Count() - 1))));
    }
    if (FLock) return;
    (pc1->currentIndex() == 1 ? buSpecView : buMenuView)->click();
}

void TfoMain::BindPages() {
    FPlanning = {&rxPlanning, &rxExtraNeeds, &gx_Menu, &gx_WXNeed, edMenuPQ, buWMDel, buWXDel,
                 [] { return true; }, [this] { return MayDropKeptList(); }, [this] { MarkPlanning(); }};
    FSpecial = {&rxSpecWork, &rxSpecWorkExtras, &gx_Spec, &gx_XSpec, edSpecPQ, buSpecDel, buXSpecDel,
                [] { return SpecCurrent != 0; }, [] { return true; }, [] { SpecWorkModified = true; }};
    for (TPlanPage *P : {&FPlanning, &FSpecial}) {
        P->Persons->SetMin(0);
        P->Persons->ModifFunc = [this, P](TfrCount *) { PagePersonsChanged(*P); };
    }
}

void TfoMain::PageLineSelected(TPlanPage &P) {
    ++FLock;
    TGx &Gx = *P.Gx;
    P.Line = GxFirstSel(Gx) ? Gx.gSelLine : -1;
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
    if (Kind == pkDish) {
        ShowDish(static_cast<uint32_t>(FieldInt(Line, plDish)), ItemQuantity(Line, plPersons));
        return;
    }
    std::u16string Text = FieldStr(Line, plText);
    if (!DlgInput(Text, Kind == pkDay ? u"Dag:" : u"Tekst:", 0)) return;
    if (Kind == pkDay)
        RxReplaceLine(*P.Lines, RxMakeLine({u"", pkDay, Text}, kFieldSep), Gx.gSelLine, -1, -1);
    else
        RxReplaceLine(*P.Lines, std::u16string_view(Text), Gx.gSelLine, plText, -1);
    P.Changed();
    GxUpdate(Gx);
}

void TfoMain::PageAddDay(TPlanPage &P) {
    if (!P.Ready()) return;
    AddDayLine(*P.Lines);
    P.Changed();
    GxUpdateSel(*P.Gx, 6, 0);
}

void TfoMain::PageAddText(TPlanPage &P) {
    std::u16string Text;
    if (!P.Ready() || !DlgInput(Text, u"Tekst:", 0)) return;
    RxAddLine(*P.Lines, RxMakeLine({u"", pkText, Text}, kFieldSep), 0);
    P.Changed();
    GxUpdateSel(*P.Gx, 6, 0);
}

void TfoMain::PageDeleteLine(TPlanPage &P) {
    if (!GxFirstSel(*P.Gx) || !P.MayChangeNeeds()) return;
    RxDeleteLine(*P.Lines, P.Gx->gSelLine);
    P.Changed();
    GxUpdateSel(*P.Gx, 3, 0);
}

void TfoMain::PagePersonsChanged(TPlanPage &P) {
    if (FLock || P.Line < 0) return;
    if (!P.MayChangeNeeds()) {
        GxUpdate(*P.Gx); // shows the old value again
        PageLineSelected(P);
        return;
    }
    const std::u16string Persons = FloatStr(2, P.Persons->GetVal() / 1e4);
    RxReplaceLine(*P.Lines, std::u16string_view(Persons), P.Line, plPersons, -1);
    P.Changed();
    P.Gx->Grid->viewport()->update();
}

void TfoMain::PageExtraAction(TPlanPage &P, uint8_t Act) {
    TGx &Gx = *P.ExtraGx;
    if (Act == gaSelChange) {
        P.ExtraDelete->setEnabled(GxFirstSel(Gx)); // "Wis" needs a line to clear
        return;
    }
    if (Act == gaRowsMoved) P.Changed();
    if (Act != gaDblClick || !GxFirstSel(Gx) || !P.Ready()) return;
    if ((FieldInt(Gx.gSelDataP, 0) & 3) == 0) return; // ingredient lines open in the ingredient editor
    std::u16string Text = FieldStr(Gx.gSelDataP, 1);
    if (!DlgInput(Text, u"Omschrijving:", 0)) return;
    RxReplaceLine(*P.Extras, std::u16string_view(Text), Gx.gSelLine, 1, -1);
    P.Changed();
    GxUpdate(Gx);
}

void TfoMain::PageDeleteExtra(TPlanPage &P) {
    if (!GxFirstSel(*P.ExtraGx) || !P.MayChangeNeeds()) return;
    RxDeleteLine(*P.Extras, P.ExtraGx->gSelLine);
    P.Changed();
    GxUpdateSel(*P.ExtraGx, 3, 0);
}

void TfoMain::MenuAction(TGx *Gx, uint8_t Act) {
    const bool Selected = GxFirstSel(*Gx);
    const uint32_t Dish = Selected ? static_cast<uint32_t>(FieldInt(Gx->gSelDataP, plDish)) : 0;
    switch (Act) {
    case gaSelChange:
        if (!FLock) PageLineSelected(FPlanning);
        break;
    case gaRowsMoved:
        FPlanning.Changed();
        break;
    case gaRowPopup:
        GxPopupItem(acView, u"Bekijken", Selected);
        PopSeparator = true;
        GxPopupItem(acDelete, u"Verwijderen", Selected);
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
        SwitchPage(1);
        GxUpdateSel(gx_SMList, 1, static_cast<int>(Id));
        break;
    }
    case acRate:
        if (Dish && RateDish(Dish)) ReloadDishes(0);
        break;
    default:
        break;
    }
}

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
        // "Klaar!": the dish was made; after its rating it leaves the list.
        if (!Dish || !RateDish(Dish)) break;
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

// --- The dish list (8.2) ----------------------------------------------------------------------------------------------

void TfoMain::FillChoosers() {
    ++FLock;
    std::vector<TBookItem> Books;
    int32_t Selected = 0;
    BookComboItems(Books, 0, 0, Selected);
    cbBooks->clear();
    for (const TBookItem &B : Books)
        cbBooks->addItem(QStr(B.Title), B.BookId);
    cbBooks->setCurrentIndex(0);
    auto Refill = [](QComboBox *Box, std::vector<std::u16string> Items, std::u16string &Filter) {
        const QString Old = Box->currentText();
        Box->clear();
        Box->addItem(QStringLiteral("--- Alle ---"));
        for (const std::u16string &S : Items)
            Box->addItem(QStr(S));
        const int At = Box->findText(Old);
        Box->setCurrentIndex(At > 0 ? At : 0);
        if (At <= 0) Filter.clear();
    };
    std::vector<std::u16string> Items;
    AuthorFilterItems(Items);
    if (!Items.empty() && Items.front() == u"--- Alle ---") Items.erase(Items.begin());
    Refill(cbAuthor, Items, FDishFilter.Author);
    Items.clear();
    CategoryFilterItems(Items);
    if (!Items.empty() && Items.front() == u"--- Alle ---") Items.erase(Items.begin());
    Refill(cbCat, Items, FDishFilter.Category);
    --FLock;
}

void TfoMain::ReloadDishes(uint8_t NewSel, int Param) {
    GxUpdateSel(gx_Dishes, NewSel, Param);
}

void TfoMain::DishSelected() {
    ++FLock;
    FDish = GxFirstSel(gx_Dishes) ? gx_Dishes.gSelLineId : 0;
    ShowDishSide(*htViewer, FDish);
    // No dish, no comment: a search for id 0 would find the first dish's.
    meComment->setPlainText(FDish ? QStr(TextStr(RxFindLine(rxDishComments, FDish, 0))) : QString());
    buStar->setVisible(FDish != 0);
    const int32_t Rating = FDish ? FieldInt(gx_Dishes.gSelDataP, dsRating) : 0;
    buStar->setIcon(QIcon(i16_Grid().At(Rating > 0 ? giStarOn : giStarOff)));
    buStar->setText(QString::number(Rating));
    buStar->setAccessibleName(QStringLiteral("Uw beoordeling: %1 %2").arg(Rating).arg(Rating == 1 ? "ster" : "sterren"));
    buStar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buDishView->setEnabled(FDish != 0);
    buToMenu->setEnabled(FDish != 0);
    --FLock;
}

void TfoMain::DishAction(TGx *Gx, uint8_t Act) {
    const bool Selected = FDish != 0;
    switch (Act) {
    case gaSelChange:
        if (!FLock) DishSelected();
        break;
    case gaRowPopup:
        GxPopupItem(dcView, u"Bekijken", Selected);
        GxPopupItem(dcEdit, u"Bewerken", false);
        GxPopupItem(dcRate, u"Beoordelen", Selected);
        GxPopupItem(dcToMenu, u"Toevoegen aan menu", Selected);
        GxPopupItem(dcExport, u"Exporteren", Selected);
        GxPopupItem(dcForward, u"Doorsturen", Selected);
        PopSeparator = true;
        GxPopupItem(dcDelete, u"Verwijderen", Selected);
        break;
    case dcView:
        ShowDish(FDish, 0);
        break;
    case dcRate:
        if (Selected && RateDish(FDish)) ReloadDishes(0);
        break;
    case dcToMenu:
        AddDishToPlanning();
        break;
    case dcExport:
        if (Selected) DlgCheck(ExportDish(FDish, u""));
        break;
    case dcForward:
        if (Selected) ForwardDish(FDish);
        break;
    case dcDelete:
        if (!Selected || !DlgConfirm(u"Verwijderen van gerecht, zeker weten?")) break;
        DeleteDish(FDish);
        ReloadDishes(3);
        DishSelected();
        break;
    default:
        (void)Gx;
        break;
    }
}

void TfoMain::ApplyIngredientFilter() {
    std::vector<std::u16string> Names;
    for (int K = 0; K < lbIngFilt->count(); ++K)
        Names.push_back(UStr(lbIngFilt->item(K)->text()));
    FDishFilter.SetIngredients(Names);
    const int32_t Old = FDishFilter.IngredientMode;
    FDishFilter.IngredientMode = Names.empty() ? 0 : rbIF2->isChecked() ? 2 : rbIF1->isChecked() ? 1 : 0;
    if (FDishFilter.IngredientMode != Old || FDishFilter.IngredientMode != 0) ReloadDishes(0);
}

void TfoMain::ClearFilters() {
    ++FLock;
    edXDFilt->clear();
    for (QComboBox *B : {cbBooks, cbAuthor, cbStars, cbCat})
        B->setCurrentIndex(0);
    FDishFilter.Book = cbBooks->currentData().toUInt();
    FDishFilter.Author.clear(), FDishFilter.Category.clear();
    FDishFilter.Stars = scAll;
    rbIF0->setChecked(true);
    FDishFilter.IngredientMode = 0;
    --FLock;
    if (FLock == 0) ReloadDishes(3);
}

void TfoMain::AddDishToPlanning() {
    if (!FDish) return;
    if (pc1->currentIndex() == 1) {
        if (!SpecCurrent) return;
        AddPlanningDish(rxSpecWork, FDish);
        SpecWorkModified = true;
        GxUpdateSel(gx_Spec, 6, 0);
        return;
    }
    if (!MayDropKeptList()) return;
    AddPlanningDish(rxPlanning, FDish);
    MarkPlanning();
    GxUpdateSel(gx_Menu, 6, 0);
}

// --- Special menus, extra needs, messages (8.3) -----------------------------------------------------------------------

void TfoMain::SpecialListAction(TGx *Gx, uint8_t Act) {
    switch (Act) {
    case gaSelChange: {
        if (FLock) break;
        ++FLock;
        SelectSpecial(GxFirstSel(*Gx) ? Gx->gSelLineId : 0);
        laSMName->setText(QStr(SpecCurrentName));
        for (QWidget *W : std::initializer_list<QWidget *>{buSMListEdit, buSMListCopy, buSMListDel, buSpecView,
                                                            buSpecTxt, buSpecDate, buSpecToMenu})
            W->setEnabled(SpecCurrent != 0);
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

void TfoMain::SwitchPage(int Page) {
    pc1->setCurrentIndex(Page);
    buSP->setText(Page == 1 ? QStringLiteral("Planning") : QStringLiteral("Speciale menu"));
    buSP->setIcon(QIcon(i16_Grid().At(Page == 1 ? giDay : giNote)));
}

// The window sees its keys before any control in it does, whichever has the focus.
bool TfoMain::eventFilter(QObject *Target, QEvent *Event) {
    if (Event->type() != QEvent::KeyPress) return false;
    auto *W = qobject_cast<QWidget *>(Target);
    if (!W || W->window() != this) return false;
    auto *Key = static_cast<QKeyEvent *>(Event);
    if (Key->key() != Qt::Key_G || !(Key->modifiers() & Qt::ControlModifier)) return false;
    if (DeveloperOn) {
        SetDeveloper(false);
    } else if (Key->modifiers() & Qt::ShiftModifier) {
        const uint32_t Now = TickCount();
        if (FLastGPress && Now - FLastGPress < 221) SetDeveloper(true);
        FLastGPress = Now;
    }
    return true;
}

void TfoMain::SetDeveloper(bool On) {
    DeveloperOn = DeveloperMode = On;
    buDebug->setVisible(On);
    SetBackground(paFind, Panel(On ? 8421631 : 15922421));
}

void TfoMain::DebugMenu() {
    PopNew(nullptr, nullptr, this);
    PopAdd([](int32_t) {
        std::u16string Path;
        if (!DlgOpenFile(Path, u"Select rx file.", u"rx files|*rx|any file|*", false)) return;
        TRxP P;
        if (DlgCheck(RxLoad(P, Path))) return;
        if (XEditRx(P, 1)) DlgCheck(RxSave(P, Path, true));
    }, 0, u"rx file view/edit");
    PopSeparator = true;
    PopAdd([](int32_t) { XEditRx(rxIngs, 0); }, 0, u"Ing data view");
    PopAdd([](int32_t) { XEditRx(rxDishes, 0); }, 0, u"Dish data view");
    PopAdd(
        [](int32_t) {
            if (!SaveListFile()) DlgError(LastError);
        },
        0, u"Save shoplist.rx");
    PopSeparator = true;
    PopAdd([](int32_t) {
        XBuzzRun([] {
            XBuzzLabel(u"Label 1  (press CTRL x to abort)", 1);
            for (int Step = 1; Step <= 10 && !XBuzzAbort; ++Step) {
                XBuzzLabel(u"Label 2 - step " + IntStrNZ(Step), 2);
                for (int K = 0; K < 10 && !XBuzzAbort; ++K) {
                    QThread::msleep(50);
                    QApplication::processEvents();
                }
            }
        }, u"");
    }, 0, u"XBuzz test");
    PopShow();
}
