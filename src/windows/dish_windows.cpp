/*
 * Runs two modal dialogs about dishes: one rates a dish and edits its comment, the other picks a
 * product name from the ingredient lines. Each function fetches its window from a file-level place
 * with FormGet, fills it, waits in exec, reads the result on Ok and hands the window back with
 * FormRelease. Rating writes its outcome to the dish containers itself, while the product choice
 * only returns a name.
 */
#include "windows/dish_windows.h"

#include <set>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/numbers.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "records/rx_search.h"
#include "widgets/dialog.h"
#include "widgets/images.h"

namespace {

TFormPlace CommentPlace{nullptr, 0, 0, 0, 0, psRating}, IngSelPlace{nullptr, 0, 0, 0, 0, psProductPick};

// Modif records whether the stars or the text were edited. Changes made while FLock is above zero
// do not count, so the window can be filled without looking edited.
struct TfoComment : QDialog {
    QComboBox *cbStars = new QComboBox;
    QPlainTextEdit *me1 = new QPlainTextEdit;
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    bool Modif = false;
    int FLock = 0;
    TfoComment() {
        NameWindow(this, "TfoComment", u"Waardering en opmerkingen");
        resize(420, 260);
        cbStars->addItems({QStringLiteral("0 sterren"), QStringLiteral("1 ster"), QStringLiteral("2 sterren"),
                           QStringLiteral("3 sterren"), QStringLiteral("4 sterren"), QStringLiteral("5 sterren")});
        // The position in the list is the rating itself, so the items must stay in the order 0 to
        // 5.
        for (int K = 0; K <= 5; ++K)
            cbStars->setItemIcon(K, QIcon(i16_Grid().At(K ? giStarOn : giStarOff)));
        WidePopup(cbStars);
        auto *L = new QVBoxLayout(this);
        auto *Top = new QHBoxLayout;
        Top->addWidget(BuddyLabel(QStringLiteral("&Waardering:"), cbStars));
        Top->addWidget(cbStars);
        Top->addStretch();
        L->addLayout(Top);
        L->addWidget(BuddyLabel(QStringLiteral("&Mijn opmerkingen:"), me1));
        L->addWidget(me1, 1);
        auto *Buttons = new QHBoxLayout;
        Buttons->addStretch();
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        L->addLayout(Buttons);
        connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(cbStars, &QComboBox::currentIndexChanged, this, [this] { Modif = Modif || !FLock; });
        connect(me1, &QPlainTextEdit::textChanged, this, [this] { Modif = Modif || !FLock; });
    }
};

} // namespace

bool RateDish(uint32_t DishId) {
    if (DishId == 0) return false;
    const int32_t Index = DishIndex(DishId);
    if (Index < 0) return false;
    auto *W = static_cast<TfoComment *>(FormGet(CommentPlace, [] { return new TfoComment; }));
    ++W->FLock;
    DlgOkCan(W->buOk, W->buCan, true, true);
    // The clamp keeps the index inside the list: a stored 7 shows as 5 stars, a negative value as
    // 0.
    W->cbStars->setCurrentIndex(std::clamp(RxItemInt(rxDishes, Index, dsRating, -1), 0, 5));
    W->me1->setPlainText(QStr(TextStr(RxFindLine(rxDishComments, DishId, 0))));
    W->Modif = false;
    --W->FLock;
    const bool Ok = W->exec() == QDialog::Accepted;
    // Ok without an edit writes nothing and leaves the book unmarked, yet the function still
    // returns true. One edit is enough to write both the rating and the comment.
    if (Ok && W->Modif) {
        RxReplaceLine(rxDishes, std::u16string_view(IntStrNZ(W->cbStars->currentIndex())), Index, dsRating, -1);
        // The old comment goes first, so the new one replaces it; an emptied box leaves the dish
        // without a comment line.
        RxClear(rxDishComments, DishId);
        const std::u16string Comment = UStr(W->me1->toPlainText());
        if (!Comment.empty()) RxAddLine(rxDishComments, Comment, DishId);
        MarkBookModified(static_cast<uint32_t>(RxItemInt(rxDishes, Index, dsBook, -1)), false);
    }
    FormRelease(CommentPlace);
    return Ok;
}

