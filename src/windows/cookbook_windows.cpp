/*
 * Manages the cookbooks in two modal windows: one edits the properties and picture of a single
 * book, the other moves books between an active and an available list and creates, imports,
 * exports, updates or deletes them. ShowCookbooks splits rxBookList by blActive into rxActive and
 * rxAvail, which the two grids show. The grids' selection events keep SelActive and SelAvail up to
 * date, and the actions work on those indexes. When the lists were modified, SaveLists joins them
 * again on closing and stores them. EditCookbook takes one list line and gives back its
 * replacement after the book file was written.
 */
#include "windows/cookbook_windows.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/user_interface.h"
#include "foundation/xbuzz.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/book_files.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "online/web_books.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/pictures.h"
#include "windows/recipe_import_window.h"

namespace {

TFormPlace BooksPlace{nullptr, 0, 0, 0, 0, psCookbooks}, BookEditPlace{nullptr, 0, 0, 0, 0, psBookEdit};

// Actions of the two grids' menus.
enum : uint8_t {
    // These codes arrive in the same switch as the grid's own ga codes, so no value may be used by
    // both: a duplicate case label does not compile.
    acEdit = 40,
    acExport = 41,
    acNew = 42,
    acImport = 43,
    acDeleteFile = 44,
    acUpdate = 45,
    acSelectAll = 46,
    acRecipes = 47
};

int32_t Flags(TTextPtr Line) {
    return FieldInt(Line, blFlags);
}

// "Bestand: " and the file name, and the revision date when the book has one.
QString FileInfo(TTextPtr Line) {
    // A null line gives an empty text, so the label under a grid is cleared by passing
    // ActiveLine() without a selection.
    if (!Line) return {};
    std::u16string S = u"Bestand: " + FieldStr(Line, blFile);
    if (const int32_t Rev = FieldInt(Line, blRevision)) S += u"  rev " + DateTimeStr(1, Rev);
    return QStr(S);
}

// Writes the whole flags number and leaves the other fields alone. Callers therefore start from
// the old value, as in Flags(...) | blActive or Flags(...) & ~blActive.
void SetFlags(TRxP &P, int32_t Index, int32_t Value) {
    RxReplaceLine(P, std::u16string_view(IntStrNZ(Value)), Index, blFlags, -1);
}

// --- The cookbook editor -------------------------------------------------------------------------------------------

struct TfoCBookEdit : QDialog {
    QLineEdit *edTitle = new QLineEdit, *edAuthor = new QLineEdit, *edPcode = new QLineEdit;
    TPictureView *img1 = new TPictureView;
    QToolButton *buPic = new QToolButton;
    QWidget *paGod = new QWidget;
    QLabel *laTime = new QLabel, *laRev = new QLabel, *laFN = new QLabel;
    QPushButton *buTimeClr = new QPushButton(QStringLiteral("Clr")),
                *buTimeNow = new QPushButton(QStringLiteral("Now"));
    QCheckBox *cbRO = new QCheckBox(QStringLiteral("ReadOnly"));
    QPushButton *buOk = new QPushButton, *buCan = new QPushButton;
    // Modif notes the first change and switches the buttons; ImgModif is separate because
    // WriteBookFile must be told whether the picture itself changed.
    bool Modif = false, RO = false, NewBook = false, ImgModif = false;
    // Above 0 while the window is being filled, so that setText on the edits is not taken for
    // typing.
    int FLock = 0;
    // BookFlags come from the book itself, where bit 1 means read only. BLFlags are the flags of
    // the book's line in the list; the editor carries them through unchanged.
    int32_t BookFlags = 0, BLFlags = 0, BRev = 0;
    // BCTime is the book's key, a date and time number kept as text; empty means that the key was
    // reset. ImgExt and ImgData hold the type of the picture and its Base64 text.
    std::u16string Filename, BCTime, ImgExt, ImgData;
    // Opened or newly made by EditCookbook and freed by it at the end, whichever way the editing
    // went.
    TRxP RxBook;

