/*
 * Shows the products beside their areas, with two dialogs behind the list: one to edit or add a
 * product, one to move products to another area. ShowProducts fills the list window, binds its two
 * grids and undoes that afterwards; picking an area sets AreaFilter, which decides the products
 * shown. The dialogs check the input, while EditProduct and MoveProducts fill them, run them and
 * store the result once accepted. Filling is done with FLock raised, so that the controls' change
 * signals are not taken for the user's.
 */
#include "windows/product_windows.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "foundation/user_interface.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/products.h"
#include "records/rx_search.h"
#include "widgets/dialog.h"

// The id of the product last added by EditProduct. It is set only when a new product is stored, so
// it is worth reading only after EditProduct returned true for id 0.
uint32_t NewProductId = 0;

namespace {

TFormPlace ProdsPlace{nullptr, 0, 0, 0, 0, psProducts}, ProdEditPlace{nullptr, 0, 0, 0, 0, psProductEdit},
    ProdMovePlace{nullptr, 0, 0, 0, 0, psProductMove};

// Actions of the two grids' menus.
enum : uint8_t {
    // These arrive in the same Act byte as the grids' own ga events and are handled in the same
    // switch, so their numbers must stay clear of those.
    acEdit = 40,
    acMove = 41,
    acSelectAll = 42,
    acClearInfo = 43,
    acRename = 50,
    acAddArea = 51,
    acDeleteArea = 52
};

// The dialog for one product. It holds no record: EditProduct fills the controls, OkClick only
// decides whether the window may close, and EditProduct then reads the controls again to store
// them. Id is 0 for a new product, and OriDesc then stays empty.
struct TfoProdEdit : QDialog {
    QLabel *laTitle = TitleLabel();
    QLineEdit *edDesc = new QLineEdit, *edPiece = new QLineEdit, *edDensity = new QLineEdit, *edUnits = new QLineEdit,
              *edPacks = new QLineEdit, *edStock = new QLineEdit;
    QCheckBox *cbStaple = new QCheckBox(QStringLiteral("Altijd in &huis (zout, olie): nooit op de lijst"));
    QComboBox *cbArea = new QComboBox, *cbList = new QComboBox, *cbShop = new QComboBox;
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    bool Modif = false;
    int FLock = 0;
    uint32_t Id = 0;
    std::u16string OriDesc;
    TfoProdEdit() {
        NameWindow(this, "TfoProdEdit", u"Product bewerken");
        resize(470, 440);
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{edDesc, "edDesc"},
                               {cbArea, "cbArea"},
                               {cbList, "cbList"},
                               {cbShop, "cbShop"},
                               {edPiece, "edPiece"},
                               {edDensity, "edDensity"},
                               {edUnits, "edUnits"},
                               {edPacks, "edPacks"},
                               {edStock, "edStock"},
                               {cbStaple, "cbStaple"},
                               {buOk, "buOk"},
                               {buCan, "buCan"}})
            W->setObjectName(QString::fromLatin1(Name));
        cbArea->setMaxVisibleItems(16);
        // The position in this list is the stored mode: EditProduct casts the index to TListMode
        // and sets it from the mode's low bits. Reordering the texts would change the meaning of
        // stored products.
        cbList->addItems(
            {QStringLiteral("Kopen"), QStringLiteral("Niet kopen, controleren"), QStringLiteral("Niet op lijst")});
        auto *L = new QVBoxLayout(this);
        L->addWidget(laTitle);
        auto *Form = new QFormLayout;
        Form->addRow(BuddyLabel(QStringLiteral("&Omschrijving:"), edDesc), edDesc);
        Form->addRow(BuddyLabel(QStringLiteral("&Afdeling:"), cbArea), cbArea);
        Form->addRow(BuddyLabel(QStringLiteral("&Shoplijst:"), cbList), cbList);
        // Bought in that shop whatever its area (with several shops on the list).
        Form->addRow(BuddyLabel(QStringLiteral("Vaste &winkel:"), cbShop), cbShop);
        // What it weighs and is sold in, so that the list can add its units up and say which packs to take.
        edPiece->setPlaceholderText(QStringLiteral("150 g"));
        edDensity->setPlaceholderText(QStringLiteral("0,55"));
        edUnits->setPlaceholderText(QStringLiteral("teen 5 g; bol 50 g"));
        edPacks->setPlaceholderText(QStringLiteral("pak 1 kg @ 1,49; zak 500 g"));
        edStock->setPlaceholderText(QStringLiteral("750 g"));
        Form->addRow(BuddyLabel(QStringLiteral("&Gewicht per stuk:"), edPiece), edPiece);
        Form->addRow(BuddyLabel(QStringLiteral("&Dichtheid (g/ml):"), edDensity), edDensity);
        Form->addRow(BuddyLabel(QStringLiteral("&Eenheden:"), edUnits), edUnits);
        Form->addRow(BuddyLabel(QStringLiteral("&Verpakkingen:"), edPacks), edPacks);
        Form->addRow(BuddyLabel(QStringLiteral("Voo&rraad:"), edStock), edStock);
        Form->addRow(QString(), cbStaple);
        L->addLayout(Form);
        L->addStretch();
        L->addLayout(OkCancelRow(buOk, buCan));
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buOk, &QPushButton::clicked, this, [this] { OkClick(); });
        connect(edDesc, &QLineEdit::textChanged, this, [this] { Modif1(); });
        connect(cbArea, &QComboBox::currentIndexChanged, this, [this] { Modif1(); });
        connect(cbList, &QComboBox::currentIndexChanged, this, [this] { Modif1(); });
        connect(cbShop, &QComboBox::currentIndexChanged, this, [this] { Modif1(); });
        for (QLineEdit *E : {edPiece, edDensity, edUnits, edPacks, edStock})
            connect(E, &QLineEdit::textChanged, this, [this] { Modif1(); });
        connect(cbStaple, &QCheckBox::toggled, this, [this] { Modif1(); });
    }
    // The facts, packs and stock as typed; false, the box chosen and the fault told, when one cannot be read.
    bool ReadFacts(TProductFacts &F, std::vector<TProductPack> &Packs, Quantity &Stock, std::u16string &StockUnit) {
        const auto Fail = [](QLineEdit *E, std::u16string Why) {
            DlgError(Why);
            E->setFocus();
            E->selectAll();
            return false;
        };
        // Splits at semicolons and drops empty pieces: "teen 5 g; ; bol 50 g" gives "teen 5 g" and
        // "bol 50 g", and a semicolon at the end does no harm.
        const auto Parts = [](const QString &Text) {
            std::vector<std::u16string> Out;
            for (const QString &P : Text.split(u';'))
                if (!P.trimmed().isEmpty()) Out.push_back(UStr(P.trimmed()));
            return Out;
        };
        F = TProductFacts();
        // An empty weight keeps the default of TProductFacts. The density below goes to its reader
        // even when empty, without such a test.
        if (const std::u16string T = UStr(edPiece->text().trimmed()); !T.empty() && !ReadGrams(T, F.PieceGrams))
            return Fail(edPiece, u"Gewicht per stuk niet begrepen: schrijf bijvoorbeeld \"150 g\".");
        if (!ReadTypedQuantity(UStr(edDensity->text().trimmed()), F.Density))
            return Fail(edDensity, u"Dichtheid niet begrepen: schrijf bijvoorbeeld \"0,55\" (gram per ml).");
        for (const std::u16string &P : Parts(edUnits->text())) {
            TNamedWeight Weight;
            if (!ReadUnitWeight(P, Weight)) return Fail(edUnits, LastError);
            F.Named.push_back(Weight);
        }
        Packs.clear();
        for (const std::u16string &P : Parts(edPacks->text())) {
            TProductPack Pack;
            if (!ReadProductPack(P, Pack)) return Fail(edPacks, LastError);
            Packs.push_back(Pack);
        }
        // An empty box means no stock: 0 without a unit.
        Stock = 0, StockUnit.clear();
        if (const std::u16string T = UStr(edStock->text().trimmed());
            !T.empty() && !ReadAmountWithUnit(T, Stock, StockUnit))
            return Fail(edStock, u"Voorraad niet begrepen: schrijf bijvoorbeeld \"750 g\" of \"3\".");
        return true;
    }
    // Writes the facts in the notation that ReadFacts reads, because every box is read again on
    // OK, also when it was not touched. A change of notation has to be made in both. A piece
    // weight or stock of 0 leaves its box empty.
    void ShowFacts(int32_t Index) {
        const TProductFacts F = ProductFactsOf(Index);
        const TProductStock S = ProductStock(Index);
        edPiece->setText(F.PieceGrams ? QStr(TypedQuantityText(F.PieceGrams) + u" g") : QString());
        edDensity->setText(QStr(TypedQuantityText(F.Density)));
        QStringList Units, PackTexts;
        for (const TNamedWeight &N : F.Named)
            Units << QStr(N.Unit + u" " + TypedQuantityText(N.Grams) + u" g");
        for (const TProductPack &P : ProductPacks(Index))
            PackTexts << QStr(ProductPackText(P));
        edUnits->setText(Units.join(QStringLiteral("; ")));
        edPacks->setText(PackTexts.join(QStringLiteral("; ")));
        edStock->setText(S.Amount ? QStr(TypedQuantityText(S.Amount) + (S.Unit.empty() ? u"" : u" " + S.Unit))
                                  : QString());
        cbStaple->setChecked(S.Staple);
        ShowShop(ProductShop(Index));
    }
    // The shops to choose from (their names; the first: none, the area's), Shop chosen.
    void ShowShop(const std::u16string &Shop) {
        // Clearing and refilling raise currentIndexChanged, so callers keep FLock up to stop
        // Modif1 from counting this as an edit.
        cbShop->clear();
        cbShop->addItem(QStringLiteral("(volgens de afdeling)"), QString());
        for (int32_t K = 0; K < kMaxShops; ++K)
            cbShop->addItem(QStr(ShopName(K)), QStr(ShopName(K)));
        // A shop that is no longer there stays as it was kept until another is chosen.
        if (!Shop.empty() && cbShop->findData(QStr(Shop)) < 0) cbShop->addItem(QStr(Shop), QStr(Shop));
        // An empty Shop finds the first item, whose data is empty too. The max turns a -1 for not
        // found into that same item.
        cbShop->setCurrentIndex(std::max(0, cbShop->findData(QStr(Shop))));
    }
    void OkRule() { buOk->setEnabled(!edDesc->text().trimmed().isEmpty() && ChosenArea(cbArea) != 0); }
    // The first real change switches the buttons through DlgOkCan, once. OkRule has to come after
    // it, as it may disable OK again when the name or the area is missing.
    void Modif1() {
        if (FLock) return;
        if (!Modif) DlgOkCan(buOk, buCan, true, true);
        Modif = true;
        OkRule();
    }
    // Closes the window only when the name, the area and all facts are usable. What is read here
    // is dropped; this is the test that lets EditProduct read the same boxes after closing. A
    // failure leaves the window open with the input intact.
    void OkClick() {
        const std::u16string Desc = UStr(edDesc->text().trimmed());
        if (Desc.empty() || !ChosenArea(cbArea)) return;
        TProductFacts F;
        std::vector<TProductPack> Packs;
        Quantity Stock = 0;
        std::u16string Unit;
        if (!ReadFacts(F, Packs, Stock, Unit)) return;
        // A change of letter case alone is the product's own name still.
        if (!ProductNameFree(Desc, Id)) {
            DlgError(u"Omschrijving is reeds in gebruik!");
            return;
        }
        accept();
    }
};

