/*
 * Routes long operations to the installed busy window; XBuzzTalk builds on XBuzzRun, which runs a
 * nested operation directly inside the one already busy.
 */
#include "foundation/xbuzz.h"

#include <chrono>

#include "foundation/last_error.h"
#include "foundation/user_interface.h"

bool XBuzzAbort = false;

namespace {

TXBuzzHooks Hooks;

} // namespace

void SetXBuzzHooks(const TXBuzzHooks &H) {
    Hooks = H;
}

bool XBuzzTalk(std::u16string_view Label, const std::function<bool()> &Talk, std::u16string_view Fallback,
               std::u16string &Failed) {
    bool Worked = false;
    Failed.clear();
    // The lambda refers to locals of this call, so the Run hook must finish Proc before it
    // returns.
    XBuzzRun(
        [&] {
            XBuzzLabel(Label, 1);
            Worked = Talk();
            if (!Worked) Failed = LastError;
        },
        u"");
    if (!Worked && Failed.empty()) Failed = Fallback;
    return Worked;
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
    // Reset for the outer run only, so a stop asked for survives nested runs.
    XBuzzAbort = false;
    Hooks.Run(Proc, Title);
}

bool XBuzzBusy() {
    return Hooks.Busy && Hooks.Busy();
}

void XBuzzLabel(std::u16string_view Text, int32_t Level) {
    if (Hooks.Label) Hooks.Label(Text, Level);
}

void XBuzzPoll() {
    if (!Hooks.Poll) return;
    static std::chrono::steady_clock::time_point Last;
    const auto Now = std::chrono::steady_clock::now();
    if (Now - Last < std::chrono::milliseconds(50)) return;
    // Set before the hook runs, so a poll made from within it returns at once for 50 ms.
    Last = Now;
    Hooks.Poll();
}
