/*
 * Asks for the recipient and subject of a mail in a modal window and, when given a send function,
 * runs it before closing. The function placed in MailWindowHook passes each question to Ask on one
 * kept window. Ask fills the controls, runs exec() and reads them back, while the send button's
 * handler, running inside that exec(), decides whether the window may close. FSend carries the
 * send function between the two, so it must be set before exec().
 */
#include "windows/mail_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/xbuzz.h"
#include "widgets/dialog.h"

TfoMail::TfoMail(QWidget *Owner) : QDialog(Owner) {
    NameWindow(this, "TfoMail", u"Mail verzenden");
    setModal(true);
    cbMailTo = new QComboBox;
    cbMailTo->setEditable(true);
    // Without this, Enter in the box would add the typed text to the list.
    cbMailTo->setInsertPolicy(QComboBox::NoInsert);
    cbMailTo->setMinimumWidth(320);
    edSubject = new QLineEdit;
    buSend = new QPushButton(QStringLiteral("Verzend"));
    buCan = new QPushButton(QStringLiteral("Annuleer"));
    buSend->setDefault(true);
    auto *Form = new QFormLayout;
    Form->addRow(QStringLiteral("Mail to:"), cbMailTo);
    Form->addRow(QStringLiteral("Subject:"), edSubject);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(buSend);
    Buttons->addWidget(buCan);
    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addLayout(Buttons);
    connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
    connect(buSend, &QPushButton::clicked, this, [this] {
        // An empty address is refused and the window stays.
        if (cbMailTo->currentText().trimmed().isEmpty()) {
            DlgError(u"Ongeldig email adres");
            cbMailTo->setFocus();
            return;
        }
        // Sent from here, in the busy window: a failure is told and what was typed stays for another try.
        if (FSend) {
            std::u16string Error;
            const std::u16string To = UStr(cbMailTo->currentText().trimmed()), Subject = UStr(edSubject->text());
            if (!XBuzzTalk(
                    u"Mail verzenden", [&] { return FSend(To, Subject); }, u"Fout bij verzenden van mail", Error)) {
                DlgError(Error);
                return;
            }
        }
        accept();
    });
}

bool TfoMail::Ask(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject,
                  const TUserInterface::TMailSend &Send) {
    FSend = Send;
    cbMailTo->clear();
    for (const std::u16string &A : History)
        cbMailTo->addItem(QStr(A));
    cbMailTo->setCurrentIndex(History.empty() ? -1 : 0);
    // The caller's To is shown only without history: with History {a, b} and To c, the box shows
    // a.
    if (History.empty()) cbMailTo->setEditText(QStr(To));
    edSubject->setText(QStr(Subject));
    cbMailTo->setFocus();
    const bool Ok = exec() == QDialog::Accepted;
    // The window outlives this call, so the caller's function is dropped here.
    FSend = nullptr;
    // On cancel, To and Subject keep the caller's values.
    if (!Ok) return false;
    To = UStr(cbMailTo->currentText().trimmed());
    Subject = UStr(edSubject->text());
    return true;
}

void InstallMailWindow() {
    MailWindowHook = [](const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject,
                        const TUserInterface::TMailSend &Send) {
        // QPointer turns null when the owner deletes the window with itself; the next question
        // then builds a new one.
        static QPointer<TfoMail> Window;
        if (!Window) Window = new TfoMail(QApplication::activeWindow());
        return Window->Ask(History, To, Subject, Send);
    };
}