struct TfoProdMove : QDialog {
    QLabel *laTitle = TitleLabel();
    QComboBox *cbArea = new QComboBox;
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    int FLock = 0;
    bool Modif = false;
    TfoProdMove() {
        NameWindow(this, "TfoProdMove", u"Afdeling wijzigen");
        resize(363, 234);
        cbArea->setMaxVisibleItems(16);
        auto *L = new QVBoxLayout(this);
        L->addWidget(laTitle);
        auto *Form = new QFormLayout;
        Form->addRow(BuddyLabel(QStringLiteral("&Afdeling:"), cbArea), cbArea);
        L->addLayout(Form);
        L->addStretch();
        L->addLayout(OkCancelRow(buOk, buCan));
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        // Accepting needs a chosen area: 0 means none, and moving products to no area is not
        // offered here.
        connect(buOk, &QPushButton::clicked, this, [this] {
            if (ChosenArea(cbArea)) accept();
        });
        connect(cbArea, &QComboBox::currentIndexChanged, this, [this] {
            if (FLock) return;
            if (!Modif) DlgOkCan(buOk, buCan, true, true);
            Modif = true;
            buOk->setEnabled(ChosenArea(cbArea) != 0);
        });
    }
};

struct TfoProds : QDialog {
    TkoGrid *grid_Areas = new TkoGrid, *grid_Prods = new TkoGrid;
    TGx gx_Areas, gx_Prods;
    // The window's own list of the areas in shop order, which gx_Areas shows. It is apart from
    // rxAreas, so a change there has to be repeated here or fetched with RebuildAreas.
    TRxP rxSA1;
    QPushButton *buUndef = new QPushButton(QStringLiteral("Undefined")),
                *buProdAdd = new QPushButton(QStringLiteral("+")), *buRFClr = new QPushButton(QStringLiteral("X")),
                *buOk = new QPushButton, *buCan = new QPushButton;
    QLineEdit *edXFilt = new QLineEdit;
    int FLock = 0;
    bool Modif = false;
    int32_t AreaFilter = 0; // 0 every product, -1 those without area, else that area's id
    TfoProds() {
        NameWindow(this, "TfoProds", u"Producten");
        resize(619, 503);
        grid_Areas->setAccessibleName(QStringLiteral("Afdelingen"));
        grid_Prods->setAccessibleName(QStringLiteral("Producten"));
        buUndef->setAccessibleName(QStringLiteral("Producten zonder afdeling"));
        buUndef->setToolTip(QStringLiteral("de producten zonder afdeling tonen"));
        buProdAdd->setAccessibleName(QStringLiteral("Product toevoegen"));
        buProdAdd->setToolTip(QStringLiteral("een nieuw product toevoegen"));
        buRFClr->setFixedWidth(32);
        buProdAdd->setFixedWidth(32);
        buRFClr->setAccessibleName(QStringLiteral("Filter wissen"));
        buRFClr->setToolTip(QStringLiteral("het filter en de gekozen afdeling wissen"));
        auto *Areas = new QGroupBox(QStringLiteral("Afdelingen"));
        auto *AL = new QVBoxLayout(Areas);
        AL->addWidget(grid_Areas, 1);
        AL->addWidget(buUndef);
        auto *Prods = new QGroupBox(QStringLiteral("Producten"));
        auto *PL = new QVBoxLayout(Prods);
        auto *Top = new QHBoxLayout;
        Top->addStretch();
        Top->addWidget(buProdAdd);
        PL->addLayout(Top);
        PL->addWidget(grid_Prods, 1);
        auto *Filter = new QHBoxLayout;
        Filter->addWidget(BuddyLabel(QStringLiteral("&Filter:"), edXFilt));
        Filter->addWidget(edXFilt, 1);
        Filter->addWidget(buRFClr);
        PL->addLayout(Filter);
        auto *Row = new QHBoxLayout;
        Row->addWidget(Areas, 2);
        Row->addWidget(Prods, 3);
        auto *L = new QVBoxLayout(this);
        L->addLayout(Row, 1);
        L->addLayout(OkCancelRow(buOk, buCan));
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
    }
    ~TfoProds() override {
        GxDone(gx_Areas);
        GxDone(gx_Prods);
        RxFree(rxSA1);
    }
    // Copies the ids out first, so that callers can change products without disturbing the walk
    // through the selection.
    std::vector<uint32_t> SelectedProducts() {
        std::vector<uint32_t> Ids;
        for (bool More = GxFirstSel(gx_Prods); More; More = GxNextSel(gx_Prods))
            Ids.push_back(gx_Prods.gSelLineId);
        return Ids;
    }
    void ProductAction(uint8_t Act);
    void AreaAction(uint8_t Act);
    void RebuildAreas(uint8_t NewSel, int Param) {
        ShopAreasList(rxSA1, 0);
        GxUpdateSel(gx_Areas, NewSel, Param);
    }
};

