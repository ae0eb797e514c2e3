/*
 * Turns the text of an edit box into a bounded fixed-point count and back. Typing, the buttons and
 * the arrow keys all end in a change of that text, so ed1Change is the one place that colours the
 * box and tells the owner. The text is the only store of the value: GetVal and Step parse it
 * afresh and clamp a copy. A bound set later therefore acts at the next read or text change and
 * does not rewrite the box.
 */
#include "widgets/count_frame.h"

#include <cmath>

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "widgets/dialog.h"
#include "widgets/images.h"

TfrCount::TfrCount(QWidget *Parent) : QWidget(Parent) {
    setFixedSize(62, 54);
    ed1 = new QLineEdit(this);
    ed1->setGeometry(0, 0, 62, 26);
    ed1->setAlignment(Qt::AlignCenter);
    buDec = new QToolButton(this);
    buInc = new QToolButton(this);
    buDec->setGeometry(0, 28, 30, 26);
    buInc->setGeometry(32, 28, 30, 26);
    buDec->setIcon(QIcon(i16_Grid().At(giMinus)));
    buInc->setIcon(QIcon(i16_Grid().At(giPlus)));
    buDec->setAutoRaise(true);
    buInc->setAutoRaise(true);
    buDec->setFocusPolicy(Qt::NoFocus);
    buInc->setFocusPolicy(Qt::NoFocus);
    connect(buDec, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(buInc, &QToolButton::clicked, this, [this] { Step(1); });
    connect(ed1, &QLineEdit::textChanged, this, [this] { ed1Change(); });
    ed1->installEventFilter(this);
    SetNames(QStringLiteral("Aantal"));
}

void TfrCount::SetNames(const QString &What) {
    ed1->setAccessibleName(What);
    ed1->setToolTip(What + QStringLiteral(" (pijl omhoog en omlaag: een meer of minder)"));
    buDec->setAccessibleName(QStringLiteral("Een minder"));
    buInc->setAccessibleName(QStringLiteral("Een meer"));
    buDec->setToolTip(What + QStringLiteral(": een minder"));
    buInc->setToolTip(What + QStringLiteral(": een meer"));
}

// The buttons take no focus of their own: the arrow keys in the box do what they do.
bool TfrCount::eventFilter(QObject *Target, QEvent *Event) {
    if (Target == ed1 && Event->type() == QEvent::KeyPress && !ed1->isReadOnly()) {
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        if (Key == Qt::Key_Up || Key == Qt::Key_Down) {
            Step(Key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(Target, Event);
}

void TfrCount::SetMin(Quantity Min) {
    MinVal = Min, ChkMin = true;
}

void TfrCount::SetMax(Quantity Max) {
    MaxVal = Max, ChkMax = true;
}

// A bound counts only once its setter has run; the zero a bound starts with is no limit by itself.
bool TfrCount::Clamp(Quantity &V) const {
    if (ChkMin && V < MinVal) {
        V = MinVal;
        return false;
    }
    if (ChkMax && V > MaxVal) {
        V = MaxVal;
        return false;
    }
    return true;
}

Quantity TfrCount::TextValue() const {
    // A comma is read as a decimal point, so "2,5" gives 2.5 and then 25,000. S must outlive P,
    // which points into it.
    const std::u16string S = UStr(ed1->text().replace(u',', u'.'));
    TTextPtr P = S.c_str();
    double X = 0;
    ParseFloat(P, X);
    return static_cast<Quantity>(std::llround(X * kQuantityOne));
}

void TfrCount::Write(Quantity V) {
    // At most four decimals, "." as separator, no trailing zeros; 0 is an empty box.
    ed1->setText(QStr(FloatStr(4, static_cast<double>(V) / kQuantityOne)));
}

void TfrCount::SetVal(Quantity Val, bool Edit) {
    // The lock silences only ModifFunc; ed1Change still recolours the box while Write runs.
    FLock = true;
    Clamp(Val);
    Write(Val);
    ed1->setReadOnly(!Edit);
    buDec->setVisible(Edit);
    buInc->setVisible(Edit);
    FLock = false;
}

Quantity TfrCount::GetVal() const {
    Quantity V = TextValue();
    Clamp(V);
    return V;
}

void TfrCount::Step(int Direction) {
    Quantity V = TextValue();
    // A value outside the bounds only moves to the nearest bound; one inside moves a whole unit.
    // With a maximum of 10, plus turns 12 into 10, and 9.5 into 10 as well.
    if (Clamp(V)) {
        V += Direction * kQuantityOne;
        Clamp(V);
    }
    Write(V);
}

void TfrCount::ed1Change() {
    Quantity V = TextValue();
    const bool Inside = Clamp(V);
    QPalette P = ed1->palette();
    // The normal colours come from the frame's palette, because the box's own may still hold the
    // red.
    P.setColor(QPalette::Base, Inside ? palette().color(QPalette::Base) : QColor(0xf6, 0xb8, 0xb2));
    P.setColor(QPalette::Text, Inside ? palette().color(QPalette::Text) : QColor(Qt::black));
    ed1->setPalette(P);
    if (!FLock && ModifFunc) ModifFunc(this);
}