    TfoCBookEdit() {
        NameWindow(this, "TfoCBookEdit", u"Kookboek bewerken");
        resize(460, 470);
        // The first entry spells out the pair type; the others can then be plain braces, and each
        // widget pointer converts to QWidget *.
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{edTitle, "edTitle"},
                               {edAuthor, "edAuthor"},
                               {edPcode, "edPcode"},
                               {img1, "img1"},
                               {paGod, "paGod"},
                               {cbRO, "cbRO"},
                               {buTimeClr, "buTimeClr"},
                               {buTimeNow, "buTimeNow"},
                               {laTime, "laTime"},
                               {laRev, "laRev"},
                               {laFN, "laFN"},
                               {buPic, "buPic"},
                               {buOk, "buOk"},
                               {buCan, "buCan"}})
            W->setObjectName(QString::fromLatin1(Name));
        img1->setAccessibleName(QStringLiteral("Afbeelding van het boek"));
        PictureButton(
            buPic, QStringLiteral("&Afbeelding:"), [this] { LoadPicture(); }, [this] { ClearPicture(); });
        buTimeClr->setAccessibleName(QStringLiteral("Clr: sleutel wissen"));
        buTimeNow->setAccessibleName(QStringLiteral("Now: nieuwe sleutel"));
        cbRO->setAccessibleName(QStringLiteral("ReadOnly: gepubliceerd boek"));
        auto *Form = new QFormLayout;
        Form->addRow(BuddyLabel(QStringLiteral("&Titel:"), edTitle), edTitle);
        Form->addRow(BuddyLabel(QStringLiteral("A&uteur:"), edAuthor), edAuthor);
        Form->addRow(BuddyLabel(QStringLiteral("&Pagina code:"), edPcode), edPcode);
        auto *God = new QGridLayout(paGod);
        God->setContentsMargins(0, 0, 0, 0);
        God->addWidget(new QLabel(QStringLiteral("Create time:")), 0, 0);
        God->addWidget(laTime, 0, 1);
        God->addWidget(buTimeClr, 0, 2);
        God->addWidget(buTimeNow, 0, 3);
        God->addWidget(new QLabel(QStringLiteral("Revision date:")), 1, 0);
        God->addWidget(laRev, 1, 1);
        God->addWidget(cbRO, 1, 2, 1, 2);
        God->setColumnStretch(1, 1);
        auto *Buttons = new QHBoxLayout;
        Buttons->addWidget(laFN, 1);
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addLayout(Form);
        L->addWidget(buPic, 0, Qt::AlignLeft);
        L->addWidget(img1, 1);
        L->addWidget(paGod);
        L->addLayout(Buttons);
        connect(buOk, &QPushButton::clicked, this, [this] {
            // A title of spaces alone counts as missing, as EditCookbook trims the title before
            // storing it. The dialog stays open with the focus on the field.
            if (edTitle->text().trimmed().isEmpty()) {
                DlgError(u"Titel ontbreekt!");
                edTitle->setFocus();
                return;
            }
            accept();
        });
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        for (QLineEdit *E : {edTitle, edAuthor, edPcode})
            connect(E, &QLineEdit::textChanged, this, [this] { Changed(); });
        // clicked comes from the person only. The setChecked call in EditCookbook does not raise
        // it, unlike setText, which does raise textChanged.
        connect(cbRO, &QCheckBox::clicked, this, [this] { Changed(); });
        connect(buTimeClr, &QPushButton::clicked, this, [this] {
            BCTime.clear();
            BRev = 0;
            ShowLabels();
            Changed();
        });
        connect(buTimeNow, &QPushButton::clicked, this, [this] {
            // The new key is the current moment. The revision belongs to the old key, so it goes
            // back to 0 and its label becomes empty.
            BCTime = FloatStr(10, DateTimeNow());
            BRev = 0;
            ShowLabels();
            Changed();
        });
    }
    void Changed() {
        // Only the first real change passes. Later ones return here, as the buttons are already in
        // their edit state.
        if (FLock || Modif || RO) return;
        Modif = true;
        DlgOkCan(buOk, buCan, true, true);
    }
    void ShowLabels() {
        laTime->setText(BCTime.empty() ? QStringLiteral("reset") : QStr(DateTimeStr(3, TextFloat(BCTime.c_str()))));
        laRev->setText(BRev > 0 ? QStr(DateTimeStr(1, BRev)) : QString());
    }
    void LoadPicture() {
        // The choice is read into locals, so a cancelled or failed one leaves the present picture
        // and its data as they were.
        std::u16string Type, Data;
        QImage Picture;
        if (!ChoosePictureFile(u"Laden van afbeelding.", Type, Data, Picture)) return;
        ImgExt = Type, ImgData = Data;
        img1->SetPicture(Picture);
        Changed();
        // Set here and not in Changed, which returns early once something else was modified and
        // does not know what changed.
        ImgModif = true;
    }
    void ClearPicture() {
        ImgExt.clear(), ImgData.clear();
        img1->SetPicture(QImage());
        Changed();
        // With empty type and data this flag tells a removed picture from an untouched one.
        ImgModif = true;
    }
};

} // namespace