void TfoProds::ProductAction(uint8_t Act) {
    const int Selected = static_cast<int>(SelectedProducts().size());
    switch (Act) {
    case gaRowPopup:
        GxPopupItem(acEdit, u"Bewerken", Selected == 1);
        GxPopupItem(acMove, u"Wijzigen afdeling", Selected > 0);
        PopSeparator = true;
        GxPopupItem(acSelectAll, DialogLanguage == 1 ? u"Selecteer alles" : u"Select all", true,
                    QKeySequence::SelectAll);
        PopSeparator = true;
        GxPopupItem(acClearInfo, u"Verwijder info", Selected > 0);
        break;
    case gaDblClick:
    case acEdit:
        // Counting the selection has walked past its end, so GxFirstSel goes back to the one
        // selected product before its id is read.
        if (Selected == 1 && GxFirstSel(gx_Prods) && EditProduct(gx_Prods.gSelLineId, 0, u"")) GxUpdate(gx_Prods);
        break;
    case acMove:
        if (MoveProducts(SelectedProducts())) GxUpdate(gx_Prods);
        break;
    case acSelectAll:
        grid_Prods->Select(-1, 1);
        grid_Prods->viewport()->update();
        break;
    case acClearInfo: {
        if (!Selected || !DlgConfirm(u"Verwijderen info van " + IntStrNZ(Selected) + u" product(en)!\r\nZeker weten?"))
            break;
        // Despite the menu's wording, this loop only sets each product's area to 0. Such products
        // are then found with the button for products without area.
        for (uint32_t Id : SelectedProducts())
            SetProductArea(Id, 0);
        GxUpdate(gx_Prods);
        break;
    }
    default:
        break;
    }
}

