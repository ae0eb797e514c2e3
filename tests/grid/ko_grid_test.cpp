/*
 * Drives a TkoGrid through its public fields and synthetic mouse, key and wheel events, then
 * checks column widths, scroll position, selection and row order. The fixture shows a fresh grid
 * for each test. A test sets the columns and rows, and where layout matters calls AdjustGrid
 * before it measures or clicks, because the column widths are zero until then. Row clicks are
 * aimed with the current top row, so a scroll changes where the next click has to land. Some tests
 * set drag fields by hand to reach a state without the mouse.
 */
#include "grid/ko_grid.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <optional>

#include <gtest/gtest.h>

#include "gui_test.h"

namespace {

// A grid without a model: rows of 20 pixels, columns as given, a header of 24 pixels.
class Grid : public testing::Test {
protected:
    void SetUp() override {
        G.resize(400, 300);
        G.show();
        G.Lock = 0;
        G.RowUSize = 20;
        G.HeaderSize = 24;
        G.OnSelChange = [this](TkoGrid *) { ++SelChanges; };
    }
    // Fills the column arrays one entry at a time, with XColCount as the write index, and numbers
    // the fields from 1. A positive size is a fixed width; a negative one stretches, with its
    // absolute value as the minimum, so -20 gets at least 20 pixels. The widths stay zero until
    // AdjustGrid works them out.
    void Columns(std::initializer_list<int16_t> Sizes) {
        G.XColCount = G.ColCount = 0;
        for (int16_t S : Sizes) {
            G.XColSize[G.XColCount] = S;
            G.XColWidth[G.XColCount] = 0;
            G.XFields[G.XColCount] = static_cast<uint8_t>(G.XColCount + 1);
            ++G.XColCount;
        }
        G.ColCount = G.XColCount;
    }
    // With a row list, entry R holds line R without flags, so row and line numbers start equal and
    // a later reordering shows. Without one, RowData stays empty and the grid has just the count
    // to go by.
    void Rows(int Count, bool List = true) {
        G.RowCount = Count;
        G.HasRowList = List;
        G.RowData.assign(List ? Count : 0, 0);
        for (int R = 0; List && R < Count; ++R)
            G.RowData[R] = static_cast<uint32_t>(R);
    }
    int Bar() const { return G.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &G); }
    // The middle of a row in viewport coordinates: with TopRow 0, row 3 lies at 24 + 60 + 10 = 94.
    // Work it out after any scrolling, since it reads TopRow.
    QPoint RowPoint(int Row) const { return QPoint(30, G.HeaderSize + (Row - G.TopRow) * 20 + 10); }
    void Click(QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier, Qt::MouseButton B = Qt::LeftButton) {
        QTest::mouseClick(G.viewport(), B, M, P);
    }

    TkoGrid G;
    int SelChanges = 0;
};