// An empty Line asks for a new book; otherwise Line is the book's line in the list. The window is
// filled under FLock, shown, and after Ok the file is written. Line is replaced only after that
// write succeeded, and only then is the result true, so a caller can keep its old line on false.
bool EditCookbook(std::u16string &Line) {
    auto *W = static_cast<TfoCBookEdit *>(FormGet(BookEditPlace, [] { return new TfoCBookEdit; }));
    ++W->FLock;
    W->NewBook = Line.empty();
    bool Result = false;
    const char16_t *Title = u"Kookboek bewerken";
    bool Open = true;
    if (!W->NewBook) {
        W->BLFlags = FieldInt(Line.c_str(), blFlags);
        W->Filename = FieldStr(Line.c_str(), blFile);
        if (!OpenBook(W->RxBook, DataFolder + W->Filename)) {
            DlgError(LastError);
            // No early return: the container and the window still have to be released at the end.
            Open = false;
        } else {
            const TBookProps P = BookPropsOf(W->RxBook);
            W->BookFlags = P.Flags;
            W->edTitle->setText(QStr(P.Title));
            W->edAuthor->setText(QStr(P.Author));
            W->edPcode->setText(QStr(P.PageCode));
            W->BCTime = P.Key;
            W->BRev = P.Revision;
            if (const TTextPtr Pic = RxFindLine(W->RxBook, 7, 0)) {
                W->ImgExt = FieldStr(Pic, 0);
                W->ImgData = FieldStr(Pic, 1);
                QImage Picture;
                // A picture that cannot be decoded is simply not shown. ImgModif stays false, so
                // WriteBookFile is not told that it changed.
                if (!W->ImgExt.empty() && Base64ToPicture(W->ImgData, Picture)) W->img1->SetPicture(Picture);
            }
        }
    } else {
        Title = u"Nieuw kookboek aanmaken";
        NewBookContainer(W->RxBook);
        W->BookFlags = 0;
        // A new book exists on this computer and is in use from the start, which fits NewBook
        // adding its line to the active list.
        W->BLFlags = blLocal | blActive;
        W->BCTime = FloatStr(10, DateTimeNow());
        W->Filename = NewBookFileName();
    }
    if (Open) {
        TitleWindow(W, Title);
        W->laFN->setText(QStr(u"Bestand: " + W->Filename));
        // The key, revision and read-only controls are for developer mode and an existing book.
        // The window is made 540 high instead of 470 to hold them.
        const bool God = !W->NewBook && DeveloperMode;
        W->paGod->setVisible(God);
        W->resize(W->width(), God ? 540 : 470);
        // Also set while the panel is hidden, because the flags to be written are read back from
        // this box after Ok.
        W->cbRO->setChecked(W->BookFlags & 1);
        // A read-only book is turned down before the window opens, except in developer mode.
        if ((W->BookFlags & 1) && !DeveloperMode) {
            DlgError(u"Boek is niet wijzigbaar!");
        } else {
            W->ShowLabels();
            W->RO = false;
            DlgOkCan(W->buOk, W->buCan, false, true);
            W->Modif = W->ImgModif = false;
            // The lock goes last, after the filling and the reset of both modified flags; from
            // here on a change in an edit counts as the person's.
            --W->FLock;
            W->edTitle->setFocus();
            if (W->exec() == QDialog::Accepted) {
                TBookProps P;
                P.Flags = W->cbRO->isChecked() ? 1 : 0;
                P.Key = W->BCTime;
                P.Title = UStr(W->edTitle->text().trimmed());
                P.Author = UStr(W->edAuthor->text().trimmed());
                P.PageCode = UStr(W->edPcode->text().trimmed());
                P.Revision = W->BRev;
                if (WriteBookFile(W->RxBook, P, W->ImgModif, W->ImgExt, W->ImgData, DataFolder + W->Filename)) {
                    // Built from the container after the write, so the list shows the new title,
                    // author and revision, while the line's own flags come from BLFlags.
                    Line = BookListLine(W->RxBook, W->BLFlags, W->Filename);
                    Result = true;
                } else {
                    DlgError(LastError);
                }
            }
        }
    }
    RxFree(W->RxBook);
    FormRelease(BookEditPlace);
    return Result;
}

namespace {

// --- The cookbook manager ------------------------------------------------------------------------------------------

struct TfoCookbooks : QDialog {
    TkoGrid *grid_ABooks = new TkoGrid, *grid_NBooks = new TkoGrid;
    // Each grid has its own TGx, which ties the widget, its column table and its list of lines
    // together. GxInit does this once, in the constructor.
    TGx gx_ABooks, gx_NBooks;
    TGxTable ATable, NTable;
    // The grids get the addresses of these two lists. ShowCookbooks fills them for an opening and
    // frees them after GxDone.
    TRxP rxActive, rxAvail;
    QPushButton *buBAdd = new QPushButton(QStringLiteral("Nieuw boek")),
                *buBImp = new QPushButton(QStringLiteral("Import boek")),
                *buBExp = new QPushButton(QStringLiteral("Export boek")),
                *buBUpd = new QPushButton(QStringLiteral("Update boek")),
                *buRecipes = new QPushButton(QStringLiteral("&Recepten importeren...")),
                *buCan = new QPushButton(QStringLiteral("Sluit")), *buSetA = new QPushButton(QStringLiteral("-->")),
                *buSetN = new QPushButton(QStringLiteral("<--")),
                *buWBMake = new QPushButton(QStringLiteral("webbooks.rx")),
                *buWBView = new QPushButton(QStringLiteral("View"));
    QLabel *laAFN = new QLabel, *laNFN = new QLabel;
    // Modif means the lists changed and must be saved on closing. Reload means that books changed
    // in a way the caller must pick up although the lists need no saving. Either one makes
    // ShowCookbooks return true.
    bool Modif = false, Reload = false;
    int FLock = 0;
    // Line numbers in rxActive and rxAvail, -1 for none. SelAvail is also -1 when several books
    // are selected, as its label and the delete action concern a single book.
    int32_t SelActive = -1, SelAvail = -1;
    bool SelActiveUpdate = false;

