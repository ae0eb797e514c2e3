#include "windows/ingredient_editor.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/user_interface.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/products.h"
#include "kitchen/units.h"
#include "records/rx_make_line.h"
#include "widgets/dialog.h"
#include "windows/product_windows.h"

bool IngredientAddAnother = false;

namespace {

TFormPlace IngEditPlace{nullptr, 0, 0, 0, 0, psIngredient};

// Fields of an ingredient line.
enum : int32_t { ilFlags = 0, ilName = 1, ilAmount = 2, ilUnit = 3 };

// The linking mode chosen in developer mode ("1 Filter" until then), kept between uses in a run.
int IngEditMode = 1;

struct TfoIngEdit : QDialog {
    QLabel *laTitle = TitleLabel();
    QLineEdit *edFilt = new QLineEdit, *edProd = new QLineEdit, *edQuant = new QLineEdit, *edUnit = new QLineEdit;
    QPushButton *buFClr = new QPushButton(QStringLiteral("X")), *buOk2 = new QPushButton(QStringLiteral("Ok + Add")),
                *buOk = new QPushButton, *buCan = new QPushButton;
    QComboBox *cbEdMode = new QComboBox;
    TkoGrid *grid_Prods = new TkoGrid, *grid_Units = new TkoGrid;
    TGx gx_Prods, gx_Units;
    TGxTable ProdTable, UnitTable;
    bool New = false, Modif = false, EditLock = false;
    int FLock = 0;

    TfoIngEdit() {
        NameWindow(this, "TfoIngEdit", u"Ingrediënt bewerken");
        resize(584, 411);
        cbEdMode->addItems({QStringLiteral("0 None"), QStringLiteral("1 Filter"), QStringLiteral("2 Autofill")});
        cbEdMode->setCurrentIndex(1);
        cbEdMode->setAccessibleName(QStringLiteral("Invulwijze"));
        grid_Prods->setAccessibleName(QStringLiteral("Producten"));
        grid_Units->setAccessibleName(QStringLiteral("Eenheden"));
        buFClr->setFixedWidth(32);
        buFClr->setAccessibleName(QStringLiteral("Filter en product wissen"));
        buFClr->setToolTip(QStringLiteral("het filter en het product wissen"));
        buOk2->setToolTip(QStringLiteral("deze regel nemen en meteen een volgende toevoegen"));
        // The lists are picked from with the mouse; the keyboard goes through the boxes they follow.
        grid_Prods->setFocusPolicy(Qt::ClickFocus);
        grid_Units->setFocusPolicy(Qt::ClickFocus);
        auto *Grid = new QGridLayout;
        auto *Filter = new QHBoxLayout;
        Filter->addWidget(edFilt, 1);
        Filter->addWidget(buFClr);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Filter:"), edFilt), 0, 0);
        Grid->addLayout(Filter, 0, 1);
        Grid->addWidget(grid_Prods, 1, 0, 1, 2);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Product:"), edProd), 2, 0);
        Grid->addWidget(edProd, 2, 1);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Hoeveelheid:"), edQuant), 0, 2);
        Grid->addWidget(edQuant, 0, 3);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Eenheid:"), edUnit), 1, 2, Qt::AlignTop);
        auto *Unit = new QVBoxLayout;
        Unit->addWidget(edUnit);
        Unit->addWidget(grid_Units, 1);
        Grid->addLayout(Unit, 1, 3, 2, 1);
        Grid->setColumnStretch(1, 3);
        Grid->setColumnStretch(3, 2);
        auto *Buttons = new QHBoxLayout;
        Buttons->addWidget(cbEdMode);
        Buttons->addStretch();
        Buttons->addWidget(buOk2);
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addWidget(laTitle);
        L->addLayout(Grid, 1);
        L->addLayout(Buttons);
        setTabOrder(edFilt, edProd);
        setTabOrder(edProd, edQuant);
        setTabOrder(edQuant, edUnit);

        ProdTable = {GxGridDef(0x0001), GxColumnDef(u"Product", -10), GxFieldDef(prName, ffLoose)};
        ProdTable[2].drwId = 1; // the filter box filters the names
        UnitTable = {GxGridDef(0x0001), GxColumnDef(u"Unit", -10), GxFieldDef(0)};
        GxInit(
            gx_Prods, grid_Prods, ProdTable, [this](TGx *G, uint8_t A) { GridAction(*G, A); }, &rxProducts);
        gx_Prods.gSetFC = [](TGx *G) {
            if (FieldInt(G->HitDataPtr, prArea) == 0) G->gFontColIdx = 2;
        };
        GxInit(
            gx_Units, grid_Units, UnitTable, [this](TGx *G, uint8_t A) { GridAction(*G, A); }, &rxUnitNames);
        GxBindFilterEdit(gx_Prods, edFilt, false);

        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buOk, &QPushButton::clicked, this, [this] { OkClick(false); });
        connect(buOk2, &QPushButton::clicked, this, [this] { OkClick(true); });
        connect(buFClr, &QPushButton::clicked, this, [this] {
            edFilt->clear();
            edProd->clear();
        });
        connect(edFilt, &QLineEdit::textChanged, this, [this] {
            if (FLock) return;
            gx_Prods.gNewSel = 5; // keep the chosen product, or take the first one left
            GxEditChange(edFilt, EditLock);
            // The product follows the filter: with no product left the typed text is the product, never a match
            // the filter has left behind.
            if (!GxFirstSel(gx_Prods) && !edFilt->text().trimmed().isEmpty()) edProd->setText(edFilt->text().trimmed());
        });
        for (QLineEdit *Linked : {edProd, edUnit})
            connect(Linked, &QLineEdit::textChanged, this, [this, Linked] {
                if (!FLock && GxEditChange(Linked, EditLock)) Modif1();
            });
        connect(edQuant, &QLineEdit::textChanged, this, [this] { Modif1(); });
        connect(cbEdMode, &QComboBox::currentIndexChanged, this, [this] {
            if (FLock) return;
            IngEditMode = cbEdMode->currentIndex();
            ApplyEditMode();
        });
    }
    ~TfoIngEdit() override {
        GxDone(gx_Prods);
        GxDone(gx_Units);
    }

