/*
 * Tests the binding of a record container to a grid widget through a table of definitions. The
 * fixture fills a container with six dishes and binds it to a grid; the tests then change filters,
 * sorting, layout, theme or selection and check which rows show and in what order. GxInit comes
 * first, then GxUpdate builds the rows, and GxDone ends the binding. The binding writes into the
 * table it was given, so tests read results back from the table and change entries in it. Columns
 * are named by their index in that table, not by their place on screen.
 */
#include "grid/gx.h"

#include <cmath>

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "grid/ko_grid.h"
#include "gui_test.h"
#include "records/rx_make_line.h"
#include "test_text.h"
#include "widgets/dialog.h"

namespace {

// Dishes: name, persons, kitchen (items), price; line ids 101, 102, ...
class Model : public testing::Test {
protected:
    // Gives the ids 101 to 106 in the order of the lines, so "Tajine" is 102 and "Appeltaart" is
    // 106; tests rely on these ids and on the container order.
    void SetUp() override {
        RxNew(Rx, rxIds4, 0);
        for (const char *Line :
             {"Kúrkuma rijst¹4¹Indisch²Rijst¹12.5", "Tajine¹6¹Marokkaans¹3.25", "Bami goreng¹4¹Indisch¹95",
              "Kip tandoori¹2¹Indiaas¹10", "Boerenkool¹4¹Hollands²Winter¹20", "Appeltaart¹12¹Hollands²Zoet¹5"})
            RxAddLine(Rx, T(Line), NextId++);
        // The indexes matter: entry 0 is the grid, and the columns are 1, 3, 5 and 7, each
        // followed by its field entry. An entry put in between shifts every number the tests use
        // for filters, sorting and layouts.
        Table = {GxGridDef(gfMulti | gsHotMode(1) | gsHeader | gsNoHeaderFilters | gsColumnsMenu, goHorzLines),
                 GxColumnDef(u"Naam", -20, cfDefaultSort, ciCount),
                 GxFieldDef(0, ffLoose),
                 GxColumnDef(u"Personen", 8),
                 GxFieldDef(1, ffNumber, tfRight),
                 GxColumnDef(u"Keuken", 14),
                 GxFieldDef(2, ffLoose, tfLineParts),
                 GxColumnDef(u"Prijs", 8, cfHidden),
                 GxFieldDef(3, ffNumber, tfRight | 2)};
        Grid.resize(520, 260);
        Grid.show();
        ASSERT_TRUE(GxInit(
            Gx, &Grid, Table, [this](TGx *, uint8_t Act) { Acts.push_back(Act); }, &Rx));
        GxUpdate(Gx);
    }
    // Google Test runs this also when the ASSERT in SetUp has failed.
    void TearDown() override { GxDone(Gx); }
    // The names as shown, from top to bottom: RowLine turns a row into its container line, so
    // sorting and filtering show in the result.
    std::vector<std::string> Names() const {
        std::vector<std::string> R;
        for (int Row = 0; Row < Grid.RowCount; ++Row)
            R.push_back(U8(FieldStr(RxLineAt(Rx, Grid.RowLine(Row)), 0)));
        return R;
    }
    // For a name that is not shown this gives the number of rows, one past the last, and not -1.
    int RowOf(const char *Name) const {
        const std::vector<std::string> N = Names();
        return static_cast<int>(std::find(N.begin(), N.end(), Name) - N.begin());
    }
    // Column is the place among the shown columns, not a table index. The click lands 8 pixels
    // into that column and 6 below the top, which is inside the header.
    void ClickHeader(int Column, Qt::KeyboardModifiers M = Qt::NoModifier) {
        int X = 0;
        for (int C = 0; C < Column; ++C)
            X += Grid.XColWidth[C];
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, M, QPoint(X + 8, 6));
    }

    // Declared before the grid and the binding that use it, so that it is destroyed after them.
    TRxP Rx;
    uint32_t NextId = 101;
    TGxTable Table;
    TkoGrid Grid;
    TGx Gx;
    // The acts reported by the binding, oldest first.
    std::vector<uint8_t> Acts;
};

