// The main window's dish list: the filters (book, author, stars, category, ingredients, search), the list itself,
// the chosen dish beside it with the person's rating and comment, and the commands on a dish.
#include "windows/main_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/builders.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "online/cloud_mail.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/dish_editor.h"
#include "windows/dish_windows.h"
#include "windows/main_window_int.h"
#include "windows/page_view.h"
#include "windows/viewer.h"

using namespace mainwin;

// Builds the dish column and turns filter changes, button presses and grid commands into changes
// of FDishFilter or of the chosen dish. The filter handlers write FDishFilter first and then call
// ReloadDishes; the selection that results is read by DishSelected into FDish, which decides what
// the viewer, the rating and the buttons show. FLock is a counter that mutes the handlers while
// code sets the controls itself, so a raise needs its matching drop. FillChoosers, DishSelected
// and ClearFilters use the widgets made here, so this has to run before them.
QWidget *TfoMain::BuildDishColumn() {
    auto *Column = new QSplitter(Qt::Vertical);
    auto *Top = new QWidget;
    auto *L = new QVBoxLayout(Top);
    L->setContentsMargins(0, 0, 0, 0);
    paFind = new QWidget;
    auto *Find = new QGridLayout(paFind);
    cbBooks = new QComboBox, cbAuthor = new QComboBox, cbStars = new QComboBox, cbCat = new QComboBox;
    // The order is tied to TStarChoice: the handler casts the chosen index straight to that enum,
    // so "4 sterren", entry 3, becomes value 3. Move or insert an entry only together with the
    // enum.
    cbStars->addItems({QStringLiteral("--- Alle ---"), QStringLiteral("geen beoordeling (0 sterren)"),
                       QStringLiteral("5 sterren"), QStringLiteral("4 sterren"), QStringLiteral("minstens 4 sterren"),
                       QStringLiteral("3 sterren"), QStringLiteral("minstens 3 sterren"), QStringLiteral("2 sterren"),
                       QStringLiteral("minstens 2 sterren"), QStringLiteral("1 ster"),
                       QStringLiteral("minstens 1 ster")});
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
    // Once the layouts are in place the three share paFind as parent, and Qt then lets only one of
    // them be checked at a time.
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
    // Stretch 1 gives the grid the spare height; the filters and the buttons keep their own.
    L->addWidget(grid_Dishes, 1);
    auto *Buttons = new QHBoxLayout;
    buDishView = Button("Bekijk"), buDishEdit = Button("Bewerk"), buDishNew = Button("Nieuw"),
    buToMenu = Button("Zet gerecht op de planning");
    buDishEdit->setToolTip(QStringLiteral("het gekozen gerecht wijzigen in de gerechteditor"));
    buDishNew->setToolTip(QStringLiteral("een nieuw gerecht schrijven, in het boek van het boekfilter"));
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
    // The box only shows the comment that DishSelected puts in it; nothing typed here could be
    // stored.
    meComment->setReadOnly(true);
    meComment->setMaximumHeight(48);
    Speak(meComment, "Uw opmerkingen");
    Rating->addWidget(LabelFor("Uw be&oordeling:", buStar));
    Rating->addWidget(buStar);
    Rating->addWidget(meComment, 1);
    BL->addLayout(Rating);
    Column->addWidget(Top);
    Column->addWidget(Bottom);
    // QSplitter treats these as proportions of the room it has: the list side starts with 379 of
    // 587 parts, about 65 percent.
    Column->setSizes({379, 208});

    connect(cbBooks, &QComboBox::currentIndexChanged, this, [this] {
        // currentIndexChanged also fires when code changes the box. Without this test FillChoosers
        // and ClearFilters would reload the list at several of their steps.
        if (FLock) return;
        // The book id travels as the item's data, put there by FillChoosers. An empty box has no
        // data, and toUInt then gives 0.
        FDishFilter.Book = cbBooks->currentData().toUInt();
        ReloadDishes(5);
    });
    connect(cbAuthor, &QComboBox::currentIndexChanged, this, [this] {
        if (FLock) return;
        // Entry 0 is "--- Alle ---", so it becomes an empty string, which stands for no author
        // filter. An empty box (index -1) ends the same way.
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
        // The list widget is itself the store of the ingredient names. ApplyIngredientFilter reads
        // all of it again, so the item has to be in place before that call.
        lbIngFilt->addItem(QStr(Name));
        ApplyIngredientFilter();
    });
    connect(lbIngFilt, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        // Name goes into SelectProduct holding the present text and is written back to the same
        // item, so the line keeps its place in the list.
        std::u16string Name = UStr(Item->text());
        if (!SelectProduct(Name)) return;
        Item->setText(QStr(Name));
        ApplyIngredientFilter();
    });
    connect(buIFDel, &QPushButton::clicked, this, [this] {
        // Deleting a QListWidgetItem also takes it out of its list. With no current item the
        // pointer is null and the delete does nothing.
        delete lbIngFilt->currentItem();
        ApplyIngredientFilter();
    });
    for (QRadioButton *R : {rbIF0, rbIF1, rbIF2})
        connect(R, &QRadioButton::clicked, this, [this] { ApplyIngredientFilter(); });
    connect(edXDFilt, &QLineEdit::textChanged, this, [this] {
        if (FLock) return;
        bool Lock = false;
        // gNewSel is set first, so that it is in place when GxEditChange runs. Lock is a fresh
        // local for each change of the text, so no lock state carries over to the next one.
        gx_Dishes.gNewSel = 4;
        GxEditChange(edXDFilt, Lock);
    });
    connect(buDFClr, &QPushButton::clicked, this, [this] { ClearFilters(); });
    // No test of FDish is needed here: DishSelected disables this button while no dish is chosen,
    // and hides buStar in the same case.
    connect(buDishView, &QPushButton::clicked, this, [this] { ShowDish(FDish, 0); });
    connect(buDishEdit, &QPushButton::clicked, this, [this] { EditSelectedDish(); });
    connect(buDishNew, &QPushButton::clicked, this, [this] {
        // A published book of the filter is no place for a new dish: the person chooses the book then.
        const uint32_t Book = BookReadOnly(FDishFilter.Book) ? 0 : FDishFilter.Book;
        // An id of 0 means that no dish came of it, and the list is then left as it was.
        if (const uint32_t Id = NewDish(Book)) ShowSavedDish(Id);
    });
    connect(buToMenu, &QPushButton::clicked, this, [this] { AddDishToPlanning(); });
    connect(buStar, &QToolButton::clicked, this, [this] {
        if (RateDish(FDish)) ReloadDishes(0);
    });
    return Column;
}

