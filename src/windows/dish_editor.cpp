/*
 * Shows one dish in a modal form and stores it when the user accepts. EditDish copies the dish
 * into the boxes and into rxIng, the line list that the grid displays straight from memory. The
 * form's methods change that list, redraw the grid and call Modif1 to record that something
 * changed. Importing fills the same boxes from a draft. Once OkClick has accepted the input, Draft
 * gathers it again and StoreDish writes it. FLock must be held while code fills the boxes, and the
 * grid must be released before rxIng is freed.
 */
#include "windows/dish_editor.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/text_utils.h"
#include "foundation/xbuzz.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/recipe_import.h"
#include "kitchen/units.h"
#include "online/recipe_sources.h"
#include "records/rx_make_line.h"
#include "widgets/dialog.h"
#include "windows/ingredient_editor.h"
#include "windows/pictures.h"

namespace {

TFormPlace DishEditPlace{nullptr, 0, 0, 0, 0, psDishEdit};
// Zero means no preset book. EditDish reads it as the starting book of any dish opened with id 0,
// so NewDish sets it just before that call and clears it right after; a value left behind would
// become the book of a later new dish.
uint32_t NewDishBook = 0; // the book NewDish chose for the next new dish

// Actions of the ingredient grid's menu.
enum : uint8_t { acEditLine = 40, acAddIng = 41, acAddText = 42, acDeleteLine = 43 };
// Fields of a line of the ingredient grid.
enum : int32_t { ilKind = 0, ilName = 1, ilAmount = 2, ilUnit = 3, ilNote = 4 };

// A text typed in a one-line box as one field of a line.
std::u16string LineText(std::u16string Text) {
    // Characters below 0x20, such as tabs and line breaks, are dropped and not replaced by a
    // space: "a", tab, "b" becomes "ab". The text then stays on one line of the list.
    std::erase_if(Text, [](char16_t C) { return C < 0x20; });
    return Text;
}

// The form and its working copy of the dish. Nothing here writes to a book: the form only
// collects, and EditDish stores the result after exec returns Accepted.
struct TfoDishEdit : QDialog {
    QComboBox *cbBooks = new QComboBox, *cbCat1 = new QComboBox, *cbCat2 = new QComboBox, *cbCat3 = new QComboBox;
    QLineEdit *edName = new QLineEdit, *edPage = new QLineEdit, *edRPQ = new QLineEdit;
    QToolButton *buPic = new QToolButton, *buQDesc = new QToolButton;
    TPictureView *img1 = new TPictureView;
    QLabel *laQDesc = new QLabel;
    TkoGrid *grid_Ingrid = new TkoGrid;
    QPushButton *buIngAdd = new QPushButton(QStringLiteral("+ ing")),
                *buTxtAdd = new QPushButton(QStringLiteral("+ txt")),
                *buIngDel = new QPushButton(QStringLiteral("Wis")),
                *buImport = new QPushButton(QStringLiteral("&Importeer")),
                *buWebImport = new QPushButton(QStringLiteral("Importeren van &web...")), *buOk = new QPushButton,
                *buCan = new QPushButton;
    QPlainTextEdit *meTxt1 = new QPlainTextEdit;
    TGx gx_Ingrid;
    TGxTable IngTable;
    // gx_Ingrid is given the address of this list, so any change to it must be followed by Reload,
    // and it has to outlive the grid's use of it.
    TRxP rxIng;                       // the ingredient lines being edited
    // Filled by the .drx import and handed on through Draft. A web or MealMaster import empties
    // it, so products of an earlier file do not travel with another recipe.
    std::vector<std::u16string> rxLP; // products an imported dish file brought
    // Parts of the dish that have no edit box of their own. ImgExt and ImgData are what gets
    // stored, while img1 merely shows the decoded picture; an empty ImgExt means there is no
    // picture.
    std::u16string QDesc, ImgExt, ImgData, Rating;
    // Modif drives the question on closing. RO blocks the editing methods. ImgModif is kept apart
    // from Modif because StoreDish is told separately whether the picture changed.
    bool Modif = false, RO = false, ImgModif = false;
    // Above zero, Modif1 ignores change signals. EditDish raises it before filling the form and
    // lowers it once the form is ready for the user.
    int FLock = 0;
    // The book the form opened with, or 0 for a new dish without a preset book. OkClick compares
    // the chosen book with it.
    uint32_t oriBid = 0;
    Quantity Persons = 0; // as Ok read it

