// The desktop tests run with a QApplication on the offscreen platform, in Dutch as the program runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "grid/gx.h"
#include "gui_test.h"
#include "kitchen/import_run.h"
#include "pictures/picture_fit.h"
#include "widgets/buzz.h"
#include "widgets/dialog.h"
#include "widgets/rich_edit.h"
#include "widgets/vx.h"
#include "windows/rx_viewer.h"

namespace {

// Fails a test that ends with an answer to a modal window still waiting.
class TModalAnswersCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override {
        std::vector<QTimer *> &Pending = PendingModalAnswers();
        if (Pending.empty()) return;
        ADD_FAILURE() << Pending.size() << " answer(s) to a modal window that never came";
        for (QTimer *Poll : Pending)
            delete Poll;
        Pending.clear();
    }
};

// A modal window that no queued answer takes would wait for a person forever: after a minute it fails the test,
// named, and is closed, so that the test program ends (the busy window runs its own work and is left alone).
void StartModalWatchdog() {
    static QPointer<QWidget> Waiting;
    static int Seconds = 0;
    auto *Dog = new QTimer(qApp);
    QObject::connect(Dog, &QTimer::timeout, [] {
        QWidget *W = QApplication::activeModalWidget();
        if (!W || W != Waiting || W->objectName() == QLatin1String("TfoBuzz")) {
            Waiting = W;
            Seconds = 0;
            return;
        }
        if (++Seconds < 60) return;
        const auto *Text = W->findChild<QTextEdit *>();
        ADD_FAILURE() << "the modal window " << W->objectName().toStdString() << " (" << W->windowTitle().toStdString()
                      << (Text ? ": " + Text->toPlainText().toStdString() : std::string())
                      << ") waited a minute for an answer; closed";
        W->close();
        Seconds = 0;
    });
    Dog->start(1000);
}

} // namespace

int main(int Argc, char **Argv) {
    // Each test program keeps the person's settings and data folders of its own: programs run side by side would
    // otherwise share the local settings file (named by the second its settings were made) and each other's window
    // placements.
    std::string Home = testing::TempDir() + "mandolo-home-XXXXXX";
    if (!mkdtemp(Home.data())) return 1;
    setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
    // The single-instance lock and socket, named by the program's folder, go with the folder too: in the shared
    // runtime folder every run left a lock file for each temporary program folder.
    const std::string Runtime = Home + "/run";
    if (mkdir(Runtime.c_str(), 0700) != 0) return 1;
    setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    // MANDOLO_TEST_SCREEN=WIDTHxHEIGHT@DPI: one screen of that size (a logical DPI of 144 is 150 % scaling).
    const QByteArray Screen = qgetenv("MANDOLO_TEST_SCREEN");
    int W = 0, H = 0, Dpi = 96;
    if (!Screen.isEmpty() && std::sscanf(Screen.constData(), "%dx%d@%d", &W, &H, &Dpi) >= 2) {
        const std::string Config = Home + "/screen.json"; // goes with the folder
        std::ofstream(Config) << "{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":" << W << ",\"height\":" << H
                              << ",\"logicalDpi\":" << Dpi << "}]}";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(Config));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication App(Argc, Argv);
    // MANDOLO_TEST_DARK: the desktop's palette is a dark theme's.
    if (!qEnvironmentVariableIsEmpty("MANDOLO_TEST_DARK")) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPalette Dark;
        Dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        Dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
        Dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        Dark.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
        Dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        Dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        Dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
        Dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
        Dark.setColor(QPalette::HighlightedText, Qt::white);
        Dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
        Dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
        Dark.setColor(QPalette::Mid, QColor(0x20, 0x20, 0x20));
        Dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
        Dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
        Dark.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
        QApplication::setPalette(Dark);
    }
    ProductName = u"Mandolo";
    SetPictureFit(FitDishPicture);
    DialogLanguage = 1;
    GxFontName = QStringLiteral("Carlito");
    GxFontSize = 10;
    InstallXBuzz(); // the busy window, the data tools and the frames' timer, as the program has them
    InstallRxViewer();
    InstallRichEdit();
    VxStart();
    InstallWindowFit();
    StartModalWatchdog();
    testing::InitGoogleTest(&Argc, Argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TModalAnswersCheck);
    const int Status = RUN_ALL_TESTS();
    std::filesystem::remove_all(Home);
    return Status;
}
