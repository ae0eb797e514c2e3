// Only for the main window's own sources (main_window*.cpp): the menu actions and small builders they share.
#pragma once

#include <cstdint>

#include <QColor>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class TkoGrid;

namespace mainwin {

// Actions of the window's grid menus.
enum TMainAction : uint8_t {
    acView = 40,
    acDelete = 41,
    acDeleteAll = 42,
    acToSpecial = 43,
    acRate = 44,
    acNewMenu = 50,
    acImportMenu = 51,
    acExportMenu = 52,
    acFetchMessages = 60,
    acCopyMessage = 61,
    acDeleteMessage = 62,
    acDeleteAllMessages = 63,
    dcView = 32,
    dcEdit = 33,
    dcRate = 34,
    dcToMenu = 35,
    dcExport = 38,
    dcForward = 39,
    dcDelete = 17,
};

QPushButton *Button(const char *Text);
// What a screen reader says of a control whose face says too little (a sign, a picture, one of several "Wis"); the
// description is the tooltip too.
void Speak(QWidget *W, const char *Name, const char *Description = nullptr);
// A label that names the control beside it, with its Alt key ("&Boek:" is Alt+B).
QLabel *LabelFor(const char *Text, QWidget *Buddy);
// A grid named Name with its buttons (and boxes) in a column at its right, as the pages lay them out.
QHBoxLayout *GridRow(TkoGrid *Grid, const char *Name, std::initializer_list<QWidget *> Buttons);
// A colour of the window toolkit (written blue-green-red) and a widget's background in it.
QColor Panel(uint32_t Bgr);
void SetBackground(QWidget *W, QColor C);

} // namespace mainwin
