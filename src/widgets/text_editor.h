// The text editor window: shows a plain text, optionally lets the person edit it, and gives it back. The data tools
// edit one line (its fields one per text line) or one field (its items one per text line) with it.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfoTextEdit : public QDialog {
    Q_OBJECT
public:
    TfoTextEdit();
    void ApplyWrap();
    void re1Change();

    QLabel *laTitle, *laLines;
    QPlainTextEdit *re1;
    QCheckBox *cbWrap;
    QPushButton *buOk, *buCan;
    bool Modif = false;
    int FLock = 0;
    bool RO = false;
    std::u16string FName; // the file last used by load or save

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void ContextMenu(const QPoint &Pos);
};

// The wrap choice, one for the whole program and kept between openings.
extern bool TextEditWrap;

// Shows Text under Title; with Sep not 0 each Sep character is a line of its own. True only when it was edited and
// closed with Ok, Text then holding the new text (lines joined by Sep again).
bool TextEdit(std::u16string_view Title, std::u16string &Text, bool Edit, char16_t Sep);
