// The main window as a whole: its parts put together, the data opened and closed, the start-up talk with the
// service, the once-a-second tick and developer mode. The parts live in main_window_dishes.cpp,
// main_window_planning.cpp and main_window_specials.cpp.
#include "windows/main_window.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "documents/html_template.h"
#include "foundation/data_lock.h"
#include "foundation/fields.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "foundation/single_instance.h"
#include "foundation/text_compare.h"
#include "foundation/user_interface.h"
#include "foundation/wait_tick.h"
#include "foundation/xbuzz.h"
#include "grid/ko_grid.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "kitchen/kitchen.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"
#include "online/http.h"
#include "online/service.h"
#include "online/start_talk.h"
#include "online/web_books.h"
#include "records/rx_files.h"
#include "records/rx_make_line.h"
#include "widgets/count_frame.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/main_window_int.h"
#include "windows/page_view.h"
#include "windows/viewer.h"

// How long the window waits at start for a mandolo-cli command that is changing the data folder.
constexpr int32_t kDesktopLockWaitMs = 10000;

namespace mainwin {

QPushButton *Button(const char *Text) {
    return new QPushButton(QString::fromUtf8(Text));
}

void Speak(QWidget *W, const char *Name, const char *Description) {
    W->setAccessibleName(QString::fromUtf8(Name));
    if (Description) W->setToolTip(QString::fromUtf8(Description));
}

QLabel *LabelFor(const char *Text, QWidget *Buddy) {
    return BuddyLabel(QString::fromUtf8(Text), Buddy);
}

QHBoxLayout *GridRow(TkoGrid *Grid, const char *Name, std::initializer_list<QWidget *> Buttons) {
    Speak(Grid, Name);
    auto *Row = new QHBoxLayout;
    Row->addWidget(Grid, 1);
    auto *Column = new QVBoxLayout;
    for (QWidget *B : Buttons)
        Column->addWidget(B);
    Column->addStretch();
    Row->addLayout(Column);
    return Row;
}

QColor Panel(uint32_t Bgr) {
    // Colours of the window toolkit are written blue-green-red.
    return QColor(Bgr & 255, (Bgr >> 8) & 255, (Bgr >> 16) & 255);
}

void SetBackground(QWidget *W, QColor C) {
    QPalette P = W->palette();
    P.setColor(QPalette::Window, C);
    // The panel's own texts read on its colour whatever the desktop's palette: dark on a light panel.
    P.setColor(QPalette::WindowText, C.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white));
    W->setPalette(P);
    W->setAutoFillBackground(true);
}

} // namespace mainwin

using namespace mainwin;

namespace {

TfoMain *Main = nullptr;

// Planning lines: the persons of dish lines, day lines and dish lines without a dish coloured; text lines
// keep the default colour (grey would read as a missing dish).
void PlanningLooks(TGx &Gx) {
    Gx.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) {
        Text = (FieldInt(Line, plKind) & 3) == pkDish
                   ? FloatNumberStr(2, true, false, ItemQuantity(Line, plPersons) / 1e4)
                   : std::u16string();
    };
    Gx.gSetFC = [](TGx *G) {
        const int32_t Kind = FieldInt(G->HitDataPtr, plKind) & 3;
        if (Kind == pkDay) G->gFontColIdx = 3, G->gFontBold = true;
        if (Kind == pkDish && FieldInt(G->HitDataPtr, plDish) == 0) G->gFontColIdx = 1;
    };
}

void ExtraLooks(TGx &Gx) {
    Gx.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) {
        Text = FieldStr(Line, 1);
        if ((FieldInt(Line, 0) & 3) == 0) {
            const std::u16string Q = QuantityText(FieldStr(Line, 3), ItemQuantity(Line, 2));
            if (!Q.empty()) Text += u" " + Q;
            if (const std::u16string Note = FieldStr(Line, 4); !Note.empty()) Text.append(u" (").append(Note) += u')';
        }
    };
    Gx.gSetFC = [](TGx *G) {
        if (FieldInt(G->HitDataPtr, 0) & 3) G->gFontColIdx = 2;
    };
}

TGxTable PlanningTable(const char16_t *Title) {
    TGxTable T = {GxGridDef(0x7811), GxColumnDef(Title, -10), GxFieldDef(plText), GxColumnDef(u"Aantal", 6),
                  GxFieldDef(0, ffText, tfRight, -1, stStrFunc)};
    return T;
}

} // namespace

