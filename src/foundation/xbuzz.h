// The busy facility: one long operation (a download, a talk with the service) runs inside a small window that shows
// its progress lines and lets the person ask to stop. The desktop program installs the window as hooks; without them
// XBuzzRun shows "No XBuzz" and runs nothing. Long operations poll XBuzzAbort between steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using TXBuzzProc = std::function<void()>;
struct TXBuzzHooks {
    // Runs Proc in the busy window with Title as its title (empty: "<product> data acces...").
    void (*Run)(const TXBuzzProc &Proc, std::u16string_view Title) = nullptr;
    // Level 0 title, 1 first line, 2 history line.
    void (*Label)(std::u16string_view Text, int32_t Level) = nullptr;
    // True while the window runs an operation.
    bool (*Busy)() = nullptr;
    // Lets the window handle what happened meanwhile (keys, a stop asked for, a signal).
    void (*Poll)() = nullptr;
};

extern bool XBuzzAbort; // set when the person confirmed stopping; reset by each outer XBuzzRun

// Installs the hooks (all nil: none).
void SetXBuzzHooks(const TXBuzzHooks &Hooks);
// Runs Proc inside the busy window; nested calls run at once (a non-empty Title replaces the title).
void XBuzzRun(const TXBuzzProc &Proc, std::u16string_view Title);
// Runs Talk (a step that says whether it worked, LastError telling why not) in the busy window with Label as its
// first line; whether it worked, and when not, Failed (never empty: Talk's reason, else Fallback). The reason is taken
// before the window's own events run.
bool XBuzzTalk(std::u16string_view Label, const std::function<bool()> &Talk, std::u16string_view Fallback,
               std::u16string &Failed);
// Shows a progress text at Level (0 title, 1 first line, 2 history line) when the window is installed.
void XBuzzLabel(std::u16string_view Text, int32_t Level);
// True while the busy window runs an operation (what it changes may be half done).
bool XBuzzBusy();
// Called while an operation waits: lets the window handle its events (at most every 50 ms).
void XBuzzPoll();