    TfoDishEdit() {
        NameWindow(this, "TfoDishEdit", u"Gerecht bewerken");
        resize(817, 594);
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{cbBooks, "cbBooks"},
                               {cbCat1, "cbCat1"},
                               {cbCat2, "cbCat2"},
                               {cbCat3, "cbCat3"},
                               {edName, "edName"},
                               {edPage, "edPage"},
                               {edRPQ, "edRPQ"},
                               {meTxt1, "meTxt1"},
                               {img1, "img1"},
                               {grid_Ingrid, "grid_Ingrid"},
                               {buImport, "buImport"},
                               {buWebImport, "buWebImport"},
                               {buOk, "buOk"},
                               {buCan, "buCan"},
                               {laQDesc, "laQDesc"},
                               {buIngAdd, "buIngAdd"},
                               {buTxtAdd, "buTxtAdd"},
                               {buIngDel, "buIngDel"},
                               {buPic, "buPic"},
                               {buQDesc, "buQDesc"}})
            W->setObjectName(QString::fromLatin1(Name));
        // Categories may be typed freely as well as picked. NoInsert keeps a typed text in the
        // edit line without adding it to the drop-down list.
        for (QComboBox *B : {cbCat1, cbCat2, cbCat3}) {
            B->setEditable(true);
            B->setInsertPolicy(QComboBox::NoInsert);
            WidePopup(B);
        }
        WidePopup(cbBooks);
        cbCat1->setAccessibleName(QStringLiteral("Categorie 1"));
        cbCat2->setAccessibleName(QStringLiteral("Categorie 2"));
        cbCat3->setAccessibleName(QStringLiteral("Categorie 3"));
        grid_Ingrid->setAccessibleName(QStringLiteral("Ingrediënten"));
        img1->setAccessibleName(QStringLiteral("Afbeelding van het gerecht"));
        PictureButton(
            buPic, QStringLiteral("&Afbeelding"), [this] { LoadPicture(); }, [this] { ClearPicture(); });
        buQDesc->setText(QStringLiteral("…"));
        buQDesc->setAccessibleName(QStringLiteral("Hoeveelheid omschrijving wijzigen"));
        buQDesc->setToolTip(
            QStringLiteral("waarin het aantal wordt geteld (personen, stuks, …); ook dubbelklik op het woord"));
        buIngAdd->setAccessibleName(QStringLiteral("Ingrediënt toevoegen"));
        buTxtAdd->setAccessibleName(QStringLiteral("Tekstregel toevoegen"));
        buIngDel->setAccessibleName(QStringLiteral("Wis regel"));
        buIngDel->setToolTip(QStringLiteral("de gekozen regel verwijderen"));
        buImport->setToolTip(
            QStringLiteral("een gerecht overnemen uit een gerechtbestand (.drx), een MealMaster-bestand of een "
                           "bewaarde webpagina"));
        buWebImport->setToolTip(QStringLiteral("het recept van een webpagina overnemen"));
        // QLabel has no double-click signal, so the form watches the label's events itself in
        // eventFilter.
        laQDesc->installEventFilter(this);

        auto *Top = new QGridLayout;
        Top->addWidget(BuddyLabel(QStringLiteral("&Boek:"), cbBooks), 0, 0);
        Top->addWidget(cbBooks, 0, 1, 1, 3);
        Top->addWidget(BuddyLabel(QStringLiteral("&Gerecht:"), edName), 1, 0);
        Top->addWidget(edName, 1, 1, 1, 3);
        Top->addWidget(BuddyLabel(QStringLiteral("&Categories:"), cbCat1), 2, 0);
        Top->addWidget(cbCat1, 2, 1);
        Top->addWidget(cbCat2, 2, 2);
        Top->addWidget(cbCat3, 2, 3);
        Top->addWidget(BuddyLabel(QStringLiteral("&Pagina:"), edPage), 3, 0);
        Top->addWidget(edPage, 3, 1);
        Top->setColumnStretch(1, 1), Top->setColumnStretch(2, 1), Top->setColumnStretch(3, 1);
        auto *Pic = new QVBoxLayout;
        Pic->addWidget(buPic, 0, Qt::AlignLeft);
        Pic->addWidget(img1, 1);
        img1->setMinimumSize(180, 100);
        auto *Head = new QHBoxLayout;
        Head->addLayout(Top, 3);
        Head->addLayout(Pic, 1);

