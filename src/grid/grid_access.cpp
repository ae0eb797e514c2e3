/*
 * Presents a TkoGrid to screen readers as a Qt accessibility table. The factory makes a
 * TGridAccess when Qt first asks about a grid; that table creates cell objects on demand through
 * Cell, registers them with Qt's cache, which owns them, and keeps their ids. The cells hold a
 * position and no content, and read the grid at each question. GridAccessReset drops the cells and
 * announces a changed table, and GridAccessCurrent reports the current row. Child indexes in these
 * events follow the numbering of child() and indexOfChild().
 */
#include "grid/grid_access.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <unordered_map>

#include "grid/ko_grid.h"

namespace {

bool HasHeader(const TkoGrid *G) {
    return G->HeaderSize > 0;
}

// Children are the header cells (when the header shows) and then the cells row by row.
int ChildIndex(const TkoGrid *G, int Col, int Row) {
    // With a header and 3 columns, column 1 of row 2 is child 3 + 2 * 3 + 1 = 10.
    return (HasHeader(G) ? G->ColCount : 0) + Row * G->ColCount + Col;
}

class TGridAccess;

// The grids a reader has asked about, with their table. Never destroyed: the accessibility cache may delete the
// last tables while the program's statics are being torn down.
std::unordered_map<const TkoGrid *, TGridAccess *> &Tables() {
    // The pointers do not own the tables; each table enters itself and takes itself out again.
    static auto *Map = new std::unordered_map<const TkoGrid *, TGridAccess *>;
    return *Map;
}

// One cell, or one header cell (Row -1). Not a widget of its own: it reads the grid each time it is asked.
class TCellAccess : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TCellAccess(TkoGrid *Grid, int Col, int Row) : FGrid(Grid), FCol(Col), FRow(Row) {}

    // The grid pointer turns null when the grid is destroyed, and the counts may have shrunk since
    // the cell was made, so the queries that read the grid's content check here first.
    bool isValid() const override { return FGrid && FCol < FGrid->ColCount && FRow < FGrid->RowCount; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FGrid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text Kind) const override {
        if (Kind != QAccessible::Name || !isValid() || !FGrid->OnCellText) return {};
        // Row -1 asks the same callback for the column's caption.
        return FGrid->OnCellText(FGrid, FCol, FRow);
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect R = FGrid->CellRect(FCol, FRow);
        if (R.isEmpty()) return {};
        // CellRect answers in viewport coordinates, while readers expect screen coordinates.
        return QRect(FGrid->viewport()->mapToGlobal(R.topLeft()), R.size());
    }

    QAccessible::Role role() const override { return FRow < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override {
        QAccessible::State S;
        if (!isValid()) {
            S.invalid = true;
            return S;
        }
        // An empty rectangle is taken to mean that the cell is scrolled out of view.
        if (FGrid->CellRect(FCol, FRow).isEmpty()) S.invisible = S.offscreen = true;
        if (FRow < 0) return S;
        S.selectable = S.focusable = true;
        S.selected = FGrid->RowSelected(FRow);
        // Each cell of the current row reports focus, though the table's focusChild names the one
        // in column 0.
        S.focused = FGrid->hasFocus() && FGrid->CurrentRow() == FRow;
        if (FGrid->SelectionMode() != gfSingle) S.multiSelectable = true;
        return S;
    }

    void *interface_cast(QAccessible::InterfaceType Type) override {
        // The result loses its type, so the cast has to pick the exact base first; with two bases,
        // a plain this could be the wrong address.
        return Type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && FRow >= 0 && FGrid->RowSelected(FRow); }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FCol; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<TkoGrid> FGrid;
    int FCol, FRow;
};

class TGridAccess : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccess(TkoGrid *Grid) : QAccessibleWidget(Grid, QAccessible::Table), FKey(Grid) {
        Tables()[Grid] = this;
    }
    ~TGridAccess() override {
        ClearCells();
        // The widget may already be gone here, so the entry is found by the saved pointer, which
        // is not dereferenced.
        Tables().erase(FKey);
    }

