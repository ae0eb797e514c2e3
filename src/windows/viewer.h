// The dish viewer: one dish as a full page for any number of persons (or units) and picture size, sent from here to
// the browser, the printer (through the browser) or by mail. Setting 8 keeps the last way out, setting 10 the
// picture size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "kitchen/units.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QPushButton;
class THtmlView;

class TfoViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfoViewer(QWidget *Owner = nullptr);
    // Fills the window for the dish (Persons 0: the recipe's own number) and shows it modally.
    void Show(uint32_t DishId, Quantity Persons);
    // Renders the page: 0 into the window, 1 browser, 2 print, 3 mail.
    void Render(int32_t Action);
    // Makes the view item with Tag (0 browser, 1 print, 2 mail) the button's action; it runs unless FLock is set.
    void ChooseView(int32_t Tag);

    QWidget *pa1;
    QLineEdit *edQty;
    QLabel *laQDesc;
    QComboBox *cbPicSize;
    QToolButton *buVFunc;
    QMenu *popView;
    QPushButton *buClose;
    THtmlView *htViewer;
    int32_t FLock = 0;
    std::u16string Layout;
    uint32_t Dish = 0;
};

// The drop-down of the buttons that send a page out: "Browser", "Print", "Mail" (tags 0, 1, 2). Choose runs for the
// item picked; before it opens, the item whose tag Current gives is checked.
QMenu *MakeViewMenu(QWidget *Owner, std::function<void(int32_t Tag)> Choose, std::function<int32_t()> Current);
// The caption of view item Tag.
QString ViewCaption(int32_t Tag);

// Opens the dish viewer; "Boek ontbreekt!" for DishId 0.
void ShowDish(uint32_t DishId, Quantity Persons);
