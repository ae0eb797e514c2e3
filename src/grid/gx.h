// The grid model: binds one TkoGrid to the lines of an Rx container, a table of draw definitions (the columns and
// what each cell shows) and the action routine of the owning window. It builds the row list (which lines, in which
// order: filters, word filter, sort), paints header and data cells, turns clicks into action codes, keeps the
// selection across rebuilds, shows hints and applies colour themes and column layouts.
// A table entry's index is its field number: what the grid's XFields hold and layouts store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QPointer>
#include <QRect>

class QFontMetrics;
class QPainter;

#include "foundation/text.h"
#include "records/rx_memory.h"

class QLineEdit;
class TImageList;
class TkoGrid;
struct TGx;

// Entry kinds (drwFlags bits 0-2) and flags.
inline constexpr uint16_t dkGrid = 1, dkColumn = 2, dkIcon = 3, dkField = 4;
inline constexpr uint16_t dfHotAlt = 16, dfHotUnderline = 32, dfHand = 64, dfClickDown = 256, dfClickSelects = 512;
// gState.
inline constexpr uint32_t gsBoxSelection = 1024, gsMoveLines = 2048, gsHeader = 4096, gsNoHeaderSort = 8192,
                          gsNoHeaderFilters = 16384, gsColumnsMenu = 32768;
constexpr uint32_t gsHotMode(uint32_t Mode) {
    return Mode << 8;
}
// gOptions.
inline constexpr uint16_t goHorzLines = 1, goVertLines = 2, goShadeSort = 4, goShadeOdd = 8;
// colFlags.
inline constexpr uint16_t cfNoClick = 1, cfDefaultSort = 2, cfSortDescending = 4, cfNoDropDown = 8, cfOwnerDraw = 16,
                          cfHidden = 32;
// colInf.
inline constexpr uint8_t ciNone = 0, ciEdit = 253, ciSelected = 254, ciCount = 255;
// icoFlags.
inline constexpr uint16_t ifRight = 1, ifNoRoomWhenEmpty = 2, ifOwnerDraw = 32;
// srcType.
enum : uint8_t {
    stAuto = 1,
    stText = 2,
    stNumber = 3,
    stId = 4,
    stStrFunc = 5,
    stNumFunc = 6,
    stIndex = 9,
    stIndex1 = 10
};
// fldFlags: value kind in bits 0-1, loose comparison.
inline constexpr uint16_t ffText = 0, ffNumber = 1, ffDate = 2, ffLoose = 16;
// txtFlags.
inline constexpr uint16_t tfLineParts = 16, tfWrap = 32, tfRight = 64, tfThousands = 256, tfDate = 512, tfId = 768,
                          tfTrimZeros = 1024, tfShowZero = 2048;
// Image numbers: bit 15 picks the grid images of the program.
inline constexpr uint16_t kBaseImage = 0x8000;

// One entry of a draw-definition table; the members of the other kinds are unused.
struct TGxDrawDef {
    uint16_t drwFlags = 0;
    uint8_t drwId = 0;
    uint8_t Act = 0;
    const char16_t *drwLabel = u"";
    std::u16string drwDataStr;
    // dkGrid
    uint8_t gId = 0;
    uint32_t gState = 0;
    uint16_t gOptions = 0;
    // dkColumn
    uint16_t colFlags = 0;
    int16_t colSize = 0;
    uint8_t colInf = 0;
    bool colFiltOn = false;
    uint8_t colTextFld = 0;
    // dkIcon
    uint16_t icoFlags = 0, icoImage1 = 0, icoImage2 = 0;
    uint8_t icoIconId = 0, icoLeft = 0, icoClickW = 16, icoRight = 0, icoClickT = 0, icoClickB = 16;
    // dkField
    uint8_t srcType = stAuto, srcdefId = 0;
    uint16_t fldFlags = 0;
    int8_t Ix1 = 0, Ix2 = -1;
    uint16_t txtFlags = 0;
    uint8_t txtDP = 0, txtColor = 0;

    uint16_t Kind() const { return drwFlags & 7; }
};
using TGxTable = std::vector<TGxDrawDef>;

// Table entries; members the helpers do not take are set on the result (Act, drwId, icoLeft, ...).
TGxDrawDef GxGridDef(uint32_t State, uint16_t Options = 0, uint8_t Id = 0);
TGxDrawDef GxColumnDef(const char16_t *Label, int16_t Size, uint16_t ColFlags = 0, uint8_t ColInf = ciNone);
TGxDrawDef GxFieldDef(int8_t Ix1, uint16_t FldFlags = ffText, uint16_t TxtFlags = 0, int8_t Ix2 = -1,
                      uint8_t SrcType = stAuto);