TfoMain *foMain() {
    return Main;
}

TfoMain::TfoMain(QWidget *Parent) : QMainWindow(Parent) {
    Main = this;
    setObjectName(QStringLiteral("TfoMain"));
    qApp->installEventFilter(this);
    resize(1353, 807);
    setFont(QFont(QStringLiteral("Calibri"), 10)); // Carlito stands in for it where Calibri is not installed
    FTables.reserve(8);
    auto *Central = new QWidget;
    auto *Row = new QHBoxLayout(Central);
    Row->setContentsMargins(4, 4, 4, 4);
    Row->addWidget(BuildDishColumn(), 1);
    pc1 = new QStackedWidget;
    pc1->addWidget(BuildPlanningPage());
    pc1->addWidget(BuildSpecialPage());
    pc1->setFixedWidth(478);
    Row->addWidget(pc1);
    Row->addWidget(BuildRightColumn());
    setCentralWidget(Central);
    BindPages();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer); // the save of the last changes comes within the second
    connect(Timer1, &QTimer::timeout, this, [this] { Tick(); });
}

TfoMain::~TfoMain() {
    // A talk still under way ends within a second of being told.
    StopTalk();
    if (FTalkThread.joinable()) FTalkThread.join();
    for (TGx *G : {&gx_Dishes, &gx_Menu, &gx_WXNeed, &gx_MOld, &gx_SMList, &gx_Spec, &gx_XSpec, &gx_Memo})
        GxDone(*G);
    if (Main == this) Main = nullptr;
}

void TfoMain::BindGrids() {
    auto Table = [this](TGxTable T) -> TGxTable & {
        FTables.push_back(std::move(T));
        return FTables.back();
    };
    TGxTable &Dishes =
        Table({GxGridDef(0xd00d, goHorzLines), GxColumnDef(u"Gerecht", -20, cfDefaultSort), GxFieldDef(dsName, ffLoose),
               GxColumnDef(u"Pagina", 12), GxFieldDef(0, ffText, 0, -1, stStrFunc), GxColumnDef(u"Ster", 5),
               GxIconDef(0, 0, ifNoRoomWhenEmpty), GxFieldDef(dsRating, ffNumber, tfRight)});
    Dishes[2].drwId = 1; // the search box filters the names
    Dishes[6].icoIconId = 1;
    GxInit(
        gx_Dishes, grid_Dishes, Dishes, [this](TGx *G, uint8_t A) { DishAction(G, A); }, &rxDishes);
    gx_Dishes.gStrFunc = [](TGx *, TTextPtr Line, int, std::u16string &Text, int) { Text = BookCode(Line); };
    gx_Dishes.gGetIcons = [](TGx *G, uint8_t, uint16_t &I1, uint16_t &I2) {
        I1 = FieldInt(G->HitDataPtr, dsRating) > 0 ? (kBaseImage | giStarOn) : 0;
        I2 = 0;
    };
    gx_Dishes.gCustFilt = [this](TGx *, TTextPtr Line, int Index) { return FDishFilter.Keeps(Line, Index); };
    GxBindFilterEdit(gx_Dishes, edXDFilt, false);

    GxInit(
        gx_Menu, grid_Menu, Table(PlanningTable(u"Planning toekomstige menu's")),
        [this](TGx *G, uint8_t A) { MenuAction(G, A); }, &rxPlanning);
    PlanningLooks(gx_Menu);
    gx_Menu.gDClickAct = acView;
    GxInit(
        gx_WXNeed, grid_WXNeed,
        Table({GxGridDef(0x7811), GxColumnDef(u"Extra benodigd", -5), GxFieldDef(0, ffText, 0, -1, stStrFunc)}),
        [this](TGx *, uint8_t A) { PageExtraAction(FPlanning, A); }, &rxExtraNeeds);
    ExtraLooks(gx_WXNeed);
    GxInit(
        gx_MOld, grid_MOld, Table({GxGridDef(0x7001), GxColumnDef(u"Klaar te maken", -10), GxFieldDef(plText)}),
        [this](TGx *G, uint8_t A) { ToMakeAction(G, A); }, &rxToMake);
    PlanningLooks(gx_MOld);
    gx_MOld.gDClickAct = acView;
    GxInit(
        gx_SMList, grid_SMList, Table({GxGridDef(0x7001), GxColumnDef(u"Mijn speciale menu's", -10), GxFieldDef(1)}),
        [this](TGx *G, uint8_t A) { SpecialListAction(G, A); }, &rxSpecNames);
    GxInit(
        gx_Spec, grid_Spec, Table(PlanningTable(u"Planning speciale menu's")),
        [this](TGx *G, uint8_t A) { SpecialAction(G, A); }, &rxSpecWork);
    PlanningLooks(gx_Spec);
    GxInit(
        gx_XSpec, grid_XSpec,
        Table({GxGridDef(0x7811), GxColumnDef(u"Extra benodigd", -5), GxFieldDef(0, ffText, 0, -1, stStrFunc)}),
        [this](TGx *, uint8_t A) { PageExtraAction(FSpecial, A); }, &rxSpecWorkExtras);
    ExtraLooks(gx_XSpec);
    GxInit(
        gx_Memo, grid_Memo, Table({GxGridDef(0x4001), GxColumnDef(u"Berichten", -5), GxFieldDef(0, ffText, tfWrap)}),
        [this](TGx *G, uint8_t A) { MemoAction(G, A); }, &rxMessages);
}