void TfoProds::AreaAction(uint8_t Act) {
    const bool Selected = GxFirstSel(gx_Areas);
    const uint32_t Area = Selected ? gx_Areas.gSelLineId : 0;
    switch (Act) {
    case gaSelChange:
        // While FLock is up the filter is left alone: the code that raised it sets AreaFilter
        // itself.
        if (FLock) break;
        AreaFilter = static_cast<int32_t>(Area);
        GxUpdate(gx_Prods);
        break;
    case gaRowPopup:
        GxPopupItem(acRename, u"Naam wijzigen", Selected);
        GxPopupItem(acAddArea, u"Afdeling toevoegen", RxCount(rxAreas, 0) < kMaxAreas);
        // Areas with an id up to kStandardAreaCount cannot be deleted. This covers the case
        // without a selection too, where Area is 0.
        GxPopupItem(acDeleteArea, u"Afdeling verwijderen", Area > kStandardAreaCount);
        break;
    case gaDblClick:
    case acRename: {
        if (!Selected) break;
        std::u16string Name = FieldStr(gx_Areas.gSelDataP, arName);
        if (!DlgInput(Name, u"Afdeling:", diNeedsText)) break;
        RenameArea(Area, Name);
        // RenameArea changes the real area; the same name is put in the window's list here, which
        // saves a rebuild and keeps the selection.
        RxReplaceLine(rxSA1, std::u16string_view(Name), gx_Areas.gSelLine, arName, -1);
        grid_Areas->viewport()->update();
        break;
    }
    case acAddArea: {
        if (RxCount(rxAreas, 0) >= kMaxAreas) break;
        std::u16string Name;
        if (!DlgInput(Name, u"Nieuwe afdeling:", diNeedsText)) break;
        // AddArea gives 0 when nothing was added; otherwise the list is rebuilt with the new area
        // selected.
        if (const uint32_t Id = AddArea(Name)) RebuildAreas(1, static_cast<int>(Id));
        break;
    }
    case acDeleteArea: {
        if (Area <= kStandardAreaCount) break;
        if (const int32_t N = ProductsInArea(Area);
            N > 0 && !DlgConfirm(u"Afdeling bevat " + IntStrNZ(N) + u" product(en)!\r\nZeker weten?"))
            break;
        DeleteArea(Area);
        RebuildAreas(3, 0);
        // The filter may still hold the id of the deleted area, which would leave the product list
        // empty.
        AreaFilter = 0;
        GxUpdate(gx_Prods);
        break;
    }
    case gaRowsMoved:
        // The new order is passed on at once, not when the window closes, so Cancel does not undo
        // it. This is the one place that sets Modif, so ShowProducts returns true only after areas
        // were moved.
        SetShopAreaOrder(rxSA1, 0);
        Modif = true;
        break;
    default:
        break;
    }
}

} // namespace

