#include "widgets/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>
#include <QUrl>

#include "foundation/files.h"
#include "foundation/user_interface.h"
#include "foundation/wait_tick.h"
#include "widgets/buzz.h"
#include "widgets/dialog.h"

bool OpenWithDesktop(const QUrl &Url) {
    // xdg-open says whether a program took the address (it fails without a browser); the opener Qt starts itself is
    // left to run and counts as success. Without xdg-open, Qt's own way.
    auto *Opener = new QProcess(qApp);
    Opener->setProgram(QStringLiteral("xdg-open"));
    Opener->setArguments({Url.isLocalFile() ? Url.toLocalFile() : Url.toString(QUrl::FullyEncoded)});
    QObject::connect(Opener, &QProcess::finished, Opener, &QObject::deleteLater);
    QObject::connect(Opener, &QProcess::errorOccurred, Opener, [Opener](QProcess::ProcessError E) {
        if (E == QProcess::FailedToStart) Opener->deleteLater();
    });
    Opener->start();
    if (!Opener->waitForStarted(3000)) return QDesktopServices::openUrl(Url);
    // A desktop whose opener keeps running with the program it started: opened.
    if (!Opener->waitForFinished(kOpenerWaitMs)) return true;
    return Opener->exitStatus() == QProcess::NormalExit && Opener->exitCode() == 0;
}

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
        return Url.isValid() && OpenWithDesktop(Url);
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
