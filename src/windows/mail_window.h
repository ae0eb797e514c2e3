// "Mail verzenden": the recipient (with the addresses used before) and the subject of a mail the program sends.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "foundation/user_interface.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfoMail : public QDialog {
    Q_OBJECT
public:
    explicit TfoMail(QWidget *Owner = nullptr);
    // Shows the window with History (newest first; the first one selected) and Subject; true on "Verzend" with an
    // address, which is then in To, the subject in Subject. With Send, "Verzend" sends in the busy window and the
    // window stays open, with what was typed, when that fails (the reason shown); true once it was sent.
    bool Ask(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject,
             const TUserInterface::TMailSend &Send = nullptr);

    QComboBox *cbMailTo;
    QLineEdit *edSubject;
    QPushButton *buSend, *buCan;

private:
    TUserInterface::TMailSend FSend;
};

// Makes the mail window the answer to the core's mail question.
void InstallMailWindow();
