/*
 * Turns a table of TGxDrawDef entries into the behaviour of a TkoGrid: painting, hit testing, row
 * heights, spoken text, row moves and selection. GxInit checks the table, installs the grid's
 * callbacks and sets theme and layout, and GxDone undoes this. Painting and hit testing walk a
 * cell's items with HitItems and NextItem and must add up the same icon widths, or clicks miss
 * what is drawn. The current cell travels in the Hit fields of the grid and of TGx, where
 * callbacks find it. GxUpdate rebuilds the rows and reselects; GxAction tells the owner and then
 * runs a rebuild the owner asked for through gDoUpdate.
 */
#include "grid/gx.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

#include "foundation/dates.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/wait_tick.h"
#include "grid/gx_int.h"
#include "grid/ko_grid.h"
#include "widgets/dialog.h"
#include "widgets/images.h"

// Every font colour keeps a contrast of at least 4.5:1 with its background: fonts 0-4 on the cell (12), the
// selected fonts 5-9 on the selection (13), the drop font (10) on the drop colour (14).
const TGTheme GxThemes[4] = {
    {u"Standard",
     -20,
     {0x000000, 0x737373, 0xD00000, 0x008000, 0x0000FF, 0xFFFFFF, 0xD8D8D8, 0xFFB266, 0x9CE89C, 0x9ED8FF, 0xFFFFFF,
      0xC0C0C0, 0xFFFFE1, 0x2E2EB8, 0x800080, 0x00FF00}},
    // The selected colours of the red and orange fonts are dark: the selection is orange-yellow.
    {u"Cook",
     -20,
     {0x324F5A, 0x757575, 0xD00000, 0xB35600, 0x0000FF, 0x000000, 0x0E0E0E, 0xA00000, 0x7A4100, 0x0000FF, 0xFFFFFF,
      0xC0C0C0, 0xFFFFFF, 0xF9C231, 0x800080, 0x00FF00}},
    {u"Alpha1",
     -20,
     {0x000000, 0x707070, 0xD00000, 0x007A00, 0x0000FF, 0x000000, 0x6E6E6E, 0xA85200, 0x007A00, 0x0060A8, 0xFFFFFF,
      0xC0C0C0, 0xE1FFFF, 0xFFFF00, 0x800080, 0x00FF00}},
    {u"Dark",
     20,
     {0xFFFFFF, 0x8C8C8C, 0xFF4040, 0x3CB371, 0x7A9CFF, 0xFFFFFF, 0xD8D8D8, 0xFFB266, 0x9CE89C, 0x9ED8FF, 0xFFFFFF,
      0x505050, 0x000000, 0x2E2EB8, 0x800080, 0x00FF00}},
};
// The same themes on a dark desktop palette: dark cells with light fonts; the selections as on a light one.
const TGTheme GxDarkThemes[4] = {
    {u"Standard",
     20,
     {0xE8E8E8, 0xA0A0A0, 0xFF7B7B, 0x6CCF6C, 0x8AB4FF, 0xFFFFFF, 0xD8D8D8, 0xFFB266, 0x9CE89C, 0x9ED8FF, 0xFFFFFF,
      0x3C4044, 0x1F2326, 0x2E2EB8, 0x800080, 0x00FF00}},
    {u"Cook",
     20,
     {0xD9E4E8, 0xA0A0A0, 0xFF7B7B, 0xF7A35C, 0x8AB4FF, 0x000000, 0x0E0E0E, 0xA00000, 0x7A4100, 0x0000FF, 0xFFFFFF,
      0x3C4044, 0x1F2326, 0xF9C231, 0x800080, 0x00FF00}},
    {u"Alpha1",
     20,
     {0xE8E8E8, 0xA0A0A0, 0xFF7B7B, 0x6CCF6C, 0x8AB4FF, 0x000000, 0x6E6E6E, 0xA85200, 0x007A00, 0x0060A8, 0xFFFFFF,
      0x3C4044, 0x1A2A2A, 0xFFFF00, 0x800080, 0x00FF00}},
    GxThemes[3],
};
// GxSetFont falls back to this name when a theme gives none, and to GxFontSize when the size is
// zero or less.
QString GxFontName = QStringLiteral("Tahoma");
int GxFontSize = 8;
// GxSetTheme clamps this to 0 to 3, so a value out of range still gives a theme.
int GxDefaultTheme = 0;

namespace {

// Colour indexes.
enum {
    // Cell fonts use 0 to 4, and adding ccFontSelected gives the partner for a selected row: text
    // colour 2 is drawn with colour 7 there. The order of the colours in the theme tables depends
    // on these numbers.
    ccFont = 0,
    ccFontSelected = 5,
    ccDropFont = 10,
    ccGridLines = 11,
    ccCell = 12,
    ccSelected = 13,
    ccDrop = 14,
    ccHot = 15
};
// Codes from here up are brightness shifts for GxApplyColor, with a signed amount in the low 16
// bits; smaller codes are plain RGB. A shift of -20 is written 0xFE00FFEC.
constexpr uint32_t kShade = 0xFE000000;

// Both faces are light and stay the same on a dark palette, which is why the code using them sets
// a dark text colour itself.
const QColor kFilteredFace(0xD0, 0x9F, 0x0E), kEditColor(0xFF, 0xFB, 0xF0);

} // namespace

// The entry made here has to be the first of a table, since GxInit refuses a table that starts
// with another kind.
TGxDrawDef GxGridDef(uint32_t State, uint16_t Options, uint8_t Id) {
    TGxDrawDef E;
    E.drwFlags = dkGrid, E.gState = State, E.gOptions = Options, E.gId = Id;
    return E;
}

// A column owns the field and icon entries that follow it, up to the next entry of another kind;
// that order is the only link between them.
TGxDrawDef GxColumnDef(const char16_t *Label, int16_t Size, uint16_t ColFlags, uint8_t ColInf) {
    TGxDrawDef E;
    E.drwFlags = dkColumn, E.drwLabel = Label, E.colSize = Size, E.colFlags = ColFlags, E.colInf = ColInf;
    return E;
}

// Ix1 picks the field of a line and Ix2 an item in it; a negative Ix2 takes the whole field. For
// the function sources Ix1 is handed to the callback instead. A SrcType of stAuto is resolved by
// GxInit.
TGxDrawDef GxFieldDef(int8_t Ix1, uint16_t FldFlags, uint16_t TxtFlags, int8_t Ix2, uint8_t SrcType) {
    TGxDrawDef E;
    E.drwFlags = dkField, E.Ix1 = Ix1, E.fldFlags = FldFlags, E.txtFlags = TxtFlags, E.Ix2 = Ix2, E.srcType = SrcType;
    return E;
}

// Image numbers follow the rules of Image: 0 is none, the kBaseImage bit selects the base list,
// and other numbers count from 1 in the custom list.
TGxDrawDef GxIconDef(uint16_t Image1, uint16_t Image2, uint16_t IcoFlags) {
    TGxDrawDef E;
    E.drwFlags = dkIcon, E.icoImage1 = Image1, E.icoImage2 = Image2, E.icoFlags = IcoFlags;
    return E;
}

// Red is in the high byte: 0xF9C231 gives 249, 194, 49.
QColor GxColor(uint32_t RGB) {
    return QColor((RGB >> 16) & 255, (RGB >> 8) & 255, RGB & 255);
}

// A plain code replaces Base altogether, while a shift keeps its hue roughly and is limited per
// channel: -20 turns 255 into 235 and 10 into 0.
QColor GxApplyColor(QColor Base, uint32_t Code) {
    if (Code < kShade) return GxColor(Code);
    // The low word must be read as signed, so that 0xFFEC means -20 and not 65516.
    const int D = static_cast<int16_t>(Code & 0xFFFF);
    return QColor(std::clamp(Base.red() + D, 0, 255), std::clamp(Base.green() + D, 0, 255),
                  std::clamp(Base.blue() + D, 0, 255));
}

// Gives a null line when no lines are bound or the index is negative, which is the index used for
// a header or for no row. The upper end is not tested here.
TTextPtr GxLine(TGx &Gx, int LineIndex) {
    return Gx.gRxPP && LineIndex >= 0 ? RxLineAt(*Gx.gRxPP, LineIndex) : TTextPtr();
}

// Checks both ends of the range, and 0 stands for no line.
uint32_t GxLineId(TGx &Gx, int LineIndex) {
    return Gx.gRxPP && LineIndex >= 0 && LineIndex < RxCount(*Gx.gRxPP, 0) ? RxLineId(*Gx.gRxPP, LineIndex) : 0;
}

// Finds a column's first field through colTextFld, which GxInit fills in. Zero can mean "no field"
// there because entry 0 is the grid's own entry.
TGxDrawDef *GxFirstField(TGx &Gx, int Field) {
    if (Field <= 0 || Field >= Gx.gDrawDefCnt) return nullptr;
    const TGxDrawDef &C = Gx.gDrawDefP[Field];
    if (C.Kind() != dkColumn || C.colTextFld == 0) return nullptr;
    return &Gx.gDrawDefP[C.colTextFld];
}