    TkoGrid *Grid() const { return static_cast<TkoGrid *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QAccessible::State state() const override {
        QAccessible::State S = QAccessibleWidget::state();
        if (Grid()->SelectionMode() != gfSingle) S.multiSelectable = true;
        return S;
    }

    int childCount() const override {
        const TkoGrid *G = Grid();
        return (HasHeader(G) ? G->ColCount : 0) + G->RowCount * G->ColCount;
    }

    QAccessibleInterface *child(int Index) const override {
        const TkoGrid *G = Grid();
        if (G->ColCount == 0 || Index < 0 || Index >= childCount()) return nullptr;
        if (HasHeader(G)) {
            if (Index < G->ColCount) return Cell(Index, -1);
            Index -= G->ColCount;
        }
        // The reverse of ChildIndex: with a header and 3 columns, index 10 becomes 7, which is
        // column 1 of row 2.
        return Cell(Index % G->ColCount, Index / G->ColCount);
    }

    int indexOfChild(const QAccessibleInterface *Child) const override {
        auto *Other = const_cast<QAccessibleInterface *>(Child);
        const auto *C = Other ? Other->tableCellInterface() : nullptr;
        // A cell of another grid has another parent and must not be given an index here.
        if (!C || Other->parent() != this) return -1;
        return C->rowIndex() < 0 ? C->columnIndex() : ChildIndex(Grid(), C->columnIndex(), C->rowIndex());
    }

    QAccessibleInterface *childAt(int X, int Y) const override {
        TkoGrid *G = Grid();
        const QPoint P = G->viewport()->mapFromGlobal(QPoint(X, Y));
        for (int Col = 0; Col < G->ColCount; ++Col) {
            if (G->CellRect(Col, -1).contains(P)) return Cell(Col, -1);
            for (int Row = G->TopRow; Row < G->RowCount; ++Row) {
                const QRect R = G->CellRect(Col, Row);
                // Rows below the visible area are not tried: the first empty rectangle ends this
                // column, which keeps the search short in a long grid.
                if (R.isEmpty()) break;
                if (R.contains(P)) return Cell(Col, Row);
            }
        }
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override {
        const TkoGrid *G = Grid();
        // Column 0 stands for the whole row, as in GridAccessCurrent.
        return G->hasFocus() && G->CurrentRow() >= 0 ? Cell(0, G->CurrentRow()) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    // Qt passes the row first, while Cell takes the column first. The header row is refused here;
    // it is reached through child() and columnHeaderCells().
    QAccessibleInterface *cellAt(int Row, int Col) const override {
        const TkoGrid *G = Grid();
        if (Row < 0 || Row >= G->RowCount || Col < 0 || Col >= G->ColCount) return nullptr;
        return Cell(Col, Row);
    }
    int selectedCellCount() const override { return selectedRowCount() * Grid()->ColCount; }
    QList<QAccessibleInterface *> selectedCells() const override {
        QList<QAccessibleInterface *> Cells;
        for (int Row : selectedRows())
            for (int Col = 0; Col < Grid()->ColCount; ++Col)
                Cells.append(Cell(Col, Row));
        return Cells;
    }
    QString columnDescription(int Col) const override {
        const TkoGrid *G = Grid();
        return G->OnCellText && Col >= 0 && Col < G->ColCount ? G->OnCellText(const_cast<TkoGrid *>(G), Col, -1)
                                                              : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return Grid()->ColCount; }
    int rowCount() const override { return Grid()->RowCount; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> Rows;
        // GetNextSelect gets Row by reference and moves it on; -1 starts the walk before row 0.
        int Row = -1, Line = 0;
        while (Grid()->GetNextSelect(Row, Line))
            Rows.append(Row);
        return Rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int Row) const override { return Grid()->RowSelected(Row); }
    bool selectRow(int Row) override {
        TkoGrid *G = Grid();
        if (Row < 0 || Row >= G->RowCount) return false;
        G->Select(Row, G->SelectionMode() == gfSingle ? 1 : 2);
        G->AdjustGrid(1);
        return G->RowSelected(Row);
    }
    bool unselectRow(int Row) override {
        TkoGrid *G = Grid();
        // In the multiple modes selectRow uses the same Select(Row, 2) call to select, so a row
        // that is not selected must not get that far.
        if (!G->RowSelected(Row)) return true;
        G->Select(Row, 2);
        return !G->RowSelected(Row);
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { ClearCells(); }

    void ClearCells() {
        // Qt deletes the cell objects here, so pointers a caller still holds become invalid. The
        // ids must go with them, or Cell would look up objects that no longer exist.
        for (const auto &[Key, Id] : FCells)
            QAccessible::deleteAccessibleInterface(Id);
        FCells.clear();
    }

private:
    QAccessibleInterface *Cell(int Col, int Row) const {
        // Row + 1 gives the header row 0 in the key, and Col must stay below 65536 to keep out of
        // the row's bits. Row 2, column 1 gives 3 * 65536 + 1 = 196609. Widening before the shift
        // keeps large rows from overflowing.
        const int64_t Key = static_cast<int64_t>(Row + 1) << 16 | Col;
        if (const auto Found = FCells.find(Key); Found != FCells.end())
            return QAccessible::accessibleInterface(Found->second);
        auto *C = new TCellAccess(Grid(), Col, Row);
        // Registering hands the object to Qt's cache; later calls find it by id, so a reader meets
        // the same object for the same cell until ClearCells.
        FCells.emplace(Key, QAccessible::registerAccessibleInterface(C));
        return C;
    }

    const TkoGrid *FKey;
    mutable std::unordered_map<int64_t, QAccessible::Id> FCells;
};

QList<QAccessibleInterface *> TCellAccess::columnHeaderCells() const {
    if (!isValid() || !HasHeader(FGrid)) return {};
    // The cast relies on MakeGridAccess being the factory that made the grid's interface.
    auto *Table = static_cast<TGridAccess *>(QAccessible::queryAccessibleInterface(FGrid.data()));
    return {Table->child(FCol)};
}

QAccessibleInterface *MakeGridAccess(const QString &, QObject *Object) {
    if (auto *Grid = qobject_cast<TkoGrid *>(Object)) return new TGridAccess(Grid);
    // A null result lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void InstallGridAccessibility() {
    static const bool Installed = (QAccessible::installFactory(MakeGridAccess), true);
    (void)Installed;
}

void GridAccessReset(TkoGrid *Grid) {
    // Only a grid a reader has asked about has cells to forget.
    const auto Found = Tables().find(Grid);
    if (Found == Tables().end()) return;
    // Done even when accessibility is inactive, as cells made earlier would otherwise outlive the
    // reset.
    Found->second->ClearCells();
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent Event(Grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&Event);
}

void GridAccessCurrent(TkoGrid *Grid, bool Focus) {
    if (!QAccessible::isActive()) return;
    const int Row = Grid->CurrentRow();
    if (Row < 0 || Grid->ColCount == 0) return;
    QAccessibleEvent Selection(Grid, QAccessible::Selection);
    Selection.setChild(ChildIndex(Grid, 0, Row));
    QAccessible::updateAccessibility(&Selection);
    if (!Focus) return;
    QAccessibleEvent Moved(Grid, QAccessible::Focus);
    Moved.setChild(ChildIndex(Grid, 0, Row));
    QAccessible::updateAccessibility(&Moved);
}