TEST_F(Grid, StretchingColumnsShareTheRoom) {
    Columns({-20, 50});
    Rows(5);
    G.AdjustGrid(0);
    // All rows fit: no vertical bar, and the stretching column takes what the bar would have had too.
    EXPECT_EQ(G.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(G.XColWidth[0] + G.XColWidth[1], G.contentsRect().width());
    EXPECT_EQ(G.XColWidth[1], 50);
    Rows(100);
    G.AdjustGrid(0);
    EXPECT_EQ(G.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(G.XColWidth[0] + G.XColWidth[1], G.contentsRect().width() - Bar());
    Columns({-20, -20});
    G.AdjustGrid(0);
    const int Room = G.contentsRect().width() - Bar();
    // Both columns first get their minimum of 20, then halve what is left, and the odd pixel goes
    // to the first. A room of 385 leaves 345, so the widths are 193 and 192.
    EXPECT_EQ(G.XColWidth[0], 20 + (Room - 40) / 2 + (Room - 40) % 2);
    EXPECT_EQ(G.XColWidth[1], 20 + (Room - 40) / 2);
    // Wider than the page: the horizontal bar takes the overflow.
    Columns({300, 300});
    G.AdjustGrid(0);
    EXPECT_EQ(G.FLeftOffMax, 600 - (G.contentsRect().width() - Bar()));
}

TEST_F(Grid, FineWheelStepsAndTouchpadPixelsAddUp) {
    Columns({100});
    Rows(100);
    G.AdjustGrid(0);
    G.SetTopRow(10);
    auto Wheel = [this](QPoint Pixels, QPoint Angle) {
        QWheelEvent E(QPointF(30, 40), G.mapToGlobal(QPoint(30, 40)), Pixels, Angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(G.viewport(), &E);
    };
    // The cases run in order on one grid, and each starts at the row and with the wheel remainder
    // the previous one left. Seven steps of 15 make 105, short of the 120 of a notch; the eighth
    // completes it. In the last case 5 times 8 pixels is 40, two rows of 20, while its angles add
    // up to a single notch: the pixels win.
    const struct {
        const char *name;
        QPoint pixels, angle;
        int times, top;
    } Cases[] = {
        {"a notch up", {}, {0, 120}, 1, 9},
        {"a notch down in steps of 40", {}, {0, -40}, 3, 10},
        {"steps of 15, not yet a notch", {}, {0, -15}, 7, 10},
        {"the eighth makes the notch", {}, {0, -15}, 1, 11},
        {"touchpad pixels, two rows' worth", {0, -8}, {0, -24}, 5, 13},
    };
    for (const auto &C : Cases) {
        for (int K = 0; K < C.times; ++K)
            Wheel(C.pixels, C.angle);
        EXPECT_EQ(G.TopRow, C.top) << C.name;
    }
}

TEST_F(Grid, CenterRowAndPages) {
    Columns({100});
    Rows(100);
    G.AdjustGrid(0);
    EXPECT_EQ(G.CenterRow(0), 0);
    EXPECT_EQ(G.CenterRow(-1), 0);
    EXPECT_LE(G.CenterRow(99), G.MaxTopRow);
    // Half the rows that fit below the header go above the centred row. A viewport 300 high has
    // 276 left, half is 138, which is 6 whole rows, so row 50 gets top row 44.
    EXPECT_EQ(G.CenterRow(50), 50 - (G.viewport()->height() - 24) / 2 / 20);
    EXPECT_EQ(G.MaxTopRow, 100 - G.FLastPageCount);
    G.PageDown();
    // A page is the number of whole rows below the header; a partly visible row does not count.
    EXPECT_EQ(G.TopRow, (G.viewport()->height() - 24) / 20);
    G.SetTopRow(1000);
    EXPECT_EQ(G.TopRow, G.MaxTopRow);
    EXPECT_EQ(G.verticalScrollBar()->value(), G.MaxTopRow);
}

TEST_F(Grid, SingleSelectionByKeysAndClicks) {
    G.GFlags = gfSingle;
    Columns({100});
    Rows(100, false);
    G.AdjustGrid(0);
    G.setFocus();
    QTest::keyClick(&G, Qt::Key_Down);
    EXPECT_EQ(G.SelCount, 1);
    EXPECT_EQ(G.SelLast, 0);
    // Row -1 clears the selection. With no current row, Down starts at the first row and Up at the
    // last, hence 99 next.
    G.Select(-1, 0);
    QTest::keyClick(&G, Qt::Key_Up);
    EXPECT_EQ(G.SelLast, 99);
    EXPECT_EQ(G.TopRow, G.CenterRow(99));
    QTest::keyClick(&G, Qt::Key_Up);
    EXPECT_EQ(G.SelLast, 98);
    EXPECT_EQ(G.TopRow, G.CenterRow(98));
    // A plain click on the selected row changes nothing; Ctrl-click clears it; Ctrl+A does nothing here.
    G.SetTopRow(0);
    G.Select(2, 0);
    // The selections above may have counted as changes; from here the counter covers the clicks
    // alone.
    SelChanges = 0;
    Click(RowPoint(2));
    EXPECT_EQ(SelChanges, 0);
    Click(RowPoint(2), Qt::ControlModifier);
    EXPECT_EQ(G.SelCount, 0);
    EXPECT_EQ(SelChanges, 1);
    QTest::keyClick(&G, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(G.SelCount, 0);
}

// Without a mouse: Enter is the double click and the menu key the right click, both on the current row.
TEST_F(Grid, EnterAndTheMenuKeyActOnTheCurrentRow) {
    G.GFlags = gfSingle;
    Columns({100, 80});
    Rows(40, false);
    G.AdjustGrid(0);
    // The rows start at -2 because -1 is a real answer, meaning no row; a handler that never ran
    // can thus be told from one that ran without a row.
    int Doubles = 0, DoubleRow = -2, Menus = 0, MenuRow = -2;
    std::optional<QPoint> MenuAt;
    G.OnDblClick = [&](TkoGrid *) { ++Doubles, DoubleRow = G.CliRow; };
    // PopupPos has to be copied inside the handler, as the grid has emptied it by the time the key
    // press returns.
    G.OnPopup = [&](TkoGrid *) { ++Menus, MenuRow = G.CliRow, MenuAt = G.PopupPos; };
    G.setFocus();
    QTest::keyClick(&G, Qt::Key_Return); // no current row: nothing to open
    EXPECT_EQ(Doubles, 0);
    G.Select(30, 0); // below the rows in view: brought into view first
    QTest::keyClick(&G, Qt::Key_Return);
    EXPECT_EQ(Doubles, 1);
    EXPECT_EQ(DoubleRow, 30);
    EXPECT_FALSE(G.CellRect(0, 30).isEmpty());
    QTest::keyClick(&G, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(Menus, 1);
    EXPECT_EQ(MenuRow, 30);
    ASSERT_TRUE(MenuAt);
    EXPECT_TRUE(QRect(G.viewport()->mapToGlobal(QPoint(0, 0)), G.viewport()->size()).contains(*MenuAt));
    EXPECT_FALSE(G.PopupPos); // a later right click opens at the mouse again
    G.Select(-1, 0);
    QTest::keyClick(&G, Qt::Key_Menu);
    EXPECT_EQ(Menus, 2);
    // Unlike Enter, the menu key still acts without a current row, and the handler then sees -1.
    EXPECT_EQ(MenuRow, -1);
}

TEST_F(Grid, MultiSelection) {
    G.GFlags = gfDragSelect;
    Columns({100});
    Rows(10);
    G.AdjustGrid(0);
    G.setFocus();
    QTest::keyClick(&G, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(G.SelCount, 10);
    Click(RowPoint(3));
    EXPECT_EQ(G.SelCount, 1);
    // Shift extends from the row clicked before it: 3 to 6 is four rows. Ctrl then takes row 4 out
    // and leaves three.
    Click(RowPoint(6), Qt::ShiftModifier);
    EXPECT_EQ(G.SelCount, 4);
    Click(RowPoint(4), Qt::ControlModifier);
    EXPECT_EQ(G.SelCount, 3);
    EXPECT_FALSE(G.RowSelected(4));
    // Drag extension from the anchor: to 5 and back to 1 toggles only what changes side.
    G.Select(3, 0);
    // Stands in for the mouse press that would set the anchor. Mode 4 then extends from it: to 5
    // selects 3, 4 and 5; back to 1 drops 4 and 5 and adds 1 and 2.
    G.SelLastDrag = 3;
    G.Select(5, 4);
    EXPECT_EQ(G.SelCount, 3);
    G.Select(1, 4);
    EXPECT_EQ(G.SelCount, 3);
    EXPECT_TRUE(G.RowSelected(1) && G.RowSelected(2) && G.RowSelected(3) && !G.RowSelected(4));
    // A right click on an unselected row selects it; on a selected one the selection stays.
    int Popups = 0;
    G.OnPopup = [&](TkoGrid *) { ++Popups; };
    Click(RowPoint(2), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(G.SelCount, 3);
    Click(RowPoint(8), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(G.SelCount, 1);
    EXPECT_TRUE(G.RowSelected(8));
    EXPECT_EQ(Popups, 2);
    int Row = -1, Line = -1;
    // Row is the cursor of the walk, started at -1 to begin before the first row and passed back
    // unchanged for the next call; Line receives the line found.
    EXPECT_TRUE(G.GetNextSelect(Row, Line));
    EXPECT_EQ(Line, 8);
    EXPECT_FALSE(G.GetNextSelect(Row, Line));
}

TEST_F(Grid, ColumnSizingRefusesEightPixelsOrLess) {
    G.GFlags = gfSingle | gfColSize;
    Columns({100, 100});
    Rows(3);
    G.AdjustGrid(0);
    QWidget *V = G.viewport();
    // One pixel inside the right edge of the first column, at a height within the 24 pixel header,
    // which starts a column resize.
    QTest::mousePress(V, Qt::LeftButton, {}, QPoint(99, 10));
    EXPECT_EQ(G.FDragMode, dmColSize);
    // The column starts at 0, so the mouse position is the width asked for. Six is refused and the
    // width stays 100, but the drag goes on and the next move to 60 is taken.
    QTest::mouseMove(V, QPoint(6, 10));
    EXPECT_EQ(G.XColWidth[0], 100);
    QTest::mouseMove(V, QPoint(60, 10));
    EXPECT_EQ(G.XColWidth[0], 60);
    QTest::mouseRelease(V, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(G.FDragMode, dmNone);
}

TEST_F(Grid, RowsMoveInsideTheGrid) {
    G.GFlags = gfMulti | gfRowMove;
    Columns({100});
    Rows(6);
    G.AdjustGrid(0);
    int Moves = 0;
    // The handler answers 1 and moves nothing itself; the grid reorders RowData.
    G.OnRowMove = [&](TkoGrid *) {
        ++Moves;
        return uint8_t(1);
    };
    QWidget *V = G.viewport();
    auto Drag = [&](int From, QPoint To) {
        QTest::mousePress(V, Qt::LeftButton, {}, RowPoint(From));
        // A short move comes before the jump to the target; its 12 pixels exceed Qt's default
        // start distance of 10.
        QTest::mouseMove(V, RowPoint(From) + QPoint(0, 12));
        QTest::mouseMove(V, To);
        QTest::mouseRelease(V, Qt::LeftButton, {}, To);
    };
    // Six rows end at 24 + 120 = 144, and this point lies 30 pixels lower, so there is no target
    // row and the handler is not called.
    Drag(1, QPoint(30, G.HeaderSize + 6 * 20 + 30)); // below the last row
    EXPECT_EQ(Moves, 0);
    Drag(1, RowPoint(4));
    EXPECT_EQ(Moves, 1);
    std::vector<uint32_t> Lines;
    for (uint32_t E : G.RowData)
        Lines.push_back(E & rlLine);
    EXPECT_EQ(Lines, (std::vector<uint32_t>{0, 2, 3, 4, 1, 5}));
    // Several rows dropped lower go after the target, in their order.
    Rows(6);
    G.Select(0, 0);
    // Mode 2 adds row 2 to the selection, where mode 0 on the line above replaced it.
    G.Select(2, 2);
    G.DragFrom = 0, G.DragTo = 4;
    G.MoveSelected();
    Lines.clear();
    for (uint32_t E : G.RowData)
        Lines.push_back(E & rlLine);
    EXPECT_EQ(Lines, (std::vector<uint32_t>{1, 3, 4, 0, 2, 5}));
}

TEST_F(Grid, RowsDraggedToAnotherGrid) {
    G.GFlags = gfMulti | gfRowDrag;
    Columns({100});
    Rows(4);
    G.Select(1, 0);
    // Puts the source in the state of a row drag without any mouse events.
    G.FDragMode = dmRow;
    TkoGrid Target;
    Target.resize(200, 200);
    Target.show();
    Target.Lock = 0;
    int Offered = -1, Dropped = -1;
    Target.OnDragSel = [&](TkoGrid *, TkoGrid *Source, int Mode) {
        EXPECT_EQ(Source, &G);
        (Mode == 0 ? Offered : Dropped) = Mode;
        return 1;
    };
    EXPECT_TRUE(Target.DragOverFrom(&G, QPoint(10, 10), false));
    Target.DropFrom(&G, QPoint(10, 10), true);
    EXPECT_EQ(Offered, 0);
    EXPECT_EQ(Dropped, 2);
    G.GFlags = gfMulti; // rows of this grid may not leave it
    // The handler would still accept, so the refusal comes from the flags of the source grid.
    EXPECT_FALSE(Target.DragOverFrom(&G, QPoint(10, 10), false));
}

TEST_F(Grid, InPlaceEditSitsInItsColumn) {
    Columns({100, 150});
    Rows(2);
    G.AdjustGrid(0);
    G.Ed1Col = 1, G.Ed1MaxW = 100, G.Ed1Marge = 22, G.Ed1RAlign = true;
    G.AdjustEdit1();
    EXPECT_TRUE(G.Edit1->isVisible());
    EXPECT_EQ(G.Edit1->width(), 100);
    // The second column spans 100 to 250. Right aligned, the edit ends 22 pixels before that edge,
    // at 228, and its width is capped at 100, so it starts at 128.
    EXPECT_EQ(G.Edit1->x(), 100 + 150 - 100 - 22);
}

} // namespace
