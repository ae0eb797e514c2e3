// The desktop program's answers to the core: questions and messages through the dialog, opening files and
// addresses with the desktop's programs, the wait cursor and the busy window; Qt's own texts in Dutch.
#pragma once

class QApplication;

void InstallDesktopHooks(QApplication &App);