namespace {

struct TfoIngSel : QDialog {
    QLineEdit *edFilt = new QLineEdit;
    TkoGrid *Grid = new TkoGrid;
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    TfoIngSel() {
        NameWindow(this, "TfoIngSel", u"Product kiezen");
        resize(340, 480);
        auto *L = new QVBoxLayout(this);
        auto *Top = new QHBoxLayout;
        Top->addWidget(BuddyLabel(QStringLiteral("&Filter:"), edFilt));
        Grid->setAccessibleName(QStringLiteral("Producten"));
        Top->addWidget(edFilt);
        L->addLayout(Top);
        L->addWidget(Grid, 1);
        auto *Buttons = new QHBoxLayout;
        Buttons->addStretch();
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        L->addLayout(Buttons);
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
    }
};

} // namespace

bool SelectProduct(std::u16string &Name) {
    auto *W = static_cast<TfoIngSel *>(FormGet(IngSelPlace, [] { return new TfoIngSel; }));
    // Every distinct product name of the ingredient lines.
    TRxP Prods;
    RxNew(Prods, rxNoIds, 0);
    std::set<std::u16string> Seen;
    for (int32_t I = 0; I < RxCount(rxIngs, 0); ++I) {
        const TTextPtr Line = RxLineAt(rxIngs, I);
        // Only lines with both low bits of the kind clear are taken: 4 & 3 gives 0 and stays, 5 &
        // 3 gives 1 and is skipped.
        if (FieldInt(Line, igKind) & 3) continue;
        const std::u16string N = FieldStr(Line, igName);
        // The insert succeeds only for a name not met before. The comparison is exact, so "Ui" and
        // "ui" would both be listed.
        if (!N.empty() && Seen.insert(N).second) RxAddLine(Prods, N, 0);
    }
    TGxTable Table = {GxGridDef(gfSingle), GxColumnDef(u"Product", -20, cfDefaultSort), GxFieldDef(0, ffLoose)};
    TGx Gx;
    GxInit(
        Gx, W->Grid, Table,
        [W](TGx *G, uint8_t Act) {
            if (Act == gaSelChange) W->buOk->setEnabled(G->gSelLine >= 0);
            // Going through the button means a double click does nothing while Ok is disabled and
            // meets the same selection check.
            if (Act == gaDblClick) W->buOk->click();
        },
        &Prods);
    GxBindFilterEdit(Gx, W->edFilt, false);
    Table[2].drwId = 1;
    bool Lock = false;
    // Typing keeps the chosen product or takes the first that is left, so Enter picks the one match.
    QObject::connect(W->edFilt, &QLineEdit::textChanged, W, [&] {
        Gx.gNewSel = 5;
        GxEditChange(W->edFilt, Lock);
    });
    DlgOkCan(W->buOk, W->buCan, true, true);
    const int32_t Preset = RxFindText(Prods, Name.c_str(), 0, 0);
    GxUpdateSel(Gx, Preset >= 0 ? 2 + 16 : 3, Preset);
    // Connected here and not in the constructor, because the check needs the Gx of this call. With
    // nothing selected the window stays open.
    QObject::connect(W->buOk, &QPushButton::clicked, W, [&] {
        if (GxFirstSel(Gx)) W->accept();
    });
    const bool Ok = W->exec() == QDialog::Accepted && GxFirstSel(Gx);
    // Taken before GxDone and before Prods goes out of scope, since the selected line belongs to
    // them. After Cancel, Name keeps its preset.
    if (Ok) Name = TextStr(Gx.gSelDataP);
    // Both handlers refer to local variables of this call, so they must be disconnected before it
    // returns. The Cancel connection from the constructor is left in place.
    QObject::disconnect(W->buOk, nullptr, W, nullptr);
    QObject::disconnect(W->edFilt, nullptr, W, nullptr);
    GxDone(Gx);
    FormRelease(IngSelPlace);
    return Ok;
}
