/*
 * Asks for recipe sources and a destination book, imports them behind a busy window and then shows
 * a report with one row per outcome. ImportRecipes drives the sequence: the choices are read from
 * the first dialog, GatherRecipes hands found recipes to a sink, and the sink stores them in one
 * TImportRun. That run is the shared state: the summary, the report table and the return value all
 * read its outcomes, so it has to outlive the sink and the report. Outside a trial run the book is
 * saved twice, once after gathering and once after the report closes, because dishes can be edited
 * from the report.
 */
#include "windows/recipe_import_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/xbuzz.h"
#include "kitchen/cookbooks.h"
#include "kitchen/import_run.h"
#include "online/recipe_sources.h"
#include "widgets/dialog.h"
#include "windows/dish_editor.h"

namespace {

// Plain decimal digits without grouping, so 1234 becomes "1234".
std::u16string Figure(int32_t N) {
    return Utf8ToText(std::to_string(N));
}

// --- What to import, and where --------------------------------------------------------------------------------------

struct TfoRecipeImport : QDialog {
    // The widgets are created without a parent; installing the layout on the dialog in the
    // constructor makes the dialog their owner. A widget added here must also be placed in a
    // layout, or nothing deletes it.
    QPlainTextEdit *meSources = new QPlainTextEdit;
    QPushButton *buFiles = new QPushButton(QStringLiteral("&Bestanden...")),
                *buFolder = new QPushButton(QStringLiteral("&Map...")),
                *buOk = new QPushButton(QStringLiteral("Importeren")),
                *buCan = new QPushButton(QStringLiteral("Annuleren"));
    QComboBox *cbBook = new QComboBox;
    QCheckBox *cbTry = new QCheckBox(QStringLiteral("Alleen &proberen: niets bewaren"));

    TfoRecipeImport() {
        NameWindow(this, "TfoRecipeImport", u"Recepten importeren");
        resize(620, 420);
        // The first pair spells out its type so that the list's element type can be deduced; the
        // other braces then convert to it.
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{meSources, "meSources"},
                               {buFiles, "buFiles"},
                               {buFolder, "buFolder"},
                               {cbBook, "cbBook"},
                               {cbTry, "cbTry"},
                               {buOk, "buOk"},
                               {buCan, "buCan"}})
            W->setObjectName(QString::fromLatin1(Name));
        // Tab leaves the box instead of typing a tab character, so the keyboard can reach the
        // buttons.
        meSources->setTabChangesFocus(true);
        meSources->setPlaceholderText(
            QStringLiteral("https://www.voorbeeld.nl/recept/erwtensoep\n/home/ik/Export.paprikarecipes"));
        auto *Hint = new QLabel(QStringLiteral(
            "Paprika (.paprikarecipes), Mealie- en Tandoor-export (.zip), een map van Nextcloud Cookbook, "
            "recepten in JSON, CSV met een kopregel, MealMaster, opgeslagen webpagina's, webadressen en tekstbestanden "
            "met webadressen. Een tweede keer importeren voegt niets dubbel toe."));
        Hint->setWordWrap(true);
        auto *Choose = new QHBoxLayout;
        Choose->addWidget(buFiles);
        Choose->addWidget(buFolder);
        Choose->addStretch();
        auto *Form = new QFormLayout;
        Form->addRow(BuddyLabel(QStringLiteral("In b&oek:"), cbBook), cbBook);
        Form->addRow(QString(), cbTry);
        auto *Buttons = new QHBoxLayout;
        Buttons->addStretch();
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addWidget(BuddyLabel(
            QStringLiteral("&Wat importeren? Eén bron per regel: een bestand, een map of een webadres."), meSources));
        L->addWidget(meSources, 1);
        L->addLayout(Choose);
        L->addWidget(Hint);
        L->addLayout(Form);
        L->addLayout(Buttons);
        buOk->setDefault(true);
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        // The dialog is accepted only with at least one source and a book with a nonzero id;
        // ImportRecipes relies on both and doesn't check again. On a refusal the dialog stays open
        // with the focus on the field to correct.
        connect(buOk, &QPushButton::clicked, this, [this] {
            if (Sources().empty()) {
                DlgError(u"Geef op wat geïmporteerd moet worden.");
                meSources->setFocus();
                return;
            }
            if (!cbBook->currentData().toUInt()) {
                DlgError(u"Kies het boek waarin de recepten komen.");
                cbBook->setFocus();
                return;
            }
            accept();
        });
        connect(buFiles, &QPushButton::clicked, this, [this] {
            std::u16string Path;
            if (DlgOpenFile(Path, u"Recepten importeren",
                            u"Recepten|*.paprikarecipes;*.paprikarecipe;*.zip;*.json;*.jsonld;*.csv;*.mmf;*.txt;*.htm;"
                            u"*.html|Alle bestanden|*",
                            true))
                Add(Path);
        });
        connect(buFolder, &QPushButton::clicked, this, [this] {
            std::u16string Path;
            if (DlgOpenFolder(Path, u"Map met recepten")) Add(Path);
        });
    }
    // Appends to what is already typed. The old text is trimmed first, so "a" followed by an empty
    // line plus "b" gives "a" and "b" on adjoining lines. Line breaks inside Lines make separate
    // sources once Sources splits the text.
    void Add(const std::u16string &Lines) {
        QString Text = meSources->toPlainText().trimmed();
        if (!Text.isEmpty()) Text += u'\n';
        meSources->setPlainText(Text + QStr(Lines));
    }
    // One entry per line that isn't blank, in the order typed and without surrounding spaces: the
    // lines "a", "" and " b " give "a" and "b". Duplicates are kept.
    std::vector<std::u16string> Sources() const {
        std::vector<std::u16string> Out;
        for (const QString &Line : meSources->toPlainText().split(u'\n'))
            if (const QString S = Line.trimmed(); !S.isEmpty()) Out.push_back(UStr(S));
        return Out;
    }
};

