/*
 * Lets the user edit the amount, unit and "altijd in huis" mark of the products in one modal
 * table. Fill copies the product records into table items, Filter only hides and shows rows, and
 * Store copies the cells back when Ok is pressed, so until then the edits live in the table alone.
 * Rows are sorted by name and so do not match product indexes; each name item carries its index
 * along. Store checks the whole table before it writes, and a failed check keeps the window open.
 */
#include "windows/stock_window.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/last_error.h"
#include "kitchen/products.h"
#include "widgets/dialog.h"

namespace {

// Column numbers: their order has to match the header labels, and their count the 4 passed to
// setColumnCount.
enum { colName, colAmount, colUnit, colStaple };

struct TfoStock : QDialog {
    QLineEdit *edFilter = new QLineEdit;
    QCheckBox *cbAll = new QCheckBox(QStringLiteral("&Alle producten"));
    QTableWidget *tbStock = new QTableWidget;
    QPushButton *buOk = new QPushButton(QStringLiteral("Ok")), *buCan = new QPushButton(QStringLiteral("Annuleren"));

    TfoStock() {
        NameWindow(this, "TfoStock", u"Voorraad");
        resize(560, 520);
        // The first pair spells out its type, because the bare braces after it give the loop no
        // element type to deduce.
        for (auto [W, Name] : {std::pair<QWidget *, const char *>{edFilter, "edFilter"},
                               {cbAll, "cbAll"},
                               {tbStock, "tbStock"},
                               {buOk, "buOk"},
                               {buCan, "buCan"}})
            W->setObjectName(QString::fromLatin1(Name));
        tbStock->setAccessibleName(QStringLiteral("Voorraad per product"));
        tbStock->setColumnCount(4);
        tbStock->setHorizontalHeaderLabels({QStringLiteral("Product"), QStringLiteral("Voorraad"),
                                            QStringLiteral("Eenheid"), QStringLiteral("Altijd in huis")});
        tbStock->horizontalHeader()->setAccessibleName(QStringLiteral("Kolommen van de voorraad"));
        tbStock->verticalHeader()->hide();
        tbStock->setSelectionBehavior(QAbstractItemView::SelectItems);
        tbStock->setSelectionMode(QAbstractItemView::SingleSelection);
        // Tab then leaves the table for the next control instead of walking through the cells.
        tbStock->setTabKeyNavigation(false);
        tbStock->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
        tbStock->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
        edFilter->setPlaceholderText(QStringLiteral("deel van de naam"));
        auto *Top = new QHBoxLayout;
        Top->addWidget(BuddyLabel(QStringLiteral("&Zoek:"), edFilter));
        Top->addWidget(edFilter, 1);
        Top->addWidget(cbAll);
        auto *Buttons = new QHBoxLayout;
        Buttons->addWidget(
            new QLabel(QStringLiteral("F2 of typen wijzigt een hoeveelheid; spatie zet \"altijd in huis\".")), 1);
        Buttons->addWidget(buOk);
        Buttons->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addLayout(Top);
        L->addWidget(BuddyLabel(QStringLiteral("&Producten:"), tbStock));
        L->addWidget(tbStock, 1);
        L->addLayout(Buttons);
        // As the default button, Ok is also pressed by Enter in the filter field.
        buOk->setDefault(true);
        connect(edFilter, &QLineEdit::textChanged, this, [this] { Filter(); });
        connect(cbAll, &QCheckBox::toggled, this, [this] { Filter(); });
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        connect(buOk, &QPushButton::clicked, this, [this] {
            if (Store()) accept();
        });
        Fill();
    }
    void Fill() {
        // The rows must exist first: setItem ignores a cell outside the table.
        tbStock->setRowCount(RxCount(rxProducts, 0));
        for (int32_t I = 0; I < RxCount(rxProducts, 0); ++I) {
            const TProductStock S = ProductStock(I);
            auto *Name = new QTableWidgetItem(QStr(RxItemStr(rxProducts, I, prName, -1)));
            // Without ItemIsEditable, typing on a name opens no editor; the amount and unit items
            // keep the default flags, which allow it.
            Name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The product's index, which Store needs because sorting moves the rows away from it.
            Name->setData(Qt::UserRole, I);
            auto *Staple = new QTableWidgetItem;
            Staple->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            Staple->setCheckState(S.Staple ? Qt::Checked : Qt::Unchecked);
            tbStock->setItem(I, colName, Name);
            tbStock->setItem(I, colAmount, new QTableWidgetItem(QStr(TypedQuantityText(S.Amount))));
            tbStock->setItem(I, colUnit, new QTableWidgetItem(QStr(S.Unit)));
            tbStock->setItem(I, colStaple, Staple);
        }
        // Sort before Filter: hiding belongs to row positions, not to items, so a later sort would
        // leave the wrong products hidden.
        tbStock->sortItems(colName);
        tbStock->resizeColumnToContents(colStaple);
        Filter();
    }
    // The products with stock or the mark (or all), whose name holds the filter.
    void Filter() {
        const QString Words = edFilter->text().trimmed();
        for (int Row = 0; Row < tbStock->rowCount(); ++Row) {
            // Judged by the cells as they are now, not by the stored stock, so an amount just
            // typed counts at the next filtering.
            const bool Has = !tbStock->item(Row, colAmount)->text().trimmed().isEmpty() ||
                             tbStock->item(Row, colStaple)->checkState() == Qt::Checked;
            const bool Match =
                Words.isEmpty() || tbStock->item(Row, colName)->text().contains(Words, Qt::CaseInsensitive);
            // A typed filter searches products without stock too: with "prei" in the field, a prei
            // without amount or mark shows even while cbAll is off. Only with an empty filter does
            // cbAll decide about such rows.
            tbStock->setRowHidden(Row, !Match || (!Has && !cbAll->isChecked() && Words.isEmpty()));
        }
    }
    // Every row into its product; false, with the cell chosen, when an amount cannot be read.
    bool Store() {
        struct TRow {
            int32_t Product;
            Quantity Amount;
            std::u16string Unit;
            bool Staple;
        };
        // All rows are read before the first is written, so an unreadable amount in the last row
        // leaves every product as it was.
        std::vector<TRow> Rows;
        for (int Row = 0; Row < tbStock->rowCount(); ++Row) {
            Quantity Amount = 0;
            const bool AmountRead = ReadTypedQuantity(UStr(tbStock->item(Row, colAmount)->text()), Amount);
            if (!AmountRead || !IsTypedUnit(UStr(tbStock->item(Row, colUnit)->text()))) {
                DlgError(LastError);
                // Rows hidden by the filter are checked as well, so the faulty one may have to be
                // made visible before its cell can be chosen.
                tbStock->setRowHidden(Row, false);
                tbStock->setCurrentCell(Row, AmountRead ? colUnit : colAmount);
                tbStock->setFocus();
                return false;
            }
            Rows.push_back({tbStock->item(Row, colName)->data(Qt::UserRole).toInt(), Amount,
                            UStr(tbStock->item(Row, colUnit)->text().trimmed()),
                            tbStock->item(Row, colStaple)->checkState() == Qt::Checked});
        }
        for (const TRow &R : Rows) {
            const TProductStock Old = ProductStock(R.Product);
            // Only products that differ from their record are written, the stock and the mark each
            // on their own.
            if (Old.Amount != R.Amount || Old.Unit != R.Unit) SetProductStock(R.Product, R.Amount, R.Unit);
            if (Old.Staple != R.Staple) SetProductStaple(R.Product, R.Staple);
        }
        return true;
    }
};

} // namespace

// True after Ok, also when no row differed from its product.
bool ShowStock() {
    TfoStock W;
    W.edFilter->setFocus();
    return W.exec() == QDialog::Accepted;
}