        auto *Ings = new QGroupBox(QStringLiteral(" Ingredienten "));
        auto *IL = new QVBoxLayout(Ings);
        auto *PersonsRow = new QHBoxLayout;
        laQDesc->setBuddy(edRPQ);
        PersonsRow->addWidget(laQDesc);
        PersonsRow->addWidget(edRPQ);
        PersonsRow->addWidget(buQDesc);
        PersonsRow->addStretch();
        edRPQ->setMaximumWidth(80);
        IL->addLayout(PersonsRow);
        IL->addWidget(grid_Ingrid, 1);
        auto *LineButtons = new QHBoxLayout;
        LineButtons->addWidget(buIngAdd);
        LineButtons->addWidget(buTxtAdd);
        LineButtons->addStretch();
        LineButtons->addWidget(buIngDel);
        IL->addLayout(LineButtons);
        auto *Prep = new QGroupBox(QStringLiteral(" Bereiding "));
        auto *PL = new QVBoxLayout(Prep);
        PL->addWidget(meTxt1);
        meTxt1->setAccessibleName(QStringLiteral("Bereiding"));
        auto *Middle = new QHBoxLayout;
        Middle->addWidget(Ings, 1);
        Middle->addWidget(Prep, 1);
        auto *Bottom = new QHBoxLayout;
        Bottom->addWidget(buImport);
        Bottom->addWidget(buWebImport);
        Bottom->addStretch();
        Bottom->addWidget(buOk);
        Bottom->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addLayout(Head);
        L->addLayout(Middle, 1);
        L->addLayout(Bottom);
        // Each call places its second widget directly after the first in the Tab chain, so the
        // pairs have to run from front to back. A new box needs both its neighbours' pairs
        // adjusted.
        setTabOrder(cbBooks, edName);
        setTabOrder(edName, cbCat1);
        setTabOrder(cbCat1, cbCat2);
        setTabOrder(cbCat2, cbCat3);
        setTabOrder(cbCat3, edPage);
        setTabOrder(edPage, buPic);
        setTabOrder(buPic, edRPQ);
        setTabOrder(edRPQ, buQDesc);
        setTabOrder(buQDesc, grid_Ingrid);