TEST_F(Model, HeaderLabelsTakeTheRoomOfAMarkThatIsNotDrawn) {
    const QRect Cell(0, 0, 60, 24);
    const TGxDrawDef *Naam = &Table[1];
    EXPECT_FALSE(GxHeadHasDropMark(Gx, Naam)); // header filters are off in this grid
    // Without marks only 4 of the 60 pixels are lost to the label.
    EXPECT_EQ(GxHeadLabelRect(Gx, Naam, Cell, 0).width(), 60 - 4);
    Gx.gState &= ~gsNoHeaderFilters;
    EXPECT_TRUE(GxHeadHasDropMark(Gx, Naam));
    // The 16 asked for by the caller and the width of the drop mark both come off the label.
    EXPECT_EQ(GxHeadLabelRect(Gx, Naam, Cell, 16).width(), 60 - 4 - 16 - kDropMarkWidth);
    // A copy, so that the bound table keeps its flags.
    TGxDrawDef NoMenu = *Naam;
    NoMenu.colFlags |= cfNoDropDown;
    EXPECT_FALSE(GxHeadHasDropMark(Gx, &NoMenu));
    EXPECT_EQ(GxHeadLabelRect(Gx, &NoMenu, Cell, 0).width(), 60 - 4);
}

TEST_F(Model, BindingAndDefaultLayout) {
    EXPECT_EQ(Grid.XColCount, 3); // the hidden column is left out
    // Table index 1, the column with cfDefaultSort.
    EXPECT_EQ(Gx.gSortField, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Appeltaart", "Bami goreng", "Boerenkool", "Kip tandoori",
                                                 "Kúrkuma rijst", "Tajine"}));
    EXPECT_EQ(U8(Table[1].drwDataStr), "6"); // the row count in the header
    EXPECT_EQ(Acts.front(), gaBind);
    // A table without its grid entry, or with a field before any column, is refused.
    TGxTable Bad = {GxGridDef(gfSingle), GxFieldDef(0)};
    TGx Other;
    TkoGrid G2;
    // Set up before the call: the refusal opens a modal dialog, and GxInit does not return until
    // something closes it.
    WhenModal("TfoDialog", [](QWidget *W) { QTest::keyClick(W, Qt::Key_Return); });
    EXPECT_FALSE(GxInit(Other, &G2, Bad, nullptr, &Rx));
    EXPECT_FALSE(Other.gValid);
}

TEST_F(Model, CellTextsByKind) {
    TGxDrawDef Id = GxFieldDef(-2, ffNumber);
    // Set by hand, as this definition does not pass through GxInit, which would fill in the source
    // type.
    Id.srcType = stId;
    EXPECT_EQ(U8(GxCellText(Gx, Id, RxLineAt(Rx, 0), 0, 101)), "101");
    TGxDrawDef Price = GxFieldDef(3, ffNumber, 2, -1, stNumber);
    // Two decimals and a decimal comma: the stored "12.5" becomes "12,50".
    EXPECT_EQ(U8(GxCellText(Gx, Price, RxLineAt(Rx, 0), 0, 101)), "12,50");
    TGxDrawDef Plain = GxFieldDef(2, ffText, 0, 1, stText);
    // Parts count from 0, so part 1 of "Indisch²Rijst" is the second.
    EXPECT_EQ(U8(GxCellText(Gx, Plain, RxLineAt(Rx, 0), 0, 101)), "Rijst");
    EXPECT_EQ(U8(GxCellText(Gx, GxFieldDef(0, 0, 0, -1, stStrFunc), RxLineAt(Rx, 0), 0, 101)), "gStrFunc not set");
    // Resolved at binding: a number field at -2 shows the line id.
    TGxTable T2 = {GxGridDef(gfSingle), GxColumnDef(u"Id", 6), GxFieldDef(-2, ffNumber), GxColumnDef(u"N", 6),
                   GxFieldDef(1, ffNumber)};
    TkoGrid G2;
    TGx M2;
    ASSERT_TRUE(GxInit(M2, &G2, T2, nullptr, &Rx));
    EXPECT_EQ(T2[2].srcType, stId);
    EXPECT_EQ(T2[4].srcType, stNumber);
    GxDone(M2);
}

