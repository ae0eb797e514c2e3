/*
 * Runs the life of an embedded frame: VxCreate builds it, VxShow enters it in the timer and idle
 * lists, and VxClose or VxDone end in VxFree, which deletes the frame widget and the record with
 * it. TimerList, IdleList and WaitingClose hold bare pointers, so a record leaves them through
 * Unlist before it is deleted. VxDialog takes one frame along this path in a modal window, with
 * loading, display, Ok and saving in between.
 */
#include "widgets/vx.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/wait_tick.h"
#include "widgets/dialog.h"

std::function<void(char16_t &Key)> VxGlobalKeyHook;
std::function<void()> VxGlobalTimerHook;

namespace {

std::vector<TVxP> TimerList, IdleList;
TVxP WaitingClose = nullptr;

// Forgets Vx wherever the timer or the idle check could still find it. A close asked for with
// VxCloseLater is dropped too, so a VxShow that gets this far cancels it.
void Unlist(TVxP Vx) {
    std::erase(TimerList, Vx);
    std::erase(IdleList, Vx);
    if (WaitingClose == Vx) WaitingClose = nullptr;
}

void List(std::vector<TVxP> &L, TVxP Vx) {
    // A frame already listed is not added twice. Once kVxMaxListed frames are listed a further one
    // is left out: it still shows, but gets no events through that list.
    if (std::find(L.begin(), L.end(), Vx) == L.end() && static_cast<int>(L.size()) < kVxMaxListed) L.push_back(Vx);
}

} // namespace

bool VxCreate(TVxP &Vx, const TVxFactory &Factory, int32_t Para) {
    Vx = nullptr;
    if (!Factory) return false;
    Vx = Factory();
    if (!Vx) return false;
    Vx->vHandle = 0;
    Vx->vChainNxt = nullptr;
    Vx->vVmP = nullptr;
    Vx->vVIdx = 0;
    // A frame without vFunc counts as refusing, since VxFunc then answers false. A refused frame
    // still gets vxFreed, through VxFree.
    if (!VxFunc(Vx, vxCreated, Para)) {
        VxFree(Vx);
        return false;
    }
    return true;
}

void VxShow(TVxP Vx, bool Show) {
    if (!Vx || (!Show && !Vx->vVisible)) return;
    Unlist(Vx);
    QWidget *F = Vx->vFrame;
    if (!Show) {
        Vx->vVisible = false;
        VxFunc(Vx, vxHidden, 0);
        if (F) F->setVisible(false);
        return;
    }
    Vx->vVisible = true;
    if (F) {
        if (QWidget *Parent = F->parentWidget(); Parent && !Parent->layout()) F->setGeometry(Parent->rect());
        F->setVisible(true);
    }
    if (!Vx->vSIDone) {
        Vx->vSIDone = true;
        VxFunc(Vx, vxFirstShow, 0);
    }
    VxFunc(Vx, vxShown, 0);
    // Listed after the show events, so a vIdleTime set during vxFirstShow or vxShown still counts.
    List(TimerList, Vx);
    if (Vx->vIdleTime) List(IdleList, Vx);
}

bool VxClose(TVxP &Vx, bool Force) {
    if (!Vx || !Vx->vFrame) return true;
    if ((Vx->vFlags & vfNoClose) && !Force) return false;
    // The query is sent with Force too, Para then being 1, and a false answer stops the closing
    // even then.
    if (!VxFunc(Vx, vxCloseQuery, Force)) return false;
    VxShow(Vx, false);
    VxNotify(Vx, 2);
    Vx->vVIdx = 0;
    if ((Vx->vFlags & vfKeep) && !Force) return true;
    VxFree(Vx);
    return true;
}

void VxDone(TVxP &Vx) {
    if (!Vx || !Vx->vFrame) return;
    VxShow(Vx, false);
    VxFunc(Vx, vxClosed, 0);
    VxFree(Vx);
}

void VxFree(TVxP &Vx) {
    if (!Vx) return;
    Vx->vVisible = false;
    Unlist(Vx);
    if (TVm *M = Vx->vVmP) {
        for (TVxP *Link = &M->vmChainVxP; *Link; Link = &(*Link)->vChainNxt)
            if (*Link == Vx) {
                *Link = Vx->vChainNxt;
                break;
            }
    }
    Vx->vChainNxt = nullptr;
    VxFunc(Vx, vxFreed, 0);
    // The record lives in the frame: deleting the frame ends it.
    QWidget *F = Vx->vFrame;
    // Both pointers are cleared before the delete: Vx may be a variable that dies with the frame,
    // and a VxClose or VxDone reached meanwhile through the record finds vFrame null and does
    // nothing.
    Vx->vFrame = nullptr;
    Vx = nullptr;
    delete F;
}

