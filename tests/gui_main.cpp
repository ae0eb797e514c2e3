// The desktop tests run with a QApplication on the offscreen platform, in Dutch as the program runs.
#include <QApplication>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "grid/gx.h"
#include "widgets/buzz.h"
#include "widgets/dialog.h"

int main(int Argc, char **Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    ProductName = u"Mandolo";
    DialogLanguage = 1;
    GxFontName = QStringLiteral("Carlito");
    GxFontSize = 10;
    InstallXBuzz(); // the busy window, as the program has it
    testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