// --- Numbers and texts -----------------------------------------------------------------------------------------------

std::u16string GxFormatNumber(double X, uint16_t TxtFlags) {
    // The low four bits hold 0 to 15 and serve as the number of decimals, except for a date, where
    // they go to DateTimeStr as its first argument.
    const int Decimals = TxtFlags & 15;
    const bool Trim = TxtFlags & tfTrimZeros, Zero = TxtFlags & tfShowZero;
    // These two bits together choose one of four formats, so the flags for them cannot be
    // combined; the remaining case is a fixed number without thousands separators.
    switch (TxtFlags & 0x300) {
    case tfThousands:
        return FloatNumberStr(Decimals, Trim, Zero, X);
    case tfDate:
        // A zero date counts as no date and leaves the cell empty unless tfShowZero is set.
        return X == 0 && !Zero ? std::u16string() : DateTimeStr(Decimals, X);
    case tfId:
        return IdStr(static_cast<uint32_t>(std::llround(X)));
    default: {
        std::u16string S = FloatFixedStr(Decimals, Trim, X);
        // FloatFixedStr may return an empty text, and this is where tfShowZero turns it into a
        // visible 0.
        if (S.empty() && Zero) S = u"0";
        return S;
    }
    }
}

std::u16string GxItemText(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex) {
    if (Item.srcType == stStrFunc) {
        // The callback gets this text to overwrite, so it shows in the cell both when gStrFunc is
        // unset and when the callback leaves Text alone.
        std::u16string Text = u"gStrFunc not set";
        if (Gx.gStrFunc) Gx.gStrFunc(&Gx, Line, LineIndex, Text, Item.Ix1);
        return Text;
    }
    // Only the field sources need a line. The callback above is asked even without one, which lets
    // a grid without bound lines supply its texts.
    if (!Line) return {};
    if (Item.Ix2 < 0) return FieldStr(Line, Item.Ix1);
    return ItemStr(Line, Item.Ix1, Item.Ix2);
}

double GxItemNumber(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex, uint32_t LineId) {
    switch (Item.srcType) {
    case stNumber:
        return Line ? (Item.Ix2 < 0 ? FieldFloat(Line, Item.Ix1) : ItemFloat(Line, Item.Ix1, Item.Ix2)) : 0;
    case stId:
        return LineId;
    case stNumFunc:
        return Gx.gNumFunc ? Gx.gNumFunc(&Gx, Line, LineIndex, Item.Ix1) : 0;
    case stIndex:
        return LineIndex;
    case stIndex1:
        return LineIndex + 1;
    default:
        return 0;
    }
}

std::u16string GxCellText(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex, uint32_t LineId) {
    // Painting, hit testing, row heights and the spoken text take their texts from here, so a
    // change of format reaches them together.
    switch (Item.srcType) {
    case stText:
    case stStrFunc:
        return GxItemText(Gx, Item, Line, LineIndex);
    case stNumber:
        // Only a whole field is joined. With a chosen item, or without a line, the code falls
        // through and formats a single number.
        if (Item.Ix2 < 0 && Line) {
            // Every item of the field, each formatted, joined by char 1.
            std::u16string R;
            // A field without items gives an empty text, even with tfShowZero, because nothing is
            // formatted.
            const int32_t N = ItemCount(Line, Item.Ix1);
            for (int32_t K = 0; K < N; ++K) {
                // GxWrapLines splits at this character, so in the line modes each number gets a
                // line of its own; in the plain mode it becomes a space.
                if (K) R.push_back(kFieldSep);
                R += GxFormatNumber(ItemFloat(Line, Item.Ix1, K), Item.txtFlags);
            }
            return R;
        }
        [[fallthrough]];
    default:
        return GxFormatNumber(GxItemNumber(Gx, Item, Line, LineIndex, LineId), Item.txtFlags);
    }
}

// --- Lines of a cell -------------------------------------------------------------------------------------------------

namespace {

// GxWrapLines breaks a text at these characters, which are not drawn themselves.
bool IsPartSep(char16_t C) {
    return C >= 1 && C <= 3;
}

} // namespace

// Splits Text by the mode in bits 16 and 32 of TxtFlags: none gives one line, tfLineParts cuts at
// the separators only, and the other modes also wrap at spaces to Width. The result has at least
// one line, so an empty text still counts as one.
std::vector<std::u16string> GxWrapLines(const QFontMetrics &M, std::u16string_view Text, uint16_t TxtFlags, int Width) {
    std::vector<std::u16string> Lines;
    const uint16_t Mode = TxtFlags & 48;
    if (Mode == 0) {
        std::u16string S(Text);
        for (char16_t &C : S)
            if (IsPartSep(C)) C = u' ';
        Lines.push_back(S);
        return Lines;
    }
    size_t P = 0;
    // P may equal the length so that a closing separator still yields its empty last line: "a"
    // followed by a separator gives "a" and an empty line.
    while (P <= Text.size()) {
        size_t End = P;
        while (End < Text.size() && !IsPartSep(Text[End]))
            ++End;
        std::u16string_view Part = Text.substr(P, End - P);
        if (Mode == tfLineParts) {
            Lines.emplace_back(Part);
        } else {
            // Word wrap: cut each piece back to its last space while it is too wide.
            while (!Part.empty()) {
                std::u16string_view Piece = Part;
                // Each round drops the last word and measures again. With room for seven equal
                // characters, "aaa bbb ccc" is cut at the second space and gives "aaa bbb" and
                // "ccc".
                while (M.horizontalAdvance(QStr(Piece)) > Width) {
                    const size_t Space = Piece.find_last_of(u' ', Piece.size() - 1);
                    // A piece with no space inside to cut at stays whole however wide it is;
                    // GxDrawText clips it to its band.
                    if (Space == std::u16string_view::npos || Space == 0) break;
                    Piece = Piece.substr(0, Space);
                    while (!Piece.empty() && Piece.back() == u' ')
                        Piece.remove_suffix(1);
                }
                Lines.emplace_back(Piece);
                Part.remove_prefix(Piece.size());
                // The spaces at the cut are dropped, so the next line starts with its word.
                while (!Part.empty() && Part.front() == u' ')
                    Part.remove_prefix(1);
            }
            // The loop above adds nothing for an empty part, so the blank line between two
            // separators is added here.
            if (End == P) Lines.emplace_back();
        }
        if (End >= Text.size()) break;
        P = End + 1;
    }
    if (Lines.empty()) Lines.emplace_back();
    return Lines;
}

// Counts with the same splitting that GxDrawText uses, so the height reserved for a row comes from
// the lines it will draw. Max limits the result, not the work.
int GxLineCount(const QFontMetrics &M, std::u16string_view Text, uint16_t TxtFlags, int Width, int Max) {
    return std::min<int>(Max, static_cast<int>(GxWrapLines(M, Text, TxtFlags, Width).size()));
}

namespace {} // namespace

// Does two jobs with one layout. Without Hit it paints and returns the number of lines drawn; with
// Hit it paints nothing, so P may be null, and returns the line under the point counted from 1, or
// 0 for a miss. Q and L are the widths that icons take from the right and left of the first line.
int GxDrawText(QPainter *P, const QFontMetrics &M, QRect R, int LineHeight, const QPoint *Hit, std::u16string_view Text,
               uint16_t TxtFlags, uint8_t TxtDP, int Q, int L, int Unit) {
    const bool Right = TxtFlags & tfRight;
    if (Right)
        R.setRight(R.right() - Unit / 2);
    else
        R.setLeft(R.left() + Unit / 2);
    const std::vector<std::u16string> Lines = GxWrapLines(M, Text, TxtFlags, R.width() - L - Q);
    // A set TxtDP wins over the decimals of the format, and a left-aligned text without it is not
    // aligned on the separator.
    const int Decimals = TxtDP ? TxtDP : (Right ? TxtFlags & 15 : 0);
    int Y = R.top(), Drawn = 0;
    // A line starting at or below the bottom is neither drawn nor counted, which also ends a hit
    // test there.
    for (size_t K = 0; K < Lines.size() && Y < R.bottom(); ++K) {
        const QString Line = QStr(Lines[K]);
        const int Left = R.left() + (K == 0 ? L : 0), RightEdge = R.right() - (K == 0 ? Q : 0);
        const int W = M.horizontalAdvance(Line);
        int X;
        const qsizetype Sep = Line.indexOf(QChar(DisplayFormat.DecimalSeparator));
        // The text left of the decimal separator decides where a number starts; without a
        // separator the whole text counts as that part.
        const int Before = M.horizontalAdvance(Sep < 0 ? Line : Line.left(Sep));
        if (Right) {
            // Keeps separators of one column under each other. With 2 decimals, a Unit of 6 and
            // the right edge at 100, the part before the separator ends at 82, whether the number
            // is 5 or 1234.50.
            X = Decimals > 0 ? RightEdge - (Decimals + 1) * Unit - Before : RightEdge - W;
        } else {
            // Reserves TxtDP units for the part before the separator: with TxtDP 4, a Unit of 6
            // and "12" measuring 12 pixels, the text is indented by 12. A longer part is not
            // indented.
            X = Left + (TxtDP > 0 ? std::max(0, TxtDP * Unit - Before) : 0);
        }
        const QRect Band(Left, Y, RightEdge - Left + 1, LineHeight);
        if (Hit) {
            // Only the text itself is hit, not the blank rest of its band. Adding 1 keeps 0 free
            // for a miss.
            if (Band.contains(*Hit) && Hit->x() >= X && Hit->x() < X + W) return static_cast<int>(K) + 1;
        } else {
            P->save();
            // Intersecting keeps the clip that is already set, and the band stops a long first
            // line from running over the icons beside it.
            P->setClipRect(Band, Qt::IntersectClip);
            // QPainter takes the baseline for a point, hence the ascent.
            P->drawText(QPoint(X, Y + M.ascent() + 1), Line);
            P->restore();
        }
        ++Drawn;
        Y += LineHeight;
    }
    return Hit ? 0 : Drawn;
}

