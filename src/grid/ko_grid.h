// The program's own owner-drawn grid: a header band, rows of variable height, columns of their own or a default
// width, scrolling, hit testing, hot tracking, row selection, dragging (column moving and sizing, drag selection, row
// moving, rows to another grid), keyboard and wheel, and one in-place edit. It knows nothing of records: every cell
// is painted by its owner (the grid model) through the events, with the Hit* fields describing the cell.
//   Row list entry (32 bits): bits 0-23 container line, 24-29 extra height units, 30 free, 31 selected.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QPointer>

class QLineEdit;
class QPainter;
class QTimer;

// GFlags: selection mode in bits 0-1 and what may be dragged.
inline constexpr uint8_t gfSingle = 1, gfMulti = 2, gfDragSelect = 3, gfColMove = 4, gfColSize = 8, gfRowMove = 16,
                         gfRowDrag = 32;
// HitEAct / CliEAct: what a click does.
inline constexpr uint8_t eaClickDown = 1, eaClickUp = 2, eaPopup = 4, eaSelect = 64, eaSelectUp = 128;
// Drag modes.
enum : uint8_t { dmNone = 0, dmColMove = 1, dmColSize = 2, dmSelect = 3, dmRow = 4 };

inline constexpr uint32_t rlLine = 0x00FFFFFF, rlUnits = 0x3F000000, rlSelected = 0x80000000;
inline constexpr int kMaxXCols = 32;

class TkoGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TkoGrid(QWidget *Owner = nullptr);
    ~TkoGrid() override;

    // Events.
    std::function<int(TkoGrid *, int Row)> OnGetRowU;
    std::function<void(TkoGrid *)> OnCalcRowHeights;
    std::function<void(TkoGrid *, QRect)> OnDrawHeadCell, OnDrawDataCell; // Canvas is the painter
    std::function<int(TkoGrid *Target, TkoGrid *Source, int DropMode)> OnDragSel;
    std::function<uint8_t(TkoGrid *)> OnRowMove;
    std::function<void(TkoGrid *)> OnHitTest, OnClick, OnPopup, OnCellHint, OnSelChange, OnDblClick;
    std::function<bool(TkoGrid *, QKeyEvent *)> OnKeyPress; // true: consumed
    // What a screen reader is told of a cell and of a column's header (Row -1); the owner answers.
    std::function<QString(TkoGrid *, int Col, int Row)> OnCellText;

    // Operations.
    void SetLeftOffset(int X);
    void SetTopRow(int Row);
    int GetTotalHeight() const;
    int CenterRow(int Row) const;
    void HitTest(int X, int Y);
    void RedrawCell(int Col, int Row);
    void AdjustGrid(int SelView);
    void Select(int Row, int Mode);
    void SelectMove(int Dir);
    void SelectUp() { SelectMove(-1); }
    void SelectDown() { SelectMove(1); }
    bool GetNextSelect(int &Row, int &Line) const;
    void MoveSelected();
    // The chosen rows one place up (Step -1) or down (1), through OnRowMove as a drag would (Ctrl+Up, Ctrl+Down).
    void MoveRowsByKey(int Step);
    int FindColumn(int Field) const;
    void AdjustEdit1();
    int RowHeight(int Row) const;
    int ColWidth(int Col) const;
    bool RowSelected(int Row) const;
    int RowLine(int Row) const;
    void PageDown();
    void PageUp();
    // The client area (inside the frame) and the height left for rows.
    QRect Client() const { return viewport()->rect(); }
    int DataHeight() const;
    void UpdateHot(int Mode);
    // A drag of rows from Source passing over or dropped at Pos; Ctrl held for a copy.
    bool DragOverFrom(TkoGrid *Source, QPoint Pos, bool Ctrl);
    void DropFrom(TkoGrid *Source, QPoint Pos, bool Ctrl);
    void SetAutoScroll(int Dir);
    int SelectionMode() const { return GFlags & 3; }
    // The row a screen reader takes as current: the last selected one, -1 when none is.
    int CurrentRow() const { return SelCount > 0 && SelLast < RowCount ? SelLast : -1; }
    // The screen of a cell, in viewport coordinates (Row -1: its header); empty when it is out of view.
    QRect CellRect(int Col, int Row) const;
    // The rows were rebuilt: a screen reader reads them anew.
    void RowsChanged();
    // Where a menu asked for by the keyboard opens (screen coordinates); none: at the mouse.
    std::optional<QPoint> PopupPos;

    // State (read and written by the model).
    int FLastPageCount = 0, FLeftOffset = 0, FLeftOffMax = 0;
    uint8_t FDragMode = dmNone, FDragIni = dmNone;
    void *GxPtr = nullptr;
    uint8_t Lock = 1, GFlags = 0, HotMode = 0;
    bool ReadOnly = false, CWIRHFlag = false, RecalcRows = false;
    QColor BackColor;
    int ColCount = 0, DefColField = 0, DefColWidth = 120, ColUSize = 1, XColCount = 0;
    int16_t XColSize[kMaxXCols] = {};
    uint16_t XColWidth[kMaxXCols] = {};
    uint8_t XFields[kMaxXCols] = {};
    int HeaderSize = 0, RowCount = 0, TopRow = 0, MaxTopRow = 0, RowUSize = 16, RowSupp = 0;
    bool HasRowList = false;
    std::vector<uint32_t> RowData;
    int SelCount = 0, SelLast = 0, SelLastDrag = 0, DragFrom = -1, DragTo = -1;
    int MouseCol = -1, MouseRow = -1, MouseItem = 0;
    uint8_t MouseMode = 0;
    int HitCol = -1, HitRow = -1, HitField = -1, HitFIndex = 0, HitLine = -1;
    bool HitSelected = false;
    int HitItem = 0, HitX = 0, HitY = 0;
    QRect HitRect;
    Qt::CursorShape HitCurs = Qt::ArrowCursor;
    int HitUser = 0;
    uint8_t HitEAct = 0;
    bool HitCSizer = false;
    int HitCSizeCol = -1;
    int CliCol = -1, CliRow = -1, CliField = -1, CliFIndex = 0, CliX = 0, CliY = 0;
    Qt::KeyboardModifiers CliShift;
    uint8_t CliEAct = 0;
    QLineEdit *Edit1;
    int Ed1Marge = 0, Ed1MaxW = 100, Ed1Col = 0;
    bool Ed1RAlign = false;
    QPainter *Canvas = nullptr;
    int AutoScrollDir = 0;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void scrollContentsBy(int, int) override {}

private:
    using TCellEvent = std::function<void(TkoGrid *, QRect)>;
    void WalkColumns(QPainter &P, const QRect &Clip, int Top, int Height, const TCellEvent &Event);
    bool RowsMayMove() const { return (GFlags & gfRowMove) && !ReadOnly; }
    bool RowsMayDrag() const { return (GFlags & gfRowDrag) || RowsMayMove(); }
    void SetRowSelected(int Row, bool On);
    void SelectRange(int From, int To);
    void ToggleRange(int From, int To);
    void DragMoveInside(QPoint Pos);
    void DropInside(QPoint Pos);
    void EndDrag();
    void StartRowDragOut();
    void SyncBars();
    // Points the press fields (Cli*) at the current row's first cell, as a click there would; false without one.
    bool AimAtCurrent();

    QPoint FPressPos;
    bool FAdjusting = false, FSyncing = false;
    int FWheelRest = 0; // wheel angle (1/8 degree) or pixels not yet turned into rows
};