        // Moving rows by dragging moves the lines; no header filters or sorting: the order is the recipe's.
        IngTable = {GxGridDef(0x6811),
                    GxColumnDef(u"Ingredient", -15),
                    GxFieldDef(ilName),
                    GxColumnDef(u"Hoeveelheid", 10),
                    GxFieldDef(0, ffText, 0, -1, stStrFunc),
                    GxColumnDef(u"Notitie", -10),
                    GxFieldDef(ilNote)};
        GxInit(
            gx_Ingrid, grid_Ingrid, IngTable, [this](TGx *, uint8_t A) { GridAction(A); }, &rxIng);
        // The amount column is computed, not read from a single field: it joins amount and unit.
        // The low two bits of the kind tell the line types apart: zero is an ingredient, anything
        // else a text line, which gets an empty amount cell.
        gx_Ingrid.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) {
            Text = (FieldInt(Line, ilKind) & 3) == 0
                       ? QuantityText(FieldStr(Line, ilUnit), ItemQuantity(Line, ilAmount))
                       : std::u16string();
        };
        // Text lines are set in italics, by the same test of the low two bits, so they stand out
        // between the ingredients.
        gx_Ingrid.gSetFC = [](TGx *G) { G->gFontItalic = (FieldInt(G->HitDataPtr, ilKind) & 3) != 0; };

        connect(buOk, &QPushButton::clicked, this, [this] { OkClick(); });
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buQDesc, &QToolButton::clicked, this, [this] { EditDescription(); });
        connect(buIngAdd, &QPushButton::clicked, this, [this] { AddIngredients(); });
        connect(buTxtAdd, &QPushButton::clicked, this, [this] { AddText(); });
        connect(buIngDel, &QPushButton::clicked, this, [this] { DeleteLine(); });
        connect(buImport, &QPushButton::clicked, this, [this] { Import(); });
        connect(buWebImport, &QPushButton::clicked, this, [this] { WebImport(); });
        // These signals also fire when code sets the text, not just when the user types. Modif1
        // sorts that out through FLock, so no box needs to be disconnected while it is filled.
        for (QLineEdit *E : {edName, edRPQ, edPage})
            connect(E, &QLineEdit::textChanged, this, [this] { Modif1(); });
        connect(meTxt1, &QPlainTextEdit::textChanged, this, [this] { Modif1(); });
        connect(cbBooks, &QComboBox::currentIndexChanged, this, [this] { Modif1(); });
        for (QComboBox *B : {cbCat1, cbCat2, cbCat3})
            connect(B, &QComboBox::currentTextChanged, this, [this] { Modif1(); });
    }
    // The body runs before the members are destroyed, and the child widgets go later still, in the
    // Qt base class. The grid therefore has to be detached here, while gx_Ingrid and rxIng still
    // exist.
    ~TfoDishEdit() override { GxDone(gx_Ingrid); }

    // Returning true ends the handling of the double click here; all other events go on to
    // QDialog.
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Watched == laQDesc && Event->type() == QEvent::MouseButtonDblClick) {
            EditDescription();
            return true;
        }
        return QDialog::eventFilter(Watched, Event);
    }
    // Closing with changes asks first: a recipe typed for half an hour is not lost to one key.
    void reject() override {
        // Qt calls reject for Escape and for closing the window as well as for the Cancel button,
        // so this one test covers all three. Returning without calling the base keeps the form
        // open.
        if (Modif && !RO && !DlgConfirmLoss(UStr(edName->text()))) return;
        QDialog::reject();
    }

    // Gives 0 when no entry is selected, because an invalid QVariant converts to 0; callers treat
    // 0 as no book.
    uint32_t ChosenBook() const { return cbBooks->currentData().toUInt(); }
    // The label does not follow QDesc by itself: call this after each assignment to QDesc.
    void ShowDescription() {
        laQDesc->setText(QStringLiteral("Aantal ") + QStr(PersonsWord(QDesc, false)) + QStringLiteral(":"));
    }
    // Spaces alone count as empty. The quantity is only tested for being present; whether it can
    // be read as a number is settled in OkClick, so half-typed input brings no message.
    void OkRule() {
        buOk->setEnabled(!edRPQ->text().trimmed().isEmpty() && !edName->text().trimmed().isEmpty() && ChosenBook());
    }
    // Every edit ends here. The first change switches the buttons to their editing state, and
    // OkRule runs after that on every change, so it has the last word and disables Ok again when,
    // say, the name is wiped.
    void Modif1() {
        if (FLock || RO) return;
        if (!Modif) DlgOkCan(buOk, buCan, true, true);
        Modif = true;
        OkRule();
    }
    void Reload(uint8_t NewSel, int Param = 0) { GxUpdateSel(gx_Ingrid, NewSel, Param); }
    // Returns the index in rxIng, or -1 without a selection. The lines carry no ids, so an index
    // holds only until lines are added, deleted or moved.
    int32_t SelectedLine() { return GxFirstSel(gx_Ingrid) ? gx_Ingrid.gSelLine : -1; }

    // Receives both the grid's own events and the menu choices. A double click also arrives for a
    // read-only dish, which is why the methods called from here test RO themselves.
    void GridAction(uint8_t Act) {
        const bool Selected = GxFirstSel(gx_Ingrid);
        switch (Act) {
        case gaSelChange:
            buIngDel->setEnabled(Selected && !RO);
            break;
        case gaDblClick:
        case acEditLine:
            EditLine();
            break;
        case gaRowPopup:
            // Leaving before any item is added means this code offers no menu entries for a
            // read-only dish.
            if (RO) break;
            GxPopupItem(acEditLine, u"Bewerken", Selected);
            GxPopupItem(acAddIng, u"Ingredient toevoegen");
            GxPopupItem(acAddText, u"Text toevoegen");
            PopSeparator = true;
            GxPopupItem(acDeleteLine, u"Verwijderen", Selected);
            break;
        case acAddIng:
            AddIngredients();
            break;
        case acAddText:
            AddText();
            break;
        case acDeleteLine:
            DeleteLine();
            break;
        // Dragging has already changed the order of the lines, so only the change itself remains
        // to be recorded.
        case gaRowsMoved:
            Modif1();
            break;
        default:
            break;
        }
    }
    // Keeps asking for a next ingredient as long as IngredientAddAnother is set after an accepted
    // one. Cancelling ends the loop but keeps the lines added before it.
    void AddIngredients() {
        if (RO) return;
        do {
            std::u16string Line;
            if (!EditIngredient(Line)) break;
            RxAddLine(rxIng, Line, 0);
            Reload(6);
            Modif1();
        } while (IngredientAddAnother);
    }
    void AddText() {
        if (RO) return;
        std::u16string Text;
        if (!DlgInput(Text, u"Omschrijving:", diNeedsText)) return;
        // A text line has just two fields: kind 1 and the text.
        RxAddLine(rxIng, RxMakeLine({1, LineText(Text)}, kFieldSep), 0);
        Reload(6);
        Modif1();
    }
    void DeleteLine() {
        int32_t Index = SelectedLine();
        if (RO || Index < 0) return;
        RxDeleteLine(rxIng, Index);
        Reload(5);
        Modif1();
    }
    // Opens the dialog that suits the kind of line. The work is done on a copy, so cancelling
    // leaves rxIng as it was.
    void EditLine() {
        const int32_t Index = SelectedLine();
        if (RO || Index < 0) return;
        std::u16string Line = TextStr(RxLineAt(rxIng, Index));
        const int32_t Kind = FieldInt(Line.c_str(), ilKind);
        if ((Kind & 3) == 0) {
            if (!EditIngredient(Line)) return;
        } else {
            std::u16string Text = FieldStr(Line.c_str(), ilName);
            if (!DlgInput(Text, u"Omschrijving:", diNeedsText)) return;
            // The line is rebuilt from kind and text alone. The full Kind is written back, not
            // just its low two bits, so any higher bits survive the edit.
            Line = RxMakeLine({Kind, LineText(Text)}, kFieldSep);
        }
        RxReplaceLine(rxIng, std::u16string_view(Line), Index, -1, -1);
        Reload(0);
        Modif1();
    }
    void EditDescription() {
        if (RO) return;
        std::u16string Text = QDesc;
        if (!DlgInput(Text, u"Hoeveelheid omschrijving:", 0)) return;
        QDesc = LineText(Text);
        ShowDescription();
        Modif1();
    }
    void LoadPicture() {
        if (RO) return;
        std::u16string Type, Data;
        QImage Picture;
        if (!ChoosePictureFile(u"Selecteer afbeelding.", Type, Data, Picture)) return;
        // The stored form of the picture and the one on screen are set together; Draft reads the
        // first, the user sees the second.
        ImgExt = Type, ImgData = Data;
        img1->SetPicture(Picture);
        Modif1();
        ImgModif = true;
    }
    void ClearPicture() {
        if (RO) return;
        ImgExt.clear(), ImgData.clear();
        img1->SetPicture(QImage());
        Modif1();
        ImgModif = true;
    }
    // Starts from a null QImage, so a dish without a picture also clears whatever img1 showed
    // before.
    void ShowStoredPicture() {
        QImage Picture;
        if (!ImgExt.empty()) Base64ToPicture(ImgData, Picture);
        img1->SetPicture(Picture);
    }
    // Sets all three boxes whatever the number of items: with one category the first box gets it
    // and the other two become blank. Items beyond the third are not shown.
    void FillCategories(const std::vector<std::u16string> &Items) {
        QComboBox *Boxes[] = {cbCat1, cbCat2, cbCat3};
        for (int K = 0; K < 3; ++K)
            Boxes[K]->setCurrentText(K < static_cast<int>(Items.size()) ? QStr(Items[K]) : QString());
    }
    void Import() {
        std::u16string Path;
        if (!DlgOpenFile(Path, u"Selecteer bestand.",
                         u"Gerechten en recepten|*.drx;*.mmf;*.txt;*.htm;*.html|Gerechten|*.drx|"
                         u"MealMaster|*.mmf;*.txt|Webpagina's|*.htm;*.html",
                         false))
            return;
        // Anything but a .drx dish file goes through the recipe reader, which web pages use too.
        // Only the .drx path brings products along.
        if (ExtractFileExt(Path) != u".drx") {
            ImportRecipes(Path);
            return;
        }
        // The file is read into a local draft first, so an unreadable file leaves the form
        // untouched.
        TDishDraft D;
        std::vector<std::u16string> Cuts;
        if (!ReadDishFile(Path, D, &Cuts)) {
            DlgError(LastError);
            return;
        }
        rxLP = D.Products;
        FillFromDraft(D);
        std::u16string Said;
        // Cuts lists what was limited while reading; the user is told after the form is filled, so
        // the result can be checked behind the message.
        for (const std::u16string &C : Cuts)
            Said += u"\r\nbeperkt: " + C;
        if (!Said.empty()) DlgInfo(u"Nakijken voor het bewaren:" + Said);
    }
    // A web page's recipe: the address asked for, the page and its picture fetched in the busy window.
    void WebImport() {
        std::u16string Address;
        if (!DlgInput(Address, u"Webadres van het recept:", diNeedsText)) return;
        // A bare host name gets a scheme in front, because ImportRecipes uses the same
        // IsWebAddress test to choose between a page and a file.
        if (!IsWebAddress(Address)) Address = u"https://" + Address;
        ImportRecipes(Address);
    }
    // Serves both files and web pages. Until FillFromDraft runs, everything is held in locals, so
    // an error or a cancelled choice leaves the form as it was.
    void ImportRecipes(const std::u16string &Source) {
        std::vector<TImportedRecipe> Recipes;
        TImportResult Result;
        std::u16string Error, PictureNote;
        const bool Web = IsWebAddress(Source);
        // The page and its picture within one deadline; a page from elsewhere may not lead to this machine, and a file
        // (which has no host of its own) to no address of it.
        const TRecipeFetch Fetch(!Web);
        // The job only copies LastError; the message is shown after the busy window has ended, and
        // before anything else can overwrite the text.
        XBuzzRun(
            [&] {
                XBuzzLabel(Web ? u"Recept ophalen" : u"Recept lezen", 1);
                XBuzzLabel(Source, 2);
                if (!ReadRecipes(Source, Recipes)) Error = LastError;
            },
            u"");
        if (!Error.empty()) return DlgError(Error);
        size_t Chosen = 0;
        // With a single recipe there is nothing to ask, and Chosen stays 0.
        if (Recipes.size() > 1) {
            QStringList Names;
            for (const TImportedRecipe &R : Recipes)
                Names << QStr(R.Name);
            bool Ok = false;
            const QString Name =
                QInputDialog::getItem(this, QStr(ProductName),
                                      QStringLiteral("Het bestand heeft %1 recepten. Welk recept?").arg(Recipes.size()),
                                      Names, 0, false, &Ok);
            if (!Ok) return;
            // The dialog returns a text, which is turned back into a position: the second of three
            // names gives 1. The lower bound of 0 keeps a -1 for "not found" from becoming a huge
            // index.
            Chosen = static_cast<size_t>(std::max<qsizetype>(0, Names.indexOf(Name)));
        }
        Result = DraftOfRecipe(Recipes[Chosen], TProductKeys());
        // The picture is fetched for the chosen recipe alone. A note about it does not stop the
        // import; it is added to the points to look at below.
        if (!Recipes[Chosen].PictureUrl.empty())
            XBuzzRun(
                [&] {
                    XBuzzLabel(u"Afbeelding ophalen", 1);
                    PictureNote = FetchRecipePicture(Recipes[Chosen], Result.Draft);
                },
                u"");
        rxLP.clear();
        FillFromDraft(Result.Draft);
        std::u16string Attention = ImportAttention(Result);
        if (!PictureNote.empty()) Attention += (Attention.empty() ? u"" : u"\r\n") + PictureNote;
        // Lines to look at before keeping the dish: a double click opens them in the ingredient editor, which also
        // completes a new product with its area.
        if (!Attention.empty()) DlgInfo(u"Nakijken voor het bewaren:\r\n" + Attention);
    }
    // Replaces name, quantity, categories, page, description, ingredient lines and preparation
    // with those of the draft. The chosen book and Rating are left alone.
    void FillFromDraft(const TDishDraft &D) {
        edName->setText(QStr(D.Name));
        edRPQ->setText(QStr(TypedQuantityText(ItemQuantity(D.Persons.c_str(), 0))));
        FillCategories(D.Categories);
        edPage->setText(QStr(D.Page));
        QDesc = D.Description;
        ShowDescription();
        // The list is started afresh, otherwise a second import would append its lines to those of
        // the first.
        RxNew(rxIng, rxNoIds, 0);
        for (const std::u16string &Line : D.Ings)
            RxAddLine(rxIng, Line, 0);
        Reload(3);
        meTxt1->setPlainText(QStr(D.Text));
        // A draft without a picture leaves the present one in place, so a picture the user chose
        // earlier is kept.
        if (!D.PicType.empty()) {
            ImgExt = D.PicType, ImgData = D.PicData;
            ShowStoredPicture();
            ImgModif = true;
        }
        Modif1();
    }
    // Does the checks that need a message or a question; each failed one returns without accept,
    // so the form stays open with its input.
    void OkClick() {
        if (edName->text().trimmed().isEmpty() || !ChosenBook()) return;
        // Stores the number in Persons, which Draft uses later. On failure the focus goes back to
        // the box that has to be corrected.
        if (!ReadTypedQuantity(UStr(edRPQ->text()), Persons)) {
            DlgError(LastError);
            edRPQ->setFocus();
            return;
        }
        // With oriBid 3 and book 5 chosen the user must confirm; with oriBid 0 there is no earlier
        // book and no question.
        if (oriBid && ChosenBook() != oriBid &&
            !DlgConfirm(u"Gerecht wordt bewaard in verschillend boek, zeker weten?"))
            return;
        accept();
    }
    // Call it only after OkClick has accepted, since Persons is taken from there and not read from
    // the box again. Categories always has three entries, blank ones included, and the ingredient
    // lines follow the order of rxIng.
    TDishDraft Draft() const {
        TDishDraft D;
        D.Name = UStr(edName->text().trimmed());
        D.Persons = QuantityStr(Persons);
        D.Categories = {UStr(cbCat1->currentText()), UStr(cbCat2->currentText()), UStr(cbCat3->currentText())};
        D.Page = UStr(edPage->text().trimmed());
        D.Rating = Rating;
        D.Description = QDesc;
        for (int32_t I = 0; I < RxCount(rxIng, 0); ++I)
            D.Ings.push_back(TextStr(RxLineAt(rxIng, I)));
        D.Text = UStr(meTxt1->toPlainText());
        D.PicType = ImgExt, D.PicData = ImgData;
        D.Products = rxLP;
        return D;
    }
};

} // namespace