// Each item carries its area's id as data. An AreaId that is not in the list, such as 0, gives
// index -1: nothing chosen, which ChosenArea reports as 0. The signals are blocked, so filling
// never counts as an edit.
void FillAreaChooser(QComboBox *Box, uint32_t AreaId) {
    const QSignalBlocker Quiet(Box);
    Box->clear();
    for (int32_t A = 0; A < RxCount(rxAreas, 0); ++A)
        Box->addItem(QStr(AreaName(A)), AreaIdAt(A));
    Box->setCurrentIndex(Box->findData(AreaId));
}

uint32_t ChosenArea(const QComboBox *Box) {
    return Box->currentIndex() < 0 ? 0 : Box->currentData().toUInt();
}

// Edits the product Id, or adds one when Id is 0. Area and Name count only when adding: Area is
// then the proposed area, and a Name that is not empty cannot be changed in the window. An
// existing product brings its own. True means that OK was accepted.
bool EditProduct(uint32_t Id, uint32_t Area, std::u16string_view Name) {
    auto *W = static_cast<TfoProdEdit *>(FormGet(ProdEditPlace, [] { return new TfoProdEdit; }));
    ++W->FLock;
    W->OriDesc.clear();
    W->Id = Id;
    DlgOkCan(W->buOk, W->buCan, Id == 0, true);
    W->edDesc->setReadOnly(false);
    int32_t Mode = lmBuy;
    if (Id) {
        const int32_t Index = RxFindIndex(rxProducts, Id, 0);
        if (Index < 0) {
            --W->FLock;
            return false;
        }
        const TTextPtr Line = RxLineAt(rxProducts, Index);
        Mode = FieldInt(Line, prMode);
        Area = static_cast<uint32_t>(FieldInt(Line, prArea));
        W->OriDesc = FieldStr(Line, prName);
        W->edDesc->setText(QStr(W->OriDesc));
        W->ShowFacts(Index);
        // A product without area counts as incomplete. Its name is locked while the area is still
        // to be chosen, and the buttons start as if something had changed.
        if (Area) {
            W->laTitle->setText(QStringLiteral("Product bewerken"));
            TitleWindow(W, u"Product bewerken");
        } else {
            W->laTitle->setText(QStringLiteral("Product onvolledig"));
            TitleWindow(W, u"Product onvolledig");
            W->edDesc->setReadOnly(true);
            DlgOkCan(W->buOk, W->buCan, true, true);
        }
    } else {
        for (QLineEdit *E : {W->edPiece, W->edDensity, W->edUnits, W->edPacks, W->edStock})
            E->clear();
        W->cbStaple->setChecked(false);
        W->ShowShop(u"");
        W->edDesc->setText(QStr(Name));
        W->edDesc->setReadOnly(!Name.empty());
        W->laTitle->setText(QStringLiteral("Product toevoegen"));
        TitleWindow(W, u"Product toevoegen");
    }
    // Only now is Area final, since an existing product has replaced the value that was passed in.
    FillAreaChooser(W->cbArea, Area);
    // Keeps the low two bits and limits them to the three choices: mode 5 gives 1, mode 3 gives 2.
    W->cbList->setCurrentIndex(std::min(Mode & 3, 2));
    // Modif is cleared and OK set while the lock is still up, so the dialog starts as unchanged
    // whatever the filling did.
    W->Modif = false;
    W->OkRule();
    --W->FLock;
    const bool Ok = W->exec() == QDialog::Accepted;
    int32_t Kept = 0;
    const std::u16string OldName = W->OriDesc;
    if (Ok) {
        const std::u16string Desc = UStr(W->edDesc->text().trimmed());
        // A new name reaches the recipes, the needs and the menus that name the product.
        if (Id && Desc != OldName) Kept = RenameProduct(Id, Desc);
        const uint32_t Stored =
            StoreProduct(Id, static_cast<TListMode>(W->cbList->currentIndex()), ChosenArea(W->cbArea), Desc);
        if (!Id) NewProductId = Stored;
        TProductFacts F;
        std::vector<TProductPack> Packs;
        Quantity Stock = 0;
        std::u16string Unit;
        // The facts are set by line index, which a new product has only after it was stored; hence
        // the search by the id that StoreProduct returned.
        if (const int32_t Index = RxFindIndex(rxProducts, Stored, 0);
            Index >= 0 && W->ReadFacts(F, Packs, Stock, Unit)) {
            SetProductFacts(Index, F);
            SetProductPacks(Index, Packs);
            SetProductStock(Index, Stock, Unit);
            SetProductStaple(Index, W->cbStaple->isChecked());
            SetProductShop(Index, UStr(W->cbShop->currentData().toString()));
        }
    }
    // Released after the last control was read. OldName is a copy for that reason: the message
    // below still needs it.
    FormRelease(ProdEditPlace);
    if (Kept > 0)
        DlgInfoFmt(u"%d gerecht(en) uit gepubliceerde boeken houden de naam \"%s\"; ze vinden het product onder die "
                   u"naam.",
                   {IntStrNZ(Kept), OldName});
    return Ok;
}