namespace {

QPixmap Image(TGx &Gx, uint16_t Number) {
    // Number 0 is no image. With kBaseImage the low 15 bits are an index from 0 in the base list;
    // without it the number counts from 1 in the custom list, so 1 is that list's image 0.
    if (Number == 0) return {};
    if (Number & kBaseImage) return Gx.gImgCellBase->At(Number & 0x7FFF);
    return Gx.gImgCellCustom->At(Number - 1);
}

// --- The walk over a cell's items ------------------------------------------------------------------------------------

void HitItems(TGx &Gx) {
    // Starts a walk over a cell. It takes the cell from HitRow, HitLine and HitField, which must
    // be set before, and leaves HitItem on the column's own entry, so that the first NextItem
    // reaches the first item.
    TkoGrid *G = Gx.Grid;
    Gx.HitDataPtr = G->HitRow >= 0 ? GxLine(Gx, G->HitLine) : TTextPtr();
    Gx.HitLineId = G->HitRow >= 0 ? GxLineId(Gx, G->HitLine) : 0;
    G->HitItem = G->HitField;
    // Entry 0 describes the grid, so a HitField of 0 means no column and gives no entry.
    Gx.HitDrawDefP = G->HitField > 0 && G->HitField < Gx.gDrawDefCnt ? &Gx.gDrawDefP[G->HitField] : nullptr;
    Gx.HitDrawId = Gx.HitDrawDefP ? Gx.HitDrawDefP->drwId : 0;
}

bool NextItem(TGx &Gx) {
    // Steps to the next icon or field and stops at an entry of another kind or at the end of the
    // table. It then sets HitItem to -1 and clears HitDrawDefP, so a caller that still needs the
    // column must keep or restore it. Calling again stays at the end, as -1 + 1 fails the test for
    // Next > 0.
    TkoGrid *G = Gx.Grid;
    const int Next = G->HitItem + 1;
    if (Next > 0 && Next < Gx.gDrawDefCnt &&
        (Gx.gDrawDefP[Next].Kind() == dkIcon || Gx.gDrawDefP[Next].Kind() == dkField)) {
        G->HitItem = Next;
        Gx.HitDrawDefP = &Gx.gDrawDefP[Next];
        Gx.HitDrawId = Gx.HitDrawDefP->drwId;
        return true;
    }
    G->HitItem = -1;
    Gx.HitDrawDefP = nullptr;
    Gx.HitDrawId = 0;
    return false;
}

void IconImages(TGx &Gx, const TGxDrawDef &E, uint16_t &Image1, uint16_t &Image2) {
    // The numbers from the table are the defaults, and gGetIcons may change them for the current
    // cell. Painting and hit testing both ask, so the callback should answer alike for the same
    // cell.
    Image1 = E.icoImage1, Image2 = E.icoImage2;
    if (E.icoIconId && Gx.gGetIcons) Gx.gGetIcons(&Gx, E.icoIconId, Image1, Image2);
}

bool HeaderFiltersOff(const TGx &Gx) {
    return Gx.gState & gsNoHeaderFilters;
}

} // namespace

bool GxHeadHasDropMark(const TGx &Gx, const TGxDrawDef *Column) {
    // Drawing, label width and hit testing share this test, so the mark, its room and its click
    // area appear together.
    return !HeaderFiltersOff(Gx) && Column && !(Column->colFlags & (cfNoDropDown | cfNoClick));
}

QRect GxHeadLabelRect(const TGx &Gx, const TGxDrawDef *Column, QRect Cell, int SortMarkWidth) {
    // The label gives up the room of the marks beside it: in a cell 100 wide with a sort mark of
    // 16 and no drop mark it gets 80. Its height is one text line, which leaves the lower header
    // line to the column info.
    const int Mark = GxHeadHasDropMark(Gx, Column) ? kDropMarkWidth : 0;
    return QRect(Cell.left() + 2 + SortMarkWidth, Cell.top() + 2, Cell.width() - 4 - SortMarkWidth - Mark,
                 Gx.Grid ? Gx.Grid->RowUSize + 2 : Cell.height());
}

namespace {

// --- Header and data cells -------------------------------------------------------------------------------------------

void DrawHeadCell(TGx &Gx, QRect R) {
    TkoGrid *G = Gx.Grid;
    QPainter &P = *G->Canvas;
    const int Field = G->HitField;
    const TGxDrawDef *C = Field > 0 && Field < Gx.gDrawDefCnt ? &Gx.gDrawDefP[Field] : nullptr;
    std::u16string Label = C ? LangText(C->drwLabel) : std::u16string();
    if (Label.empty() && Gx.gGetHeader) {
        // The callback reads the column from the Hit fields, so they are set before it is asked.
        // It is asked only when the table has no label.
        HitItems(Gx);
        Gx.gGetHeader(&Gx, Label);
    }
    const QPalette &Pal = G->palette();
    const bool Clickable = C && !(C->colFlags & cfNoClick);
    // The face lights up only where a click could sort. HitTestCell leaves the column's entry
    // number as the item for the label and uses -1 for the drop mark, which keeps the two apart.
    const bool Hot = G->MouseRow == -1 && G->MouseCol == G->HitCol && G->MouseMode == 1 &&
                     !(Gx.gState & gsNoHeaderSort) && Clickable && G->MouseItem == Field;
    QColor Face = Pal.color(QPalette::Button);
    if (C && C->colFiltOn) Face = kFilteredFace;
    if (Hot) Face = Pal.color(QPalette::Light);
    P.fillRect(QRect(R.left(), R.bottom() - 2, R.width(), 3), Pal.color(QPalette::Mid));
    P.fillRect(QRect(R.left(), R.top(), R.width(), R.height() - 3), Face);
    P.setPen(Pal.color(QPalette::Light));
    P.drawLine(R.right() - 1, R.top() + 2, R.right() - 1, R.bottom() - 2);
    P.setPen(Pal.color(QPalette::Dark));
    P.drawLine(R.right() - 2, R.top() + 2, R.right() - 2, R.bottom() - 2);
    QFont F = Gx.gFont;
    P.setFont(F);
    const QFontMetrics M(F);
    int Shift = 0;
    // The first test is needed because Field can be 0 too, and 0 in gSortField means unsorted.
    if (Gx.gSortField != 0 && Gx.gSortField == Field) {
        P.drawPixmap(R.left(), R.top() + 2, Gx.gImgCellBase->At(Gx.gSortInv ? giSortDown : giSortUp));
        Shift = 4 + 12;
    }
    // The header's text on its face: the palette's button text, black on the light face of a filtered column.
    P.setPen(C && C->colFiltOn ? QColor(Qt::black) : Pal.color(QPalette::ButtonText));
    const QRect LabelRect = GxHeadLabelRect(Gx, C, R, Shift);
    // The label's narrow clip must end before the info is drawn, because that lies beside or below
    // the label.
    P.save();
    P.setClipRect(LabelRect, Qt::IntersectClip);
    P.drawText(QPoint(R.left() + 4 + Shift, R.top() + 2 + M.ascent() + 1), QStr(Label));
    P.restore();
    if (C && C->colInf && !C->drwDataStr.empty()) {
        const QString Info = QStringLiteral("(") + QStr(C->drwDataStr) + QStringLiteral(")");
        // The face of a filtered column is light on a dark palette too, so its info keeps the dark
        // blue.
        P.setPen(DarkPalette() && !(C->colFiltOn) ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x1f, 0x4e, 0xa8));
        // A header taller than 31 pixels has room for a second line; in a lower one the info
        // follows the label.
        if (G->HeaderSize > 31)
            P.drawText(QPoint(R.left() + 4 + Shift, R.top() + 2 + G->RowUSize + M.ascent() + 1), Info);
        else
            P.drawText(
                QPoint(R.left() + 4 + Shift + M.horizontalAdvance(QStr(Label)) + 6, R.top() + 2 + M.ascent() + 1),
                Info);
    }
    if (GxHeadHasDropMark(Gx, C)) {
        const bool MarkHot = G->MouseRow == -1 && G->MouseCol == G->HitCol && G->MouseItem == -1;
        P.drawPixmap(R.right() - 17, R.top() + 1, Gx.gImgCellBase->At(MarkHot ? giDropDownHot : giDropDown));
    }
}

