/*
 * Shows rows and columns in a scrolling area and turns mouse, keyboard and drag input into
 * selection, scrolling and callbacks; what a cell contains and what an action does is left to
 * those callbacks. AdjustGrid settles column widths, the highest top row and the scroll bars, and
 * scrolling, painting and hit testing then work from these results, so it has to run after a
 * change of size, columns or rows. HitTest turns a point into the Hit fields, and a press copies
 * them into the Cli fields, which stay put while later moves and paints change the Hit ones. A
 * possible drag waits in FDragIni, becomes FDragMode once the pointer has gone far enough, and
 * finishes in EndDrag. While Lock is set, painting only fills the background and mouse or key
 * input is not acted on.
 */
#include "grid/ko_grid.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "grid/grid_access.h"
#include "widgets/images.h"

namespace {

const char kRowsMime[] = "application/x-mandolo-grid-rows";

// One auto-scroll timer for all grids, pointed at the grid that asked last.
QPointer<TkoGrid> AutoGrid;
// Built on first use and owned by the application. Each tick, four a second, scrolls one row in
// AutoScrollDir and takes DragTo along, because a pointer resting at the edge sends no moves that
// would update it. A grid that has been destroyed reads as null here and the tick does nothing.
QTimer *AutoTimer() {
    static QTimer *T = [] {
        auto *Timer = new QTimer(qApp);
        Timer->setInterval(250);
        QObject::connect(Timer, &QTimer::timeout, [] {
            TkoGrid *G = AutoGrid;
            if (!G || G->AutoScrollDir == 0) return;
            const int Old = G->DragTo;
            if (G->AutoScrollDir < 0) {
                G->SetTopRow(G->TopRow - 1);
                // Going up, the row that has just come into view at the top becomes the target.
                if (G->DragTo != G->TopRow) G->DragTo = G->TopRow;
            } else {
                G->SetTopRow(G->TopRow + 1);
                // Going down, the target advances one row per tick and stops at the last: with 10
                // rows it ends at 9. No target yet (-1) stays so.
                if (G->DragTo > 0 && G->DragTo < G->RowCount - 1) ++G->DragTo;
            }
            // SetTopRow moves pixels already painted, and a drop bar among them would travel with
            // its old row, so the whole view is repainted when the target changes.
            if (Old != G->DragTo) G->viewport()->update();
        });
        return Timer;
    }();
    return T;
}

// The grid whose rows are being dragged out, known only inside this process.
QPointer<TkoGrid> DragSource;

// Gives the drop bars a colour that stands out from the background: (255, 255, 225) becomes (0, 0,
// 30).
QColor Inverted(QColor C) {
    return QColor(255 - C.red(), 255 - C.green(), 255 - C.blue());
}

} // namespace

TkoGrid::TkoGrid(QWidget *Owner) : QAbstractScrollArea(Owner) {
    InstallGridAccessibility();
    resize(200, 200);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    BackColor = palette().color(QPalette::ToolTipBase);
    // Qt no longer clears the viewport before a paint, so paintEvent must cover every pixel
    // itself, including the space right of the columns and below the rows.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held, or hot tracking and the sizing cursor would not work.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    // Both bars start hidden; AdjustGrid alone decides when they show.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A child of the viewport, so its position is in the same coordinates as the cells, and the
    // viewport deletes it.
    Edit1 = new QLineEdit(viewport());
    Edit1->setFrame(false);
    Edit1->hide();
    // FSyncing tells a bar moved by the user from one set by SyncBars. Without the test, setting a
    // bar from code would come back as a scroll request.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int V) {
        if (!FSyncing) SetTopRow(V);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int V) {
        if (!FSyncing) SetLeftOffset(V);
    });
}

TkoGrid::~TkoGrid() {
    // The timer is shared, so it is stopped only if it runs for this grid; another grid's
    // scrolling goes on.
    if (AutoGrid == this) AutoTimer()->stop();
}

// --- Geometry -------------------------------------------------------------------------------------------------------

int TkoGrid::RowHeight(int Row) const {
    // Height is one basic unit, the fixed supplement, and one more unit for each extra one the row
    // asks for. With RowUSize 16, RowSupp 2 and 2 extra units that is 16 + 2 + 32 = 50. The extra
    // units come from the row list entry, from bit 24 up, or from the callback if there is no
    // list; a row outside the list counts as having none.
    int Units = 0;
    if (HasRowList) {
        if (Row >= 0 && static_cast<size_t>(Row) < RowData.size())
            Units = static_cast<int>((RowData[Row] & rlUnits) >> 24);
    } else if (OnGetRowU) {
        Units = OnGetRowU(const_cast<TkoGrid *>(this), Row);
    }
    return RowUSize + RowSupp + RowUSize * Units;
}

// The first XColCount columns have widths of their own and the rest share DefColWidth. Col must
// not be negative.
int TkoGrid::ColWidth(int Col) const {
    return Col < XColCount ? XColWidth[Col] : DefColWidth;
}

int TkoGrid::RowLine(int Row) const {
    // Without a row list, rows and lines are numbered alike. With one, the entry names the line,
    // and -1 means the row is not in the list.
    if (!HasRowList) return Row;
    return Row >= 0 && static_cast<size_t>(Row) < RowData.size() ? static_cast<int>(RowData[Row] & rlLine) : -1;
}

bool TkoGrid::RowSelected(int Row) const {
    if (Row < 0 || Row >= RowCount) return false;
    // Single selection sets no bits in the row list: SelLast is the chosen row, and only while
    // SelCount is above 0. The other modes rely on the bit in the entry, so without a row list
    // nothing is selected.
    if (SelectionMode() == gfSingle) return SelCount > 0 && Row == SelLast;
    return HasRowList && static_cast<size_t>(Row) < RowData.size() && (RowData[Row] & rlSelected);
}

int TkoGrid::GetTotalHeight() const {
    // Adds up every row, so the cost grows with the row count. The header is included, a
    // horizontal scroll bar is not.
    int H = HeaderSize;
    for (int R = 0; R < RowCount; ++R)
        H += RowHeight(R);
    return H;
}

int TkoGrid::DataHeight() const {
    return viewport()->height() - HeaderSize;
}

int TkoGrid::CenterRow(int Row) const {
    if (Row < 0 || Row >= RowCount) return 0;
    // Walks upward from Row until half the data height is used up. With 100 pixels of data and
    // rows of 20, the budget of 50 takes two rows, so row 10 gives top row 8 and row 10 lies from
    // 40 to 60. The result is capped by MaxTopRow, which must be up to date.
    int Budget = (viewport()->height() - HeaderSize) / 2;
    for (int R = Row - 1; R >= 0; --R) {
        Budget -= RowHeight(R);
        if (Budget < 0) return std::min(R + 1, MaxTopRow);
    }
    return 0;
}

