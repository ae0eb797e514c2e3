// A small frame for a number of persons or a count: an edit box with a minus and a plus button under it. The value
// is a quantity (10,000 per unit), kept within optional bounds; the box turns red while the typed text lies outside
// them, and the owner hears of every change the person makes.
#pragma once

#include <functional>

#include <QWidget>

#include "kitchen/units.h"

class QLineEdit;
class QToolButton;

class TfrCount : public QWidget {
    Q_OBJECT
public:
    explicit TfrCount(QWidget *Parent = nullptr);
    void SetMin(Quantity Min);
    void SetMax(Quantity Max);
    // Shows Val (clamped) without notifying; Edit false makes the box read-only and hides the buttons.
    void SetVal(Quantity Val, bool Edit);
    // The value of the text, clamped.
    Quantity GetVal() const;
    // What the box counts, for a screen reader and the tooltips ("Aantal personen").
    void SetNames(const QString &What);
    // Called after each change of the text that SetVal did not make.
    std::function<void(TfrCount *Sender)> ModifFunc;

    QLineEdit *ed1;
    QToolButton *buDec, *buInc;

protected:
    bool eventFilter(QObject *Target, QEvent *Event) override;

private:
    // Clamps V into the bounds in force; false when it was outside them.
    bool Clamp(Quantity &V) const;
    Quantity TextValue() const;
    void Write(Quantity V);
    void Step(int Direction);
    void ed1Change();

    bool FLock = false;
    Quantity MinVal = 0, MaxVal = 0;
    bool ChkMin = false, ChkMax = false;
};
