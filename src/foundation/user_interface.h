// What the core asks of the person in front of it. The desktop program answers with dialogs, mandolo-cli on the
// terminal, tests with a recording fake; without one, nothing is shown and every question is answered "no".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TUserInterface {
public:
    virtual ~TUserInterface() = default;
    virtual void ShowError(std::u16string_view Text) = 0;
    virtual void ShowInfo(std::u16string_view Text) = 0;
    // True for yes.
    virtual bool Confirm(std::u16string_view Question) = 0;
    // A file to write (Save) or read; Filter is a mask such as "*.drx". False when the person cancels.
    virtual bool AskFileName(bool Save, std::u16string_view Title, std::u16string_view Filter,
                             std::u16string &FileName) = 0;
    // A mail's recipient (History: earlier ones, newest first) and subject; false when the person cancels.
    virtual bool AskMail(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject) {
        (void)History, (void)To, (void)Subject;
        return false;
    }
    // Asks as AskMail does and sends with Send (false with LastError saying why). A window that asks shows a failure
    // and stays open with what was typed, to try again or cancel. True once a send succeeded; false when the person
    // cancelled (or the interface cannot ask) or, asking once, the send failed (shown).
    using TMailSend = std::function<bool(const std::u16string &To, const std::u16string &Subject)>;
    virtual bool AskAndSendMail(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject,
                                const TMailSend &Send);
};

// The person asked for the developer's messages (the service's own error texts).
extern bool DeveloperMode;

// The current interface; never nil.
TUserInterface &UserInterface();
// Installs Ui (nil: the silent one) and returns the previous one.
TUserInterface *SetUserInterface(TUserInterface *Ui);
// Shows LastError as an error.
void ShowLastError();

// Opening a file or address with the desktop's default program (browser, mail program): the desktop program installs
// the hook; without one nothing opens and the result is false.
using TShellOpenHook = bool (*)(std::u16string_view Target);
// Installs Hook (nil: none) and returns the previous one.
TShellOpenHook SetShellOpenHook(TShellOpenHook Hook);
// True when the desktop reports that it opened Target.
bool ShellOpen(std::u16string_view Target);