bool VxFunc(TVxP Vx, uint8_t Func, int32_t Para) {
    return Vx && Vx->vFunc && Vx->vFunc(Func, Para);
}

void VxNotify(TVxP Vx, uint8_t Code) {
    if (Vx && Vx->vVmP && Vx->vVmP->vmFunc) Vx->vVmP->vmFunc(Vx, Code);
}

void VxKeyPress(TVxP Vx, char16_t &Key) {
    if (VxGlobalKeyHook) VxGlobalKeyHook(Key);
    if (Key && Vx && Vx->vKeyPress) Vx->vKeyPress(Key);
}

void VxCloseLater(TVxP Vx) {
    WaitingClose = Vx;
}

void VxTimeCall() {
    // A frame may close itself on its tick: walk a copy.
    const std::vector<TVxP> Ticking = TimerList;
    // Each frame is looked up again before its call, because an earlier tick may have hidden or
    // freed it. The pointer is compared, not followed.
    for (TVxP Vx : Ticking)
        if (std::find(TimerList.begin(), TimerList.end(), Vx) != TimerList.end()) VxFunc(Vx, vxTick, 0);
    if (VxGlobalTimerHook) VxGlobalTimerHook();
}

void VxIdleCheckAt(uint32_t NowMs) {
    if (WaitingClose) {
        // Taken out of WaitingClose first, so a refused close is not tried again at each idle
        // turn. Idle events wait for the next turn.
        TVxP Vx = std::exchange(WaitingClose, nullptr);
        VxClose(Vx, false);
        return;
    }
    const std::vector<TVxP> Idle = IdleList;
    for (TVxP Vx : Idle) {
        // An earlier frame's idle action may have freed this one: it is looked for before it is read.
        if (std::find(IdleList.begin(), IdleList.end(), Vx) == IdleList.end() || !Vx->vIdleTime) continue;
        // The clock wraps after 49 days: a ticker "in the future" is one from before the wrap.
        if (Vx->vIdleTicker == 0 || Vx->vIdleTicker > NowMs) Vx->vIdleTicker = NowMs;
        // With vIdleTime 5 and a ticker of 1000, NowMs 5999 gives 4999 and nothing happens; 6000
        // gives 5000 and vxIdle is sent. A ticker just set to NowMs gives 0, so a full period
        // passes first.
        if (NowMs - Vx->vIdleTicker >= Vx->vIdleTime * 1000u) {
            Vx->vIdleTicker = NowMs;
            VxFunc(Vx, vxIdle, 0);
        }
    }
}

void VxIdleCheck() {
    if (WaitingClose || !IdleList.empty()) VxIdleCheckAt(TickCount());
}

int VxTimerCount() {
    return static_cast<int>(TimerList.size());
}

int VxIdleCount() {
    return static_cast<int>(IdleList.size());
}

void VxStart() {
    static QPointer<QTimer> Timer;
    if (Timer) return;
    Timer = new QTimer(qApp);
    Timer->setInterval(1000);
    QObject::connect(Timer, &QTimer::timeout, qApp, &VxTimeCall);
    Timer->start();
    SetIdleHooks(&VxIdleCheck, nullptr);
}

// --- The dialog ---------------------------------------------------------------------------------------------------

TfoVxDialog::TfoVxDialog() {
    NameWindow(this, "TfoVxDialog", u"");
    resize(474, 374);
    setMinimumSize(300, 200);
    laTitle = new QLabel;
    laTitle->setAlignment(Qt::AlignCenter);
    laTitle->setMinimumHeight(40);
    laTitle->setAutoFillBackground(true);
    laTitle->setStyleSheet(QStringLiteral("background: silver; color: black; font-size: 16px;"));
    pa1 = new QWidget;
    auto *Pa1 = new QVBoxLayout(pa1);
    Pa1->setContentsMargins(0, 0, 0, 0);
    edLab = new QLineEdit;
    edLab->setObjectName(QStringLiteral("edLab"));
    edLab->setAccessibleName(QStringLiteral("Label"));
    edLab->setAlignment(Qt::AlignCenter);
    edLab->setFrame(false);
    edLab->setStyleSheet(QStringLiteral("background: yellow; color: blue; font-size: 21px;"));
    Pa1->addWidget(edLab);
    buOk = new QPushButton(QStringLiteral("Ok"));
    buOk->setObjectName(QStringLiteral("buOk"));
    buCan = new QPushButton(QStringLiteral("Cancel"));
    buCan->setObjectName(QStringLiteral("buCan"));
    auto *Pa2 = new QHBoxLayout;
    Pa2->setContentsMargins(6, 0, 6, 0);
    Pa2->addStretch();
    Pa2->addWidget(buOk);
    Pa2->addWidget(buCan);
    auto *Top = new QVBoxLayout(this);
    Top->setContentsMargins(0, 0, 0, 6);
    Top->addWidget(laTitle);
    Top->addWidget(pa1, 1);
    Top->addLayout(Pa2);
    connect(buOk, &QPushButton::clicked, this, &TfoVxDialog::buOkClick);
    connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
}