void TfoMain::OpenData() {
    ProgramVersion = kProgramVersion;
    ProductName = u"Mandolo";
    const std::u16string Deploy = DeployFolder();
    InitDataFolder(fmAuto, u"");
    // A later copy of the program wakes this one: the window comes to the front.
    SetWakeUpHandler([] {
        if (TfoMain *M = foMain()) {
            ++M->WakeUps;
            M->showNormal();
            M->raise();
            M->activateWindow();
        }
    });
    if (InstanceWakeUpFd() >= 0) {
        auto *Wake = new QSocketNotifier(InstanceWakeUpFd(), QSocketNotifier::Read, this);
        connect(Wake, &QSocketNotifier::activated, this, [] { InstanceHandleWakeUps(); });
    }
    if (!ForceDir(ProgramFolder)) {
        DlgCheck(false);
        std::exit(1);
    }
    DialogLanguage = 1;
    setWindowTitle(QStr(ProductName) + QStringLiteral(" v") + QStr(VersionStr()));
    FLock = 1;
    if (!ForceDir(DataFolder)) {
        // Without data nothing may touch the containers: the window shows, its commands stay off.
        LastError = u"Error creating " + DataFolder;
        centralWidget()->setEnabled(false);
        return;
    }
    // One writer per data folder: a mandolo-cli change is waited for, another window is not.
    if (!LockDataFolder(dhDesktop, kDesktopLockWaitMs)) {
        DlgError(LastError);
        centralWidget()->setEnabled(false);
        return;
    }
    RemoveStaleSaveFiles(DataFolder, u"*");
    NewDataFolder = SeedNewDataFolder(Deploy, SeededFiles);
    SetSetting(ProgramVersion, 5, 0);
    GxFontName = QStringLiteral("Calibri");
    GxFontSize = 10;
    GxDefaultTheme = 1;
    BindGrids();
    // After the grids are bound: binding resets what the settings put into them (the double-click action).
    ApplyStartSettings();
    ApplySettings();
    const int32_t View = GetSetting(7, 0, 0);
    ChooseView(View == 1 || View == 2 ? View : 0);
    LoadCachedMessages();
    PicSize = 2;
    FDataOpen = true;
    ReloadAll();
    Timer1->start();
    // The service is asked once the window is on the screen, never before: a host that does not answer must not keep
    // the window away.
    QTimer::singleShot(0, this, [this] { ContactService(); });
    if (!LoadProblems.empty()) {
        // Once, over the window: what was not read is kept aside before anything is written over it.
        std::u16string Text = u"Niet alles kon worden gelezen:";
        for (const std::u16string &Problem : LoadProblems)
            Text += u"\r\n" + Problem;
        QTimer::singleShot(0, this, [Text] { DlgError(Text); });
    }
}

