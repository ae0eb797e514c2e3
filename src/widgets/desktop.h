// The desktop program's answers to the core: questions and messages through the dialog, opening files and
// addresses with the desktop's programs, the wait cursor and the busy window; Qt's own texts in Dutch.
#pragma once

class QApplication;
class QUrl;

// How long opening an address may keep the window waiting for the desktop's answer.
inline constexpr int kOpenerWaitMs = 5000;

void InstallDesktopHooks(QApplication &App);
// Opens Url with the desktop's program for it; false when the desktop has none (no browser) or says it failed.
bool OpenWithDesktop(const QUrl &Url);