// --- The report -----------------------------------------------------------------------------------------------------

struct TfoImportReport : QDialog {
    QLabel *laSummary = new QLabel;
    QTableWidget *tbReport = new QTableWidget;
    QPushButton *buSave = new QPushButton(QStringLiteral("Rapport &bewaren...")),
                *buClose = new QPushButton(QStringLiteral("Sluit"));
    // Held by reference, not copied: the run must outlive this dialog, and its outcomes must keep
    // their order while the dialog is open, since the table cells refer to them by index.
    const TImportRun &Run;

    explicit TfoImportReport(const TImportRun &R) : Run(R) {
        NameWindow(this, "TfoImportReport", u"Recepten importeren: rapport");
        resize(900, 520);
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{laSummary, "laSummary"},
                               {tbReport, "tbReport"},
                               {buSave, "buSave"},
                               {buClose, "buClose"}})
            W->setObjectName(QString::fromLatin1(Name));
        laSummary->setWordWrap(true);
        laSummary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        tbReport->setAccessibleName(QStringLiteral("Rapport: een regel per recept"));
        tbReport->setColumnCount(4);
        tbReport->setHorizontalHeaderLabels({QStringLiteral("Toestand"), QStringLiteral("Naam"), QStringLiteral("Bron"),
                                             QStringLiteral("Toelichting")});
        tbReport->setSelectionBehavior(QAbstractItemView::SelectRows);
        tbReport->setSelectionMode(QAbstractItemView::SingleSelection);
        tbReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tbReport->setTabKeyNavigation(false);
        tbReport->verticalHeader()->hide();
        tbReport->horizontalHeader()->setAccessibleName(QStringLiteral("Kolommen van het rapport"));
        tbReport->horizontalHeader()->setStretchLastSection(true);
        tbReport->setWordWrap(false);
        const std::vector<TImportOutcome> &Rows = Run.Outcomes();
        tbReport->setRowCount(static_cast<int>(Rows.size()));
        for (int Row = 0; Row < static_cast<int>(Rows.size()); ++Row) {
            const TImportOutcome &O = Rows[static_cast<size_t>(Row)];
            int Col = 0;
            // The order of these four texts must match the header labels above.
            for (const std::u16string_view Text : {ImportStateWord(O.State), std::u16string_view(O.Name),
                                                   std::u16string_view(O.Source), std::u16string_view(O.Detail)}) {
                auto *Item = new QTableWidgetItem(QStr(Text));
                Item->setToolTip(QStr(Text));
                // Each cell carries its index in Outcomes, because after sorting the visual row no
                // longer tells which outcome it shows.
                Item->setData(Qt::UserRole, Row);
                tbReport->setItem(Row, Col++, Item);
            }
        }
        tbReport->resizeColumnsToContents();
        // A long name or source may not push the explanation out of view: a column of 400 pixels
        // is cut to 260, one of 120 stays as it is. The last column takes the remaining width.
        for (int Col = 0; Col < 3; ++Col)
            tbReport->setColumnWidth(Col, std::min(tbReport->columnWidth(Col), 260));
        // Switched on only after filling. With sorting active, setting an item could move its row
        // at once, and the remaining cells of that outcome would land in another row.
        tbReport->setSortingEnabled(true);
        if (!Rows.empty()) tbReport->selectRow(0);
        auto *Buttons = new QHBoxLayout;
        Buttons->addWidget(new QLabel(QStringLiteral("Dubbelklik of Enter opent een gerecht om het na te kijken.")), 1);
        Buttons->addWidget(buSave);
        Buttons->addWidget(buClose);
        auto *L = new QVBoxLayout(this);
        L->addWidget(laSummary);
        L->addWidget(tbReport, 1);
        L->addLayout(Buttons);
        // Push buttons in a dialog are auto-default unless told otherwise. With one of them as
        // default, Enter in the table would open the dish and also press that button.
        buClose->setDefault(false);
        buClose->setAutoDefault(false);
        buSave->setAutoDefault(false);
        connect(buClose, &QPushButton::clicked, this, &QDialog::accept);
        connect(buSave, &QPushButton::clicked, this, [this] { Save(); });
        // The index comes from the activated cell, not from its row, so this works under any sort
        // order.
        connect(tbReport, &QTableWidget::itemActivated, this, [this](QTableWidgetItem *Item) {
            const int Row = Item->data(Qt::UserRole).toInt();
            if (Row >= 0 && Row < static_cast<int>(Run.Outcomes().size())) Open(Run.Outcomes()[size_t(Row)].DishId);
        });
    }
    // An outcome with dish id 0 has no dish to open, so activating its row does nothing.
    void Open(uint32_t DishId) {
        if (!DishId) return;
        uint32_t Id = DishId;
        EditDish(Id, true);
    }
    void Save() {
        // Path goes in as the suggested name and comes back as the chosen one. The table is built
        // from Outcomes, so sorting on screen doesn't change the order in the file.
        std::u16string Path = u"importrapport.tsv";
        if (!DlgSaveFile(Path, u"Rapport bewaren", u"Tabel (tabs)|*.tsv|Alle bestanden|*", true, u"tsv")) return;
        const std::u16string Text = ImportReportTable(Run.Outcomes());
        const std::string Bytes = TextToUtf8(Text);
        DlgCheck(SaveFileSafe(Path, Bytes.data(), Bytes.size()));
    }
};