    TfoCookbooks() {
        NameWindow(this, "TfoCookbooks", u"Kookboeken");
        resize(760, 460);
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{grid_ABooks, "grid_ABooks"},
                               {grid_NBooks, "grid_NBooks"},
                               {buBAdd, "buBAdd"},
                               {buBImp, "buBImp"},
                               {buBExp, "buBExp"},
                               {buBUpd, "buBUpd"},
                               {buRecipes, "buRecipes"},
                               {buCan, "buCan"},
                               {buSetA, "buSetA"},
                               {buSetN, "buSetN"},
                               {buWBMake, "buWBMake"},
                               {buWBView, "buWBView"},
                               {laAFN, "laAFN"},
                               {laNFN, "laNFN"}})
            W->setObjectName(QString::fromLatin1(Name));
        grid_ABooks->setAccessibleName(QStringLiteral("Actieve boeken"));
        grid_NBooks->setAccessibleName(QStringLiteral("Beschikbare boeken"));
        buSetA->setAccessibleName(QStringLiteral("Activeren"));
        buSetA->setToolTip(QStringLiteral("de gekozen beschikbare boeken actief maken (en zo nodig downloaden)"));
        buSetN->setAccessibleName(QStringLiteral("Deactiveren"));
        buSetN->setToolTip(QStringLiteral("het gekozen actieve boek niet meer laden"));
        buWBView->setAccessibleName(QStringLiteral("View webbooks.rx"));
        auto *Grids = new QGridLayout;
        Grids->addWidget(BuddyLabel(QStringLiteral("&Beschikbare boeken"), grid_NBooks), 0, 0);
        Grids->addWidget(BuddyLabel(QStringLiteral("Ac&tieve boeken"), grid_ABooks), 0, 2);
        Grids->addWidget(grid_NBooks, 1, 0);
        auto *Middle = new QVBoxLayout;
        Middle->addStretch();
        Middle->addWidget(buSetA);
        Middle->addWidget(buSetN);
        Middle->addStretch();
        Grids->addLayout(Middle, 1, 1);
        Grids->addWidget(grid_ABooks, 1, 2);
        Grids->addWidget(laNFN, 2, 0);
        Grids->addWidget(laAFN, 2, 2);
        Grids->addWidget(new QLabel(QStringLiteral("Multiselect: gebruik CTRL of Shift")), 3, 0);
        Grids->setColumnStretch(0, 1);
        Grids->setColumnStretch(2, 1);
        auto *Buttons = new QHBoxLayout;
        for (QPushButton *B : {buBAdd, buBImp, buBExp, buBUpd, buRecipes})
            Buttons->addWidget(B);
        Buttons->addStretch();
        Buttons->addWidget(buWBMake);
        Buttons->addWidget(buWBView);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addLayout(Grids, 1);
        L->addLayout(Buttons);
        setTabOrder(grid_NBooks, buSetA);
        setTabOrder(buSetA, buSetN);
        setTabOrder(buSetN, grid_ABooks);

