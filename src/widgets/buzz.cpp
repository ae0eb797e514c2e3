/*
 * Keeps a small modal window open while one long operation runs on the GUI thread, and offers it
 * to the core as XBuzz hooks. Run stores the operation and enters exec(); showing the window
 * queues RunPending, which performs the operation inside that event loop and then accepts the
 * dialog, so exec() returns. Because the operation blocks the loop, Label and the Poll hook
 * process events to repaint and to let keys through.
 */
#include "widgets/buzz.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "foundation/folders.h"
#include "widgets/dialog.h"

namespace {

QLabel *MakeLabel(QWidget *Parent, int PixelSize, QColor Color, int Top, int Height) {
    auto *L = new QLabel(Parent);
    QFont F = L->font();
    F.setPixelSize(PixelSize);
    L->setFont(F);
    L->setTextFormat(Qt::PlainText); // "&" shows as it is
    L->setGeometry(24, Top, 371 - 24 - 8, Height);
    if (Color.isValid()) {
        QPalette P = L->palette();
        P.setColor(QPalette::WindowText, Color);
        L->setPalette(P);
    }
    return L;
}

// Long texts lose their middle, as paths do.
void SetElided(QLabel *L, const QString &Text) {
    L->setText(L->fontMetrics().elidedText(Text, Qt::ElideMiddle, L->width()));
    // The tooltip keeps the full text, which Label reads back when it moves a history line down;
    // the label's own text may be shortened.
    L->setToolTip(Text);
}

} // namespace

TfoBuzz::TfoBuzz(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::FramelessWindowHint) {
    NameWindow(this, "TfoBuzz", u"Bezig");
    setModal(true);
    setFixedSize(371, 136);
    auto *Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("buzzPanel"));
    Panel->setGeometry(0, 0, 371, 136);
    Panel->setStyleSheet(QStringLiteral("#buzzPanel { border: 2px solid #2f6fb5; background: palette(button); }"));
    la0 = MakeLabel(Panel, 19, {}, 12, 28);
    la1 = MakeLabel(Panel, 13, {}, 46, 20);
    la2 = MakeLabel(Panel, 13, {}, 68, 20);
    la2_1 = MakeLabel(Panel, 13, QColor(0x40, 0x80, 0x80), 88, 20);
    la2_2 = MakeLabel(Panel, 13, QColor(0xa0, 0xa0, 0xa0), 108, 20);
    // The panel covers the whole window, so mouse presses land on it or on a label and must be
    // caught there for dragging.
    for (QWidget *W : std::initializer_list<QWidget *>{Panel, la0, la1, la2, la2_1, la2_2})
        W->installEventFilter(this);
}

void TfoBuzz::Label(const QString &Text, int Level) {
    switch (Level) {
    case 0:
        la0->setText(Text);
        for (QLabel *L : {la1, la2, la2_1, la2_2})
            L->clear();
        break;
    case 1:
        SetElided(la1, Text);
        for (QLabel *L : {la2, la2_1, la2_2})
            L->clear();
        break;
    case 2:
        // Oldest first, so each line is copied before it is overwritten: A, B, C plus a new D
        // becomes D, A, B.
        SetElided(la2_2, la2_1->toolTip());
        SetElided(la2_1, la2->toolTip());
        SetElided(la2, Text);
        break;
    default:
        return;
    }
    QApplication::processEvents();
}

void TfoBuzz::Run(const TXBuzzProc &Proc, const QString &Title) {
    // A nested call runs directly in the open window, since a second exec() would need its own
    // show and accept.
    if (FBusy) {
        if (!Title.isEmpty()) la0->setText(Title);
        Proc();
        QApplication::processEvents();
        return;
    }
    FPending = Proc;
    FBusy = true;
    CenterOnOwner(this);
    Label(Title.isEmpty()
              ? QStr(ProductName.empty() ? std::u16string(u"Mandolo") : ProductName) + QStringLiteral(" data acces...")
              : Title,
          0);
    exec();
    for (QLabel *L : {la0, la1, la2, la2_1, la2_2})
        L->clear(), L->setToolTip(QString());
    FBusy = false;
}

void TfoBuzz::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // The operation starts once the window has been painted.
    QTimer::singleShot(0, this, [this] { RunPending(); });
}

void TfoBuzz::RunPending() {
    QApplication::processEvents();
    if (FPending) {
        const TXBuzzProc P = std::move(FPending);
        // Emptied before the call, so another show event meanwhile cannot start the operation
        // twice.
        FPending = nullptr;
        P();
    }
    accept();
}

void TfoBuzz::keyPressEvent(QKeyEvent *Event) {
    if (Event->key() == Qt::Key_X && (Event->modifiers() & Qt::ControlModifier)) {
        // This only raises a flag; the operation continues until it checks it.
        if (DlgConfirm(u"Abort current operation.\r\nAre you shure?")) XBuzzAbort = true;
        return;
    }
    // QDialog would reject on Escape and end exec() with the operation still running.
    if (Event->key() == Qt::Key_Escape) return; // only the operation ends the window
    QDialog::keyPressEvent(Event);
}

bool TfoBuzz::eventFilter(QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        if (QWindow *W = windowHandle()) W->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

TfoBuzz *foBuzz() {
    // QPointer turns null when the window is destroyed along with its owner, and the next call
    // makes a new one.
    static QPointer<TfoBuzz> Buzz;
    if (!Buzz) Buzz = new TfoBuzz(QApplication::activeWindow());
    return Buzz;
}

void InstallXBuzz() {
    TXBuzzHooks H;
    H.Run = [](const TXBuzzProc &Proc, std::u16string_view Title) { foBuzz()->Run(Proc, QStr(Title)); };
    H.Label = [](std::u16string_view Text, int32_t Level) { foBuzz()->Label(QStr(Text), Level); };
    H.Busy = [] { return foBuzz()->Busy(); };
    H.Poll = [] {
        // Outside an operation, polling must not dispatch events in the middle of the caller's
        // work.
        if (foBuzz()->Busy()) QApplication::processEvents();
    };
    SetXBuzzHooks(H);
}