TGxDrawDef GxIconDef(uint16_t Image1, uint16_t Image2 = 0, uint16_t IcoFlags = 0);

// Action codes sent to the owner.
enum : uint8_t {
    gaSelChange = 1,
    gaBeforeUpdate = 2,
    gaAfterUpdate = 3,
    gaDblClick = 4,
    gaRowPopup = 5,
    gaSetCount = 6,
    gaLayout = 7,
    gaBind = 8,
    gaUnbind = 9,
    gaHeaderPopup = 11,
    gaHeaderPopupEnd = 12,
    gaLayoutSaved = 13,
    gaRowsMoved = 21,
};

using TGxActRout = std::function<void(TGx *Gx, uint8_t Act)>;

struct TGTheme {
    const char16_t *Name;
    int16_t AltVal;
    uint32_t Colors[16];
};
extern const TGTheme GxThemes[4];     // on a light desktop palette
extern const TGTheme GxDarkThemes[4]; // the same themes on a dark one
extern QString GxFontName;            // module defaults, changed by the start-up
extern int GxFontSize;
extern int GxDefaultTheme; // index into GxThemes: 0 "Standard", 1 "Cook"

struct TGx {
    TkoGrid *Grid = nullptr;
    TGxActRout gFuncAct;
    uint32_t gId = 0, gState = 0;
    bool gValid = false, gDoUpdate = false, gAsyncFull = false;
    uint8_t gNewSel = 0, gDClickAct = 0, gLMax = 6;
    TGxDrawDef *gDrawDefP = nullptr;
    int gDrawDefCnt = 0, gDrawDefCols = 0;
    int TotCnt = 0, SortCnt = 0;
    const TImageList *gImgCellBase = nullptr, *gImgCellCustom = nullptr, *gImgPopup = nullptr;
    int gThemeIdx = 0;
    uint16_t gOptions = 0;
    int16_t gAltVal = 0;
    uint32_t gColors[16] = {};
    QFont gFont;

    std::function<bool(TGx *, TTextPtr LineText, int Line)> gCustFilt;
    std::function<void(TGx *, uint8_t DrwId, std::u16string &Text)> gGetXFilt1;
    std::function<void(TGx *, std::u16string &Text)> gGetXFilt2;
    // What the bound filter box's text filters on (unset: the text itself).
    std::function<std::u16string(const QString &Text)> gFiltOfEdit;
    std::function<void(TGx *, TTextPtr LineText, int Line, std::u16string &Text, int Ix1)> gStrFunc;
    std::function<double(TGx *, TTextPtr LineText, int Line, int Ix1)> gNumFunc;
    std::function<void(TGx *, std::u16string &Text)> gGetHint, gGetHeader;
    std::function<void(TGx *)> gSetCC, gSetFC, gColUpdate;
    std::function<void(TGx *, QRect)> gCellDraw;
    std::function<void(TGx *, uint8_t IconId, uint16_t &Image1, uint16_t &Image2)> gGetIcons;
    std::function<void(TGx *, int X, int Y, uint8_t IconId)> gIconDraw;
    std::function<void(TkoGrid *Target, TkoGrid *Source, int DropMode, int &Result)> gDragDrop;

    TRxP *gRxPP = nullptr;
    uint32_t gVers1 = 0, gVers2 = 0;
    bool mtEditing = false;
    int gSortField = 0;
    bool gSortInv = false;
    TGxDrawDef *gCliDrawDefP = nullptr;
    uint8_t gCliDrawId = 0;
    int gSelRow = -1, gSelLine = -1;
    uint32_t gSelLineId = 0;
    TTextPtr gSelDataP;
    TTextPtr HitDataPtr;
    uint32_t HitLineId = 0;
    TGxDrawDef *HitDrawDefP = nullptr;
    uint8_t HitDrawId = 0;
    QColor gCellColor;
    int gFontColIdx = 0;
    bool gFontBold = false, gFontUnderline = false, gFontStrikeOut = false, gFontItalic = false;
    uint8_t gFilEdFld = 0;
    QPointer<QLineEdit> gEdDat, gEdFilt;
    int gKLen = 0, gESFIdx = 0;
    bool gSkip1 = false;
    int gEdMode = 0;
    int gParam1 = 0;
    QObject *gOwner = nullptr;
    int gUsrI1 = 0;
};