TEST_F(Model, PartsGrowTheRowUpToSixLines) {
    RxReplaceLine(Rx, T("a²b²c²d²e²f²g²h"), 1, 2, -1);
    GxUpdate(Gx);
    const int Row = RowOf("Tajine");
    EXPECT_EQ(Grid.RowHeight(Row), Grid.RowUSize * 6 + Grid.RowSupp);
    EXPECT_EQ(Grid.RowHeight(RowOf("Appeltaart")), Grid.RowUSize * 2 + Grid.RowSupp);
    EXPECT_EQ(Grid.RowHeight(RowOf("Bami goreng")), Grid.RowUSize + Grid.RowSupp);
}

TEST_F(Model, DecimalCommasLineUp) {
    const QFontMetrics M(Gx.gFont);
    const QRect R(0, 0, 120, 20);
    // Finds where the comma would stand, without painting: the first X at which GxDrawText reports
    // a hit is the left edge of the text, and the width of the digits before the comma is added to
    // it. Gives -1 when nothing is hit.
    auto CommaX = [&](const char16_t *Text) {
        for (int X = 0; X < 120; ++X) {
            const QPoint P(X, 5);
            if (GxDrawText(nullptr, M, R, 20, &P, Text, tfRight | 2, 0, 0, 0, 8))
                return X + M.horizontalAdvance(
                               QStr(std::u16string_view(Text).substr(0, std::u16string_view(Text).find(u','))));
        }
        return -1;
    };
    // Needed before the comparison: two misses would both be -1 and count as equal.
    EXPECT_GT(CommaX(u"12,5"), 0);
    EXPECT_EQ(CommaX(u"12,5"), CommaX(u"3,25"));
}

TEST_F(Model, Themes) {
    // There is no theme 9, so the colours of the first theme are used.
    GxSetTheme(Gx, u"9");
    EXPECT_EQ(Gx.gColors[12], GxThemes[0].Colors[12]);
    // The last field lists fifteen colours, which fill the indexes 0 to 14; index 15 is not given
    // and stays that of the first theme.
    GxSetTheme(Gx, T("-1¹0¹¹¹1²2²3²4²5²6²7²8²9²10²11²12²13²14²15"));
    EXPECT_EQ(Gx.gColors[0], 1u);
    EXPECT_EQ(Gx.gColors[14], 15u);
    EXPECT_EQ(Gx.gColors[15], GxThemes[0].Colors[15]);
    GxSetTheme(Gx, u"4");
    EXPECT_EQ(Grid.BackColor, GxColor(0x000000));
    // The low 16 bits are a signed shift for each channel: 0xFFEC is -20, so 100 becomes 80. In
    // the next case 250 + 20 is held at 255.
    EXPECT_EQ(GxApplyColor(QColor(100, 200, 250), 0xFE000000 | 0xFFEC), QColor(80, 180, 230));
    EXPECT_EQ(GxApplyColor(QColor(100, 200, 250), 0xFE000000 | 20), QColor(120, 220, 255));
}