void TfoMain::ContactService() {
    if (FClosed || FTalk) return;
    FTalk = std::make_shared<TStartTalk>();
    StartTalkRequest(*FTalk, NewDataFolder, SeededFiles);
    paTalk->show();
    FTalkKey->setEnabled(true);
    // The thread hands back through the application, which outlives this window: a window closed meanwhile is
    // simply not told.
    const QPointer<TfoMain> Self(this);
    FTalkThread = std::thread([Self, Talk = FTalk] {
        StartTalkFetch(*Talk);
        QMetaObject::invokeMethod(
            qApp,
            [Self] {
                if (Self) Self->TakeTalk();
            },
            Qt::QueuedConnection);
    });
}

void TfoMain::StopTalk() {
    if (FTalk) FTalk->Abort = true;
}

void TfoMain::TakeTalk() {
    if (!FTalk) return;
    // Between the person's steps: a window open over this one may hold what taking the books replaces.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || XBuzzBusy()) {
        QTimer::singleShot(250, this, [this] { TakeTalk(); });
        return;
    }
    if (FTalkThread.joinable()) FTalkThread.join();
    const std::shared_ptr<TStartTalk> Talk = std::move(FTalk);
    paTalk->hide();
    FTalkKey->setEnabled(false);
    // Closed meanwhile (the session ended, a signal): nothing more to take.
    if (!FClosed) {
        NewDataFolder = false;
        const bool Books = StartTalkTake(*Talk);
        if (Books && !FClosed) {
            ReloadAll();
        } else if (!FClosed) {
            GxUpdateSel(gx_Memo, 3, 0);
            buBooks->setIcon(QIcon(i16_Grid().At(SeenWebBook < HighestWebBook ? giDot : giBook)));
        }
    }
    StartDone = true;
}

void TfoMain::ApplySettings() {
    ApplyKitchenSettings();
    AutoUpdate = !(GetSetting(kUpdateSetting, 0, 0) & 1);
    FDblAct = static_cast<uint8_t>(32 + std::clamp(GetSetting(2, 0, 0), 0, 3));
    gx_Dishes.gDClickAct = FDblAct;
}

bool TfoMain::ReloadAll() {
    if (!SaveAllData()) {
        DlgError(u"De gegevens zijn niet opnieuw gelezen: eerst moet bewaard worden wat gewijzigd is, en dat lukte "
                 u"niet.\r\n" +
                 LastError);
        return false;
    }
    FLock = 1;
    LoadAllData();
    for (TGx *G : {&gx_Menu, &gx_WXNeed, &gx_MOld, &gx_SMList, &gx_Spec, &gx_XSpec, &gx_Memo})
        GxUpdateSel(*G, 3, 0);
    FillChoosers();
    ColourShopListPanel();
    edMenuPQ->hide();
    edSpecPQ->hide();
    buWMDel->setEnabled(false);
    for (QWidget *W : std::initializer_list<QWidget *>{buSMListEdit, buSMListCopy, buSMListDel, buSpecView, buSpecTxt,
                                                       buSpecDate, buSpecToMenu})
        W->setEnabled(false);
    meNotaz->setPlainText(QStr(Notes));
    meNotaz->document()->setModified(false);
    FLock = 0;
    FDishFilter.Book = cbBooks->currentData().toUInt();
    ReloadDishes(5);
    buBooks->setIcon(QIcon(i16_Grid().At(SeenWebBook < HighestWebBook ? giDot : giBook)));
    return true;
}

bool TfoMain::CloseData() {
    StopTalk();
    if (FClosed || !FDataOpen) return true;
    StoreNotes();
    if (!SaveAllData()) return false;
    FClosed = true;
    Timer1->stop();
    SetSetting(buMenuView->property("tag").toInt(), 7, 0);
    PlaceSave(this, psMain);
    const bool SettingsSaved = SaveSettings(false);
    UnlockDataFolder();
    return SettingsSaved;
}

void TfoMain::closeEvent(QCloseEvent *Event) {
    if (CloseData()) {
        Event->accept();
        return;
    }
    // The person decides, knowing what failed: stay (free some room, then close again) or close without it. Staying
    // is the answer Enter and Esc give, so that no key press alone loses anything.
    const std::u16string Why = LastError;
    if (FClosed || DlgShow(dkButton(dbNo) | dkButton(dbYes) | dkPicture(2),
                           u"Opslaan is mislukt:\r\n%s\r\n\r\nOpen blijven om het opnieuw te proberen?\r\n"
                           u"Bij Nee sluit Mandolo en gaat wat niet is opgeslagen verloren.",
                           {Why}) == dbNo) {
        FClosed = true;
        UnlockDataFolder();
        Event->accept();
        return;
    }
    Event->ignore();
}