void TkoGrid::AdjustGrid(int SelView) {
    // Switching the scroll bars below resizes the viewport, and resizeEvent would otherwise call
    // back in here. SelView says what happens to the scroll position: 0 keeps it within bounds, 1
    // centres the selected row if it is not wholly in view, 2 centres it regardless.
    if (FAdjusting) return;
    FAdjusting = true;
    const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Measured on the whole area inside the frame, not on the viewport, whose size depends on the
    // bars being decided here.
    const QRect Area = contentsRect();
    uint16_t Saved[kMaxXCols];
    std::copy(std::begin(XColWidth), std::end(XColWidth), Saved);
    bool VBar = true, Changed = false;
    int Sum = 0, PageWidth = 0;
    // The first pass reserves room for a vertical bar. If all rows fit, a second pass gives that
    // room to the stretching columns, which start again from their least widths.
    for (int Pass = 0; Pass < 2; ++Pass) {
        Sum = 0;
        int Stretching = 0, First = -1;
        for (int I = 0; I < XColCount; ++I) {
            // XColSize counts in ColUSize units, and a negative size marks a stretching column
            // with that least width: -5 with ColUSize 8 stretches from 40 pixels up.
            const int S = XColSize[I] * ColUSize;
            int W;
            // During a drag the widths stay as they are, or a column being sized would jump back
            // to its declared or stretched width.
            if (FDragMode != dmNone) {
                W = Saved[I];
            } else if (S < 0) {
                W = -S;
                if (First < 0) First = I;
                ++Stretching;
            } else {
                // The declared size counts only until the column has a width; after that, a width
                // the user dragged survives each new call.
                W = Saved[I] == 0 ? S : Saved[I];
            }
            if (W == 0) W = DefColWidth;
            // Widths are kept in 16 bits, hence the cap.
            XColWidth[I] = static_cast<uint16_t>(std::min(W, 65535));
            Sum += XColWidth[I];
        }
        Sum += (ColCount - XColCount) * DefColWidth;
        PageWidth = Area.width() - (VBar ? Bar : 0);
        if (Stretching && PageWidth > Sum) {
            // Space left over is shared out evenly and the first stretching column takes the
            // remainder: 100 pixels over three columns give 34, 33 and 33, so the sum meets the
            // page width exactly.
            const int Diff = PageWidth - Sum;
            for (int I = 0; I < XColCount; ++I)
                if (XColSize[I] < 0 && FDragMode == dmNone)
                    XColWidth[I] =
                        static_cast<uint16_t>(XColWidth[I] + Diff / Stretching + (I == First ? Diff % Stretching : 0));
            Sum = PageWidth;
        }
        // Asked only after the widths of this pass are set, so the callback can measure against
        // them. RecalcRows is cleared after the loop, so a second pass with wider columns asks
        // again.
        if (RecalcRows && OnCalcRowHeights) OnCalcRowHeights(this);
        FLeftOffMax = std::max(0, Sum - PageWidth);
        // A horizontal bar takes its height from the rows, so it must be known whether one is
        // needed before counting how many fit.
        const int DataH = Area.height() - HeaderSize - (FLeftOffMax > 0 ? Bar : 0);
        FLastPageCount = 0;
        // Counts from the last row upward how many fit whole, as that fixes the furthest scroll.
        // With 300 pixels, rows of 20 and 100 rows, 15 fit and MaxTopRow is 85.
        for (int R = RowCount - 1, H = DataH; R >= 0; --R) {
            H -= RowHeight(R);
            if (H < 0) break;
            ++FLastPageCount;
        }
        // Even a last row taller than the view counts as a page of one, so that it can still
        // become the top row.
        if (RowCount > 0) FLastPageCount = std::max(FLastPageCount, 1);
        MaxTopRow = std::max(0, RowCount - FLastPageCount);
        TopRow = std::min(TopRow, MaxTopRow);
        if (SelCount > 0 && SelView == 1) {
            // Sums the rows from the top one through the selected one; more than DataH means the
            // selected row is cut off or below the view.
            int H = 0;
            for (int R = TopRow; R <= SelLast && R < RowCount; ++R)
                H += RowHeight(R);
            if (SelLast < TopRow || H > DataH) TopRow = CenterRow(SelLast);
        } else if (SelCount > 0 && SelView == 2) {
            TopRow = CenterRow(SelLast);
        }
        // Not all rows fit, so the vertical bar stays and the widths of this pass stand.
        if (FLastPageCount < RowCount) break;
        if (Pass == 0 && Stretching) {
            VBar = false;
            continue;
        }
        VBar = false;
        TopRow = 0;
        break;
    }
    for (int I = 0; I < XColCount; ++I)
        Changed = Changed || XColWidth[I] != Saved[I];
    RecalcRows = false;
    // Wider space or narrower columns can leave the view scrolled past the new right end.
    if (FLeftOffset > FLeftOffMax) {
        FLeftOffset = FLeftOffMax;
        Changed = true;
    }
    // Showing or hiding a bar must not be taken for scrolling by the user; SyncBars sets the real
    // ranges and values straight after.
    FSyncing = true;
    setVerticalScrollBarPolicy(VBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(FLeftOffMax > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FSyncing = false;
    SyncBars();
    if (Changed) viewport()->update();
    if (Edit1->isVisible()) AdjustEdit1();
    FAdjusting = false;
}

void TkoGrid::SyncBars() {
    // A new range can push the old value inside it and emit valueChanged before the right value is
    // set, so the flag covers the whole sequence. It is cleared at the end, whatever it was at the
    // start.
    FSyncing = true;
    QScrollBar *V = verticalScrollBar();
    V->setRange(0, MaxTopRow);
    V->setPageStep(std::max(1, FLastPageCount));
    V->setSingleStep(1);
    V->setValue(TopRow);
    QScrollBar *H = horizontalScrollBar();
    H->setRange(0, FLeftOffMax);
    H->setPageStep(std::max(1, viewport()->width()));
    H->setSingleStep(8);
    H->setValue(FLeftOffset);
    FSyncing = false;
}

// --- Scrolling ------------------------------------------------------------------------------------------------------

void TkoGrid::SetTopRow(int Row) {
    // Callers may pass any row, such as TopRow - 1 at the very top; it is brought into range here.
    Row = std::clamp(Row, 0, MaxTopRow);
    if (Row != TopRow) {
        const int Old = TopRow;
        TopRow = Row;
        SyncBars();
        // Move what stays visible and paint only the strip that comes into view.
        int Distance = 0;
        // The pixel distance is the height of the rows between the old and the new top: from row 5
        // to 8 with rows of 20 it is 60, and the content moves up by 60.
        for (int R = std::min(Old, Row); R < std::max(Old, Row); ++R)
            Distance += RowHeight(R);
        const QRect Data(0, HeaderSize, viewport()->width(), viewport()->height() - HeaderSize);
        if (Distance < Data.height() && !Lock)
            viewport()->scroll(0, Row > Old ? -Distance : Distance, Data);
        else
            viewport()->update(Data);
        if (Edit1->isVisible()) AdjustEdit1();
    }
    // Another cell now lies under the pointer, so the hot mark is dropped until the next move sets
    // it again.
    UpdateHot(0);
}

void TkoGrid::SetLeftOffset(int X) {
    X = std::clamp(X, 0, FLeftOffMax);
    if (X == FLeftOffset) return;
    // Scrolling right moves the picture left: from offset 0 to 8, Dx is -8. The header goes along,
    // since it shares the columns' horizontal position.
    const int Dx = FLeftOffset - X;
    FLeftOffset = X;
    SyncBars();
    if (!Lock) viewport()->scroll(Dx, 0);
    if (Edit1->isVisible()) AdjustEdit1();
}

void TkoGrid::PageDown() {
    // The first row that does not fit whole becomes the new top row, so a row cut off at the
    // bottom is shown in full. With 100 pixels and rows of 30, three fit and the top goes from 0
    // to 3.
    int H = viewport()->height() - HeaderSize;
    int R = TopRow;
    while (R < RowCount && (H -= RowHeight(R)) >= 0)
        ++R;
    SetTopRow(R);
}

void TkoGrid::PageUp() {
    int H = viewport()->height() - HeaderSize, N = 0;
    for (int R = TopRow - 1; R >= 0 && (H -= RowHeight(R)) >= 0; --R)
        ++N;
    // At least one row, so that a row taller than the view cannot stop the paging.
    SetTopRow(TopRow - std::max(N, 1));
}

// --- Painting -------------------------------------------------------------------------------------------------------

void TkoGrid::RedrawCell(int Col, int Row) {
    // Col -1 stands for all columns. Row -1 stands for all rows, together with the header cell if
    // a column is given, and Row -2 for the header alone. So (-1, 7) repaints row 7 across, (2,
    // -1) column 2 with its header, and (-1, -1) everything. The repaint is only requested here
    // and painted later, from the state at that time.
    if (Lock) return;
    const QRect Area = viewport()->rect();
    if (Col == -1 && Row == -1) return viewport()->update();
    int X0 = Area.left(), X1 = Area.right() + 1;
    if (Col >= 0) {
        int X = -FLeftOffset;
        for (int I = 0; I < Col && I < ColCount; ++I)
            X += ColWidth(I);
        X0 = X, X1 = X + ColWidth(Col);
    }
    if (Row == -2 || (Row == -1 && Col >= 0 && HeaderSize > 0)) {
        viewport()->update(QRect(X0, 0, X1 - X0, HeaderSize));
        if (Row == -2) return;
    }
    if (Row == -1) return viewport()->update(QRect(X0, HeaderSize, X1 - X0, Area.height() - HeaderSize));
    if (Row < TopRow || Row >= RowCount) return;
    int Y = HeaderSize;
    for (int R = TopRow; R < Row && Y < Area.height(); ++R)
        Y += RowHeight(R);
    if (Y < Area.height()) viewport()->update(QRect(X0, Y, X1 - X0, RowHeight(Row)));
}

void TkoGrid::WalkColumns(QPainter &P, const QRect &Clip, int Top, int Height, const TCellEvent &Event) {
    // Calls Event for each column that touches Clip. The callback learns its cell from the Hit
    // fields, so the caller has to set HitRow and HitLine first.
    const int Right = viewport()->width();
    int X = -FLeftOffset;
    const QColor Bar = Inverted(BackColor);
    for (int I = 0; I < ColCount; ++I) {
        const int W = ColWidth(I);
        if (X >= Right || X > Clip.right()) break;
        if (X + W > Clip.left()) {
            HitCol = I;
            HitField = I < XColCount ? XFields[I] : DefColField;
            // The index counts from the first shared-width column: column 5 with XColCount 3 gives
            // 2. It is negative for columns with a width of their own.
            HitFIndex = I - XColCount;
            HitSelected = RowSelected(HitRow);
            QRect Cell(X, Top, W, Height);
            // The bar marks the side where the column will land: left when it moves left, right
            // when it moves right, both over its own place. The cell shrinks by 4 pixels so that
            // the callback does not paint over the bar.
            if (FDragMode == dmColMove && DragTo == I) {
                if (DragTo <= DragFrom) {
                    P.fillRect(QRect(Cell.left(), Top, 4, Height), Bar);
                    Cell.setLeft(Cell.left() + 4);
                }
                if (DragTo >= DragFrom) {
                    P.fillRect(QRect(Cell.right() - 3, Top, 4, Height), Bar);
                    Cell.setRight(Cell.right() - 4);
                }
            }
            // Pen, font and clip changes made by one callback must not reach the next cell.
            P.save();
            P.setClipRect(Cell.intersected(Clip));
            Event(this, Cell);
            P.restore();
        }
        X += W;
    }
    if (X < Right) P.fillRect(QRect(X, Top, Right - X, Height), BackColor);
}

void TkoGrid::paintEvent(QPaintEvent *Event) {
    QPainter P(viewport());
    const QRect Clip = Event->rect();
    const QRect Area = viewport()->rect();
    if (Lock) {
        P.fillRect(Area, BackColor);
        return;
    }
    // Callbacks draw through Canvas, which points at a painter living only as long as this call;
    // it is set back to nil below.
    Canvas = &P;
    // Painting borrows these fields to name the cell being drawn. A paint can come between a hit
    // test and the use of its result, so they are put back at the end.
    const int SaveRow = HitRow, SaveCol = HitCol, SaveLine = HitLine, SaveField = HitField;
    int Y = 0;
    if (HeaderSize > 0) {
        if (Clip.top() < HeaderSize && OnDrawHeadCell) {
            // Row -1 tells the callback and RowSelected that this is the header.
            HitRow = -1;
            HitLine = -1;
            WalkColumns(P, Clip, 0, HeaderSize, OnDrawHeadCell);
        } else if (Clip.top() < HeaderSize) {
            P.fillRect(QRect(0, 0, Area.width(), HeaderSize), BackColor);
        }
        Y = HeaderSize;
    }
    if (OnDrawDataCell) {
        for (int R = TopRow; R < RowCount && Y < Area.height(); ++R) {
            const int H = RowHeight(R);
            // Rows above the area to repaint are not drawn, but their height still counts for the
            // ones below.
            if (Y + H <= Clip.top()) {
                Y += H;
                continue;
            }
            if (Y > Clip.bottom()) break;
            HitRow = R;
            HitLine = RowLine(R);
            WalkColumns(P, Clip, Y, H, OnDrawDataCell);
            // Drawn after the cells and over them, on the edge where the rows will land; over the
            // row the drag started from, both edges are marked.
            if (FDragMode == dmRow && RowsMayMove() && DragTo == R) {
                const QColor Bar = Inverted(BackColor);
                if (DragTo <= DragFrom) P.fillRect(QRect(0, Y, Area.width(), 4), Bar);
                if (DragTo >= DragFrom) P.fillRect(QRect(0, Y + H - 4, Area.width(), 4), Bar);
            }
            Y += H;
        }
    }
    if (Y < Area.height()) P.fillRect(QRect(0, Y, Area.width(), Area.height() - Y), BackColor);
    // The keyboard's place: the current row framed while the grid has the focus (the whole list when no row is
    // current), so that a person who tabs here sees where the keys act.
    if (hasFocus()) {
        // CellRect gives the row's top and height, and the frame is then widened to the whole
        // view. A current row scrolled out of view gives an empty rectangle, so the frame falls
        // back to the whole list.
        QRect Focus = CurrentRow() >= 0 ? CellRect(0, CurrentRow()) : QRect();
        if (!Focus.isEmpty()) Focus.setLeft(0), Focus.setRight(Area.right());
        if (Focus.isEmpty()) Focus = QRect(0, HeaderSize, Area.width(), std::max(0, Area.height() - HeaderSize));
        P.setPen(QPen(palette().color(QPalette::Highlight), 2));
        P.setBrush(Qt::NoBrush);
        // The pen is 2 pixels wide, so the frame is drawn one pixel in to keep it inside the
        // rectangle.
        P.drawRect(Focus.adjusted(1, 1, -1, -1));
    }
    Canvas = nullptr;
    HitRow = SaveRow, HitCol = SaveCol, HitLine = SaveLine, HitField = SaveField;
}

// --- Hit testing and hot tracking -----------------------------------------------------------------------------------

void TkoGrid::HitTest(int X, int Y) {
    // Starts from nothing hit and fills in what the point lies on. HitRow -1 with a column is the
    // header; HitCol -1 is empty space, though HitRow can still name a row when the point is right
    // of the last column.
    HitX = X, HitY = Y;
    HitCol = HitRow = HitLine = HitField = -1;
    HitRect = viewport()->rect();
    HitEAct = eaSelect;
    HitItem = HitUser = 0;
    HitCurs = Qt::ArrowCursor;
    HitCSizer = false;
    const QRect Area = viewport()->rect();
    if (Y < 0 || Y >= Area.height()) return;
    int Top = 0, Height = HeaderSize;
    if (Y >= HeaderSize) {
        int RowTop = HeaderSize, R = TopRow;
        for (; R < RowCount; ++R) {
            const int H = RowHeight(R);
            if (Y < RowTop + H) break;
            RowTop += H;
        }
        if (R >= RowCount) return;
        HitRow = R;
        HitLine = RowLine(R);
        Top = RowTop, Height = RowHeight(R);
    }
    int Left = -FLeftOffset;
    for (int I = 0; I < ColCount; ++I) {
        const int W = ColWidth(I);
        if (X >= Left && X < Left + W) {
            HitCol = I;
            HitField = I < XColCount ? XFields[I] : DefColField;
            HitFIndex = I - XColCount;
            HitRect = QRect(Left, Top, W, Height);
            if (HitRow < 0 && (GFlags & gfColSize)) {
                // A border can be caught from both sides, but only for columns with a width of
                // their own. For a column from 100 to 150, X 147 to 149 counts as its own right
                // edge, and 150 to 152, in the next column, as the previous column's.
                if (I < XColCount && Left + W - X <= 3) {
                    HitCSizer = true, HitCSizeCol = I;
                } else if (I > 0 && I - 1 < XColCount && X - Left < 3) {
                    HitCSizer = true, HitCSizeCol = I - 1;
                }
                if (HitCSizer) HitCurs = Qt::SplitHCursor;
            }
            break;
        }
        Left += W;
    }
    // Comes after the geometry is settled, so what the callback sets in the Hit fields stands,
    // apart from HitSelected, which is worked out afterwards.
    if (HitCol >= 0 && OnHitTest) OnHitTest(this);
    HitSelected = RowSelected(HitRow);
}

void TkoGrid::UpdateHot(int Mode) {
    // Repaints whatever is marked hot now: a header cell, a data cell, or a whole row when
    // MouseCol is -1.
    auto RedrawHot = [this] {
        if (MouseRow == -1 && MouseCol >= 0)
            RedrawCell(MouseCol, -2);
        else if (MouseRow >= 0)
            RedrawCell(MouseCol, MouseRow);
    };
    // Mode 0 clears the mark, 1 is the ordinary pointer move and 2 a drag that marks cells
    // whatever HotMode says. In mode 1 the header is tracked by cell, and the rows by HotMode: 1
    // for whole rows, 2 or more for cells.
    if (Mode == 0) {
        if (MouseRow != -1 || MouseCol != -1) RedrawHot();
        MouseRow = MouseCol = -1;
        MouseItem = 0;
    } else if (Mode == 2 || (Mode == 1 && (HitRow < 0 || HotMode >= 2))) {
        if (HitRow != MouseRow || HitCol != MouseCol || HitItem != MouseItem || Mode != MouseMode) {
            // Called before and after the fields change, so that both the cell left and the cell
            // entered are repainted.
            RedrawHot();
            MouseRow = HitRow, MouseCol = HitCol, MouseItem = HitItem;
            RedrawHot();
        }
    } else if (Mode == 1 && HotMode == 1) {
        if (HitRow != MouseRow || Mode != MouseMode) {
            RedrawHot();
            MouseRow = HitRow, MouseCol = -1, MouseItem = 0;
            RedrawCell(-1, MouseRow);
        }
    }
    MouseMode = static_cast<uint8_t>(Mode);
    // Called on each update, even when the hot cell is the same as before.
    if (OnCellHint) OnCellHint(this);
}

// --- Selection ------------------------------------------------------------------------------------------------------

void TkoGrid::SetRowSelected(int Row, bool On) {
    // Changes the bit and SelCount together so that they agree. Row must lie in the row list; it
    // is not checked here. A row already in the wanted state is neither counted nor repainted.
    uint32_t &E = RowData[Row];
    if (((E & rlSelected) != 0) == On) return;
    E = On ? E | rlSelected : E & ~rlSelected;
    SelCount += On ? 1 : -1;
    RedrawCell(-1, Row);
}

void TkoGrid::SelectRange(int From, int To) {
    // The ends may come in either order. Rows outside the range are deselected, so this replaces
    // the selection.
    if (From > To) std::swap(From, To);
    for (int R = 0; R < RowCount; ++R)
        SetRowSelected(R, R >= From && R <= To);
}

void TkoGrid::ToggleRange(int From, int To) {
    // Unlike SelectRange, this leaves rows outside the range as they are.
    if (From > To) std::swap(From, To);
    for (int R = std::max(From, 0); R <= To && R < RowCount; ++R)
        SetRowSelected(R, !(RowData[R] & rlSelected));
}

void TkoGrid::Select(int Row, int Mode) {
    const bool Single = SelectionMode() == gfSingle;
    // Mode 0 selects just this row, 1 adds it, 2 toggles it, 3 selects from SelLast to it, and 4
    // moves the end of a dragged range. A negative Row means all rows: Mode 1 selects them, other
    // modes clear them. Where the call returns early, OnSelChange is not called.
    if (Row < 0) {
        if (Single) {
            // Selecting all has no meaning with single selection; only Mode 0, which clears, goes
            // on.
            if (Mode > 0) return;
            if (SelCount) RedrawCell(-1, SelLast);
            SelCount = 0;
        } else if (HasRowList) {
            for (int R = 0; R < RowCount; ++R)
                SetRowSelected(R, Mode == 1);
        }
        SelLast = 0;
    } else if (Row >= RowCount) {
        return;
    } else if (Single) {
        if (SelCount && Row == SelLast) {
            // Choosing the chosen row again changes nothing, except that Mode 2, the Ctrl click,
            // takes the selection off.
            if (Mode != 2) return;
            SelCount = 0;
            RedrawCell(-1, Row);
        } else {
            if (SelCount) RedrawCell(-1, SelLast);
            SelLast = Row;
            SelCount = 1;
            RedrawCell(-1, Row);
        }
    } else {
        if (!HasRowList) return;
        switch (Mode) {
        case 0:
            SelLast = Row;
            // When the row is already the only one selected, the pass over all rows is spared.
            if (!(SelCount == 1 && (RowData[Row] & rlSelected))) SelectRange(Row, Row);
            break;
        case 1:
            if (RowData[Row] & rlSelected) return;
            [[fallthrough]];
        case 2:
            SetRowSelected(Row, !(RowData[Row] & rlSelected));
            SelLast = Row;
            break;
        case 3:
            // SelLast is not moved, so further Shift clicks stretch the range from the same
            // starting row.
            SelectRange(SelLast, Row);
            break;
        case 4: {
            // Move the end of the range from SelLastDrag to Row, toggling only the rows that change sides.
            const int A = SelLast, Old = SelLastDrag;
            auto In = [A](int R, int End) { return (R >= std::min(A, End) && R <= std::max(A, End)); };
            // With the start at 5 and the end going from 8 to 3, rows 6 to 8 are deselected and 3
            // and 4 selected. The starting row is left alone, and rows beyond the three points
            // keep their state.
            for (int R = std::min({A, Old, Row}); R <= std::max({A, Old, Row}); ++R)
                if (R != A && In(R, Old) != In(R, Row)) SetRowSelected(R, In(R, Row));
            SelLastDrag = Row;
            break;
        }
        default:
            return;
        }
    }
    if (OnSelChange) OnSelChange(this);
    GridAccessCurrent(this, hasFocus());
}

// Fills the Cli fields as a press on the current row would, so that OnDblClick and OnPopup can
// serve keyboard and mouse alike. False when there is no current row or no column to aim at.
bool TkoGrid::AimAtCurrent() {
    const int Row = CurrentRow();
    if (Row < 0 || ColCount == 0) return false;
    // The row has to be in view first, or CellRect would come back empty.
    AdjustGrid(1);
    const QRect R = CellRect(0, Row);
    if (R.isEmpty()) return false;
    // Just inside the cell's left edge: where its text starts, clear of the icons at its right.
    const QPoint P(R.left() + 2, R.top() + R.height() / 2);
    HitTest(P.x(), P.y());
    CliCol = HitCol, CliRow = HitRow, CliField = HitField, CliFIndex = HitFIndex, CliX = P.x(), CliY = P.y();
    CliShift = Qt::NoModifier;
    CliEAct = 0;
    return true;
}

void TkoGrid::focusInEvent(QFocusEvent *Event) {
    QAbstractScrollArea::focusInEvent(Event);
    GridAccessCurrent(this, true);
    viewport()->update();
}

void TkoGrid::focusOutEvent(QFocusEvent *Event) {
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

void TkoGrid::RowsChanged() {
    GridAccessReset(this);
    GridAccessCurrent(this, hasFocus());
}

QRect TkoGrid::CellRect(int Col, int Row) const {
    // Row -1 asks for the header cell. The result is in viewport coordinates and empty for a row
    // above the top or below the bottom; a column scrolled out sideways still gets its rectangle,
    // with a negative left edge for instance.
    if (Col < 0 || Col >= ColCount || Row < -1 || Row >= RowCount) return {};
    int X = -FLeftOffset;
    for (int I = 0; I < Col; ++I)
        X += ColWidth(I);
    if (Row == -1) return HeaderSize > 0 ? QRect(X, 0, ColWidth(Col), HeaderSize) : QRect();
    if (Row < TopRow) return {};
    int Y = HeaderSize;
    for (int R = TopRow; R < Row; ++R)
        if ((Y += RowHeight(R)) >= viewport()->height()) return {};
    return QRect(X, Y, ColWidth(Col), RowHeight(Row));
}

void TkoGrid::SelectMove(int Dir) {
    if (SelectionMode() != gfSingle) return;
    int Target;
    if (SelCount) {
        // At either end the selection stays where it is. With nothing selected yet, moving up
        // starts at the last row and moving down at the first.
        Target = SelLast + Dir;
        if (Target < 0 || Target >= RowCount) return;
    } else {
        Target = Dir < 0 ? RowCount - 1 : 0;
    }
    Select(Target, 1);
    AdjustGrid(2);
    viewport()->update();
}

bool TkoGrid::GetNextSelect(int &Row, int &Line) const {
    // Start with Row -1 and call again with the Row returned until the answer is false. In single
    // mode the first call gives the one row, and the next sees Row at 0 or above and ends.
    if (SelectionMode() == gfSingle) {
        if (Row >= 0 || SelCount == 0) return false;
        Row = SelLast;
        Line = RowLine(Row);
        return true;
    }
    if (!HasRowList) return false;
    for (int R = std::max(Row + 1, 0); R < RowCount; ++R)
        if (RowData[R] & rlSelected) {
            Row = R;
            Line = static_cast<int>(RowData[R] & rlLine);
            return true;
        }
    return false;
}

void TkoGrid::MoveRowsByKey(int Step) {
    if (SelCount == 0 || !OnRowMove) return;
    int First = -1, Last = -1;
    for (int Row = -1, Line = -1; GetNextSelect(Row, Line);) {
        if (First < 0) First = Row;
        Last = Row;
    }
    if (First < 0) return;
    // Plays the part of a drag: upward from the first selected row, downward from the last. With
    // rows 3 and 5 selected, moving down gives DragFrom 5 and DragTo 6, and both rows end up after
    // the old row 6.
    DragFrom = Step < 0 ? First : Last;
    DragTo = DragFrom + Step;
    // The callback has to answer 1 before the grid reorders its own row list.
    if (DragTo >= 0 && DragTo < RowCount && OnRowMove(this) == 1) {
        MoveSelected();
        AdjustGrid(0);
    }
    DragFrom = DragTo = -1;
    viewport()->update();
}

void TkoGrid::MoveSelected() {
    if (!HasRowList || SelCount == 0 || DragFrom < 0 || DragTo < 0) return;
    // Row numbers change below, so the old starting row for ranges no longer holds.
    SelLast = 0;
    if (SelCount == 1) {
        const uint32_t E = RowData[DragFrom];
        RowData.erase(RowData.begin() + DragFrom);
        // Erasing first makes DragTo the final position in both directions: an entry taken from 2
        // and dropped on 5 becomes row 5.
        RowData.insert(RowData.begin() + DragTo, E);
        return;
    }
    // Several selected rows are gathered in one block, in their old order, after the target when
    // moving down and before it when moving up. From A B C D E with B and D selected, a drag from
    // B to E gives A C E B D. The selection bits travel inside the entries, so SelCount stays
    // right.
    const int Insert = DragFrom < DragTo ? DragTo + 1 : DragTo;
    std::vector<uint32_t> Out;
    Out.reserve(RowData.size());
    for (int R = 0; R < Insert && R < RowCount; ++R)
        if (!(RowData[R] & rlSelected)) Out.push_back(RowData[R]);
    for (uint32_t E : RowData)
        if (E & rlSelected) Out.push_back(E);
    for (int R = Insert; R < RowCount; ++R)
        if (!(RowData[R] & rlSelected)) Out.push_back(RowData[R]);
    RowData.swap(Out);
}

int TkoGrid::FindColumn(int Field) const {
    // Searches only columns with an entry in XFields; the shared-width ones all show DefColField
    // and are not looked at.
    for (int I = 0; I < XColCount; ++I)
        if (XFields[I] == Field) return I;
    return -1;
}

void TkoGrid::AdjustEdit1() {
    if (Lock) return;
    int X = -FLeftOffset;
    for (int I = 0; I < Ed1Col && I < ColCount; ++I)
        X += ColWidth(I);
    // The editor fills the column less its margins, but stays between 16 pixels and Ed1MaxW. With
    // a column of 100, a margin of 2 and Ed1MaxW 60 it is 60 wide, and aligned right it starts 38
    // pixels into the column. Its top and height are left as they were.
    const int W = std::max(16, std::min(Ed1MaxW, ColWidth(Ed1Col) - 2 * Ed1Marge));
    const int Left = Ed1RAlign ? X + ColWidth(Ed1Col) - W - Ed1Marge : X + Ed1Marge;
    Edit1->setGeometry(Left, Edit1->y(), W, Edit1->height());
    Edit1->show();
}

// --- Mouse ----------------------------------------------------------------------------------------------------------

bool TkoGrid::viewportEvent(QEvent *Event) {
    // No further moves come once the pointer has left, so the hot mark must be cleared here.
    if (Event->type() == QEvent::Leave && !Lock) {
        viewport()->unsetCursor();
        UpdateHot(0);
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

void TkoGrid::mousePressEvent(QMouseEvent *Event) {
    SetAutoScroll(0);
    if (Lock) return;
    FDragIni = dmNone;
    CliEAct = 0;
    setFocus(Qt::MouseFocusReason);
    if (ColCount == 0) return;
    const QPoint Pos = Event->position().toPoint();
    // The distance that turns a press into a drag is measured from here.
    FPressPos = Pos;
    HitTest(Pos.x(), Pos.y());
    CliCol = HitCol, CliRow = HitRow, CliField = HitField, CliFIndex = HitFIndex, CliX = Pos.x(), CliY = Pos.y();
    CliShift = Event->modifiers();
    CliEAct = HitEAct;
    // These are the modes of Select: Shift extends the range, Ctrl toggles, and a plain click
    // selects one row.
    const int Mode = CliShift & Qt::ShiftModifier ? 3 : CliShift & Qt::ControlModifier ? 2 : 0;
    if (Event->button() == Qt::RightButton || Event->button() == Qt::MiddleButton) {
        if (Event->button() == Qt::RightButton) CliEAct = eaPopup;
        // A press on a selected row leaves the selection whole, so that a popup can act on all of
        // it; an unselected row becomes the only one. The popup itself waits for the release.
        if (HitCol < 0)
            Select(-1, 0);
        else if (HitRow >= 0 && !HitSelected)
            Select(HitRow, 0);
        QAbstractScrollArea::mousePressEvent(Event);
        return;
    }
    if (Event->button() != Qt::LeftButton) return;
    if (HitCol < 0) {
        if (HitEAct & eaSelect) {
            if (Mode == 0) Select(-1, 0);
            if (Mode == 3) Select(RowCount - 1, 3);
        }
        CliEAct = 0;
        return;
    }
    if (HitRow < 0) {
        // The sizing border goes first, so a press there neither clicks nor moves the column.
        // Sizing starts at once, while a column move waits for the drag distance.
        if (HitCSizer) {
            DragFrom = HitCSizeCol;
            viewport()->setCursor(Qt::SizeHorCursor);
            FDragMode = dmColSize;
        } else if (CliEAct & eaClickDown) {
            if (OnClick) OnClick(this);
        } else if ((GFlags & gfColMove) && HitCol < XColCount) {
            FDragIni = dmColMove;
            DragFrom = HitCol;
            DragTo = -1;
        }
        return;
    }
    if (HitEAct & eaSelect) {
        if (HitSelected && Mode < 3 && RowsMayDrag()) {
            // The press may be the start of dragging all selected rows, and selecting now would
            // reduce them to one. The selection is put off until the release, and a drag that
            // starts meanwhile cancels it.
            CliEAct |= eaSelectUp;
        } else {
            Select(CliRow, Mode);
            if (Mode == 3) return;
            if ((GFlags & 3) == gfDragSelect) {
                FDragIni = dmSelect;
                // Anchor and moving end start on the same row; Select with mode 4 then moves
                // SelLastDrag.
                DragFrom = SelLastDrag = CliRow;
                DragTo = -1;
            }
        }
    }
    if (CliEAct & eaClickDown) {
        if (OnClick) OnClick(this);
    } else if (FDragIni == dmNone && RowsMayDrag()) {
        FDragIni = dmRow;
        DragFrom = CliRow;
        DragTo = -1;
    }
}

void TkoGrid::mouseMoveEvent(QMouseEvent *Event) {
    QAbstractScrollArea::mouseMoveEvent(Event);
    if (Lock) return;
    const QPoint Pos = Event->position().toPoint();
    if (FDragIni != dmNone && (Event->buttons() & Qt::LeftButton) &&
        ((Pos - FPressPos).manhattanLength() >= QApplication::startDragDistance())) {
        // What was going to happen on release is dropped, so a drag does not end in a click or a
        // change of selection as well.
        CliEAct = 0;
        FDragMode = FDragIni;
        FDragIni = dmNone;
    }
    if (FDragMode != dmNone) {
        // Rows pulled out of the viewport are handed to the desktop's drag, if the flag allows it;
        // inside, the grid follows the pointer itself.
        if (FDragMode == dmRow && !viewport()->rect().contains(Pos) && (GFlags & gfRowDrag)) {
            StartRowDragOut();
            return;
        }
        DragMoveInside(Pos);
        return;
    }
    HitTest(Pos.x(), Pos.y());
    viewport()->setCursor(HitCurs);
    UpdateHot(1);
}

void TkoGrid::mouseReleaseEvent(QMouseEvent *Event) {
    QAbstractScrollArea::mouseReleaseEvent(Event);
    SetAutoScroll(0);
    if (Lock) return;
    FDragIni = dmNone;
    if (FDragMode != dmNone) {
        DropInside(Event->position().toPoint());
        return;
    }
    // No drag came of the press, so the selection put off then is made now, with the modifiers
    // held at the release.
    if (CliEAct & eaSelectUp) {
        const Qt::KeyboardModifiers M = Event->modifiers();
        Select(CliRow, M & Qt::ShiftModifier ? 3 : M & Qt::ControlModifier ? 2 : 0);
    }
    if (CliEAct & eaClickUp) {
        // Tests the point of the press, not of the release, so a small slip of the hand still
        // clicks the cell that was pressed.
        HitTest(CliX, CliY);
        if (OnClick) OnClick(this);
    }
    if (CliEAct & eaPopup && OnPopup) OnPopup(this);
    CliEAct = 0;
}

void TkoGrid::mouseDoubleClickEvent(QMouseEvent *Event) {
    if (Lock) return;
    // Uses the place of the press that came before, so the Hit and Cli fields name the same cell.
    HitTest(CliX, CliY);
    if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

void TkoGrid::wheelEvent(QWheelEvent *Event) {
    // Touchpads give pixels, fine-step wheels parts of a notch: both add up until a row's worth has come.
    int Rows = 0;
    if (!Event->pixelDelta().isNull()) {
        FWheelRest += Event->pixelDelta().y();
        const int Unit = std::max(1, RowUSize);
        // The remainder is kept for the next event: with rows of 20, two moves of 12 pixels scroll
        // nothing and then one row, leaving 4. Division rounds toward zero, so both directions
        // behave alike.
        Rows = FWheelRest / Unit;
        FWheelRest -= Rows * Unit;
    } else {
        FWheelRest += Event->angleDelta().y();
        // Qt reports 120 for one notch of an ordinary wheel.
        Rows = FWheelRest / 120;
        FWheelRest -= Rows * 120;
    }
    if (Rows && !Lock) SetTopRow(TopRow - Rows);
    Event->accept();
}

// --- Keyboard -------------------------------------------------------------------------------------------------------

void TkoGrid::keyPressEvent(QKeyEvent *Event) {
    if (Lock) return;
    // Ctrl+Up and Ctrl+Down move the chosen rows one place, as dragging them does.
    if ((Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down) && Event->modifiers() == Qt::ControlModifier &&
        RowsMayMove()) {
        MoveRowsByKey(Event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    // The switch looks at the key without its modifiers, which is why Ctrl+Up and Ctrl+Down are
    // dealt with first. While there are rows and columns, these keys do not reach OnKeyPress.
    if (ColCount > 0 && RowCount > 0) {
        switch (Event->key()) {
        case Qt::Key_PageUp:
            PageUp();
            return;
        case Qt::Key_PageDown:
            PageDown();
            return;
        case Qt::Key_End:
            SetTopRow(MaxTopRow);
            return;
        case Qt::Key_Home:
            SetTopRow(0);
            return;
        case Qt::Key_Left:
            SetLeftOffset(FLeftOffset - 8);
            return;
        case Qt::Key_Right:
            SetLeftOffset(FLeftOffset + 8);
            return;
        case Qt::Key_Up:
            if (SelectionMode() == gfSingle)
                SelectUp();
            else
                SetTopRow(TopRow - 1);
            return;
        case Qt::Key_Down:
            if (SelectionMode() == gfSingle)
                SelectDown();
            else
                SetTopRow(TopRow + 1);
            return;
        default:
            break;
        }
    }
    // The callback goes before Enter, the menu key and Ctrl+A, and can take them over by returning
    // true.
    if (OnKeyPress && OnKeyPress(this, Event)) return;
    // The keyboard's double click and right click, on the current row.
    const bool MenuKey =
        Event->key() == Qt::Key_Menu || (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier);
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier) {
        if (AimAtCurrent() && OnDblClick) OnDblClick(this);
        return;
    }
    if (MenuKey) {
        // Without a current row the popup still opens, at the top left of the data area, with Cli
        // fields that name no cell.
        if (!AimAtCurrent()) CliCol = CliRow = CliField = -1, CliFIndex = 0;
        const QRect R = CliRow >= 0 ? CellRect(0, CliRow) : QRect(0, HeaderSize, 0, 0);
        // Set only while the callback runs, so that a popup from the mouse finds no position left
        // over from the keyboard.
        PopupPos = viewport()->mapToGlobal(R.bottomLeft());
        if (OnPopup) OnPopup(this);
        PopupPos.reset();
        return;
    }
    if (Event->key() == Qt::Key_A && Event->modifiers() == Qt::ControlModifier) {
        Select(-1, 1);
        return;
    }
    QAbstractScrollArea::keyPressEvent(Event);
}

// --- Dragging -------------------------------------------------------------------------------------------------------

void TkoGrid::SetAutoScroll(int Dir) {
    AutoScrollDir = Dir;
    if (Dir == 0) {
        // Another grid may have taken over the timer since, and then it must keep running.
        if (AutoGrid == this) AutoTimer()->stop();
        return;
    }
    AutoGrid = this;
    AutoTimer()->start();
}

void TkoGrid::DragMoveInside(QPoint Pos) {
    HitTest(Pos.x(), Pos.y());
    switch (FDragMode) {
    case dmColMove:
        if (HitCol >= 0 && HitCol < XColCount && HitCol != DragTo) {
            const int Old = DragTo;
            DragTo = HitCol;
            // Both the old and the new target column are repainted, one to lose its bar and one to
            // gain it.
            if (Old >= 0) RedrawCell(Old, -1);
            RedrawCell(DragTo, -1);
        }
        break;
    case dmColSize: {
        int Before = 0;
        for (int I = 0; I < DragFrom; ++I)
            Before += ColWidth(I);
        // The new width runs from the column's left edge to the pointer, counted in unscrolled
        // coordinates: pointer at 180, offset 20 and 150 pixels of columns before it give 50.
        const int W = Pos.x() + FLeftOffset - Before;
        // Widths of 8 or less are ignored, so a column cannot be dragged down to nothing and
        // remains there to be caught again.
        if (W > 8 && DragFrom >= 0 && DragFrom < XColCount) {
            XColWidth[DragFrom] = static_cast<uint16_t>(W);
            if (CWIRHFlag) RecalcRows = true;
            AdjustGrid(0);
            viewport()->update();
        }
        break;
    }
    case dmSelect:
        if (HitRow >= 0) Select(HitRow, 4);
        break;
    case dmRow:
        // Rows that may leave but not change places make this grid an ordinary drop target for
        // itself.
        if (!RowsMayMove()) {
            DragOverFrom(this, Pos, QApplication::keyboardModifiers() & Qt::ControlModifier);
            break;
        }
        if (HitRow != DragTo) {
            if (DragTo >= 0) RedrawCell(-1, DragTo);
            DragTo = HitRow;
            if (DragTo >= 0) RedrawCell(-1, DragTo);
        }
        // Scrolling starts within 10 pixels of the bottom, or of the header's lower edge, and
        // stops as soon as the pointer leaves these strips.
        if (Pos.y() > viewport()->height() - 10)
            SetAutoScroll(1);
        else if (Pos.y() >= 0 && Pos.y() < HeaderSize + 10)
            SetAutoScroll(-1);
        else
            SetAutoScroll(0);
        break;
    default:
        break;
    }
}

void TkoGrid::DropInside(QPoint Pos) {
    HitTest(Pos.x(), Pos.y());
    if (FDragMode == dmColMove && HitCol >= 0 && HitCol < XColCount && HitCol != DragFrom && DragFrom >= 0) {
        DragTo = HitCol;
        const uint8_t Field = XFields[DragFrom];
        const int16_t Size = XColSize[DragFrom];
        const uint16_t Width = XColWidth[DragFrom];
        const int Step = DragFrom < DragTo ? 1 : -1;
        // The columns in between move up one place to fill the gap: A B C D with A dropped on C
        // becomes B C A D. Field, size and width must move together, since they describe a column
        // by position.
        for (int I = DragFrom; I != DragTo; I += Step) {
            XFields[I] = XFields[I + Step];
            XColSize[I] = XColSize[I + Step];
            XColWidth[I] = XColWidth[I + Step];
        }
        XFields[DragTo] = Field, XColSize[DragTo] = Size, XColWidth[DragTo] = Width;
        AdjustGrid(0);
        viewport()->update();
    } else if (FDragMode == dmRow && RowsMayMove()) {
        // A drop below the last row or on the starting row moves nothing.
        if (HitRow >= 0 && HitRow != DragFrom) {
            DragTo = HitRow;
            if (OnRowMove && OnRowMove(this) == 1) {
                MoveSelected();
                AdjustGrid(0);
            }
            viewport()->update();
        }
    } else if (FDragMode == dmRow) {
        DropFrom(this, Pos, QApplication::keyboardModifiers() & Qt::ControlModifier);
    }
    EndDrag();
}

void TkoGrid::EndDrag() {
    SetAutoScroll(0);
    // Comes before FDragMode is reset, because the mode tells whether DragTo is a column or a row.
    // The repaint itself runs later, when no drag is on, and so leaves out the bars.
    if (FDragMode == dmColMove && DragTo >= 0) RedrawCell(DragTo, -1);
    if (FDragMode == dmRow && DragTo >= 0) RedrawCell(-1, DragTo);
    FDragMode = dmNone;
    UpdateHot(0);
    viewport()->unsetCursor();
}

bool TkoGrid::DragOverFrom(TkoGrid *Source, QPoint Pos, bool Ctrl) {
    // Source may be this grid or another. OnDragSel is asked with 0 whether the rows may land
    // here: 0 refuses, any other answer accepts, and 2 or more also marks the cell under the
    // pointer.
    HitTest(Pos.x(), Pos.y());
    int Result = 0;
    if (Source && (Source->GFlags & gfRowDrag) && Source->FDragMode == dmRow && OnDragSel)
        Result = OnDragSel(this, Source, 0);
    // This local hides the grid's own HotMode and holds the mode passed to UpdateHot, 0 or 2.
    int HotMode = 0;
    if (Result) {
        const int Cursor = Ctrl                   ? (Source->SelCount < 2 ? dcOneCopy : dcManyCopy)
                           : Source->SelCount < 2 ? dcOne
                                                  : dcMany;
        viewport()->setCursor(DragCursor(Cursor));
        if (Result >= 2) HotMode = 2;
    }
    if (Pos.y() > viewport()->height() - 10)
        SetAutoScroll(Result ? 1 : 0);
    else if (Pos.y() >= 0 && Pos.y() < HeaderSize + 10)
        SetAutoScroll(Result ? -1 : 0);
    else
        SetAutoScroll(0);
    UpdateHot(HotMode);
    return Result != 0;
}

void TkoGrid::DropFrom(TkoGrid *Source, QPoint Pos, bool Ctrl) {
    HitTest(Pos.x(), Pos.y());
    // 2 stands for a drop with Ctrl held, 1 for one without.
    if (OnDragSel) OnDragSel(this, Source, Ctrl ? 2 : 1);
    FDragMode = dmNone;
    SetAutoScroll(0);
    UpdateHot(0);
}

void TkoGrid::StartRowDragOut() {
    // The rows leave the grid: the desktop's drag takes over, so that another grid can take them.
    auto *Drag = new QDrag(this);
    auto *Data = new QMimeData;
    // Gives the format some content to carry; the receiving grid takes the source from DragSource
    // and does not read this value.
    Data->setData(kRowsMime, QByteArray::number(reinterpret_cast<quintptr>(this)));
    Drag->setMimeData(Data);
    const bool Many = SelCount >= 2;
    Drag->setDragCursor(DragCursorPixmap(Many ? dcMany : dcOne), Qt::MoveAction);
    Drag->setDragCursor(DragCursorPixmap(Many ? dcManyCopy : dcOneCopy), Qt::CopyAction);
    // Has to be set for as long as exec runs, since the receiving grid's drag events look at it.
    // FDragMode also stays dmRow meanwhile, which DragOverFrom requires of the source.
    DragSource = this;
    Drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    DragSource = nullptr;
    // The desktop's drag takes the button release, so the drag state is cleared here rather than
    // in mouseReleaseEvent.
    EndDrag();
}

void TkoGrid::dragEnterEvent(QDragEnterEvent *Event) {
    // The format alone is not enough: with DragSource empty, the drag comes from another process
    // and there is no grid to take rows from.
    if (Event->mimeData()->hasFormat(kRowsMime) && DragSource) Event->acceptProposedAction();
}

void TkoGrid::dragMoveEvent(QDragMoveEvent *Event) {
    if (!DragSource || Lock) return Event->ignore();
    const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
    if (DragOverFrom(DragSource, Event->position().toPoint(), Ctrl)) {
        // The action shown follows Ctrl at this moment, so pressing or letting go of it in
        // mid-drag switches between copying and moving.
        Event->setDropAction(Ctrl ? Qt::CopyAction : Qt::MoveAction);
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TkoGrid::dragLeaveEvent(QDragLeaveEvent *) {
    // The pointer may leave while at the edge, and the scrolling it started would otherwise go on.
    SetAutoScroll(0);
    UpdateHot(0);
}

void TkoGrid::dropEvent(QDropEvent *Event) {
    if (!DragSource || Lock) return;
    DropFrom(DragSource, Event->position().toPoint(), Event->modifiers() & Qt::ControlModifier);
    Event->acceptProposedAction();
}

void TkoGrid::resizeEvent(QResizeEvent *Event) {
    QAbstractScrollArea::resizeEvent(Event);
    // A resize caused by AdjustGrid's own switching of the bars is passed over, as that call is
    // already working out the layout.
    if (Lock || FAdjusting) return;
    // With this flag set, row heights are asked for again, because stretching columns change width
    // with the grid.
    if (CWIRHFlag) RecalcRows = true;
    AdjustGrid(0);
    viewport()->update();
}