// Each recipe stored as it comes, counted in the busy window; the stop asked for ends the run after this recipe.
class TWindowImport : public TRecipeSink {
public:
    explicit TWindowImport(TImportRun &Run) : FRun(Run) {}
    // Stores first and looks at the stop request last, so the recipe in hand is still counted and
    // reported when the person stops. Returning false asks the gatherer to end. A recipe without a
    // name is shown by its source.
    bool Take(TFoundRecipe &&Found) override {
        const TImportOutcome &O = FRun.Store(std::move(Found));
        ++FCount;
        XBuzzLabel(Figure(FCount) + u" recepten", 1);
        XBuzzLabel(std::u16string(ImportStateWord(O.State)) + u": " + (O.Name.empty() ? O.Source : O.Name), 2);
        return !XBuzzAbort;
    }

private:
    TImportRun &FRun;
    int32_t FCount = 0;
};

// Builds the text above the report. States with a count of zero are left out: three outcomes, two
// in one state and one in another, read "3 recepten: 2 ..., 1 ...". With no outcomes the colon is
// missing too and the text starts "0 recepten.".
std::u16string Summary(const TImportRun &Run, bool DryRun, bool Stopped) {
    std::u16string S = Figure(static_cast<int32_t>(Run.Outcomes().size())) + u" recepten";
    bool First = true;
    for (const TImportState State : {TImportState::Imported, TImportState::Review, TImportState::Unchanged,
                                     TImportState::Updated, TImportState::LocallyChanged, TImportState::Failed})
        if (const int32_t N = Run.Count(State)) {
            S += (First ? u": " : u", ") + Figure(N) + u" " + std::u16string(ImportStateWord(State));
            First = false;
        }
    S += u". Ingrediëntregels: " + Figure(Run.Lines) + u", waarvan " + Figure(Run.Understood) + u" begrepen, " +
         Figure(Run.NewProducts) + u" met een nieuw product en " + Figure(Run.TextLines) + u" als tekst.";
    if (DryRun) S += u"\nAlleen geprobeerd: er is niets bewaard.";
    if (Stopped) S += u"\nGestopt op verzoek: wat daarna kwam is niet gelezen.";
    return S;
}

} // namespace