void TfoVxDialog::buOkClick() {
    if (!vxSel || !vxSel->vEdit) {
        accept();
        return;
    }
    if (edLab->isVisible() && edLab->text().isEmpty()) {
        DlgError(u"Empty label!");
        return;
    }
    vxSel->vCaption = UStr(edLab->text());
    // Drops an older error, so that DlgCheck does not report it for this refusal.
    ClearError();
    if (VxFunc(vxSel, vxOk, 0))
        accept();
    else
        DlgCheck(false);
}

// Keys typed anywhere in the dialog pass the frame first, as the key preview of a form does.
bool TfoVxDialog::eventFilter(QObject *Watched, QEvent *Event) {
    auto *W = qobject_cast<QWidget *>(Watched);
    // The filter sits on the whole application, so keys for other windows, and keys while this
    // dialog is not the active one, are let through untouched.
    if (Event->type() != QEvent::KeyPress || !W || W->window() != this || !isActiveWindow()) return false;
    const QString Text = static_cast<QKeyEvent *>(Event)->text();
    if (Text.size() != 1) return false;
    char16_t Key = Text[0].unicode();
    if (Key == 2) {
        if (DlgBarcode()) VxFunc(vxSel, vxBarcode, 0);
        return true;
    }
    VxKeyPress(vxSel, Key);
    // A handler swallows the key by setting it to 0; otherwise the original event goes on to its
    // widget.
    return Key == 0;
}

bool VxDialog(std::u16string_view Caption, const TVxFactory &Factory, TFormPlace *Placement, int32_t Para,
              std::u16string *Data, bool Edit) {
    static TFormPlace OwnPlace{nullptr, 0, 0, 0, 0, psVxDialog};
    TFormPlace &Place = Placement ? *Placement : OwnPlace;
    if (Place.Form) return false;
    TVxP Vx = nullptr;
    if (!VxCreate(Vx, Factory, Para)) return false;
    auto *W = static_cast<TfoVxDialog *>(FormGet(Place, [] { return new TfoVxDialog; }));
    W->laTitle->setText(QStr(Caption));
    TitleWindow(W, Caption);
    W->vxSel = Vx;
    const bool ShowLabel = (Vx->vFlags & vfLabel) && !Data;
    W->edLab->setVisible(ShowLabel);
    Vx->vEdit = Edit;
    Vx->vFrame->setParent(W->pa1);
    static_cast<QVBoxLayout *>(W->pa1->layout())->addWidget(Vx->vFrame, 1);
    const QSize Need = Vx->vFrame->size();
    // The window only grows here. A frame 400 high with the label shown needs 400 + 40 + 50 + 34 =
    // 524, so a window 374 high becomes 524.
    W->resize(std::max(W->width(), Need.width()),
              std::max(W->height(), Need.height() + W->laTitle->minimumHeight() + 50 + (ShowLabel ? 34 : 0)));
    DlgOkCan(W->buOk, W->buCan, Edit, true);
    W->buOk->setEnabled(false);
    if (Data)
        Vx->vDat = *Data;
    else
        VxFunc(Vx, vxLoad, 0);
    W->edLab->setText(QStr(Vx->vCaption));
    W->edLab->setReadOnly(!Edit);
    VxFunc(Vx, vxDisplay, 0);
    Vx->vModified = false;
    VxShow(Vx, true);
    QPointer<QPushButton> Ok = W->buOk;
    // Set after loading, display and show, so changes made by those steps do not enable Ok through
    // it.
    Vx->vOnChange = [Ok] {
        if (Ok) Ok->setEnabled(true);
    };
    qApp->installEventFilter(W);
    const bool Result = W->exec() == QDialog::Accepted;
    qApp->removeEventFilter(W);
    if (Result) {
        if (Data)
            *Data = Vx->vDat;
        else
            VxFunc(Vx, vxSave, 0);
    }
    W->vxSel = nullptr;
    // The frame goes before the window: it is a child of pa1, and a window deleted first would
    // take the frame and its record along, leaving Vx dangling.
    VxDone(Vx);
    FormRelease(Place);
    return Result;
}