        // Both grids have the same columns. Entry 0 describes the grid, 1 to 3 are the author
        // column with its icon and field, 4 to 6 the title column. Entries 2 and 5 are therefore
        // the icon places, and these indexes must move along when a column is added.
        auto Table = [](uint32_t State) {
            TGxTable T = {GxGridDef(State),
                          GxColumnDef(u"Auteur", -10),
                          GxIconDef(0, 0, ifNoRoomWhenEmpty),
                          GxFieldDef(blAuthor, ffLoose),
                          GxColumnDef(u"Titel", -20, cfDefaultSort),
                          GxIconDef(0, 0, ifNoRoomWhenEmpty),
                          GxFieldDef(blTitle, ffLoose)};
            T[2].icoIconId = 2;
            T[5].icoIconId = 1;
            return T;
        };
        ATable = Table(0xD00D);
        NTable = Table(0xD00E);
        GxInit(
            gx_ABooks, grid_ABooks, ATable, [this](TGx *, uint8_t A) { ActiveAction(A); }, &rxActive);
        GxInit(
            gx_NBooks, grid_NBooks, NTable, [this](TGx *, uint8_t A) { AvailAction(A); }, &rxAvail);
        for (TGx *G : {&gx_ABooks, &gx_NBooks}) {
            // Bold marks a book that is not read only. The test for a book that is not local comes
            // last, so its colour 1 wins over the colour 4 of a waiting update.
            G->gSetFC = [](TGx *G) {
                const int32_t F = Flags(G->HitDataPtr);
                G->gFontBold = !(F & blReadOnly);
                if (F & blUpdate) G->gFontColIdx = 4;
                if (!(F & blLocal)) G->gFontColIdx = 1;
            };
            G->gGetIcons = [](TGx *G, uint8_t IconId, uint16_t &I1, uint16_t &I2) {
                const int32_t F = Flags(G->HitDataPtr);
                I1 = I2 = 0;
                if (IconId == 1) {
                    // The key is cut to a whole number before the comparison: 45000.75 counts as
                    // 45000, so it is new when SeenWebBook is 44999 and no longer new when it is
                    // 45000.
                    if (!(F & blLocal) && static_cast<int32_t>(FieldFloat(G->HitDataPtr, blKey)) > SeenWebBook)
                        I1 = kBaseImage | giNewBook;
                    else if (F & blUpdate)
                        I1 = kBaseImage | giUpdate;
                } else if (IconId == 2 && DeveloperMode && (F & blReadOnly)) {
                    // The lock appears in the author column and in developer mode only; others
                    // recognise a read-only book by its font not being bold.
                    I1 = kBaseImage | giLocked;
                }
            };
        }

        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buBAdd, &QPushButton::clicked, this, [this] { NewBook(); });
        connect(buBImp, &QPushButton::clicked, this, [this] { ImportBook(); });
        connect(buBExp, &QPushButton::clicked, this, [this] { ExportBook(); });
        connect(buBUpd, &QPushButton::clicked, this, [this] { UpdateBook(); });
        buRecipes->setToolTip(
            QStringLiteral("recepten uit bestanden, mappen of van webadressen in een eigen boek zetten"));
        connect(buRecipes, &QPushButton::clicked, this, [this] { ImportRecipesHere(); });
        connect(buSetA, &QPushButton::clicked, this, [this] { Activate(); });
        connect(buSetN, &QPushButton::clicked, this, [this] { Deactivate(); });
        connect(buWBMake, &QPushButton::clicked, this, [this] { MakeWebList(); });
        connect(buWBView, &QPushButton::clicked, this, [] {
            TRxP P;
            // DlgCheck answers true when the step failed, so here and in the other actions true
            // means stop.
            if (DlgCheck(RxLoad(P, DataFolder + u"webbooks.rx"))) return;
            XEditRx(P, 0);
        });
    }
    ~TfoCookbooks() override {
        GxDone(gx_ABooks);
        GxDone(gx_NBooks);
    }

    // NewSel is 0 where lines were replaced in place, 2 + 16 with a line number after one line was
    // added, and 3 after deletions and larger changes.
    void Rebuild(TGx &Gx, uint8_t NewSel, int Param = 0) { GxUpdateSel(Gx, NewSel, Param); }
    // Null without a selection; callers test SelActive or the pointer first, or pass it to
    // FileInfo, which accepts null.
    TTextPtr ActiveLine() const { return SelActive >= 0 ? RxLineAt(rxActive, SelActive) : TTextPtr(); }

    void ActiveAction(uint8_t Act) {
        switch (Act) {
        case gaSelChange: {
            // While ShowCookbooks fills the lists under FLock, selection events must not read
            // lines by an index that does not fit yet.
            if (FLock) break;
            SelActive = GxFirstSel(gx_ABooks) ? gx_ABooks.gSelLine : -1;
            // The flag is remembered with the selection: it shows the update button, enables the
            // menu item and is tested again in UpdateBook.
            SelActiveUpdate = SelActive >= 0 && (Flags(ActiveLine()) & blUpdate);
            laAFN->setText(FileInfo(ActiveLine()));
            buSetN->setEnabled(SelActive >= 0);
            buBExp->setEnabled(SelActive >= 0);
            buBUpd->setVisible(SelActiveUpdate);
            break;
        }
        case gaDblClick:
        case acEdit:
            EditBook();
            break;
        case gaRowPopup:
            GxPopupItem(acEdit, u"Bewerken", SelActive >= 0);
            GxPopupItem(acExport, u"Exporteren", SelActive >= 0);
            GxPopupItem(acNew, u"Niew");
            GxPopupItem(acImport, u"Importeren");
            GxPopupItem(acRecipes, u"Recepten importeren...");
            PopSeparator = true;
            GxPopupItem(acDeleteFile, u"Bestand verwijderen van schijf", SelActive >= 0);
            PopSeparator = true;
            GxPopupItem(acUpdate, u"Update", SelActiveUpdate);
            break;
        case acExport:
            ExportBook();
            break;
        case acNew:
            NewBook();
            break;
        case acImport:
            ImportBook();
            break;
        case acRecipes:
            ImportRecipesHere();
            break;
        case acDeleteFile:
            DeleteFile(rxActive, gx_ABooks, SelActive);
            break;
        case acUpdate:
            UpdateBook();
            break;
        default:
            break;
        }
    }
    void AvailAction(uint8_t Act) {
        switch (Act) {
        case gaSelChange: {
            if (FLock) break;
            int Count = 0;
            for (bool B = GxFirstSel(gx_NBooks); B; B = GxNextSel(gx_NBooks))
                ++Count;
            // The counting loop has walked past the selection, so GxFirstSel is called again to
            // bring gSelLine back to the one selected line.
            SelAvail = Count == 1 && GxFirstSel(gx_NBooks) ? gx_NBooks.gSelLine : -1;
            laNFN->setText(SelAvail >= 0 ? FileInfo(RxLineAt(rxAvail, SelAvail)) : QString());
            // Several books may be activated in one go, so any selection is enough here, while the
            // delete item needs exactly one.
            buSetA->setEnabled(Count > 0);
            break;
        }
        case gaDblClick: // Enter or a double click takes the book in, as "-->" does
            Activate();
            break;
        case gaRowPopup:
            GxPopupItem(acSelectAll, u"Alles selecteren", true, QKeySequence::SelectAll);
            PopSeparator = true;
            GxPopupItem(acDeleteFile, u"Bestand verwijderen van schijf",
                        SelAvail >= 0 && (Flags(RxLineAt(rxAvail, SelAvail)) & blLocal));
            break;
        case acSelectAll:
            grid_NBooks->Select(-1, 1);
            grid_NBooks->viewport()->update();
            // Called directly so that the label, the button and SelAvail follow the new selection
            // at once. With two or more books SelAvail becomes -1.
            AvailAction(gaSelChange);
            break;
        case acDeleteFile:
            DeleteFile(rxAvail, gx_NBooks, SelAvail);
            break;
        default:
            break;
        }
    }

    void EditBook() {
        if (SelActive < 0) return;
        // A copy of the line, as EditCookbook replaces the text it is given. After a cancel the
        // list keeps its own line.
        std::u16string Line = TextStr(ActiveLine());
        if (!EditCookbook(Line)) return;
        RxReplaceLine(rxActive, std::u16string_view(Line), SelActive, -1, -1);
        Rebuild(gx_ABooks, 0);
        Modif = true;
    }
    void NewBook() {
        std::u16string Line;
        if (!EditCookbook(Line)) return;
        RxAddLine(rxActive, Line, 0);
        Rebuild(gx_ABooks, 2 + 16, RxCount(rxActive, 0) - 1);
        Modif = true;
    }
    void ExportBook() {
        if (SelActive < 0) return;
        const std::u16string File = FieldStr(ActiveLine(), blFile);
        // The book's own file name is the suggestion in the dialog. File keeps the source name
        // while Target may be changed by the person.
        std::u16string Target = File;
        if (!DlgSaveFile(Target, u"Bewaar bestand.", u"Boeken|*.brx", true, u"brx")) return;
        DlgCheck(ExportBookFile(File, Target));
    }
    void ImportBook() {
        std::u16string Path;
        if (!DlgOpenFile(Path, u"Selecteer bestand.", u"Boeken|*.brx", false)) return;
        std::u16string Line;
        if (DlgCheck(ImportBookFile(Path, Line))) return;
        RxAddLine(rxActive, Line, 0);
        Rebuild(gx_ABooks, 2 + 16, RxCount(rxActive, 0) - 1);
        Modif = true;
    }
    // Into the chosen active book when it is loaded, else the person chooses.
    void ImportRecipesHere() {
        uint32_t Book = 0;
        if (const TTextPtr Line = ActiveLine()) {
            const std::u16string Path = DataFolder + FieldStr(Line, blFile);
            // Loaded books are known by their full path, the list by file name, hence the data
            // folder in front. The walk ends at the first match, since Book is then no longer 0; a
            // 0 leaves the choice to the person.
            for (int32_t I = 0; I < RxCount(rxBooks, 0) && !Book; ++I)
                if (RxItemStr(rxBooks, I, bkPath, -1) == Path) Book = RxLineId(rxBooks, I);
        }
        if (ImportRecipes(Book)) Reload = true;
    }
    void DeleteFile(TRxP &List, TGx &Gx, int32_t Index) {
        if (Index < 0) return;
        const TTextPtr Line = RxLineAt(List, Index);
        // Copied before the line is deleted, as the name is still needed for the question, the
        // deletion and the error message.
        const std::u16string File = FieldStr(Line, blFile);
        // Only a local book with a file on disk can be deleted; otherwise nothing happens and its
        // line stays. The line also stays when the person says no or the deletion fails.
        if (!(Flags(Line) & blLocal) || !FileExists(DataFolder + File)) return;
        if (!DlgConfirm(u"Opgelet, bestand \"" + File + u"\" wordt verwijderd van de schijf !\r\nZeker weten ?"))
            return;
        if (!DeleteFileForce(DataFolder + File)) {
            DlgError(u"Bestand kon niet verwijderd worden: " + File);
            return;
        }
        // A loaded book whose file is gone leaves the program's lists at once, or a later save would write it back.
        if (&List == &rxActive) Reload = true;
        RxDeleteLine(List, Index);
        Rebuild(Gx, 3);
    }
    void UpdateBook() {
        if (SelActive < 0 || !SelActiveUpdate) return;
        const std::u16string File = FieldStr(ActiveLine(), blFile), Title = FieldStr(ActiveLine(), blTitle);
        const bool Published = Flags(ActiveLine()) & blReadOnly;
        std::u16string Line, Error;
        XBuzzRun(
            [&] {
                XBuzzLabel(u"Update boek", 1);
                XBuzzLabel(Title, 2);
                // Only a published book is fetched. The error text is copied at once, before
                // another call can change LastError, and is shown after the run has ended.
                if (Published && !DownloadBook(File, Line)) Error = LastError;
            },
            u"");
        // Line is still empty when nothing was fetched, and the old line then remains.
        if (!Line.empty()) RxReplaceLine(rxActive, std::u16string_view(Line), SelActive, -1, -1);
        if (!Error.empty()) DlgError(Error);
        Rebuild(gx_ABooks, 0);
        Modif = true;
    }
    void Activate() {
        if (!GxFirstSel(gx_NBooks)) return;
        Modif = true;
        // The selected books are first only marked with blActive. Moving them right here would
        // delete lines under the selection that is being walked; the loop below moves the marked
        // ones instead.
        do
            SetFlags(rxAvail, gx_NBooks.gSelLine, Flags(gx_NBooks.gSelDataP) | blActive);
        while (GxNextSel(gx_NBooks));
        std::u16string Errors;
        XBuzzRun(
            [&] {
                XBuzzLabel(u"Downloading boeken", 1);
                int32_t I = -1;
                TTextPtr L;
                // An abort is noticed between two books: those already moved stay active, the rest
                // stay available.
                while (RxNextIndex(rxAvail, I, L) && !XBuzzAbort) {
                    const int32_t F = Flags(L);
                    if (!(F & blActive)) continue;
                    const std::u16string File = FieldStr(L, blFile);
                    XBuzzLabel(FieldStr(L, blTitle), 2);
                    std::u16string Line = TextStr(L), Fetched;
                    if (!(F & blLocal)) {
                        if (!DownloadBook(File, Fetched)) {
                            if (!Errors.empty()) Errors += u"\r\n";
                            Errors += LastError;
                            // A book that is not local is of no use without its file, so it stays
                            // in the available list and its error is kept. The other books still
                            // get their turn.
                            continue;
                        }
                        Line = Fetched;
                    } else if ((F & blUpdate) && AutoUpdate && DownloadBook(File, Fetched)) {
                        // A local book is refreshed on the way when AutoUpdate is on. If that
                        // download fails no error is collected, and the line of the copy on disk
                        // is used.
                        Line = Fetched;
                    }
                    RxAddLine(rxActive, Line, 0);
                    RxDeleteLine(rxAvail, I); // steps I back, so the walk goes on with the next line
                }
            },
            u"");
        // Marks left on books that failed or were not reached are removed. Saved with blActive,
        // they would turn up in the active list at the next opening.
        for (int32_t I = 0; I < RxCount(rxAvail, 0); ++I)
            SetFlags(rxAvail, I, Flags(RxLineAt(rxAvail, I)) & ~blActive);
        Rebuild(gx_ABooks, 3);
        Rebuild(gx_NBooks, 3);
        if (!Errors.empty()) DlgError(Errors);
    }
    void Deactivate() {
        if (SelActive < 0) return;
        Modif = true;
        // Added to the available list before it is deleted from the active one, because the text
        // is read from the active line.
        RxAddLine(rxAvail, TextStr(ActiveLine()), 0);
        const int32_t Added = RxCount(rxAvail, 0) - 1;
        SetFlags(rxAvail, Added, Flags(RxLineAt(rxAvail, Added)) & ~blActive);
        // RxDeleteLine steps the index it is given back, so it gets a copy and not SelActive.
        int32_t Index = SelActive;
        RxDeleteLine(rxActive, Index);
        // Cleared before the grids are rebuilt, so the number of the deleted line is not used for
        // its neighbour.
        SelActive = -1;
        Rebuild(gx_NBooks, 2 + 16, Added);
        Rebuild(gx_ABooks, 3);
    }
    void MakeWebList() {
        TRxP Web;
        RxNew(Web, rxNoIds, 0);
        for (int32_t I = 0; I < RxCount(rxActive, 0); ++I) {
            const TTextPtr L = RxLineAt(rxActive, I);
            // Of the flags only blReadOnly goes into the web list; the fields from 1 on are taken
            // over as they are. Local, active and update marks describe this computer, not the
            // book.
            RxAddLine(Web, PrependField(IntStrNZ(Flags(L) & blReadOnly), FieldPtr(L, 1, -1)), 0);
        }
        // Tested before saving, so an empty active list does not replace an existing webbooks.rx.
        if (RxCount(Web, 0) == 0) {
            DlgInfo(u"Empty list, file not created!");
            return;
        }
        if (DlgCheck(RxSave(Web, DataFolder + u"webbooks.rx", true))) return;
        DlgInfoFmt(u"File %s created with %d books.", {u"webbooks.rx", IntStrNZ(RxCount(Web, 0))});
    }
    // The list as stored: the active books, then the others; SaveBookList keeps those of the data folder only.
    bool SaveLists() {
        // ShowCookbooks freed rxBookList after splitting it, so it is built anew here and freed
        // again after saving.
        RxNew(rxBookList, rxNoIds, 0);
        for (TRxP *P : {&rxActive, &rxAvail})
            for (int32_t I = 0; I < RxCount(*P, 0); ++I)
                RxAddLine(rxBookList, RxLineAt(*P, I), 0);
        rxBookList->rModif = true;
        // The result is kept over the RxFree; the caller reads LastError when it is false.
        const bool Saved = SaveBookList();
        RxFree(rxBookList);
        return Saved;
    }
};

} // namespace