void DrawDataCell(TGx &Gx, QRect R) {
    TkoGrid *G = Gx.Grid;
    QPainter &P = *G->Canvas;
    HitItems(Gx);
    const int Column = G->HitCol;
    // The hot item of this cell, when any.
    int HotItem = -2, DropItem = -2;
    // Both items start at -2 because -1 already marks the end of a walk. HotMode 1 makes every
    // cell of the row under the mouse hot; 2 and 3 look only at the cell under it, and 3 changes
    // the font instead of the cell colour.
    if (G->MouseRow == G->HitRow && G->MouseMode == 1) {
        if (G->HotMode == 1)
            HotItem = G->HitField;
        else if (G->HotMode >= 2 && G->MouseCol == Column)
            HotItem = G->MouseItem;
    } else if (G->MouseRow == G->HitRow && G->MouseMode == 2 && G->MouseCol == Column) {
        DropItem = G->MouseItem;
    }
    const bool Box = Gx.gState & gsBoxSelection;
    const QColor Cell0 = GxColor(Gx.gColors[ccCell]);
    // The steps from here on build on each other, so their order matters: the callback may replace
    // the cell colour, the selection covers it, the shades alter the result, and hot and drop
    // colours come last. On an odd row with a shift of -20, 0xFFFFE1 becomes 0xEBEBCD.
    Gx.gCellColor = Cell0;
    if (Gx.gSetCC) Gx.gSetCC(&Gx);
    if (G->HitSelected && !Box) Gx.gCellColor = GxApplyColor(Gx.gCellColor, Gx.gColors[ccSelected]);
    const uint32_t Shade = kShade | static_cast<uint16_t>(Gx.gAltVal);
    if ((Gx.gOptions & goShadeOdd) && (G->HitRow & 1)) Gx.gCellColor = GxApplyColor(Gx.gCellColor, Shade);
    // gSortField is tested for itself as well, since a HitField of 0 would otherwise match an
    // unsorted grid.
    if ((Gx.gOptions & goShadeSort) && Gx.gSortField == G->HitField && Gx.gSortField)
        Gx.gCellColor = GxApplyColor(Gx.gCellColor, Shade);
    if (HotItem != -2 && G->HotMode != 3) Gx.gCellColor = GxApplyColor(Gx.gCellColor, Gx.gColors[ccHot]);
    if (DropItem != -2 && !Box) Gx.gCellColor = GxApplyColor(Gx.gCellColor, Gx.gColors[ccDrop]);
    const QColor Lines = GxColor(Gx.gColors[ccGridLines]);
    // The lines take one pixel from the bottom and the right of the cell, and HitTestCell reduces
    // its rectangle in the same way.
    if (Gx.gOptions & goHorzLines) {
        P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), Lines);
        R.setBottom(R.bottom() - 1);
    }
    if (Gx.gOptions & goVertLines) {
        P.fillRect(QRect(R.right(), R.top(), 1, R.height()), Lines);
        R.setRight(R.right() - 1);
    }
    // Taken before the walk, because NextItem moves HitDrawDefP away from the column.
    const TGxDrawDef *Col = Gx.HitDrawDefP;
    // The grid lines are drawn by now, but the background is not: gCellDraw has to fill the
    // rectangle, using gCellColor if it wants the colour worked out above.
    if (Col && (Col->colFlags & cfOwnerDraw)) {
        if (Gx.gCellDraw) Gx.gCellDraw(&Gx, R);
        return;
    }
    P.fillRect(R, Gx.gCellColor);
    // L and Q add up the room that icons take at the left and right of the current text line, and
    // T is the top of that line.
    int L = 0, Q = 0, T = R.top();
    const int Unit = G->ColUSize;
    while (NextItem(Gx)) {
        const TGxDrawDef &E = *Gx.HitDrawDefP;
        if (E.Kind() == dkIcon) {
            uint16_t I1, I2;
            IconImages(Gx, E, I1, I2);
            const bool Hot = HotItem == G->HitItem;
            // With dfHotAlt the second image replaces the first under the mouse instead of lying
            // beneath it. When there is no second, the next number is used: 5 becomes 6.
            if (E.drwFlags & dfHotAlt) {
                if (Hot) I1 = I2 ? I2 : static_cast<uint16_t>(I1 + 1);
                I2 = 0;
            }
            // An empty icon normally keeps its room so that texts line up from row to row; this
            // flag gives the room to the text. HitTestCell must skip it too.
            if (I1 == 0 && (E.icoFlags & ifNoRoomWhenEmpty)) continue;
            int X;
            if (E.icoFlags & ifRight) {
                // Right-hand icons are placed from the edge inwards, so the first in the table is
                // the outermost. With R.right() at 199, a width of 16 and margins of 2, X is 182
                // and Q grows to 20.
                X = R.right() + 1 - Q - E.icoRight - E.icoClickW;
                Q += E.icoRight + E.icoClickW + E.icoLeft;
            } else {
                L += E.icoLeft;
                X = R.left() + L;
                L += E.icoClickW + E.icoRight;
            }
            // The room was added before this, so an icon drawn by the owner shifts the text like
            // any other.
            if (E.icoFlags & ifOwnerDraw) {
                if (Gx.gIconDraw) Gx.gIconDraw(&Gx, X, T, E.icoIconId);
            } else {
                const int Y = T + (G->RowUSize - 16) / 2;
                // The second image goes first and the first is painted over it.
                if (I2) P.drawPixmap(X, Y, Image(Gx, I2));
                if (I1) P.drawPixmap(X, Y, Image(Gx, I1));
            }
            continue;
        }
        // Colour and font marks are reset for each field before the text is fetched, so that
        // gStrFunc as well as gSetFC can set them and nothing carries over from the field before.
        Gx.gFontColIdx = E.txtColor;
        Gx.gFontBold = Gx.gFontUnderline = Gx.gFontStrikeOut = Gx.gFontItalic = false;
        const std::u16string Text = GxCellText(Gx, E, Gx.HitDataPtr, G->HitLine, Gx.HitLineId);
        if (Gx.gSetFC) Gx.gSetFC(&Gx);
        // The clamp keeps a callback's number within the cell fonts; without it, adding
        // ccFontSelected could reach a colour of another use.
        const int ColorIdx = std::clamp(Gx.gFontColIdx, 0, 4) + (G->HitSelected ? ccFontSelected : 0);
        QColor FontColor = GxColor(Gx.gColors[ColorIdx]);
        QFont F = Gx.gFont;
        if (G->HotMode == 3 && HotItem == G->HitItem) {
            F.setBold(Gx.gFontBold || (E.drwFlags & dfHotAlt));
            F.setUnderline(Gx.gFontUnderline || (E.drwFlags & dfHotUnderline));
        } else {
            F.setBold(Gx.gFontBold);
            F.setUnderline(Gx.gFontUnderline);
        }
        F.setStrikeOut(Gx.gFontStrikeOut);
        F.setItalic(Gx.gFontItalic);
        if (DropItem == G->HitItem) FontColor = GxColor(Gx.gColors[ccDropFont]);
        P.setFont(F);
        P.setPen(FontColor);
        const QFontMetrics M(F);
        int Drawn = 1;
        if (!Text.empty()) {
            QRect TR(R.left(), T + 1, R.width(), R.bottom() - T);
            // With box selection only the text gets the selected or drop colour, in a box as wide
            // as the text plus one Unit, at most the room between the icons.
            if (Box && (G->HitSelected || DropItem == G->HitItem)) {
                const int W = std::min(M.horizontalAdvance(QStr(Text)) + Unit, R.width() - Q - L);
                const QColor BoxColor =
                    GxApplyColor(Gx.gCellColor, Gx.gColors[DropItem == G->HitItem ? ccDrop : ccSelected]);
                P.fillRect(QRect(R.left() + L, T, W, G->RowUSize), BoxColor);
                P.save();
                P.setClipRect(QRect(R.left() + L, T, W, G->RowUSize), Qt::IntersectClip);
                P.drawText(QPoint(R.left() + L + Unit / 2, T + 1 + M.ascent() + 1), QStr(Text));
                P.restore();
            } else {
                Drawn = GxDrawText(&P, M, TR, G->RowUSize, nullptr, Text, E.txtFlags, E.txtDP, Q, L, Unit);
            }
        }
        // Icons share a line with the field after them. Once that field is done, the next items
        // start on a new line with the full width, and an empty field still takes one line.
        L = Q = 0;
        T += G->RowUSize * std::max(Drawn, 1);
        if (T >= R.bottom()) break;
    }
}

