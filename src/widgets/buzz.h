// The busy window: one long operation runs inside this small modal window, which shows a title and a short
// scrolling history of progress lines, moves when dragged, and asks to stop the operation on Ctrl+X.
#pragma once

#include <QDialog>

#include "foundation/xbuzz.h"

class QLabel;

class TfoBuzz : public QDialog {
    Q_OBJECT
public:
    explicit TfoBuzz(QWidget *Owner = nullptr);
    // Level 0 sets the title and clears the lines; 1 sets line 1 and clears the history; 2 pushes a history line.
    void Label(const QString &Text, int Level);
    // Runs Proc with the window shown; returns when Proc has.
    void Run(const TXBuzzProc &Proc, const QString &Title);
    bool Busy() const { return FBusy; }

    QLabel *la0, *la1, *la2, *la2_1, *la2_2;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void RunPending();

    bool FBusy = false;
    TXBuzzProc FPending;
};

// The one busy window of the program, made on first use.
TfoBuzz *foBuzz();
// Fills the core's XBuzz hooks with this window.
void InstallXBuzz();
