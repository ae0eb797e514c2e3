/*
 * Passes the core's messages and questions to whichever interface is installed, with a silent
 * object standing in so that Current always has a target. Neither the interface nor the hook is
 * owned here.
 */
#include "foundation/user_interface.h"

#include "foundation/last_error.h"

bool DeveloperMode = false;

namespace {

class TSilent : public TUserInterface {
public:
    void ShowError(std::u16string_view) override {}
    void ShowInfo(std::u16string_view) override {}
    bool Confirm(std::u16string_view) override { return false; }
    bool AskFileName(bool, std::u16string_view, std::u16string_view, std::u16string &) override { return false; }
};

TSilent Silent;
TUserInterface *Current = &Silent;
TShellOpenHook OpenHook = nullptr;

} // namespace

TUserInterface &UserInterface() {
    return *Current;
}

TUserInterface *SetUserInterface(TUserInterface *Ui) {
    // The silent object is reported as nil, which a caller can hand back later to restore it.
    TUserInterface *Old = Current == &Silent ? nullptr : Current;
    Current = Ui ? Ui : &Silent;
    return Old;
}

void ShowLastError() {
    Current->ShowError(LastError);
}

TShellOpenHook SetShellOpenHook(TShellOpenHook Hook) {
    const TShellOpenHook Old = OpenHook;
    OpenHook = Hook;
    return Old;
}

bool ShellOpen(std::u16string_view Target) {
    return OpenHook && OpenHook(Target);
}

bool TUserInterface::AskAndSendMail(const std::vector<std::u16string> &History, std::u16string &To,
                                    std::u16string &Subject, const TMailSend &Send) {
    // An empty recipient counts as a cancel: nothing is sent or shown.
    if (!AskMail(History, To, Subject) || To.empty()) return false;
    if (Send(To, Subject)) return true;
    ShowError(LastError);
    return false;
}
