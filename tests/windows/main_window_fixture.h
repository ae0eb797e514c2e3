// The desktop tests' fixture: the program portable in a test folder, started with the sample data.
#pragma once

#include <filesystem>
#include <memory>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "foundation/fields.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/user_interface.h"
#include "grid/ko_grid.h"
#include "gui_test.h"
#include "kitchen/cookbooks.h"
#include "test_folder.h"
#include "widgets/dialog.h"
#include "windows/main_window.h"

// The program portable in a test folder (its own instance), with the sample data and no service on the line (the
// test program's closed port).
class MainWindow : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        std::filesystem::create_directories(Path8("prog/Data"));
        if (WithSample())
            for (const char *Name : {"Kookboek.brx", "Cat.txt"})
                std::filesystem::copy_file(std::string(MANDOLO_DEPLOYZ) + "/" + Name, Path8("prog/Data/") + Name);
        ASSERT_TRUE(InitProgram({u"--xpath", Path(u"prog"), u"--xdatapath", Path("prog/Data")}));
        ExecutableFolder = Utf8ToText(std::string(MANDOLO_DEPLOYZ) + "/../"); // where "deployz/" lies
        BeforeOpen();
        InstallDialogUserInterface();
        W = std::make_unique<TfoMain>();
        W->resize(1353, 807);
        W->OpenData();
        W->show();
        if (WaitsForTheTalk()) WaitForStart();
    }
    // The start-up talk with the service (none answers here) runs once the window shows.
    virtual bool WaitsForTheTalk() const { return true; }
    void WaitForStart() {
        for (int K = 0; K < 400 && !W->StartDone; ++K)
            QTest::qWait(5);
        ASSERT_TRUE(W->StartDone);
    }
    void TearDown() override {
        DeveloperMode = false;
        W->CloseData();
        W.reset();
        CloseInstance();
        SetUserInterface(nullptr);
        TestFolder::TearDown();
    }
    virtual bool WithSample() const { return true; }
    // What a test sets up before the program opens its data (the settings are open by then).
    virtual void BeforeOpen() {}
    void Restart() {
        W->CloseData();
        W.reset();
        CloseInstance();
        W = std::make_unique<TfoMain>();
        W->OpenData();
        W->show();
        WaitForStart();
    }
    // Answers the next input dialog with Text.
    static void Type(const char *Text) {
        WhenModal("TfoDialog", [Text](QWidget *D) {
            auto *Ed = D->findChild<QLineEdit *>();
            Ed->setText(QString::fromUtf8(Text));
            QTest::keyClick(Ed, Qt::Key_Return);
        });
    }
    std::u16string Path(std::u16string_view Rel) const { return Dir + std::u16string(Rel); }
    using TestFolder::Path;
    int Rows(TkoGrid *G) const { return G->RowCount; }
    std::u16string SelectedDishName() {
        return GxFirstSel(W->gx_Dishes) ? FieldStr(W->gx_Dishes.gSelDataP, dsName) : u"";
    }
    std::unique_ptr<TfoMain> W;
};

// The control of W named Name (the window's own names: "edName", "buOk", ...).
template <typename T> T *Child(QWidget *W, const char *Name) {
    return W->findChild<T *>(QString::fromLatin1(Name));
}

// The text of the message window D.
inline QString Message(QWidget *D) {
    auto *Dialog = qobject_cast<TfoDialog *>(D);
    return Dialog ? Dialog->Memo1->toPlainText() : QStringLiteral("(geen bericht: ") + D->metaObject()->className();
}

// Answers the next message window with Key and keeps its text in Text.
inline void Answer(QString &Text, Qt::Key Key = Qt::Key_Escape) {
    WhenModal("TfoDialog", [&Text, Key](QWidget *D) {
        Text = Message(D);
        QTest::keyClick(D, Key);
    });
}

// Chooses File in the next file dialog (to open or to save).
inline void ChooseFile(const std::string &File) {
    WhenModal("QFileDialog", [File](QWidget *D) {
        qobject_cast<QFileDialog *>(D)->selectFile(QString::fromStdString(File));
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    });
}
