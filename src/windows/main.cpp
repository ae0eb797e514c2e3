// Mandolo on the desktop. Until the main window exists this start shows the loaded dishes in a grid with a word
// filter, so that the pieces every window is built from can be seen working together.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/html_template.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "grid/gx.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "online/cloud_mail.h"
#include "online/service.h"
#include "online/web_books.h"
#include "widgets/desktop.h"
#include "widgets/dialog.h"

namespace {

TGxTable DishTable() {
    return {GxGridDef(gfSingle | gsHotMode(1) | gsHeader | gsNoHeaderFilters | gsColumnsMenu, goHorzLines),
            GxColumnDef(u"Dish\x01Gerecht", -30, cfDefaultSort, ciCount),
            GxFieldDef(dsName, ffLoose),
            GxColumnDef(u"Persons\x01Personen", 9),
            GxFieldDef(dsPersons, ffNumber, tfRight),
            GxColumnDef(u"Categories\x01" u"Categorie\u00ebn", -20),
            GxFieldDef(dsCategories, ffLoose, tfWrap)};
}

// A first start finds no cookbook: the sample data beside the executable goes into the data folder.
bool CopySampleData() {
    const QDir Sample(QCoreApplication::applicationDirPath() + QStringLiteral("/deployz"));
    bool Copied = false;
    for (const QString &Name : Sample.entryList(QDir::Files)) {
        const QString Target = QStr(DataFolder) + Name;
        if (!QFile::exists(Target)) Copied = QFile::copy(Sample.filePath(Name), Target) || Copied;
    }
    return Copied;
}

} // namespace

int main(int argc, char **argv) {
    QApplication App(argc, argv);
    std::vector<std::u16string> Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(UStr(QString::fromLocal8Bit(argv[I])));
    ProductName = u"Mandolo";
    App.setApplicationName(QStringLiteral("Mandolo"));
    InstallDesktopHooks(App);
    if (!InitProgram(Args)) {
        DlgError(LastError);
        return 1;
    }
    InitDataFolder(fmAuto, u"");
    DialogLanguage = 1;
    GxFontName = QStringLiteral("Calibri");
    GxFontSize = 10;
    GxDefaultTheme = 2;
    ApplyKitchenSettings();
    ApplyWebBookSettings();
    MainUrl = MainPageUrl();
    InstallOnlineDocuments();
    LoadAllData();
    if (RxCount(rxBooks, 0) == 0 && CopySampleData()) LoadAllData();

    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Mandolo"));
    Window.resize(760, 560);
    auto *Layout = new QVBoxLayout(&Window);
    auto *Filter = new QLineEdit;
    Filter->setPlaceholderText(QStringLiteral("Zoek gerechten"));
    Filter->setClearButtonEnabled(true);
    auto *Grid = new TkoGrid;
    Layout->addWidget(Filter);
    Layout->addWidget(Grid, 1);
    TGxTable Table = DishTable();
    TGx Gx;
    GxInit(Gx, Grid, Table, [](TGx *, uint8_t) {}, &rxDishes);
    GxBindFilterEdit(Gx, Filter, true);
    bool Lock = false;
    QObject::connect(Filter, &QLineEdit::textChanged, [&] { GxEditChange(Filter, Lock); });
    GxUpdateSel(Gx, 4, 0);
    Window.show();
    const int Status = App.exec();
    GxDone(Gx);
    SaveAllData();
    FinalizeFoundation();
    return Status;
}