    void GridAction(TGx &Gx, uint8_t Act) {
        if (Act == gaSelChange && GxEditFromSel(Gx, EditLock)) Modif1();
        if (Act == gaDblClick && &Gx == &gx_Prods && buOk->isEnabled()) edQuant->setFocus();
    }
    // Links the product and unit boxes to their lists in the chosen mode; linking empties the boxes.
    void ApplyEditMode() {
        ++FLock;
        const int Mode = cbEdMode->currentIndex();
        GxBindSearchEdit(gx_Prods, edProd, prName, Mode);
        GxBindSearchEdit(gx_Units, edUnit, 0, Mode);
        GxUpdateSel(gx_Prods, 3, 0);
        GxUpdateSel(gx_Units, 3, 0);
        --FLock;
    }
    void OkRule() {
        buOk->setEnabled(!edProd->text().trimmed().isEmpty());
        buOk2->setEnabled(buOk->isEnabled());
    }
    void Modif1() {
        if (FLock) return;
        if (!Modif) DlgOkCan(buOk, buCan, true, true);
        Modif = true;
        OkRule();
    }
    void OkClick(bool AddAnother) {
        const std::u16string Name = UStr(edProd->text().trimmed());
        if (Name.empty()) return;
        // An amount that cannot be read never becomes 0 or 1 on the list.
        Quantity Amount = 0;
        if (!ReadTypedQuantity(UStr(edQuant->text()), Amount)) {
            DlgError(LastError);
            edQuant->setFocus();
            return;
        }
        if (AddAnother) IngredientAddAnother = true;
        const int32_t Index = FindProduct(Name.c_str());
        if (Index >= 0 && FieldInt(RxLineAt(rxProducts, Index), prArea) != 0) {
            accept();
            return;
        }
        // Completed in the product editor first; cancelled there, this editor stays open with its input.
        const bool Saved = Index >= 0 ? EditProduct(RxLineId(rxProducts, Index), 0, u"") : EditProduct(0, 0, Name);
        if (Saved) {
            accept();
            return;
        }
        IngredientAddAnother = false;
    }
};

} // namespace

bool EditIngredient(std::u16string &Line) {
    if (!Line.empty() && (FieldInt(Line.c_str(), ilFlags) & 3) != 0) return false; // text lines are not edited here
    auto *W = static_cast<TfoIngEdit *>(FormGet(IngEditPlace, [] { return new TfoIngEdit; }));
    ++W->FLock;
    BuildUnitNames();
    W->cbEdMode->setVisible(DeveloperMode);
    W->cbEdMode->setCurrentIndex(IngEditMode);
    IngredientAddAnother = false;
    W->New = Line.empty();
    W->buOk2->setVisible(W->New);
    W->laTitle->setText(W->New ? QStringLiteral("Ingredient toevoegen") : QStringLiteral("Ingredient bewerken"));
    TitleWindow(W, UStr(W->laTitle->text()));
    DlgOkCan(W->buOk, W->buCan, W->New, true);
    W->edFilt->clear();
    W->ApplyEditMode();
    const TTextPtr P = Line.c_str();
    W->edProd->setText(QStr(FieldStr(P, ilName)));
    // The amount shown as a cook types it, so that Ok reads back the same amount.
    W->edQuant->setText(QStr(TypedQuantityText(ItemQuantity(P, ilAmount))));
    W->edUnit->setText(QStr(FieldStr(P, ilUnit)));
    W->Modif = false;
    W->OkRule();
    --W->FLock;
    W->edFilt->setFocus();
    const bool Ok = W->exec() == QDialog::Accepted;
    if (Ok) {
        Quantity Amount = 0;
        ReadTypedQuantity(UStr(W->edQuant->text()), Amount); // read before Ok was taken
        const std::u16string Unit = UStr(W->edUnit->text().trimmed());
        Line =
            RxMakeLine({FieldInt(P, ilFlags), UStr(W->edProd->text().trimmed()), QuantityStr(Amount), Unit}, kFieldSep);
        Quantity Base = 0;
        int32_t Type = 0;
        ParseUnit(Unit, 0, Base, Type); // a unit typed for the first time joins the list
    } else {
        IngredientAddAnother = false;
    }
    FormRelease(IngEditPlace);
    return Ok;
}