bool MoveProducts(const std::vector<uint32_t> &Ids) {
    if (Ids.empty()) return false;
    auto *W = static_cast<TfoProdMove *>(FormGet(ProdMovePlace, [] { return new TfoProdMove; }));
    ++W->FLock;
    W->laTitle->setText(Ids.size() == 1 ? QStringLiteral("Afdeling wijzigen van 1 product")
                                        : QStringLiteral("Afdeling wijzigen van %1 producten").arg(Ids.size()));
    // The area they share, or none when they differ.
    int64_t Shared = -1;
    // -1 means that no product was seen yet. Areas 3, 3, 5, 5 give 3, 3, 0, 0: once they differ it
    // stays 0, because 0 never equals a real area. The chooser then starts empty.
    for (uint32_t Id : Ids) {
        const int32_t Area = RxItemInt(rxProducts, RxFindIndex(rxProducts, Id, 0), prArea, -1);
        Shared = Shared == -1 || Shared == Area ? Area : 0;
    }
    FillAreaChooser(W->cbArea, static_cast<uint32_t>(std::max<int64_t>(Shared, 0)));
    DlgOkCan(W->buOk, W->buCan, false, true);
    // Follows the chooser: OK is available at once when the products share an area, otherwise
    // after one is picked.
    W->buOk->setEnabled(ChosenArea(W->cbArea) != 0);
    W->Modif = false;
    --W->FLock;
    const bool Ok = W->exec() == QDialog::Accepted && ChosenArea(W->cbArea) != 0;
    if (Ok)
        for (uint32_t Id : Ids)
            SetProductArea(Id, ChosenArea(W->cbArea));
    FormRelease(ProdMovePlace);
    return Ok;
}

