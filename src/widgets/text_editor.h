// The text editor window: shows a plain text, optionally lets the person edit it, and gives it back. The data tools
// edit one line (its fields one per text line) or one field (its items one per text line) with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Shows Text under Title; with Sep not 0 each Sep character is a line of its own, and a line break inside a part stays
// a line break of that part (shown within its line; Shift+Enter types one). True only when it was edited and closed
// with Ok, Text then holding the new text (parts joined by Sep again, line breaks as CR LF).
bool TextEdit(std::u16string_view Title, std::u16string &Text, bool Edit, char16_t Sep);

// Puts Text into Editor with each Sep a line (a paragraph) of its own and each line break inside a part a line break
// within its paragraph, so that the parts come back whole.
void SetPartsText(QPlainTextEdit *Editor, std::u16string_view Text, char16_t Sep);
// The text of Editor read back that way: paragraphs joined by Sep, line breaks within one as CR LF.
std::u16string PartsText(const QPlainTextEdit *Editor, char16_t Sep);
// The same for a list of lines: one paragraph each, and back (none for an empty editor).
void SetPartLines(QPlainTextEdit *Editor, const std::vector<std::u16string> &Lines);
std::vector<std::u16string> PartLines(const QPlainTextEdit *Editor);
