// Vx: embeddable frames. A frame publishes one TVx (owned by the frame widget) and one function, vFunc, through
// which its host tells it what happens; a host never needs the frame's class. The unit runs a one-second timer for
// the shown frames, an idle check from the dialog unit's idle hook, and a modal dialog hosting one frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct TFormPlace;

// Codes sent to vFunc (Func, Para).
enum : uint8_t {
    vxFreed = 0,     // the frame is being freed
    vxFirstShow = 1, // first show, once
    vxShown = 2,
    vxHidden = 3,
    vxTick = 4,       // every second while shown
    vxIdle = 5,       // vIdleTime seconds without activity
    vxCloseQuery = 8, // Para: forced; false refuses
    vxCreated = 9,    // Para: the creator's parameter; false refuses creation
    vxLoad = 10,      // load your data (a dialog without a data variable)
    vxDisplay = 11,   // the data is in vDat: display it
    vxOk = 12,        // Ok pressed: store your data in vDat; false keeps the dialog open
    vxSave = 13,      // save your data (a dialog without a data variable)
    vxClosed = 16,    // closed without a query
    vxBarcode = 19,   // a barcode was entered (BarcodeText)
};

// vFlags.
inline constexpr int32_t vfNoClose = 1; // cannot be closed without force
inline constexpr int32_t vfKeep = 4;    // closing only hides (kept for reuse)
inline constexpr int32_t vfLabel = 16;  // the dialog shows the label edit

inline constexpr int kVxMaxListed = 32; // frames in the timer list and in the idle list at most

struct TVm;
using TVxFunc = std::function<bool(uint8_t Func, int32_t Para)>;
using TVxKeyPress = std::function<void(char16_t &Key)>;

struct TVx {
    TVx *vChainNxt = nullptr;
    QWidget *vFrame = nullptr;
    uint32_t vHandle = 0, vHandleX = 0;
    TVm *vVmP = nullptr;
    int32_t vVIdx = 0;
    TVxFunc vFunc;
    TVxKeyPress vKeyPress;
    std::function<void()> vOnChange; // the frame's data changed (the dialog enables Ok)
    std::u16string vCaption;         // label of the frame's data
    std::u16string vIdS;
    uint32_t vId = 0;
    int32_t vFlags = 0;
    std::u16string vDat; // the data exchanged with the host
    uint8_t vType = 0;
    bool vVisible = false, vModified = false, vEdit = false, vSIDone = false;
    int32_t vImg = -1;
    uint16_t vBarMap = 0;
    uint16_t vIdleTime = 0;   // seconds; 0 never
    uint32_t vIdleTicker = 0; // milliseconds of the tick clock at the last idle event
};
using TVxP = TVx *;

// A manager of several frames: vmFunc(Vx, 2) when one of them closed.
struct TVm {
    TVxP vmChainVxP = nullptr;
    std::function<void(TVxP, uint8_t)> vmFunc;
    int32_t vmActif = 0;
};

using TVxFactory = std::function<TVxP()>;

// Vx = Factory() (nil without a factory or when it makes none), its host fields cleared, then vFunc(vxCreated,
// Para); a refusal frees it. False and Vx nil when nothing was made.
bool VxCreate(TVxP &Vx, const TVxFactory &Factory, int32_t Para);
// Shows (filling its parent; vxFirstShow once, vxShown, into the timer and idle lists) or hides (vxHidden) a frame.
void VxShow(TVxP Vx, bool Show);
// Closes a frame: refused (false) for vfNoClose without Force or when vxCloseQuery says no. With vfKeep and no Force
// the frame stays, hidden; otherwise it is freed and Vx becomes nil.
bool VxClose(TVxP &Vx, bool Force);
// Hides the frame, sends vxClosed and frees it; Vx becomes nil.
void VxDone(TVxP &Vx);
// Out of the lists and its manager's chain, vxFreed, and the frame widget deleted (with its TVx); Vx becomes nil.
void VxFree(TVxP &Vx);
bool VxFunc(TVxP Vx, uint8_t Func, int32_t Para);
void VxNotify(TVxP Vx, uint8_t Code);
// The global key hook first, then the frame's own, while Key is not 0.
void VxKeyPress(TVxP Vx, char16_t &Key);
// Asks the idle check to close Vx (not forced) at its next turn.
void VxCloseLater(TVxP Vx);

extern std::function<void(char16_t &Key)> VxGlobalKeyHook;
extern std::function<void()> VxGlobalTimerHook;

// The timer's work: vxTick to every frame of the timer list, then the global timer hook.
void VxTimeCall();
// The idle check at the tick clock NowMs: a frame waiting to be closed is closed; else each listed frame whose
// vIdleTime has passed since its ticker gets vxIdle and its ticker restarts (a ticker of 0 or in the future is set to
// NowMs first).
void VxIdleCheckAt(uint32_t NowMs);
void VxIdleCheck();
// Frames in the timer list and in the idle list.
int VxTimerCount();
int VxIdleCount();
// Starts the one-second timer (owned by the application) and installs the idle check; once.
void VxStart();

// The modal dialog hosting one frame with Ok and Cancel. Data (optional) is handed to the frame and, after Ok, back.
// False when the placement's window is already open, when no frame was made, or when the dialog was not closed
// with Ok.
bool VxDialog(std::u16string_view Caption, const TVxFactory &Factory, TFormPlace *Placement, int32_t Para,
              std::u16string *Data, bool Edit);

class TfoVxDialog : public QDialog {
    Q_OBJECT
public:
    TfoVxDialog();
    QLabel *laTitle;
    QWidget *pa1;
    QLineEdit *edLab;
    QPushButton *buOk, *buCan;
    TVxP vxSel = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buOkClick();
};