// Opens the manager and returns true when the caller has to take over changed lists or books. The
// lists live for one opening: filled before exec, freed after it.
bool ShowCookbooks() {
    auto *W = static_cast<TfoCookbooks *>(FormGet(BooksPlace, [] { return new TfoCookbooks; }));
    ++W->FLock;
    W->buWBMake->setVisible(DeveloperMode);
    W->buWBView->setVisible(DeveloperMode);
    RxNew(W->rxActive, rxNoIds, 0);
    RxNew(W->rxAvail, rxNoIds, 0);
    std::u16string SaveError;
    XBuzzRun(
        [&] {
            // Saved first, because the actions of this window read, copy and delete the book files
            // themselves, and unsaved changes would be missing there. A failure is reported but
            // does not keep the window from opening.
            if (!SaveAllData()) SaveError = LastError;
            W->Reload = CheckWebBooks();
            for (int32_t I = 0; I < RxCount(rxBookList, 0); ++I) {
                const TTextPtr L = RxLineAt(rxBookList, I);
                // Each line is copied to one of the two lists, after which the common list can be
                // freed.
                RxAddLine(Flags(L) & blActive ? W->rxActive : W->rxAvail, L, 0);
            }
            RxFree(rxBookList);
        },
        u"");
    if (!SaveError.empty()) DlgError(SaveError);
    W->Modif = false;
    W->SelActive = W->SelAvail = -1;
    W->SelActiveUpdate = false;
    // Unlocked before the grids are rebuilt, when the lists are complete and the selection indexes
    // are reset.
    --W->FLock;
    W->Rebuild(W->gx_ABooks, 3);
    W->Rebuild(W->gx_NBooks, 3);
    // Both handlers are called by hand, so labels and buttons are right even if rebuilding raised
    // no selection event.
    W->ActiveAction(gaSelChange);
    W->AvailAction(gaSelChange);
    W->exec();
    if (W->Modif && !W->SaveLists()) DlgError(LastError);
    // The stored value only goes up: with 45010 stored, 45020 replaces it and 45000 does not. It
    // is written after exec, so books new in this opening kept their icon while the window was
    // open.
    if (HighestWebBook > 0 && GetSetting(kSeenWebBookSetting, 0, 0) < HighestWebBook)
        SetSetting(HighestWebBook, kSeenWebBookSetting, 0);
    // Read before FormRelease, after which W may not be used.
    const bool Result = W->Modif || W->Reload;
    // The grids let go before the lists are freed, since they reach the lines through the
    // addresses given to GxInit.
    GxDone(W->gx_ABooks);
    GxDone(W->gx_NBooks);
    RxFree(W->rxActive);
    RxFree(W->rxAvail);
    FormRelease(BooksPlace);
    return Result;
}
