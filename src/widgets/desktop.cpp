#include "widgets/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

#include "foundation/files.h"
#include "foundation/user_interface.h"
#include "foundation/wait_tick.h"
#include "widgets/buzz.h"
#include "widgets/dialog.h"

void InstallDesktopHooks(QApplication &App) {
    // Qt's own buttons and choosers speak Dutch.
    const QString Path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *Name : {"qtbase_nl", "qt_nl"}) {
        auto *T = new QTranslator(&App);
        if (T->load(QString::fromLatin1(Name), Path))
            App.installTranslator(T);
        else
            delete T;
    }
    InstallDialogUserInterface();
    SetShellOpenHook([](std::u16string_view Target) {
        const QString T = QStr(Target);
        const QUrl Url = IsAbsolutePath(Target) ? QUrl::fromLocalFile(T) : QUrl(T, QUrl::StrictMode);
        return Url.isValid() && QDesktopServices::openUrl(Url);
    });
    SetWaitHook([](bool Waiting) {
        if (Waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    InstallXBuzz();
    InstallWindowFit();
}
