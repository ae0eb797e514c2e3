// Mandolo on the desktop: the splash window, the windows that live for the whole run, the data opened by the main
// window, and a clean end however the run ends (window closed, session ended, SIGTERM or SIGHUP).
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSplashScreen>

#include "documents/resources.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/xbuzz.h"
#include "kitchen/import_run.h"
#include "online/cloud_mail.h"
#include "online/http.h"
#include "online/service.h"
#include "pictures/picture_fit.h"
#include "widgets/desktop.h"
#include "widgets/dialog.h"
#include "widgets/rich_edit.h"
#include "widgets/vx.h"
#include "windows/mail_window.h"
#include "windows/main_window.h"
#include "windows/rx_viewer.h"

namespace {

int SignalPipe[2] = {-1, -1};

// Where no one can be asked (the session ends, a signal), a failed save is written to standard error.
void CloseDataOrReport(TfoMain &Main) {
    if (!Main.CloseData()) std::fprintf(stderr, "mandolo: %s\n", TextToUtf8(LastError).c_str());
}

void OnSignal(int) {
    const char C = 1;
    [[maybe_unused]] const ssize_t N = write(SignalPipe[1], &C, 1);
}

QPixmap SplashPicture() {
    QPixmap P(605, 323);
    P.fill(QColor(0xfb, 0xfa, 0xf7));
    QPainter G(&P);
    const TResource *Logo = FindResource(u"LOGO", TResourceType::Image);
    const QImage Image = QImage::fromData(reinterpret_cast<const uchar *>(Logo->Data), static_cast<int>(Logo->Size));
    G.setRenderHint(QPainter::SmoothPixmapTransform);
    G.drawImage(QRect(140, 110, 324, 80), Image);
    G.setPen(QColor(0x6b, 0x73, 0x78));
    G.drawText(QRect(0, 230, 605, 30), Qt::AlignCenter, QStringLiteral("Kookboeken, planning en boodschappen"));
    return P;
}

QIcon ProgramIcon() {
    const TResource *R = FindResource(u"ICON", TResourceType::Image);
    return R ? QIcon(QPixmap::fromImage(QImage::fromData(R->Data, static_cast<int>(R->Size)))) : QIcon();
}

} // namespace

int main(int argc, char **argv) {
    QApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("Mandolo"));
    // The desktop entry's name ties the windows to the menu entry and its icon (Wayland); the icon theme's icon
    // when installed, else the one compiled in.
    App.setDesktopFileName(QStringLiteral("org.mandolo.Mandolo"));
    App.setWindowIcon(QIcon::fromTheme(QStringLiteral("org.mandolo.Mandolo"), ProgramIcon()));
    std::vector<std::u16string> Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(UStr(QString::fromLocal8Bit(argv[I])));
    ProductName = u"Mandolo";
    SetPictureFit(FitDishPicture);
    InstallDesktopHooks(App);
    InstallMailWindow();
    InstallOnlineDocuments();
    InstallRxViewer();
    InstallRichEdit();
    VxStart();
    if (!InitProgram(Args)) {
        DlgError(LastError);
        return 1;
    }
    QSplashScreen Splash(SplashPicture());
    Splash.show();
    App.processEvents();

    TfoMain Main;
    foDialog();
    // The end of the session and SIGTERM/SIGHUP store everything as closing the window does, at any moment from here
    // on: also while the start-up talk with the service waits (the busy window keeps handling events).
    QObject::connect(&App, &QGuiApplication::commitDataRequest,
                     [&Main](QSessionManager &) { CloseDataOrReport(Main); });
    if (pipe(SignalPipe) == 0) {
        auto *Signals = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &App);
        QObject::connect(Signals, &QSocketNotifier::activated, [&Main] {
            char C;
            [[maybe_unused]] const ssize_t N = read(SignalPipe[0], &C, 1);
            // The closing steps, then the end, wherever the program is (a transfer under way is left behind).
            // Everything is stored by now: the end skips tearing down the windows (and the libraries under them).
            XBuzzAbort = true;
            CloseDataOrReport(Main);
            HttpDone();
            FinalizeFoundation();
            std::fflush(nullptr);
            _exit(0);
        });
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGHUP, OnSignal);
    }
    Main.OpenData();
    ServiceHaltHook = [] {
        if (TfoMain *M = foMain()) CloseDataOrReport(*M);
        FinalizeFoundation();
        std::exit(1);
    };
    Splash.finish(&Main);
    Main.show();
    const int Status = App.exec();
    CloseDataOrReport(Main);
    HttpDone();
    FinalizeFoundation();
    return Status;
}
