#include "windows/ingredient_editor.h"

#include <optional>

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
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/ingredient_text.h"
#include "kitchen/products.h"
#include "kitchen/recipe_import.h"
#include "kitchen/units.h"
#include "records/rx_make_line.h"
#include "widgets/dialog.h"
#include "windows/product_windows.h"

bool IngredientAddAnother = false;

namespace {

TFormPlace IngEditPlace{nullptr, 0, 0, 0, 0, psIngredient};

// Fields of an ingredient line.
enum : int32_t { ilFlags = 0, ilName = 1, ilAmount = 2, ilUnit = 3, ilNote = 4 };

// The linking mode chosen in developer mode ("1 Filter" until then), kept between uses in a run.
int IngEditMode = 1;

struct TfoIngEdit : QDialog {
    QLabel *laTitle = TitleLabel();
    QLineEdit *edFilt = new QLineEdit, *edProd = new QLineEdit, *edQuant = new QLineEdit, *edUnit = new QLineEdit,
              *edNote = new QLineEdit;
    QPushButton *buFClr = new QPushButton(QStringLiteral("X")), *buOk2 = new QPushButton(QStringLiteral("Ok + Add")),
                *buOk = new QPushButton, *buCan = new QPushButton;
    QComboBox *cbEdMode = new QComboBox;
    TkoGrid *grid_Prods = new TkoGrid, *grid_Units = new TkoGrid;
    TGx gx_Prods, gx_Units;
    TGxTable ProdTable, UnitTable;
    bool New = false, Modif = false, EditLock = false;
    int FLock = 0;
    // The typed line as read: the catalogue as it was when the editor opened, and the word the product list filters on.
    std::optional<TProductKeys> Keys;
    std::u16string FilterWord;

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
        buFClr->setToolTip(QStringLiteral("de regel en het product wissen"));
        // A line as a recipe writes it is read into its parts; a word alone filters the products.
        edFilt->setPlaceholderText(QStringLiteral("bijv. 2 uien, gesnipperd"));
        edFilt->setToolTip(QStringLiteral("typ de regel zoals in een recept: hoeveelheid, eenheid, product en notitie "
                                          "worden eruit gelezen; een los woord zoekt in de producten"));
        edNote->setToolTip(QStringLiteral("wat bij het product hoort: gesnipperd, in blokjes, op kamertemperatuur"));
        buOk2->setToolTip(QStringLiteral("deze regel nemen en meteen een volgende toevoegen"));
        // The lists are picked from with the mouse; the keyboard goes through the boxes they follow.
        grid_Prods->setFocusPolicy(Qt::ClickFocus);
        grid_Units->setFocusPolicy(Qt::ClickFocus);
        auto *Grid = new QGridLayout;
        auto *Filter = new QHBoxLayout;
        Filter->addWidget(edFilt, 1);
        Filter->addWidget(buFClr);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Regel:"), edFilt), 0, 0);
        Grid->addLayout(Filter, 0, 1);
        Grid->addWidget(grid_Prods, 1, 0, 1, 2);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Product:"), edProd), 2, 0);
        Grid->addWidget(edProd, 2, 1);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Notitie:"), edNote), 3, 0);
        Grid->addWidget(edNote, 3, 1);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Hoeveelheid:"), edQuant), 0, 2);
        Grid->addWidget(edQuant, 0, 3);
        Grid->addWidget(BuddyLabel(QStringLiteral("&Eenheid:"), edUnit), 1, 2, Qt::AlignTop);
        auto *Unit = new QVBoxLayout;
        Unit->addWidget(edUnit);
        Unit->addWidget(grid_Units, 1);
        Grid->addLayout(Unit, 1, 3, 3, 1);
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
        setTabOrder(edUnit, edNote);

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
        gx_Prods.gFiltOfEdit = [this](const QString &) { return FilterWord; };

        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buOk, &QPushButton::clicked, this, [this] { OkClick(false); });
        connect(buOk2, &QPushButton::clicked, this, [this] { OkClick(true); });
        connect(buFClr, &QPushButton::clicked, this, [this] {
            edFilt->clear();
            edProd->clear();
            FilterWord.clear();
            GxUpdate(gx_Prods);
        });
        connect(edFilt, &QLineEdit::textChanged, this, [this] {
            if (!FLock && !EditLock) ReadLine();
        });
        for (QLineEdit *Linked : {edProd, edUnit})
            connect(Linked, &QLineEdit::textChanged, this, [this, Linked] {
                if (!FLock && GxEditChange(Linked, EditLock)) Modif1();
            });
        for (QLineEdit *Plain : {edQuant, edNote})
            connect(Plain, &QLineEdit::textChanged, this, [this] { Modif1(); });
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
    // Reads the typed line as an imported one is read and shows its parts in their boxes, to be corrected there. A word
    // alone filters the products as before: the product follows, the first one left or, with none left, the word.
    void ReadLine() {
        const std::u16string Text = TrimText(UStr(edFilt->text()));
        const TIngredientSplit Split = SplitIngredientText(Text);
        const std::u16string Known = Split.Understood && Keys ? Keys->OfLine(Split) : std::u16string();
        const bool Word = !Split.Understood || (Split.Amount == 0 && Split.Unit.empty() && Split.Note.empty() &&
                                                Split.More.empty() && Split.Spelled == Split.Product);
        FilterWord = !Known.empty() ? Known : Split.Understood ? Split.Product : Text;
        gx_Prods.gNewSel = Word && Known.empty() ? 5 : 0; // keep the chosen product, or take the first one left
        GxEditChange(edFilt, EditLock);
        if (Text.empty()) return;
        if (Word && Known.empty()) {
            // The product follows the filter: with no product left the typed text is the product, never a match the
            // filter has left behind.
            if (!GxFirstSel(gx_Prods)) edProd->setText(QStr(Text));
            return;
        }
        edProd->setText(QStr(Known.empty() ? Split.Product : Known));
        if (Word) return;
        edQuant->setText(Split.Amount ? QStr(TypedQuantityText(Split.Amount)) : QString());
        edUnit->setText(QStr(Split.Unit));
        // "zout en peper": the line is the first product's; the others stay in its note to be seen.
        std::u16string Note = Split.Note;
        for (size_t K = 0; K < Split.More.size(); ++K) {
            if (K == 0) Note.append(Note.empty() ? u"ook: " : u"; ook: ");
            Note.append(K == 0 ? u"" : u", ").append(Split.More[K]);
        }
        edNote->setText(QStr(IngredientNote(Note)));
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
        // A new product is offered the area its name suggests ("runderbouillon": Droge voeding).
        const bool Saved =
            Index >= 0 ? EditProduct(RxLineId(rxProducts, Index), 0, u"") : EditProduct(0, LikelyArea(Name), Name);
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
    W->edNote->setText(QStr(FieldStr(P, ilNote)));
    W->Keys.emplace();
    W->FilterWord.clear();
    W->Modif = false;
    W->OkRule();
    --W->FLock;
    W->edFilt->setFocus();
    const bool Ok = W->exec() == QDialog::Accepted;
    if (Ok) {
        Quantity Amount = 0;
        ReadTypedQuantity(UStr(W->edQuant->text()), Amount); // read before Ok was taken
        const std::u16string Unit = UStr(W->edUnit->text().trimmed());
        const std::u16string Note = IngredientNote(UStr(W->edNote->text()));
        Line =
            RxMakeLine({FieldInt(P, ilFlags), UStr(W->edProd->text().trimmed()), QuantityStr(Amount), Unit}, kFieldSep);
        if (!Note.empty()) (Line += kFieldSep) += Note; // a line without one stays as lines of before
        Quantity Base = 0;
        int32_t Type = 0;
        ParseUnit(Unit, 0, Base, Type); // a unit typed for the first time joins the list
    } else {
        IngredientAddAnother = false;
    }
    W->Keys.reset();
    FormRelease(IngEditPlace);
    return Ok;
}
