#include "foundation/xbuzz.h"

#include "foundation/user_interface.h"

bool XBuzzAbort = false;

namespace {

TXBuzzHooks Hooks;

} // namespace

void SetXBuzzHooks(const TXBuzzHooks &H) {
    Hooks = H;
}

void XBuzzRun(const TXBuzzProc &Proc, std::u16string_view Title) {
    if (Hooks.Busy && Hooks.Busy()) {
        if (!Title.empty() && Hooks.Label) Hooks.Label(Title, 0);
        Proc();
        return;
    }
    if (!Hooks.Run) {
        UserInterface().ShowError(u"No XBuzz");
        return;
    }
    XBuzzAbort = false;
    Hooks.Run(Proc, Title);
}

void XBuzzLabel(std::u16string_view Text, int32_t Level) {
    if (Hooks.Label) Hooks.Label(Text, Level);
}