// DishId 0 stands for a new dish. Returns true only when the dish was stored, and DishId then
// holds the id StoreDish gave; on cancel, refusal or a failed store DishId keeps its value.
bool EditDish(uint32_t &DishId, bool Editable) {
    TDishDraft D;
    // Done before the form is requested, so a dish that cannot be read returns with nothing to
    // release.
    if (DishId && !DishDraftOf(DishId, D)) return false;
    auto *W = static_cast<TfoDishEdit *>(FormGet(DishEditPlace, [] { return new TfoDishEdit; }));
    // From here until the matching decrement the boxes are filled without counting as edits.
    ++W->FLock;
    W->RO = !Editable;
    SetReadOnly(W, W->RO, 0);
    for (QWidget *B : std::initializer_list<QWidget *>{W->buPic, W->buQDesc, W->buIngAdd, W->buTxtAdd, W->buIngDel})
        B->setEnabled(!W->RO);
    // Dragging changes rxIng without passing a method that tests RO, so it has to be switched off
    // in the grid itself.
    if (W->RO) W->gx_Ingrid.gState &= ~gsMoveLines;
    RxNew(W->rxIng, rxNoIds, 0);
    uint32_t BookId = NewDishBook;
    for (QComboBox *B : {W->cbCat1, W->cbCat2, W->cbCat3}) {
        B->clear();
        for (int32_t I = 0; I < RxCount(rxCategories, 0); ++I)
            B->addItem(QStr(RxItemStr(rxCategories, I, 0, -1)));
    }
    if (DishId) {
        const TTextPtr Dish = FindDish(DishId);
        BookId = static_cast<uint32_t>(FieldInt(Dish, dsBook));
        W->edName->setText(QStr(D.Name));
        W->edRPQ->setText(QStr(TypedQuantityText(ItemQuantity(D.Persons.c_str(), 0))));
        W->FillCategories(D.Categories);
        W->edPage->setText(QStr(D.Page));
        W->QDesc = D.Description;
        W->Rating = D.Rating;
        for (const std::u16string &Line : D.Ings)
            RxAddLine(W->rxIng, Line, 0);
        W->meTxt1->setPlainText(QStr(D.Text));
        W->ImgExt = D.PicType, W->ImgData = D.PicData;
    } else {
        // Qt selects the first item when an empty combo box is filled, so a new dish would
        // otherwise start with the first category in all three boxes.
        W->FillCategories({});
    }
    W->ShowStoredPicture();
    TitleWindow(W, W->RO ? u"Gerecht" : DishId ? u"Gerecht bewerken" : u"Nieuw gerecht");
    W->oriBid = BookId;
    std::vector<TBookItem> Books;
    int32_t Selected = -1;
    BookComboItems(Books, 1, BookId, Selected);
    for (const TBookItem &B : Books)
        W->cbBooks->addItem(QStr(B.Title), B.BookId);
    // Selected stays -1 when the book is not among the items; the first one is then shown.
    W->cbBooks->setCurrentIndex(std::max(Selected, 0));
    // An item with book id 0 does not count as a book to save in, as OkRule and OkClick also
    // refuse 0.
    bool Writable = false;
    for (const TBookItem &B : Books)
        Writable = Writable || B.BookId != 0;
    const char16_t *Refusal = nullptr;
    if (BookId && BookReadOnly(BookId))
        Refusal = u"Boek is niet wijzigbaar!";
    else if (!DishId && !Writable)
        Refusal = u"Geen boeken, maak eerst een boek aan!";
    bool Saved = false;
    // A refusal skips exec but not the clean-up at the end, which both paths share.
    if (Refusal) {
        DlgError(Refusal);
    } else {
        W->ShowDescription();
        W->Reload(3);
        W->Modif = W->ImgModif = false;
        // Importing overwrites the boxes and the whole ingredient list, so it is offered for a new
        // dish only.
        W->buImport->setVisible(DishId == 0 && !W->RO);
        W->buWebImport->setVisible(DishId == 0 && !W->RO);
        DlgOkCan(W->buOk, W->buCan, DishId == 0, true);
        // Comes after DlgOkCan so that an empty name, an empty quantity or a missing book still
        // disables Ok.
        W->OkRule();
        --W->FLock;
        W->edName->setFocus();
        if (W->exec() == QDialog::Accepted) {
            // StoreDish returns 0 on failure, with the reason in LastError. The form has closed by
            // then, but its boxes still hold the values Draft reads.
            if (const uint32_t Stored = StoreDish(DishId, W->ChosenBook(), W->Draft(), W->ImgModif)) {
                DishId = Stored;
                Saved = true;
            } else {
                DlgError(LastError);
            }
        }
    }
    // The order matters: the grid reads rxIng through a pointer, so it is detached before the list
    // is freed, and the form is released last because both belong to it.
    GxDone(W->gx_Ingrid);
    RxFree(W->rxIng);
    W->rxLP.clear();
    FormRelease(DishEditPlace);
    return Saved;
}

// Returns the id of the stored dish, or 0 when the user cancelled or it could not be stored.
// BookId is also the book OkClick compares with, so choosing another one asks for confirmation.
uint32_t NewDish(uint32_t BookId) {
    NewDishBook = BookId;
    uint32_t DishId = 0;
    const bool Saved = EditDish(DishId, true);
    NewDishBook = 0;
    return Saved ? DishId : 0;
}