void TfoMain::showEvent(QShowEvent *Event) {
    QMainWindow::showEvent(Event);
    if (FShowOnce) return;
    FShowOnce = true;
    PlaceLoad(this, psMain, false);
    FitOnScreen(this); // a place kept from a larger screen, or a screen since taken away
}

void TfoMain::Tick() {
    SaveChanges();
    if (BannerCount < 1) {
        std::u16string Page;
        if (NextPubPage(Page))
            htViewer2->LoadFile(Page);
        else
            htViewer2->Clear();
        BannerCount = PubCountdown;
    }
    --BannerCount;
}

// What the person made is on disk within a second of making it, so that a crash or a power cut loses at most that
// second: books and stock are written where they are changed, the rest here. Not while the busy window runs (a load
// may be half done) or while a save's message is up.
void TfoMain::SaveChanges() {
    if (FClosed || !FDataOpen || FSaving || XBuzzBusy()) return;
    StoreNotes();
    if (!MenusModified && !SpecWorkModified && !SapModified) return;
    FSaving = true;
    std::u16string Errors;
    if (!SaveProducts()) CollectError(Errors);
    if (!SaveMenus()) CollectError(Errors);
    if (Errors.empty()) {
        FSaveFailed = false;
    } else if (!FSaveFailed) {
        FSaveFailed = true;
        DlgError(u"Wat je gewijzigd hebt kon niet naar schijf geschreven worden:\r\n" + Errors +
                 u"\r\nMandolo blijft het proberen, elke seconde en bij het afsluiten.");
    }
    FSaving = false;
}

// The window sees its keys before any control in it does, whichever has the focus.
bool TfoMain::eventFilter(QObject *Target, QEvent *Event) {
    if (Event->type() != QEvent::KeyPress) return false;
    auto *W = qobject_cast<QWidget *>(Target);
    if (!W || W->window() != this) return false;
    auto *Key = static_cast<QKeyEvent *>(Event);
    if (Key->key() != Qt::Key_G || !(Key->modifiers() & Qt::ControlModifier)) return false;
    if (DeveloperOn) {
        SetDeveloper(false);
    } else if (Key->modifiers() & Qt::ShiftModifier) {
        const uint32_t Now = TickCount();
        if (FLastGPress && Now - FLastGPress < 221) SetDeveloper(true);
        FLastGPress = Now;
    }
    return true;
}

void TfoMain::SetDeveloper(bool On) {
    DeveloperOn = DeveloperMode = On;
    buDebug->setVisible(On);
    SetBackground(paFind, On ? Panel(8421631) : DarkPalette() ? palette().color(QPalette::Window) : Panel(15922421));
}

void TfoMain::DebugMenu() {
    PopNew(nullptr, nullptr, this);
    PopAdd(
        [](int32_t) {
            std::u16string Path;
            if (!DlgOpenFile(Path, u"Select rx file.", u"rx files|*rx|any file|*", false)) return;
            TRxP P;
            if (DlgCheck(RxLoad(P, Path))) return;
            if (XEditRx(P, 1)) DlgCheck(RxSave(P, Path, true));
        },
        0, u"rx file view/edit");
    PopSeparator = true;
    PopAdd([](int32_t) { XEditRx(rxIngs, 0); }, 0, u"Ing data view");
    PopAdd([](int32_t) { XEditRx(rxDishes, 0); }, 0, u"Dish data view");
    PopAdd(
        [](int32_t) {
            if (!SaveListFile()) DlgError(LastError);
        },
        0, u"Save shoplist.rx");
    PopSeparator = true;
    PopAdd(
        [](int32_t) {
            XBuzzRun(
                [] {
                    XBuzzLabel(u"Label 1  (press CTRL x to abort)", 1);
                    for (int Step = 1; Step <= 10 && !XBuzzAbort; ++Step) {
                        XBuzzLabel(u"Label 2 - step " + IntStrNZ(Step), 2);
                        for (int K = 0; K < 10 && !XBuzzAbort; ++K) {
                            QThread::msleep(50);
                            QApplication::processEvents();
                        }
                    }
                },
                u"");
        },
        0, u"XBuzz test");
    PopShow();
}