// Runs the window once. The lists are filled and the grids bound with FLock up; after exec
// everything bound here is undone, so that the next run starts anew. The result of exec is
// ignored, since changes are stored as they are made; the return value tells whether the areas
// were reordered.
bool ShowProducts() {
    auto *W = static_cast<TfoProds *>(FormGet(ProdsPlace, [] { return new TfoProds; }));
    ++W->FLock;
    W->Modif = false;
    W->AreaFilter = 0;
    ShopAreasList(W->rxSA1, 0);
    static TGxTable Areas, Prods;
    // The tables are filled again on each run, so the Id column follows DeveloperMode as it is
    // now.
    Areas = {GxGridDef(0x7811), GxColumnDef(u"Id", 4, DeveloperMode ? 0 : cfHidden), GxFieldDef(-2, ffNumber),
             GxColumnDef(u"Omschrijving", -10), GxFieldDef(arName)};
    Prods = {GxGridDef(0x5002), GxColumnDef(u"Product", -10, cfDefaultSort), GxFieldDef(prName, ffLoose)};
    Prods[2].drwId = 1; // the filter box filters the names
    GxInit(
        W->gx_Areas, W->grid_Areas, Areas, [W](TGx *, uint8_t A) { W->AreaAction(A); }, &W->rxSA1);
    GxInit(
        W->gx_Prods, W->grid_Prods, Prods, [W](TGx *, uint8_t A) { W->ProductAction(A); }, &rxProducts);
    W->gx_Prods.gSetFC = [](TGx *G) {
        if (FieldInt(G->HitDataPtr, prArea) == 0) G->gFontColIdx = 1;
    };
    // Works beside the filter box. An AreaFilter of 0 lets every product through, -1 only those
    // with area 0, and 4 only those of area 4.
    W->gx_Prods.gCustFilt = [W](TGx *, TTextPtr Line, int) {
        const int32_t Area = FieldInt(Line, prArea);
        return W->AreaFilter == 0 || (W->AreaFilter < 0 ? Area == 0 : Area == W->AreaFilter);
    };
    GxBindFilterEdit(W->gx_Prods, W->edXFilt, false);
    // The handler below holds a reference to this local, so its connection must be gone before the
    // function returns.
    bool EditLock = false;
    QObject::connect(W->edXFilt, &QLineEdit::textChanged, W, [W, &EditLock] {
        if (W->FLock) return;
        W->gx_Prods.gNewSel = 4; // the first row
        GxEditChange(W->edXFilt, EditLock);
    });
    QObject::connect(W->buRFClr, &QPushButton::clicked, W, [W] {
        // The lock silences the text handler while the box is emptied, so the product list is not
        // refreshed for it halfway.
        ++W->FLock;
        W->edXFilt->clear();
        --W->FLock;
        GxUpdateSel(W->gx_Areas, 3, 0); // no area chosen: every product
        W->AreaFilter = 0;
        GxUpdate(W->gx_Prods);
    });
    QObject::connect(W->buUndef, &QPushButton::clicked, W, [W] {
        // Dropping the area selection would make AreaAction set the filter to 0 and refresh the
        // list for nothing; with the lock up, only the -1 below takes effect.
        ++W->FLock;
        GxUpdateSel(W->gx_Areas, 3, 0);
        --W->FLock;
        W->AreaFilter = -1;
        GxUpdate(W->gx_Prods);
    });
    QObject::connect(W->buProdAdd, &QPushButton::clicked, W, [W] {
        // The area in view is proposed for the new product. A filter of -1 becomes 0 through the
        // max, so no area is chosen then.
        if (!EditProduct(0, static_cast<uint32_t>(std::max(W->AreaFilter, 0)), u"")) return;
        GxUpdateSel(W->gx_Prods, 1, static_cast<int>(NewProductId));
    });
    DlgOkCan(W->buOk, W->buCan, false, true);
    GxUpdateSel(W->gx_Areas, 3, 0);
    GxUpdateSel(W->gx_Prods, 3, 0);
    --W->FLock;
    W->exec();
    const bool Changed = W->Modif;
    // Undoes the connections made above. Left in place, they would act a second time if the same
    // window is used again, and the text handler would reach an EditLock that no longer exists.
    for (QObject *Sender : std::initializer_list<QObject *>{W->edXFilt, W->buRFClr, W->buUndef, W->buProdAdd})
        QObject::disconnect(Sender, nullptr, W, nullptr);
    // The grids go first, because gx_Areas was given the address of rxSA1.
    GxDone(W->gx_Areas);
    GxDone(W->gx_Prods);
    RxFree(W->rxSA1);
    FormRelease(ProdsPlace);
    return Changed;
}