// Binds Gx to Grid, the table, the owner's action routine and container (nil: the owner counts in action 6).
// "GxInit bad DrawDef" when the table does not start with a grid entry or has a field before any column.
bool GxInit(TGx &Gx, TkoGrid *Grid, TGxTable &Table, TGxActRout Act, TRxP *Rx);
void GxDone(TGx &Gx);
// Rebuilds the rows: filters, sort, then the selection chosen by gNewSel (0 keep, 1 line id gParam1, 2 line index
// gParam1, 3 none, 4 first row, 5 keep or first row, 6 last row; +16 centres it).
void GxUpdate(TGx &Gx);
void GxUpdateSel(TGx &Gx, uint8_t NewSel, int Param);
void GxCheckUpdate(TGx &Gx);
void GxAction(TGx &Gx, uint8_t Act);
// Theme text: number, options, font name, font size, 15 custom colours (items); empty for the defaults.
void GxSetTheme(TGx &Gx, std::u16string_view Text);
void GxSetFont(TGx &Gx, const QString &Name, int Size);
// The selection walk: the first (next) selected row, its line, id and text in gSelRow, gSelLine, gSelLineId,
// gSelDataP; false when there is none.
bool GxFirstSel(TGx &Gx);
bool GxNextSel(TGx &Gx);
// The ids of the selected lines in row order, decimal, separated by char 1.
std::u16string GxSelIds(TGx &Gx);
void GxHeaderInfo(TGx &Gx, bool Redraw);
// The text of the current field item of the cell described by the Hit* fields.
// Whether a header cell of Column shows the drop-down mark of its filter menu (and takes room for it).
bool GxHeadHasDropMark(const TGx &Gx, const TGxDrawDef *Column);
// Where the label of a header cell goes: after the sort mark, before the drop-down mark when there is one.
QRect GxHeadLabelRect(const TGx &Gx, const TGxDrawDef *Column, QRect Cell, int SortMarkWidth);
inline constexpr int kDropMarkWidth = 18;
std::u16string GxCellText(TGx &Gx, const TGxDrawDef &Item, TTextPtr Line, int LineIndex, uint32_t LineId);
// The text of the cell in column Col (as shown) and Row, or of the column's header for Row -1, as a screen reader
// reads it: the cell's text items joined by blanks.
std::u16string GxSpokenText(TGx &Gx, int Col, int Row);
std::u16string GxFormatNumber(double X, uint16_t TxtFlags);
// A colour after a theme colour or shade code (0xFE000000 and up: the low 16 bits added to each channel).
QColor GxApplyColor(QColor Base, uint32_t Code);
QColor GxColor(uint32_t RGB);
// Draws Text in R, one line per LineHeight, in the line mode, alignment and decimal alignment of TxtFlags and TxtDP
// (Unit: the width of a "0"); the first line is narrowed by L at the left and Q at the right. Returns the lines drawn;
// with Hit nothing is drawn and the result is the number (from 1) of the line under Hit, or 0.
int GxDrawText(QPainter *P, const QFontMetrics &M, QRect R, int LineHeight, const QPoint *Hit, std::u16string_view Text,
               uint16_t TxtFlags, uint8_t TxtDP, int Q, int L, int Unit);
// Lines a text needs at Width pixels in the line mode of TxtFlags, at most Max.
int GxLineCount(const QFontMetrics &M, std::u16string_view Text, uint16_t TxtFlags, int Width, int Max);
std::vector<std::u16string> GxWrapLines(const QFontMetrics &M, std::u16string_view Text, uint16_t TxtFlags, int Width);

// Filters, sorting, layouts.
void GxSetFilter(TGx &Gx, int Field, std::u16string_view Text, bool Update);
void GxEditFilter(TGx &Gx, int Field);
void GxBindSearchEdit(TGx &Gx, QLineEdit *Edit, int FieldIdx, int Mode);
void GxBindFilterEdit(TGx &Gx, QLineEdit *Edit, bool AllColumns);
bool GxEditChange(QLineEdit *Edit, bool &Lock);
bool GxEditFromSel(TGx &Gx, bool &Lock);
void GxFindTop(TGx &Gx, std::u16string_view Text);
bool GxLoadLayout(TGx &Gx, std::u16string_view Text, bool Update);
std::u16string GxLayoutText(TGx &Gx, int SkipField);
void GxSaveLayout(TGx &Gx);
void GxToggleColumn(TGx &Gx, int Field, bool Shown);
void GxPopupItem(uint8_t Act, std::u16string_view Caption, bool Enabled = true, const QKeySequence &ShortCut = {},
                 int ImageIndex = -1, bool Checked = false);
// Parses a numeric filter into up to two terms and tells whether Value passes.
bool GxNumberPasses(std::u16string_view Filter, double Value, bool Date);
// The type-ahead buffer (shared by all grids).
void GxResetTypeAhead();
