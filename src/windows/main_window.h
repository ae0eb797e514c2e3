// The main window: the dish list with its filters and preview on the left, the planning (with the extra needs, the
// shopping list button and the dishes still to be made) or the special menus in the middle, and on the right the
// news pages, the tool buttons, the service's messages and the notes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>

#include "grid/gx.h"
#include "kitchen/cookbooks.h"
#include "kitchen/units.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TfrCount;
class THtmlView;
class TkoGrid;
struct TStartTalk;

class TfoMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfoMain(QWidget *Parent = nullptr);
    ~TfoMain() override;
    // Opens the data folder, binds the grids, contacts the service and loads everything.
    void OpenData();
    // The settings the window itself follows, read again after the settings window.
    void ApplySettings();
    // Stores what changed, then reads the kitchen again and refills the window. When storing fails nothing is read
    // again (that would lose what is not stored): false, and the person is told.
    bool ReloadAll();
    void StoreNotes();
    // Everything stored when the window closes or the session ends; runs until it has saved once. False with LastError
    // when something could not be saved: the data stays in memory and a later call tries again.
    bool CloseData();
    // The start-up talk with the service (parameters, web books, messages), on a thread of its own once the window
    // shows, while the window is used: a line above the messages says it goes on, with "Stoppen" (Esc) beside it.
    // What it brings is taken between the person's steps, never while another window is open over this one.
    void ContactService();
    // Stops the start-up talk (its transfers end within a second); what came so far is still taken.
    void StopTalk();
    bool StartDone = false;     // the start-up talk has ended (reached the service or not)
    bool NewDataFolder = false; // this start seeded the data folder: the service's books for it are still to come
    std::vector<std::u16string> SeededFiles; // what the seeding copied, which the service's edition may replace

    // The left column (dish list).
    TGx gx_Dishes;
    TkoGrid *grid_Dishes;
    QComboBox *cbBooks, *cbAuthor, *cbStars, *cbCat;
    QListWidget *lbIngFilt;
    QPushButton *buIFAdd, *buIFDel, *buDFClr, *buDishView, *buDishEdit, *buDishNew, *buToMenu;
    QRadioButton *rbIF0, *rbIF1, *rbIF2;
    QLineEdit *edXDFilt;
    QToolButton *buStar;
    THtmlView *htViewer;
    QPlainTextEdit *meComment;
    QWidget *paFind;

    // The middle: planning page and special menus page.
    QStackedWidget *pc1;
    TGx gx_Menu, gx_WXNeed, gx_MOld, gx_SMList, gx_Spec, gx_XSpec, gx_Memo;
    TkoGrid *grid_Menu, *grid_WXNeed, *grid_MOld, *grid_SMList, *grid_Spec, *grid_XSpec, *grid_Memo;
    TfrCount *edMenuPQ, *edSpecPQ;
    QPushButton *buMenuNew, *buWMDel, *buWMDate, *buWMTxt, *buWXItem, *buWXTxt, *buWXDel, *buSListEdit, *buMoldView,
        *buMoldReady, *buSMListAdd, *buSMListCopy, *buSMListEdit, *buSMListDel, *buSpecDel, *buSpecDate, *buSpecTxt,
        *buXSpecAdd, *buXSpecDel, *buSpecToMenu;
    QToolButton *buMenuView, *buSpecView;
    QMenu *popView;
    QWidget *paSList;
    QLabel *laSMName;

    // The right column.
    THtmlView *htViewer2;
    QPushButton *buSP, *buBooks, *buProdMan, *buSetup, *buHelp, *buStock, *buDebug, *buTalkStop;
    QPlainTextEdit *meNotaz;
    QTimer *Timer1;

    int32_t FLock = 0;
    bool DeveloperOn = false;
    int WakeUps = 0; // wake-ups from later copies of the program

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Target, QEvent *Event) override;

private:
    QWidget *BuildDishColumn();
    QWidget *BuildPlanningPage();
    QWidget *BuildSpecialPage();
    QWidget *BuildRightColumn();
    void BindGrids();

    // The planning page and a special menu's page work alike: lines of days, dishes and texts with a persons box for
    // the dish lines, and the extra needs below them. What differs between the two is named here.
    struct TPlanPage {
        TRxP *Lines = nullptr, *Extras = nullptr;
        TGx *Gx = nullptr, *ExtraGx = nullptr;
        TfrCount *Persons = nullptr;
        QPushButton *Delete = nullptr, *ExtraDelete = nullptr;
        std::function<bool()> Ready;          // lines may be added (a special page needs a chosen menu)
        std::function<bool()> MayChangeNeeds; // asked before a change of what must be bought
        std::function<void()> Changed;        // marks what must be saved
        int32_t Line = -1;                    // the selected line, -1 for none
    };
    TPlanPage FPlanning, FSpecial;
    void BindPages();
    // The selection moved: the persons box shows for a dish line, "Wis" needs a line.
    void PageLineSelected(TPlanPage &P);
    // A dish line opens the dish viewer, a day or text line its input.
    void PageOpenLine(TPlanPage &P);
    void PageAddDay(TPlanPage &P);
    void PageAddText(TPlanPage &P);
    void PageDeleteLine(TPlanPage &P);
    void PagePersonsChanged(TPlanPage &P);
    void PageExtraAction(TPlanPage &P, uint8_t Act);
    // "Item": ingredient lines added through the ingredient editor, one after another while "Ok + Add" is used.
    void PageAddItem(TPlanPage &P);
    void PageDeleteExtra(TPlanPage &P);

    // The planning.
    bool MayDropKeptList();
    void ColourShopListPanel();
    // The list's cloud copy, sent in the busy window; the outcome (and the phone's address) told.
    void SendListToCloud();
    void MenuAction(TGx *Gx, uint8_t Act);
    void ToMakeAction(TGx *Gx, uint8_t Act);
    void ChooseView(int32_t Tag);
    void MarkPlanning();
    // The dish list.
    void FillChoosers();
    void OpenCookbooks();
    void RefillChooser(QComboBox *Box, std::vector<std::u16string> Items, std::u16string &Filter);
    void FillCategoryChooser();
    void EditSelectedDish();
    void ShowSavedDish(uint32_t DishId);
    void DishSelected();
    void DishAction(TGx *Gx, uint8_t Act);
    void ApplyIngredientFilter();
    void ClearFilters();
    void AddDishToPlanning();
    void ReloadDishes(uint8_t NewSel, int Param = 0);
    // Special menus, messages.
    void SpecialListAction(TGx *Gx, uint8_t Act);
    void SpecialAction(TGx *Gx, uint8_t Act);
    void MemoAction(TGx *Gx, uint8_t Act);
    void SwitchPage(int Page);
    void DebugMenu();
    void SetDeveloper(bool On);
    void Tick();
    void TakeTalk();
    // Writes what changed of the planning, the notes, the special menus, the kept list and the shops (at most once a
    // second, from Tick); a failure is told once until a save works again.
    void SaveChanges();

    TDishFilter FDishFilter;
    uint8_t FDblAct = 32;
    uint32_t FDish = 0;
    uint32_t FLastGPress = 0;
    int32_t BannerCount = 0;
    bool FShowOnce = false, FClosed = false, FDataOpen = false, FSaving = false, FSaveFailed = false;
    std::shared_ptr<TStartTalk> FTalk; // the start-up talk under way, or fetched and not yet taken
    std::thread FTalkThread;
    QWidget *paTalk = nullptr;
    QShortcut *FTalkKey = nullptr;
    std::vector<TGxTable> FTables;
};

// The main window, while it exists.
TfoMain *foMain();
