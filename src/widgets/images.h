// The program's pictures for dialogs, menus, grids and drag cursors, drawn in code so that they stay sharp at any
// screen scale and need no files.
//   Xim32:    message pictures 32 x 32: 0 information, 1 warning, 2 error, 3 question, 4 key
//   i16_Menu: menu pictures 16 x 16
//   i16_Grid: grid pictures 16 x 16; 14 sorted ascending, 15 sorted descending, 16 drop-down mark, 29 drop-down mark
//             (hot); the others are marks the windows' tables use (see TGridImage)
#pragma once

#include <vector>

#include <QCursor>
#include <QImage>
#include <QPixmap>

class TImageList {
public:
    explicit TImageList(std::vector<QPixmap> Images) : FImages(std::move(Images)) {}
    int Count() const { return static_cast<int>(FImages.size()); }
    // The picture Index, or a null one outside the list.
    QPixmap At(int Index) const { return Index >= 0 && Index < Count() ? FImages[Index] : QPixmap(); }
    int Size() const { return FImages.empty() ? 16 : FImages[0].width() / FImages[0].devicePixelRatio(); }

private:
    std::vector<QPixmap> FImages;
};

// Whether the desktop's palette is dark (a dark theme): the pictures and the grids' colours follow it.
bool DarkPalette();
// Picture with its greys (text, outlines) made light on a dark palette, so that it reads there; as it is otherwise.
QImage LightOnDark(const QImage &Picture);

const TImageList &Xim32();
const TImageList &i16_Menu();
const TImageList &i16_Grid();

// Pictures of i16_Grid by number.
enum TGridImage {
    giNone = 0,
    giCheckOff = 1,
    giCheckOn = 2,
    giStarOff = 3,
    giStarOn = 4,
    giDot = 5,
    giPlus = 6,
    giMinus = 7,
    giPen = 8,
    giCross = 9,
    giBook = 10,
    giCart = 11,
    giDay = 12,
    giNote = 13,
    giSortUp = 14,
    giSortDown = 15,
    giDropDown = 16,
    giDropDownHot = 29,
    giUpdate = 19,  // a newer revision of a book is offered
    giLocked = 32,  // a read-only (published) book
    giNewBook = 33, // a book offered for the first time
};

// The cursors of a row drag: one row, several rows, and the same with a copy mark.
enum TDragCursor { dcOne = 1001, dcMany = 1002, dcOneCopy = 1003, dcManyCopy = 1004 };
QCursor DragCursor(int Number);
QPixmap DragCursorPixmap(int Number);