// Fills the book, author and category choosers again. Filling a combo box emits index changes, so
// FLock stays up throughout and the list is not reloaded here. The star chooser has fixed entries
// and is left alone.
void TfoMain::FillChoosers() {
    ++FLock;
    std::vector<TBookItem> Books;
    int32_t Selected = 0;
    BookComboItems(Books, 0, 0, Selected);
    cbBooks->clear();
    for (const TBookItem &B : Books)
        cbBooks->addItem(QStr(B.Title), B.BookId);
    cbBooks->setCurrentIndex(0);
    std::vector<std::u16string> Items;
    AuthorFilterItems(Items);
    RefillChooser(cbAuthor, Items, FDishFilter.Author);
    FillCategoryChooser();
    --FLock;
}

// Refills a filter chooser with "--- Alle ---" and Items, keeping its choice when it is still offered (else the
// filter goes).
void TfoMain::RefillChooser(QComboBox *Box, std::vector<std::u16string> Items, std::u16string &Filter) {
    // FLock counts rather than being a plain flag because calls nest: from FillChoosers it goes 1,
    // 2 and back to 1, so the handlers stay muted until the outer call is done.
    ++FLock;
    // Items may bring its own "--- Alle ---" in front; it is dropped because the entry is added
    // below for every chooser.
    if (!Items.empty() && Items.front() == u"--- Alle ---") Items.erase(Items.begin());
    // The choice has to be read before clear() wipes it.
    const QString Old = Box->currentText();
    Box->clear();
    Box->addItem(QStringLiteral("--- Alle ---"));
    for (const std::u16string &S : Items)
        Box->addItem(QStr(S));
    // findText gives -1 when the old choice is gone and 0 when it was "--- Alle ---". Both end at
    // entry 0 with an empty filter; a choice found at 3, say, is selected again and its filter
    // stays.
    const int At = Box->findText(Old);
    Box->setCurrentIndex(At > 0 ? At : 0);
    if (At <= 0) Filter.clear();
    --FLock;
}