// --- Hit refinement --------------------------------------------------------------------------------------------------

void HitTestCell(TGx &Gx) {
    // Refines the cell the grid has found into an item, an action and a cursor. It must follow the
    // layout of DrawDataCell step by step, since it works out the positions anew rather than
    // remembering them.
    TkoGrid *G = Gx.Grid;
    HitItems(Gx);
    const QRect R0 = G->HitRect;
    const QPoint Pt(G->HitX, G->HitY);
    if (G->HitRow < 0) {
        if (G->HitCSizer) {
            G->HitItem = 0;
            return;
        }
        G->HitEAct = eaClickUp;
        const TGxDrawDef *C = Gx.HitDrawDefP;
        // The drop mark is the strip at the right edge, limited to the top 20 pixels. Item -1
        // tells it apart from the label, whose item is the column's entry.
        if (GxHeadHasDropMark(Gx, C) && R0.right() - Pt.x() < kDropMarkWidth && Pt.y() - R0.top() < 20) {
            G->HitItem = -1;
            G->HitUser = 0;
        }
        return;
    }
    // With box selection a click on blank parts does nothing: the action is cleared here, and a
    // hit on a text or on an item with its own action sets it again.
    if (Gx.gState & gsBoxSelection) G->HitEAct = 0;
    QRect R = R0;
    if (Gx.gOptions & goHorzLines) R.setBottom(R.bottom() - 1);
    if (Gx.gOptions & goVertLines) R.setRight(R.right() - 1);
    G->HitRect = R;
    const TGxDrawDef *Col = Gx.HitDrawDefP;
    if (Col && (Col->colFlags & cfOwnerDraw)) return;
    int L = 0, Q = 0;
    const int Field = G->HitField;
    // An item with an action replaces what was in HitEAct, including an eaSelect set just before,
    // so such an item selects the row only with dfClickSelects. An item without one leaves HitEAct
    // as it is.
    auto Hit = [&](const TGxDrawDef &E) {
        G->HitUser = E.Act;
        if (E.Act) {
            G->HitEAct = (E.drwFlags & dfClickDown) ? eaClickDown : eaClickUp;
            if (E.drwFlags & dfClickSelects) G->HitEAct |= eaSelect;
        }
        if (E.drwFlags & dfHand) G->HitCurs = Qt::PointingHandCursor;
    };
    while (NextItem(Gx)) {
        const TGxDrawDef &E = *Gx.HitDrawDefP;
        if (E.Kind() == dkIcon) {
            uint16_t I1, I2;
            IconImages(Gx, E, I1, I2);
            if (I1 == 0 && (E.icoFlags & ifNoRoomWhenEmpty)) continue;
            int X, Left, Right;
            if (E.icoFlags & ifRight) {
                X = R.right() + 1 - Q - E.icoRight - E.icoClickW;
                Left = X - E.icoLeft, Right = X + E.icoClickW + E.icoRight;
                Q += E.icoRight + E.icoClickW + E.icoLeft;
            } else {
                Left = R.left() + L;
                L += E.icoLeft;
                X = R.left() + L;
                L += E.icoClickW + E.icoRight;
                Right = R.left() + L;
            }
            // Icons are tested on the first text line only, because the walk ends at the first
            // field.
            const bool FirstLine = Pt.y() < R.top() + G->RowUSize;
            if (FirstLine && Pt.x() >= X && Pt.x() < X + E.icoClickW && Pt.y() >= R.top() + E.icoClickT &&
                Pt.y() < R.top() + E.icoClickB) {
                Hit(E);
                return;
            }
            // The margins around an icon count as the cell itself, not as the icon, and the search
            // ends there.
            if (FirstLine && Pt.x() >= Left && Pt.x() < Right) {
                G->HitItem = Field;
                Gx.HitDrawDefP = &Gx.gDrawDefP[Field];
                return;
            }
            continue;
        }
        // The first field item.
        const std::u16string Text = GxCellText(Gx, E, Gx.HitDataPtr, G->HitLine, Gx.HitLineId);
        const QFontMetrics M(Gx.gFont);
        const QRect TR(R.left(), R.top() + 1, R.width(), R.height());
        // A null painter is fine here, as GxDrawText does not paint when it gets a point.
        if (!Text.empty() &&
            GxDrawText(nullptr, M, TR, G->RowUSize, &Pt, Text, E.txtFlags, E.txtDP, Q, L, G->ColUSize)) {
            G->HitEAct |= eaSelect;
            Hit(E);
            return;
        }
        break;
    }
    // Nothing was hit, so the column's entry becomes the item again; the walk has moved both
    // fields away from it.
    G->HitItem = Field;
    Gx.HitDrawDefP = Field > 0 ? &Gx.gDrawDefP[Field] : nullptr;
}

void CalcRowHeights(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    // The heights are kept in RowData, so without a row list there is no place for them.
    if (!G->HasRowList || G->XColCount == 0) return;
    const QFontMetrics M(Gx.gFont);
    for (int Row = 0; Row < G->RowCount; ++Row) {
        const int Line = G->RowLine(Row);
        const TTextPtr Data = GxLine(Gx, Line);
        const uint32_t Id = GxLineId(Gx, Line);
        int Lines = 1;
        // A row that has reached gLMax cannot grow further, so its other columns are not measured.
        for (int C = 0; C < G->XColCount && Lines < Gx.gLMax; ++C) {
            const int Field = G->XFields[C];
            int Sum = 0;
            for (int K = Field + 1; K < Gx.gDrawDefCnt; ++K) {
                const TGxDrawDef &E = Gx.gDrawDefP[K];
                if (E.Kind() != dkIcon && E.Kind() != dkField) break;
                // Only fields with a line mode add to the sum; a column without them leaves the
                // row at one line.
                if (E.Kind() != dkField || !(E.txtFlags & 48)) continue;
                const std::u16string Text = GxCellText(Gx, E, Data, Line, Id);
                // Word wrap loses the half unit that GxDrawText insets; the other mode does not
                // look at the width.
                const int Width = G->XColWidth[C] - ((E.txtFlags & 48) == tfWrap ? G->ColUSize / 2 : 0);
                Sum += GxLineCount(M, Text, E.txtFlags, Width, Gx.gLMax);
            }
            Lines = std::max(Lines, std::min<int>(Sum, Gx.gLMax));
        }
        uint32_t &Entry = G->RowData[Row];
        // The number of lines less one goes into the bits from 24 up, so three lines are stored as
        // 2. The line number and the selection mark in the same entry must survive, hence the
        // mask.
        Entry = (Entry & ~rlUnits) | (static_cast<uint32_t>(std::max(Lines, 1) - 1) << 24);
    }
}

void ShowHint(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    // A hint left from an earlier position is removed when the mouse is in another mode or the
    // owner gives no hints.
    if (G->MouseMode != 1 || !Gx.gGetHint) {
        if (QToolTip::isVisible()) QToolTip::hideText();
        return;
    }
    std::u16string Text;
    Gx.gGetHint(&Gx, Text);
    if (Text.empty()) {
        QToolTip::hideText();
        return;
    }
    // The text goes into rich text to get the width limit, so it must be escaped, or a "<" in it
    // would be read as markup.
    QToolTip::showText(
        QCursor::pos() + QPoint(0, 24),
        QStringLiteral("<div style='max-width:200px'>") + QStr(Text).toHtmlEscaped() + QStringLiteral("</div>"), G);
}

