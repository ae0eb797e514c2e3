// The desktop tests run with a QApplication on the offscreen platform, in Dutch as the program runs.
#include <QApplication>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "grid/gx.h"
#include "gui_test.h"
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

} // namespace

int main(int Argc, char **Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    ProductName = u"Mandolo";
    DialogLanguage = 1;
    GxFontName = QStringLiteral("Carlito");
    GxFontSize = 10;
    InstallXBuzz(); // the busy window, the data tools and the frames' timer, as the program has them
    InstallRxViewer();
    InstallRichEdit();
    VxStart();
    testing::InitGoogleTest(&Argc, Argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TModalAnswersCheck);
    return RUN_ALL_TESTS();
}