// Returns false when the person cancels, when there is no book to import into, after a trial run,
// and when no outcome is other than failed. Five outcomes with four failed give true, five with
// five failed give false, and so does an empty run. A failed save is shown but doesn't change the
// result.
bool ImportRecipes(uint32_t Book) {
    TfoRecipeImport Ask;
    std::vector<TBookItem> Books;
    int32_t Selected = -1;
    BookComboItems(Books, 1, Book, Selected);
    // Entries with id 0 are skipped, which lets 0 mean "no book chosen" in the dialog's check.
    for (const TBookItem &B : Books)
        if (B.BookId) Ask.cbBook->addItem(QStr(B.Title), B.BookId);
    if (Ask.cbBook->count() == 0) {
        DlgError(u"Geen eigen boeken: maak eerst een boek aan (Nieuw boek).");
        return false;
    }
    // findData gives -1 when Book isn't in the list; the first book is then chosen instead of
    // none.
    Ask.cbBook->setCurrentIndex(std::max(0, Ask.cbBook->findData(Book)));
    Ask.meSources->setFocus();
    if (Ask.exec() != QDialog::Accepted) return false;
    // The choices are copied out before the work starts; from here on the dialog is no longer
    // consulted.
    const uint32_t Into = Ask.cbBook->currentData().toUInt();
    const bool DryRun = Ask.cbTry->isChecked();
    const std::vector<std::u16string> Sources = Ask.Sources();
    // Declared before the report so that it is destroyed after it. Store fills it during the busy
    // window, and the report reads it afterwards.
    TImportRun Run(Into, DryRun);
    bool Stopped = false;
    std::u16string SaveError;
    // The callback writes Stopped and SaveError through references to these locals; both are read
    // only after XBuzzRun returns. The error text is copied there and shown later, once the busy
    // window is done.
    XBuzzRun(
        [&] {
            XBuzzLabel(u"Recepten importeren", 0);
            TWindowImport Sink(Run);
            TGatherOptions Options;
            // GatherRecipes returning false is taken as a stop. What was stored before it stays in
            // the run and is still saved below.
            Stopped = !GatherRecipes(Sources, Options, Sink);
            // The dishes are kept on disk at once: the book list may be read again after the manager.
            if (!DryRun && !SaveBook(Into)) SaveError = LastError;
        },
        u"Recepten importeren");
    TfoImportReport Report(Run);
    Report.laSummary->setText(QStr(Summary(Run, DryRun, Stopped)));
    if (!SaveError.empty()) DlgError(u"De geïmporteerde gerechten zijn niet bewaard:\r\n" + SaveError);
    Report.tbReport->setFocus();
    Report.exec();
    // Dishes opened from the report and changed there.
    if (!DryRun && !SaveBook(Into)) DlgError(LastError);
    // Unchanged recipes count as success here too, since only the failed ones are subtracted from
    // consideration.
    return !DryRun && static_cast<int32_t>(Run.Outcomes().size()) > Run.Count(TImportState::Failed);
}