// Every theme, on a light and on a dark desktop palette: each font colour keeps a contrast of at least 4.5:1 with
// the background it is drawn on (fonts on the cell, selected fonts on the selection, the drop font on the drop).
TEST(Themes, EveryFontReadsOnItsBackground) {
    // Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted.
    const auto Luminance = [](uint32_t Rgb) {
        const auto Channel = [](uint32_t V) {
            const double C = V / 255.0;
            return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * Channel(Rgb >> 16 & 255) + 0.7152 * Channel(Rgb >> 8 & 255) + 0.0722 * Channel(Rgb & 255);
    };
    // The lighter colour goes on top, so the order of the arguments does not matter; black and
    // white give 1.05 / 0.05 = 21.
    const auto Contrast = [&](uint32_t A, uint32_t B) {
        const double L1 = Luminance(A), L2 = Luminance(B);
        return (std::max(L1, L2) + 0.05) / (std::min(L1, L2) + 0.05);
    };
    for (const TGTheme *Table : {GxThemes, GxDarkThemes})
        for (int T = 0; T < 4; ++T) {
            const TGTheme &Theme = Table[T];
            const std::string Name = U8(std::u16string(Theme.Name)) + (Table == GxDarkThemes ? " (dark desktop)" : "");
            // Fonts 0 to 4 go with background 12, fonts 5 to 9 with 13 and font 10 with 14.
            for (int K = 0; K <= 4; ++K)
                EXPECT_GE(Contrast(Theme.Colors[K], Theme.Colors[12]), 4.5) << Name << " font " << K;
            for (int K = 5; K <= 9; ++K)
                EXPECT_GE(Contrast(Theme.Colors[K], Theme.Colors[13]), 4.5) << Name << " selected font " << K;
            EXPECT_GE(Contrast(Theme.Colors[10], Theme.Colors[14]), 4.5) << Name << " drop font";
        }
}

TEST_F(Model, SelectionAcrossRebuilds) {
    Grid.Select(RowOf("Tajine"), 0);
    // Mode 2 adds to the selection, where mode 0 starts a new one.
    Grid.Select(RowOf("Boerenkool"), 2);
    Grid.Select(RowOf("Appeltaart"), 2);
    EXPECT_EQ(U8(GxSelIds(Gx)), "106¹105¹102");
    GxUpdate(Gx); // mode 0 keeps them
    EXPECT_EQ(Grid.SelCount, 3);
    GxSetFilter(Gx, 1, u"bami", true);
    EXPECT_EQ(Grid.SelCount, 0); // none of them is shown
    GxSetFilter(Gx, 1, u"", false);
    Grid.Select(RowOf("Tajine"), 0);
    GxSetFilter(Gx, 1, u"goreng", false);
    // Only "Bami goreng" passes the filter, so the row that gets selected is row 0.
    GxUpdateSel(Gx, 5, 0);
    EXPECT_EQ(Grid.SelCount, 1);
    EXPECT_TRUE(Grid.RowSelected(0));
    GxSetFilter(Gx, 1, u"", false);
    GxUpdateSel(Gx, 1, 104); // by line id
    EXPECT_EQ(U8(GxSelIds(Gx)), "104");
    // Must come before gSelDataP is read: it points it at the line of the first selected row.
    EXPECT_TRUE(GxFirstSel(Gx));
    EXPECT_EQ(U8(FieldStr(Gx.gSelDataP, 0)), "Kip tandoori");
}

TEST_F(Model, WordFilterOverAllTextColumns) {
    QLineEdit Filter;
    GxBindFilterEdit(Gx, &Filter, true);
    bool Lock = false;
    Filter.setText(QStringLiteral("ku"));
    GxEditChange(&Filter, Lock);
    // "indi" is found in the kitchen column and "rijst" in the name, yet a row has to hold every
    // word typed: "Bami goreng" is Indisch but drops out at "indi rijst".
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kúrkuma rijst"}));
    Filter.setText(QStringLiteral("indi"));
    GxEditChange(&Filter, Lock);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bami goreng", "Kip tandoori", "Kúrkuma rijst"}));
    Filter.setText(QStringLiteral("indi rijst"));
    GxEditChange(&Filter, Lock);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kúrkuma rijst"}));
    SaveShot(&Grid, "grid_filtered.png");
}

TEST_F(Model, NumericFilters) {
    // Both ends of a range count, spaces around an operator do not matter, a "!" in front does not
    // reverse the test, and text without a number works as 0.
    const std::tuple<const char16_t *, double, bool> Cases[] = {
        {u"10 20", 10, true}, {u"10 20", 20, true}, {u"10 20", 20.5, false}, {u">= 5", 5, true},  {u">=5", 4.9, false},
        {u"5", 5, true},      {u"5", 6, false},     {u"95", 95, true},       {u"<3 8", 2, true},  {u"<3 8", 5, false},
        {u"!>2", 3, true},    {u"abc", 0, true},    {u"abc", 1, false},      {u" <= 4", 4, true},
    };
    for (const auto &[Filter, Value, Want] : Cases)
        EXPECT_EQ(GxNumberPasses(Filter, Value, false), Want) << U8(std::u16string_view(Filter)) << " " << Value;
    // With the last argument true, an upper end of 0 leaves the range open, and an upper end of
    // 120 takes in its fractions: 120.5 passes, 121 does not.
    EXPECT_TRUE(GxNumberPasses(u"100 0", 150, true));
    EXPECT_FALSE(GxNumberPasses(u"100 120", 121, true));
    EXPECT_TRUE(GxNumberPasses(u"100 120", 120.5, true));
    GxSetFilter(Gx, 3, u"4", true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bami goreng", "Boerenkool", "Kúrkuma rijst"}));
    // The filter is marked in the table entry itself.
    EXPECT_TRUE(Table[3].colFiltOn);
}

TEST_F(Model, SortingByHeaderClicks) {
    ClickHeader(1); // persons
    EXPECT_EQ(Gx.gSortField, 3);
    // Compared as numbers: as text, the "12" of "Appeltaart" would come before the "2" of "Kip
    // tandoori".
    EXPECT_EQ(Names().front(), "Kip tandoori");
    EXPECT_EQ(Names().back(), "Appeltaart");
    ClickHeader(1); // again: the other way round
    EXPECT_TRUE(Gx.gSortInv);
    EXPECT_EQ(Names().front(), "Appeltaart");
    Grid.Select(2, 0);
    SaveShot(&Grid, "grid_sorted.png");
    ClickHeader(0, Qt::ControlModifier); // no sort: the lines in container order
    EXPECT_EQ(Gx.gSortField, 0);
    EXPECT_EQ(Names().front(), "Kúrkuma rijst");
}

TEST_F(Model, Layouts) {
    // A layout starts with the inverse mark and the sort column, here empty and 1; then each shown
    // column follows as its index and width.
    EXPECT_EQ(U8(GxLayoutText(Gx, 0)).rfind("²1¹1²", 0), 0u);
    // A text naming a field that is no column is refused as a whole.
    Gx.gSortField = 0;
    // Index 2 is a field entry. The refusal also puts back the default layout, so the sort column
    // cleared above is 1 again.
    EXPECT_FALSE(GxLoadLayout(Gx, T("²3¹3²50¹2²40"), true));
    EXPECT_EQ(Grid.XColCount, 3);
    EXPECT_EQ(Gx.gSortField, 1);
    // Sorts inversely on column 3 and shows column 7, hidden by default, 90 wide before column 3.
    EXPECT_TRUE(GxLoadLayout(Gx, T("1²3¹7²90¹3²50"), true));
    EXPECT_EQ(Grid.XColCount, 2);
    EXPECT_EQ(Grid.XFields[0], 7);
    EXPECT_EQ(Grid.XColWidth[0], 90);
    EXPECT_TRUE(Gx.gSortInv);
    // Hiding every column and showing one again puts it at the end.
    GxToggleColumn(Gx, 7, true);
    GxToggleColumn(Gx, 3, true);
    EXPECT_EQ(Grid.XColCount, 0);
    GxToggleColumn(Gx, 5, false);
    GxToggleColumn(Gx, 1, false);
    EXPECT_EQ(Grid.XColCount, 2);
    EXPECT_EQ(Grid.XFields[0], 5);
    EXPECT_EQ(Grid.XFields[1], 1);
}

TEST_F(Model, TypeAheadAcrossGrids) {
    // Too low for all six rows, as TopRow can only move when there is something to scroll.
    Grid.resize(520, 70); // two rows at a time
    Grid.AdjustGrid(0);
    Grid.setFocus();
    QTest::keyClicks(&Grid, QStringLiteral("bo"));
    // The top row stops at MaxTopRow, so a row near the end cannot always come to the top.
    EXPECT_EQ(Grid.TopRow, std::min(RowOf("Boerenkool"), Grid.MaxTopRow));
    RxReplaceLine(Rx, T("Boter¹1"), 1, -1, -1);
    TRxP Other;
    RxNew(Other, rxNoIds, 0);
    TkoGrid G2;
    G2.resize(200, 200);
    TGxTable T2 = {GxGridDef(gfSingle), GxColumnDef(u"A", 10, cfDefaultSort), GxFieldDef(0)};
    TGx M2;
    ASSERT_TRUE(GxInit(M2, &G2, T2, nullptr, &Other));
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // Sent straight to the second grid, which is never shown and so cannot have the focus.
    QApplication::sendEvent(&G2, &Key);
    GxUpdate(Gx);
    QTest::keyClicks(&Grid, QStringLiteral("t"));
    EXPECT_EQ(Grid.TopRow, std::min(RowOf("Tajine"), Grid.MaxTopRow));
    GxDone(M2);
}

TEST_F(Model, HeaderPopupThemesAndColumns) {
    QTest::mouseClick(Grid.viewport(), Qt::RightButton, {}, QPoint(10, 6));
    QMenu *Menu = PopMenu();
    QStringList Top;
    for (QAction *A : Menu->actions())
        Top << A->text();
    EXPECT_EQ(Top, (QStringList{QStringLiteral("Kleuren"), QStringLiteral("Kolommen")}));
    QMenu *Colors = Menu->actions()[0]->menu();
    Colors->actions().back()->trigger(); // "Dark"
    EXPECT_EQ(Gx.gThemeIdx, 4);
    QMenu *Columns = Menu->actions()[1]->menu();
    // A "*" marks a checked column, so that one comparison covers both the names and the checks;
    // the hidden "Prijs" has none.
    QStringList Names;
    for (QAction *A : Columns->actions())
        if (!A->isSeparator()) Names << A->text() + (A->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(Names, (QStringList{QStringLiteral("Kolommen bewaren"), QStringLiteral("Naam*"),
                                  QStringLiteral("Personen*"), QStringLiteral("Keuken*"), QStringLiteral("Prijs")}));
    Menu->close();
    GxSetTheme(Gx, u"2");
}

TEST_F(Model, ThemedScreenshot) {
    GxSetTheme(Gx, u"2¹9");
    RxReplaceLine(Rx, T("Marokkaans²Stoofpot²Met couscous"), 1, 2, -1);
    GxUpdate(Gx);
    Grid.Select(RowOf("Tajine"), 0);
    Grid.HitTest(30, Grid.HeaderSize + 3);
    Grid.UpdateHot(1);
    EXPECT_TRUE(SaveShot(&Grid, "grid_themed.png"));
}

} // namespace

namespace {

TEST_F(Model, SearchEditPrefixAndExactModes) {
    // Changed after binding and still in force, because the binding works on this table and not on
    // a copy.
    Table[2].drwId = 1; // the name column takes the search text
    QLineEdit Search;
    Search.show();
    GxBindSearchEdit(Gx, &Search, 0, 1);
    Search.setFocus();
    // A widget has the focus only in the active window, and the ASSERT below depends on it.
    QApplication::setActiveWindow(&Search);
    bool Lock = false;
    Search.setText(QStringLiteral("b"));
    GxEditChange(&Search, Lock);
    ASSERT_TRUE(Search.hasFocus());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bami goreng", "Boerenkool"}));
    // Mode 0 filters nothing and selects the line whose name is the text.
    GxBindSearchEdit(Gx, &Search, 0, 0);
    Search.setText(QStringLiteral("Tajine"));
    GxEditChange(&Search, Lock);
    EXPECT_EQ(Grid.RowCount, 6);
    EXPECT_EQ(U8(GxSelIds(Gx)), "102");
    Grid.Select(RowOf("Boerenkool"), 0);
    // Finds the selected line first, from which GxEditFromSel then fills the edit.
    GxFirstSel(Gx);
    EXPECT_TRUE(GxEditFromSel(Gx, Lock));
    EXPECT_EQ(Search.text(), QStringLiteral("Boerenkool"));
    Lock = true;
    // While the caller holds the lock, a change of the text is turned down.
    EXPECT_FALSE(GxEditChange(&Search, Lock));
}

TEST_F(Model, DroppedRowsMoveTheContainerLines) {
    // No default sort here, so the rows stand in container order and a row number is also a line
    // number.
    TGxTable T2 = {GxGridDef(gfMulti | gfRowMove | gsMoveLines | gsHeader), GxColumnDef(u"Naam", 20), GxFieldDef(0)};
    TkoGrid G2;
    G2.resize(300, 300);
    G2.show();
    TGx M2;
    ASSERT_TRUE(GxInit(M2, &G2, T2, nullptr, &Rx));
    GxUpdate(M2);
    G2.Select(0, 0);
    G2.Select(2, 2);
    G2.DragFrom = 0, G2.DragTo = 4;
    // Called directly in place of a drag with the mouse. Rows 0 and 2 land together behind
    // "Boerenkool", the row at 4, and keep their order.
    EXPECT_EQ(G2.OnRowMove(&G2), 2);
    std::vector<std::string> Order;
    for (int I = 0; I < RxCount(Rx, 0); ++I)
        Order.push_back(U8(FieldStr(RxLineAt(Rx, I), 0)));
    EXPECT_EQ(Order, (std::vector<std::string>{"Tajine", "Kip tandoori", "Boerenkool", "Kúrkuma rijst", "Bami goreng",
                                               "Appeltaart"}));
    GxDone(M2);
}

// From the keyboard: Ctrl+Up and Ctrl+Down move the chosen row one place, as dragging it does, and the focused grid
// frames its current row.
TEST_F(Model, RowsMoveByKeysAndTheFocusIsShown) {
    TGxTable T2 = {GxGridDef(gfSingle | gfRowMove | gsMoveLines | gsHeader), GxColumnDef(u"Naam", 20), GxFieldDef(0)};
    TkoGrid G2;
    G2.resize(300, 300);
    G2.show();
    TGx M2;
    int Moved = 0;
    ASSERT_TRUE(GxInit(
        M2, &G2, T2, [&](TGx *, uint8_t Act) { Moved += Act == gaRowsMoved; }, &Rx));
    GxUpdate(M2);
    // Read from the container and not from the grid, to show that the lines themselves moved.
    const auto Order = [this] {
        std::vector<std::string> O;
        for (int I = 0; I < RxCount(Rx, 0); ++I)
            O.push_back(U8(FieldStr(RxLineAt(Rx, I), 0)));
        return O;
    };
    G2.Select(1, 0); // "Tajine"
    G2.activateWindow();
    // The window system activates a window in its own time, and the keys and the focus frame need
    // it active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&G2));
    G2.setFocus();
    QTest::keyClick(&G2, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Order()[0], "Tajine");
    QTest::keyClick(&G2, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&G2, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Order()[2], "Tajine");
    // One report for each key: from row 1 up to 0, then down to 1 and 2.
    EXPECT_EQ(Moved, 3);
    EXPECT_EQ(U8(FieldStr(RxLineAt(Rx, G2.RowLine(G2.CurrentRow())), 0)), "Tajine"); // it stays chosen
    // The current row framed in the highlight colour while the grid has the focus, and not without it.
    const QRect Row = G2.CellRect(0, G2.CurrentRow());
    const QColor Frame = G2.palette().color(QPalette::Highlight);
    // Reads one pixel in the middle of the upper edge of the row, where the frame runs, from a
    // fresh picture each time.
    const auto Edge = [&] { return G2.viewport()->grab().toImage().pixelColor(Row.center().x(), Row.top() + 1); };
    G2.setFocus();
    EXPECT_EQ(Edge(), Frame);
    G2.clearFocus();
    EXPECT_NE(Edge(), Frame);
    GxDone(M2);
}

} // namespace