// Separate from FillChoosers so that ShowSavedDish can offer new categories without putting the
// book chooser back to its first entry. The list is not reloaded here; the caller does that.
void TfoMain::FillCategoryChooser() {
    std::vector<std::u16string> Items;
    CategoryFilterItems(Items);
    RefillChooser(cbCat, Items, FDishFilter.Category);
}

// The id is held in a local, so a selection change that rewrites FDish while the editor is open
// does not alter which dish ShowSavedDish is asked for.
void TfoMain::EditSelectedDish() {
    uint32_t Id = FDish;
    if (Id && EditDish(Id, true)) ShowSavedDish(Id);
}

// After the dish editor saved: the book is written at once (a crash later loses nothing), new categories are offered,
// and the dish becomes the chosen one, the filters cleared when they would hide it.
void TfoMain::ShowSavedDish(uint32_t DishId) {
    std::u16string Errors;
    // Both saves are tried even when the first fails, and their errors are gathered into one
    // message. After that message the method goes on, since the dish does exist in memory.
    if (!SaveModifiedBooks()) CollectError(Errors);
    if (!SaveProducts()) CollectError(Errors);
    if (!Errors.empty())
        DlgError(u"Het gerecht is in het programma bewaard, maar kon niet naar schijf geschreven worden:\r\n" + Errors +
                 u"\r\nBij het afsluiten wordt het opnieuw geprobeerd.");
    FillCategoryChooser();
    ReloadDishes(1, static_cast<int>(DishId));
    // No selection, or another dish selected, means that the filters keep the saved dish out of
    // the list.
    if (!GxFirstSel(gx_Dishes) || gx_Dishes.gSelLineId != DishId) {
        // With FLock raised here, ClearFilters takes it from 1 to 2 and back to 1, so it skips its
        // own reload. The one that follows is then the only one, and it asks for DishId.
        ++FLock;
        ClearFilters();
        --FLock;
        ReloadDishes(1 + 16, static_cast<int>(DishId));
    }
    // Called outright, because the selected id may be the same as before while the dish's text,
    // rating or comment has changed.
    DishSelected();
}

// The filter is no parameter: callers set FDishFilter before they call this. NewSel and Param go
// to GxUpdateSel unchanged.
void TfoMain::ReloadDishes(uint8_t NewSel, int Param) {
    GxUpdateSel(gx_Dishes, NewSel, Param);
}

// Makes FDish and everything beside the list follow the grid's selection. FDish is 0 when no row
// is selected, and the rating and the dish buttons go by that. FLock is up meanwhile, so that
// nothing set here comes back as a person's action.
void TfoMain::DishSelected() {
    ++FLock;
    FDish = GxFirstSel(gx_Dishes) ? gx_Dishes.gSelLineId : 0;
    ShowDishSide(*htViewer, FDish);
    // No dish, no comment: a search for id 0 would find the first dish's.
    meComment->setPlainText(FDish ? QStr(TextStr(RxFindLine(rxDishComments, FDish, 0))) : QString());
    buStar->setVisible(FDish != 0);
    // gSelDataP belongs to the selected row, so it is read only when there is one; otherwise the
    // rating counts as 0.
    const int32_t Rating = FDish ? FieldInt(gx_Dishes.gSelDataP, dsRating) : 0;
    buStar->setIcon(QIcon(i16_Grid().At(Rating > 0 ? giStarOn : giStarOff)));
    buStar->setText(QString::number(Rating));
    // The button shows only a star and a number, so a screen reader gets a full phrase: rating 1
    // gives "1 ster", 0 and 3 give "0 sterren" and "3 sterren".
    buStar->setAccessibleName(
        QStringLiteral("Uw beoordeling: %1 %2").arg(Rating).arg(Rating == 1 ? "ster" : "sterren"));
    buStar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // buDishNew is not switched here, since a new dish needs no chosen one.
    buDishView->setEnabled(FDish != 0);
    buDishEdit->setEnabled(FDish != 0);
    buToMenu->setEnabled(FDish != 0);
    --FLock;
}