uint8_t RowMove(TGx &Gx) {
    TkoGrid *G = Gx.Grid;
    // Returns 0 with nothing selected, 1 when gsMoveLines is off and only the sort is dropped, and
    // 2 when the drop was dealt with here, whether or not lines moved.
    if (G->SelCount == 0) return 0;
    if (!(Gx.gState & gsMoveLines)) {
        Gx.gSortField = 0;
        return 1;
    }
    // While a sort is on, rows are not shown in line order, so no line is moved and the grid is
    // just repainted.
    if (Gx.gSortField) {
        G->viewport()->update();
        return 2;
    }
    if (!Gx.gRxPP) return 2;
    if (G->HasRowList) {
        // The selected lines go to the target line's place in their order: before it when moved up, after it when
        // moved down.
        const int Count = RxCount(*Gx.gRxPP, 0);
        const int Target = G->RowLine(G->DragTo);
        std::vector<bool> Moved(static_cast<size_t>(Count), false);
        std::vector<int> Selected;
        for (int Row = -1, Line = -1; G->GetNextSelect(Row, Line);)
            if (Line >= 0 && Line < Count) Moved[Line] = true, Selected.push_back(Line);
        std::vector<int> Desired;
        for (int Line = 0; Line < Count; ++Line) {
            const bool AtTarget = Line == Target;
            if (AtTarget && G->DragFrom >= G->DragTo) Desired.insert(Desired.end(), Selected.begin(), Selected.end());
            if (!Moved[Line]) Desired.push_back(Line);
            if (AtTarget && G->DragFrom < G->DragTo) Desired.insert(Desired.end(), Selected.begin(), Selected.end());
        }
        if (static_cast<int>(Desired.size()) != Count) return 2; // the target was itself selected
        std::vector<int> Current(static_cast<size_t>(Count));
        for (int K = 0; K < Count; ++K)
            Current[K] = K;
        int First = -1;
        for (int Pos = 0; Pos < Count; ++Pos) {
            const int From =
                static_cast<int>(std::find(Current.begin(), Current.end(), Desired[Pos]) - Current.begin());
            // Remembers where the first of the moved lines lands, so that the rebuild can select
            // it.
            if (Moved[Desired[Pos]] && First < 0) First = Pos;
            if (From == Pos) continue;
            RxMoveLine(*Gx.gRxPP, From, Pos);
            Current.erase(Current.begin() + From);
            Current.insert(Current.begin() + Pos, Desired[Pos]);
        }
        // Mode 2 of GxUpdate selects the row showing the line whose index is in gParam1, so both
        // must be set before the call.
        Gx.gNewSel = 2;
        Gx.gParam1 = First;
    } else {
        // Without a row list row numbers are line numbers, so the drag positions can be used
        // directly.
        RxMoveLine(*Gx.gRxPP, G->DragFrom, G->DragTo);
        Gx.gNewSel = 2;
        Gx.gParam1 = G->DragTo;
    }
    // The rebuild comes first, so the owner hears of the move when rows and selection are up to
    // date.
    GxUpdate(Gx);
    GxAction(Gx, gaRowsMoved);
    return 2;
}

} // namespace

// --- Binding ---------------------------------------------------------------------------------------------------------

bool GxInit(TGx &Gx, TkoGrid *Grid, TGxTable &Table, TGxActRout Act, TRxP *Rx) {
    // The old binding is released before the new table is checked, so a refused table leaves Gx
    // unbound.
    if (Gx.gValid) GxDone(Gx);
    bool Bad = Table.empty() || Table[0].Kind() != dkGrid;
    int Count = static_cast<int>(Table.size());
    for (int I = 1, Cols = 0; !Bad && I < Count; ++I) {
        // An entry of kind 0 ends the table early, and what follows it is ignored.
        if (Table[I].Kind() == 0) {
            Count = I;
            break;
        }
        if (Table[I].Kind() == dkColumn) ++Cols;
        // An item needs a column before it; the loop below would otherwise enter it as the first
        // field of the grid's own entry.
        if ((Table[I].Kind() == dkField || Table[I].Kind() == dkIcon) && Cols == 0) Bad = true;
    }
    if (Bad) {
        DlgError(u"GxInit bad DrawDef");
        return false;
    }
    // This clears the owner's callbacks too, so they have to be set from gaBind on and not before
    // GxInit.
    Gx = TGx();
    Gx.Grid = Grid;
    Gx.gState = Table[0].gState;
    Gx.gOptions = Table[0].gOptions;
    Gx.gId = Table[0].gId;
    // Points into the caller's table, which must stay alive and must not be resized while bound.
    // GxInit, GxHeaderInfo and GxDone also write to its entries.
    Gx.gDrawDefP = Table.data();
    Gx.gDrawDefCnt = Count;
    Gx.gImgCellBase = Gx.gImgCellCustom = &i16_Grid();
    Gx.gImgPopup = &i16_Menu();
    // The callbacks below keep this address, so Gx must stay where it is until GxDone has removed
    // them.
    TGx *M = &Gx;
    Grid->Lock = 1;
    // The low byte of gState holds the grid's own flags and the next two bits hold HotMode, 0 to
    // 3.
    Grid->GFlags = static_cast<uint8_t>(Gx.gState & 255);
    Grid->HotMode = static_cast<uint8_t>((Gx.gState >> 8) & 3);
    Grid->TopRow = 0;
    Grid->GxPtr = M;
    Grid->SelCount = 0;
    Grid->OnPopup = [M](TkoGrid *) { GxPopup(*M); };
    Grid->OnCalcRowHeights = [M](TkoGrid *) { CalcRowHeights(*M); };
    Grid->OnDrawHeadCell = [M](TkoGrid *, QRect R) { DrawHeadCell(*M, R); };
    Grid->OnDrawDataCell = [M](TkoGrid *, QRect R) { DrawDataCell(*M, R); };
    Grid->OnHitTest = [M](TkoGrid *) { HitTestCell(*M); };
    Grid->OnCellText = [M](TkoGrid *, int Col, int Row) { return QStr(GxSpokenText(*M, Col, Row)); };
    // Only a real drop, with DropMode not 0, can cause a rebuild; while the mouse is still moving
    // the owner is merely asked for a result.
    Grid->OnDragSel = [M](TkoGrid *Target, TkoGrid *Source, int DropMode) {
        int Result = 0;
        if (M->gDragDrop) M->gDragDrop(Target, Source, DropMode, Result);
        if (DropMode && M->gDoUpdate) GxUpdate(*M);
        return Result;
    };
    Grid->OnCellHint = [M](TkoGrid *) { ShowHint(*M); };
    // The selected line and the header infos are renewed first, so the owner finds them correct
    // when gaSelChange arrives.
    Grid->OnSelChange = [M](TkoGrid *) {
        GxFirstSel(*M);
        GxHeaderInfo(*M, true);
        GxAction(*M, gaSelChange);
    };
    Grid->OnDblClick = [M](TkoGrid *G) {
        if (G->HitRow < 0) return;
        M->gCliDrawDefP = G->CliField > 0 && G->CliField < M->gDrawDefCnt ? &M->gDrawDefP[G->CliField] : nullptr;
        M->gCliDrawId = M->gCliDrawDefP ? M->gCliDrawDefP->drwId : 0;
        GxFirstSel(*M);
        // The owner can name an action of its own for the double click; 0 means the usual
        // gaDblClick.
        GxAction(*M, M->gDClickAct ? M->gDClickAct : static_cast<uint8_t>(gaDblClick));
    };
    Grid->OnKeyPress = [M](TkoGrid *, QKeyEvent *E) { return GxKeyPress(*M, E); };
    Grid->OnRowMove = [M](TkoGrid *) { return RowMove(*M); };
    Grid->OnClick = [M](TkoGrid *G) {
        if (G->HitRow < 0 && G->HitCol >= 0)
            GxHeaderClick(*M);
        else if (G->HitUser)
            GxAction(*M, static_cast<uint8_t>(G->HitUser));
    };
    // Edit1 outlives a binding. Without this, each new one would add another filter call per
    // keystroke, and old ones would keep a pointer to an earlier TGx.
    QObject::disconnect(Grid->Edit1, nullptr, nullptr, nullptr);
    QObject::connect(Grid->Edit1, &QLineEdit::textChanged, Grid, [M](const QString &Text) {
        // Lock keeps changes made by the program from filtering, and a gFilEdFld of 0 means that
        // no column is being filtered by typing.
        if (M->Grid && !M->Grid->Lock && M->gFilEdFld) GxSetFilter(*M, M->gFilEdFld, UStr(Text), true);
    });
    Grid->Edit1->setFrame(true);
    Grid->Edit1->move(Grid->Edit1->x(), 0);
    Grid->Ed1RAlign = true;
    Grid->Ed1MaxW = 100;
    Grid->Ed1Marge = 22;
    Grid->DefColField = 0;
    Grid->HeaderSize = 0;
    Gx.gFuncAct = std::move(Act);
    Gx.gRxPP = Rx;
    for (int I = 1, Current = 0; I < Count; ++I) {
        TGxDrawDef &E = Table[I];
        E.drwDataStr.clear();
        if (E.Kind() == dkColumn) {
            ++Gx.gDrawDefCols;
            Grid->DefColField = I;
            E.colFiltOn = false;
            E.colTextFld = 0;
            Current = I;
        } else if (E.Kind() == dkField) {
            // Notes the first field of the column only. The index is kept in a byte, so it has to
            // be below 256.
            if (Table[Current].colTextFld == 0) Table[Current].colTextFld = static_cast<uint8_t>(I);
            // Settles stAuto once, so that the drawing code needs no such case: no bits in the low
            // two of fldFlags means text, otherwise an Ix1 of -2 means the line's id, and the rest
            // are numbers.
            if (E.srcType == stAuto) E.srcType = (E.fldFlags & 3) == 0 ? stText : E.Ix1 == -2 ? stId : stNumber;
        }
    }
    Grid->Lock = 0;
    Grid->show();
    // Asks for the first rebuild, which cannot run yet because gValid is still false.
    Gx.gDoUpdate = true;
    GxAction(Gx, gaBind);
    GxSetTheme(Gx, Gx.gId ? TextStr(GetSettingText(125, static_cast<int32_t>(Gx.gId))) : std::u16string());
    // Set only after owner, theme and fonts are in place, because GxUpdate returns at once without
    // it.
    Gx.gValid = true;
    GxLoadLayout(Gx, u"", false);
    return true;
}

