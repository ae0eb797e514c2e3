// The shopping list window: the list made from the planning and the extra needs, corrected item by item, articles
// added, shops and their areas chosen and ordered, and the page previewed as it will be printed. Returns what the
// main window is to do with the list.
#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

// What ShowShopList asks for: -1 cancelled, 0 nothing more, then the codes of ShopListDocument (1 browser, 2 print,
// 3 mail, 4 cloud). The browser's and the printer's page are opened by the window itself, which stays open when no
// browser takes the page; mail and the cloud are the caller's.
int32_t ShowShopList();
// The item editor: 0 nothing changed (or no such item), 1 only the product's area in the catalogue, 2 the item.
int32_t EditNeed(uint32_t ItemId);

// The shops and areas matrix of the window: a column of areas, then one column per shop in display order, under a
// row of shop names written upward. A click on an area cell puts the area in or out of that shop, a click on a shop's
// name makes it the current shop, a double click switches the shop on or off, and a name dragged onto another moves
// the shop. From the keyboard: the arrow keys move the cell, Space clicks it, Enter double clicks a name and
// Ctrl+Left/Right moves a shop.
class TShopMatrix : public QWidget {
    Q_OBJECT
public:
    explicit TShopMatrix(QWidget *Parent = nullptr);
    // Col 0 the areas, 1..5 the shops by position; Row 0 the names, then one row per area line.
    QRect CellRect(int Col, int Row) const;
    QSize sizeHint() const override;
    int CurrentShop = 0;
    // A shop was made current (Shop), something of the shops changed (Shop -1: repaint and render).
    std::function<void(int Shop)> OnCurrent;
    std::function<void(bool AreasChanged)> OnChanged;
    int FocusCol = 1, FocusRow = 0;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Click(int Col, int Row);
    void DoubleClick(int Col);
    void MoveColumn(int From, int To);
    bool CellAt(QPoint P, int &Col, int &Row) const;
    int FPressCol = -1, FPressRow = -1;
};