// Takes both the grid's own events (ga...) and the popup's commands (dc...) in one Act value, so
// the two sets may not overlap. gaRowPopup only builds the menu; the chosen item comes back as
// another call with its dc value.
void TfoMain::DishAction(TGx *Gx, uint8_t Act) {
    const bool Selected = FDish != 0;
    switch (Act) {
    case gaSelChange:
        // Selection changes made while FLock is up are not followed; whoever holds the lock calls
        // DishSelected afterwards if the side must show them.
        if (!FLock) DishSelected();
        break;
    case gaRowPopup:
        GxPopupItem(dcView, u"Bekijken", Selected);
        GxPopupItem(dcEdit, u"Bewerken", Selected);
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
    case dcEdit:
        EditSelectedDish();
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
        // The selection is tested first, so the question is not put when there is nothing to
        // delete.
        if (!Selected || !DlgConfirm(u"Verwijderen van gerecht, zeker weten?")) break;
        DeleteDish(FDish);
        ReloadDishes(3);
        // FDish may still hold the deleted id. This call reads the new selection, or sets FDish to
        // 0 when the list is empty.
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
    // Without names the mode is 0 whatever button is checked. Two names with "-- alle --" give 2,
    // with "minstens 1" they give 1.
    FDishFilter.IngredientMode = Names.empty() ? 0 : rbIF2->isChecked() ? 2 : rbIF1->isChecked() ? 1 : 0;
    // The list is reloaded only when the result can differ. Adding a name under "geen" goes from 0
    // to 0 and is skipped; removing the last name under "minstens 1" goes from 1 to 0 and reloads.
    if (FDishFilter.IngredientMode != Old || FDishFilter.IngredientMode != 0) ReloadDishes(0);
}

// Puts the search text, the four choosers and the ingredient mode back to their start. The names
// in lbIngFilt stay, so the person can switch them on again with the mode buttons.
void TfoMain::ClearFilters() {
    ++FLock;
    edXDFilt->clear();
    for (QComboBox *B : {cbBooks, cbAuthor, cbStars, cbCat})
        B->setCurrentIndex(0);
    // The handlers are muted by FLock and did not write FDishFilter, so its fields are set by hand
    // to match the controls.
    FDishFilter.Book = cbBooks->currentData().toUInt();
    FDishFilter.Author.clear(), FDishFilter.Category.clear();
    FDishFilter.Stars = scAll;
    rbIF0->setChecked(true);
    FDishFilter.IngredientMode = 0;
    --FLock;
    // One reload instead of one for each control, and none when a caller holds FLock to do its
    // own.
    if (FLock == 0) ReloadDishes(3);
}

// The page in front decides where the dish goes: page 1 is the special menu, any other page the
// planning.
void TfoMain::AddDishToPlanning() {
    if (!FDish) return;
    if (pc1->currentIndex() == 1) {
        // The special page needs a current menu to add to. It does not ask about the kept shopping
        // list, in line with the callbacks of FSpecial in BindPages.
        if (!SpecCurrent) return;
        AddPlanningDish(rxSpecWork, FDish);
        SpecWorkModified = true;
        GxUpdateSel(gx_Spec, 6, 0);
        return;
    }
    // Asked before the dish is added, so that a refusal leaves the planning untouched.
    if (!MayDropKeptList()) return;
    AddPlanningDish(rxPlanning, FDish);
    MarkPlanning();
    GxUpdateSel(gx_Menu, 6, 0);
}