void GxDone(TGx &Gx) {
    if (!Gx.gValid) return;
    // Sent while the binding is still whole, so the owner can still read the grid and its
    // selection.
    GxAction(Gx, gaUnbind);
    Gx.gValid = false;
    // The table belongs to the caller and may be bound again, so what the binding wrote for
    // display is cleared.
    for (int I = 0; I < Gx.gDrawDefCnt; ++I) {
        Gx.gDrawDefP[I].drwDataStr.clear();
        Gx.gDrawDefP[I].colFiltOn = false;
    }
    if (TkoGrid *G = Gx.Grid) {
        G->Lock = 1;
        G->Edit1->hide();
        G->hide();
        G->GxPtr = nullptr;
        G->RowData.clear();
        G->HasRowList = false;
        G->RowCount = G->ColCount = G->XColCount = 0;
        // The callbacks hold the address of Gx, whose contents are about to be reset, so the grid
        // must not keep any of them.
        for (auto *F : {&G->OnPopup, &G->OnCalcRowHeights, &G->OnHitTest, &G->OnCellHint, &G->OnSelChange,
                        &G->OnDblClick, &G->OnClick})
            *F = nullptr;
        G->OnDrawHeadCell = G->OnDrawDataCell = nullptr;
        G->OnCellText = nullptr;
        G->OnDragSel = nullptr;
        G->OnKeyPress = nullptr;
        G->OnRowMove = nullptr;
    }
    Gx = TGx();
}

std::u16string GxSpokenText(TGx &Gx, int Col, int Row) {
    // Collects what a cell shows as one line of text by posing as the painter: it sets the Hit
    // fields for the cell, walks its fields and puts everything back. Row -1 is the header and
    // gives the label. A position outside the grid gives an empty text.
    TkoGrid *G = Gx.Grid;
    if (!G || Col < 0 || Col >= G->ColCount || Row < -1 || Row >= G->RowCount) return {};
    // The hit fields describe the cell to the owner's callbacks; a reader may ask between a press and its release.
    const auto Saved = std::make_tuple(G->HitCol, G->HitRow, G->HitField, G->HitFIndex, G->HitLine, G->HitItem,
                                       G->HitSelected, Gx.HitDataPtr, Gx.HitLineId, Gx.HitDrawDefP, Gx.HitDrawId);
    G->HitCol = Col;
    G->HitRow = Row;
    // Columns past the fixed ones share the default column's entry and are told apart by
    // HitFIndex: with XColCount 5, column 7 has index 2.
    G->HitField = Col < G->XColCount ? G->XFields[Col] : G->DefColField;
    G->HitFIndex = Col - G->XColCount;
    G->HitLine = Row >= 0 ? G->RowLine(Row) : -1;
    G->HitSelected = G->RowSelected(Row);
    HitItems(Gx);
    std::u16string Text;
    if (Row < 0) {
        Text = Gx.HitDrawDefP ? LangText(Gx.HitDrawDefP->drwLabel) : std::u16string();
        if (Text.empty() && Gx.gGetHeader) Gx.gGetHeader(&Gx, Text);
    } else {
        while (NextItem(Gx)) {
            if (Gx.HitDrawDefP->Kind() != dkField) continue;
            std::u16string Part = GxCellText(Gx, *Gx.HitDrawDefP, Gx.HitDataPtr, G->HitLine, Gx.HitLineId);
            // Parts of a multi-line text are separated by the characters 1 to 3.
            for (char16_t &C : Part)
                if (C >= 1 && C <= 3) C = u' ';
            if (Part.empty()) continue;
            if (!Text.empty()) Text += u' ';
            Text += Part;
        }
    }
    // The order must match the list saved above, and no return may come between the two, or the
    // grid would act on the wrong cell at the next click.
    std::tie(G->HitCol, G->HitRow, G->HitField, G->HitFIndex, G->HitLine, G->HitItem, G->HitSelected, Gx.HitDataPtr,
             Gx.HitLineId, Gx.HitDrawDefP, Gx.HitDrawId) = Saved;
    return Text;
}

void GxSetFont(TGx &Gx, const QString &Name, int Size) {
    // The grid's measures follow from the font, so this must run again whenever the font changes.
    // Column units are the width of a "0", and a text 13 high gives lines of 16 and a header of
    // 22.
    Gx.gFont = QFont(Name.isEmpty() ? GxFontName : Name, Size > 0 ? Size : GxFontSize);
    TkoGrid *G = Gx.Grid;
    G->setFont(Gx.gFont);
    G->Edit1->setFont(Gx.gFont);
    const QFontMetrics M(Gx.gFont);
    // At least 1, so that widths counted in units cannot shrink to nothing.
    G->ColUSize = std::max(1, M.horizontalAdvance(QLatin1Char('0')));
    G->RowUSize = M.height() + 3;
    if (Gx.gState & gsHeader) G->HeaderSize = std::max(M.height() + 9, 22);
}

void GxSetTheme(TGx &Gx, std::u16string_view Text) {
    // The fields are read through a pointer to terminated text, which a string view does not
    // promise, so the text is copied. Its fields are theme number, options, font name, font size
    // and colours.
    const std::u16string T(Text);
    const TTextPtr P = T.c_str();
    Gx.gThemeIdx = FieldInt(P, 0);
    // An empty text keeps the options of the table instead of reading them from a missing field.
    if (!T.empty()) Gx.gOptions = static_cast<uint16_t>(FieldInt(P, 1));
    if (Gx.gThemeIdx < 0) {
        // A custom theme starts from the Standard colours, so an item that is missing or no number
        // keeps its default. Items replace colours 0 to 14 only.
        std::copy(std::begin(GxThemes[0].Colors), std::end(GxThemes[0].Colors), Gx.gColors);
        for (int K = 0; K < 15 && K < ItemCount(P, 4); ++K) {
            const std::u16string Item = ItemStr(P, 4, K);
            TTextPtr Q = Item.c_str();
            int32_t V = 0;
            if (ParseInt(Q, V)) Gx.gColors[K] = static_cast<uint32_t>(V);
        }
    } else {
        // Theme numbers 1 to 4 name the themes in table order; 0 is the module default, an index into the table
        // (0 "Standard", 1 "Cook").
        const int N = Gx.gThemeIdx == 0 ? std::clamp(GxDefaultTheme, 0, 3) : Gx.gThemeIdx <= 4 ? Gx.gThemeIdx - 1 : 0;
        // The themes follow the desktop's palette, so that a grid is no white block on a dark desktop.
        const TGTheme &Theme = (DarkPalette() ? GxDarkThemes : GxThemes)[N];
        std::copy(std::begin(Theme.Colors), std::end(Theme.Colors), Gx.gColors);
        Gx.gAltVal = Theme.AltVal;
    }
    // Must come before the edit field is sized below, since the header height is worked out from
    // the font.
    GxSetFont(Gx, QStr(FieldStr(P, 2)), FieldInt(P, 3));
    TkoGrid *G = Gx.Grid;
    G->BackColor = GxColor(Gx.gColors[ccCell]);
    G->RowSupp = Gx.gOptions & goHorzLines ? 1 : 0;
    QPalette Pal = G->Edit1->palette();
    Pal.setColor(QPalette::Base, kEditColor);
    Pal.setColor(QPalette::Text, Qt::black); // its light face on a dark palette too
    G->Edit1->setPalette(Pal);
    G->Edit1->setGeometry(G->Edit1->x(), 0, G->Edit1->width(), std::max(G->HeaderSize - 3, 18));
    // Limits a row to six text lines in CalcRowHeights, however long its texts are.
    Gx.gLMax = 6;
}

// --- Rebuilds --------------------------------------------------------------------------------------------------------

void GxUpdate(TGx &Gx) {
    GxResetTypeAhead();
    if (!Gx.gValid) return;
    TkoGrid *G = Gx.Grid;
    QToolTip::hideText();
    BeginWait();
    // Sent before gNewSel and the old selection are read, so the owner can still choose what will
    // be selected.
    GxAction(Gx, gaBeforeUpdate);
    // The low three bits choose the new selection: 0 keeps it, 1 takes the line with the id in
    // gParam1, 2 the line with that index, 4 the first row, 5 keeps it or else takes the first
    // row, and 6 the last row. Bit 16 is for AdjustGrid below.
    const int Mode = Gx.gNewSel & 7;
    std::vector<int> Remembered;
    // Line numbers are remembered rather than rows, as sorting and filtering change the rows. At
    // most 65536 are kept.
    if (Mode == 0 || Mode == 5)
        for (int Row = -1, Line = -1; Remembered.size() < 65536 && G->GetNextSelect(Row, Line);)
            Remembered.push_back(Line);
    Gx.TotCnt = Gx.gRxPP ? RxCount(*Gx.gRxPP, 0) : 0;
    // Without bound lines the owner has to put the number into TotCnt during this action.
    if (!Gx.gRxPP) GxAction(Gx, gaSetCount);
    Gx.SortCnt = Gx.TotCnt;
    // GxCheckUpdate compares the stamp with this one later, so it is taken before the rows are
    // built.
    Gx.gVers1 = Gx.gVers2 = Gx.gRxPP ? RxStamp(*Gx.gRxPP) : 0;
    G->RowData.clear();
    G->HasRowList = false;
    if (Gx.TotCnt > 0) {
        // With no sorting, filtering or multiple selection, row and line numbers are the same and
        // no list is built. Multiple selection needs one because its marks live in RowData.
        const bool Plain = (Gx.gState & gsNoHeaderSort) && (Gx.gState & gsNoHeaderFilters) && !(G->GFlags & gfMulti) &&
                           Gx.gSortField == 0;
        if (!Plain) Gx.SortCnt = GxBuildRows(Gx);
    }
    G->RowCount = Gx.SortCnt;
    G->SelCount = 0;
    G->SelLast = 0;
    auto SelectRow = [G](int Row) {
        if (Row >= 0 && Row < G->RowCount) G->Select(Row, 1);
    };
    const bool Multi = G->SelectionMode() != gfSingle;
    auto RowOfLine = [G](int Line) {
        // A line that the filter has hidden has no row and gives -1, which SelectRow ignores.
        if (!G->HasRowList) return Line < G->RowCount ? Line : -1;
        for (int R = 0; R < G->RowCount; ++R)
            if (static_cast<int>(G->RowData[R] & rlLine) == Line) return R;
        return -1;
    };
    // Rebuilding the selection raises no selection events of its own: the owner hears of it once, below.
    auto SelEvent = std::move(G->OnSelChange);
    G->OnSelChange = nullptr;
    switch (Mode) {
    case 0:
    case 5:
        if (!Remembered.empty()) {
            if (!Multi) {
                SelectRow(RowOfLine(Remembered[0]));
            } else if (G->HasRowList) {
                // Marking the wanted lines first allows a single pass over the rows, where a
                // search for each line would run through the list every time. The pass sets the
                // marks directly, so it must keep SelCount and SelLast itself.
                std::vector<bool> Wanted(static_cast<size_t>(Gx.TotCnt), false);
                for (int Line : Remembered)
                    if (Line >= 0 && Line < Gx.TotCnt) Wanted[Line] = true;
                for (int R = 0; R < G->RowCount; ++R)
                    if (Wanted[G->RowData[R] & rlLine]) G->RowData[R] |= rlSelected, ++G->SelCount, G->SelLast = R;
            }
        }
        if (Mode == 5 && G->SelCount == 0) SelectRow(0);
        break;
    case 1:
        G->TopRow = 0;
        SelectRow(RowOfLine(Gx.gRxPP ? RxFindIndex(*Gx.gRxPP, static_cast<uint32_t>(Gx.gParam1), 0) : -1));
        break;
    case 2:
        SelectRow(RowOfLine(Gx.gParam1));
        break;
    case 4:
        SelectRow(0);
        break;
    case 6:
        SelectRow(G->RowCount - 1);
        break;
    default:
        break;
    }
    G->OnSelChange = std::move(SelEvent);
    // The cell last hit belonged to the old rows.
    G->HitCol = -1;
    G->RecalcRows = true;
    G->AdjustGrid(Gx.gNewSel & 16 ? 2 : 1);
    G->viewport()->update();
    G->RowsChanged();
    // Selected line and header infos are renewed before the two actions, so that the owner sees
    // the new state in both.
    GxFirstSel(Gx);
    GxHeaderInfo(Gx, true);
    GxAction(Gx, gaAfterUpdate);
    GxAction(Gx, gaSelChange);
    // Cleared at the end, so a request made during the actions sent from here is dropped and does
    // not start the rebuild over.
    Gx.gDoUpdate = false;
    Gx.gNewSel = 0;
    Gx.gAsyncFull = false;
    EndWait();
}

void GxUpdateSel(TGx &Gx, uint8_t NewSel, int Param) {
    // NewSel takes the modes that GxUpdate reads, and Param is a line id for mode 1 or a line
    // index for mode 2. Both stay in force until a rebuild has run, and then gNewSel returns to 0.
    Gx.gNewSel = NewSel;
    Gx.gParam1 = Param;
    GxUpdate(Gx);
}

void GxCheckUpdate(TGx &Gx) {
    if (!Gx.gValid) return;
    // A changed stamp means that the lines were altered since the last rebuild, so calling this
    // when nothing has changed costs little.
    if (Gx.gRxPP && RxStamp(*Gx.gRxPP) != Gx.gVers1) Gx.gDoUpdate = true;
    if (Gx.gDoUpdate) GxUpdate(Gx);
}

void GxAction(TGx &Gx, uint8_t Act) {
    if (!Gx.Grid || Act == 0 || !Gx.gFuncAct) return;
    Gx.gFuncAct(&Gx, Act);
    // The excluded actions are sent by GxUpdate itself or while binding, and a rebuild there would
    // call itself again. gValid is read after the callback because the owner may have released the
    // grid in it.
    if (Gx.gValid && Gx.gDoUpdate && Act != gaBeforeUpdate && Act != gaAfterUpdate && Act != gaSelChange &&
        Act != gaBind && Act != gaSetCount)
        GxUpdate(Gx);
}

// --- The selection walk and header infos ---------------------------------------------------------------------------

namespace {

void TakeSel(TGx &Gx) {
    Gx.gSelDataP = GxLine(Gx, Gx.gSelLine);
    Gx.gSelLineId = GxLineId(Gx, Gx.gSelLine);
}

} // namespace

bool GxFirstSel(TGx &Gx) {
    // Row -1 puts the walk before the first row. Go through a selection with this call and then
    // GxNextSel for as long as they return true.
    Gx.gSelRow = -1, Gx.gSelLine = -1, Gx.gSelLineId = 0, Gx.gSelDataP = nullptr;
    return GxNextSel(Gx);
}

bool GxNextSel(TGx &Gx) {
    if (!Gx.Grid) return false;
    int Row = Gx.gSelRow, Line = -1;
    if (!Gx.Grid->GetNextSelect(Row, Line)) {
        // At the end line, id and data are cleared but gSelRow keeps the last row, so a new walk
        // has to start with GxFirstSel.
        Gx.gSelLine = -1, Gx.gSelLineId = 0, Gx.gSelDataP = nullptr;
        return false;
    }
    Gx.gSelRow = Row, Gx.gSelLine = Line;
    TakeSel(Gx);
    return true;
}

std::u16string GxSelIds(TGx &Gx) {
    std::u16string R;
    // Walks with a row of its own, so a walk by GxNextSel in progress is not disturbed. The ids
    // are joined by kFieldSep.
    for (int Row = -1, Line = -1; Gx.Grid && Gx.Grid->GetNextSelect(Row, Line);) {
        if (!R.empty()) R.push_back(kFieldSep);
        R += IntStrNZ(GxLineId(Gx, Line));
        if (Gx.Grid->SelectionMode() == gfSingle) break;
    }
    return R;
}

void GxHeaderInfo(TGx &Gx, bool Redraw) {
    // Works out the info of the columns that have one and stores it in their entries, where
    // DrawHeadCell finds it. With 3 of 120 rows selected, ciSelected gives "3 - 120".
    TkoGrid *G = Gx.Grid;
    if (!G) return;
    for (int C = 0; C < G->XColCount; ++C) {
        TGxDrawDef &E = Gx.gDrawDefP[G->XFields[C]];
        if (!E.colInf) continue;
        std::u16string Info;
        if (E.colInf == ciCount)
            Info = FloatNumberStr(0, false, true, Gx.SortCnt);
        else if (E.colInf == ciSelected)
            Info = FloatNumberStr(0, false, true, G->SelCount) + u" - " + FloatNumberStr(0, false, true, Gx.SortCnt);
        else if (E.colInf == ciEdit && Gx.mtEditing)
            Info = u"Edit";
        // An unchanged info is not drawn again, which spares the header a repaint at each change
        // of the selection.
        if (Info == E.drwDataStr) continue;
        E.drwDataStr = Info;
        if (Redraw) G->RedrawCell(C, -2);
    }
}
