/*
 * Shows one dish as a page in a modal window and sends the same page to the browser, printer or
 * mail. Show loads the template and fills the controls while FLock is raised, renders once, and
 * then lets the signals of the controls drive Render. Render collects the picture size, the number
 * of persons, the template and the dish, and leaves the output to DishDocument. The chosen way out
 * is kept as the "tag" property of buVFunc, which the menu, the click handler and the saved
 * setting share.
 */
#include "windows/viewer.h"

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/builders.h"
#include "documents/html_template.h"
#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "kitchen/containers.h"
#include "kitchen/cookbooks.h"
#include "widgets/dialog.h"
#include "widgets/images.h"
#include "windows/page_view.h"

namespace {

constexpr uint32_t kViewActionSetting = 8, kPicSizeSetting = 10;
} // namespace

TfoViewer::TfoViewer(QWidget *Owner) : QDialog(Owner) {
    NameWindow(this, "TfoViewer", u"Gerecht");
    resize(760, 820);
    pa1 = new QWidget;
    edQty = new QLineEdit;
    edQty->setMaximumWidth(64);
    laQDesc = new QLabel;
    cbPicSize = new QComboBox;
    cbPicSize->addItems(
        {QStringLiteral("Geen"), QStringLiteral("Klein"), QStringLiteral("Normaal"), QStringLiteral("Groot")});
    buVFunc = new QToolButton;
    // The button itself repeats the chosen action; only its arrow opens the menu.
    buVFunc->setPopupMode(QToolButton::MenuButtonPopup);
    buVFunc->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    popView = MakeViewMenu(
        buVFunc, [this](int32_t Tag) { ChooseView(Tag); }, [this] { return buVFunc->property("tag").toInt(); });
    buVFunc->setMenu(popView);
    MenuByKeys(buVFunc);
    buClose = new QPushButton(QStringLiteral("Sluit"));
    auto *Top = new QHBoxLayout(pa1);
    Top->addWidget(BuddyLabel(QStringLiteral("&Aantal:"), edQty));
    Top->addWidget(edQty);
    Top->addWidget(laQDesc);
    Top->addSpacing(16);
    Top->addWidget(BuddyLabel(QStringLiteral("A&fbeelding:"), cbPicSize));
    Top->addWidget(cbPicSize);
    Top->addStretch();
    Top->addWidget(buVFunc);
    Top->addWidget(buClose);
    htViewer = new THtmlView;
    htViewer->setAccessibleName(QStringLiteral("Gerecht"));
    // This local hides the member Layout, which holds the template text.
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(pa1);
    Layout->addWidget(htViewer, 1);
    connect(edQty, &QLineEdit::textChanged, this, [this] {
        if (!FLock) Render(daShow);
    });
    connect(cbPicSize, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLock) Render(daShow);
    });
    // Tags count from 0 and actions from 1, since action 0 renders into the window: tag 2 (mail)
    // becomes action 3.
    connect(buVFunc, &QToolButton::clicked, this, [this] { Render(buVFunc->property("tag").toInt() + 1); });
    connect(buClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfoViewer::Render(int32_t Action) {
    // PicSize is shared with the template code, so it is set before the page is built.
    PicSize = cbPicSize->currentIndex();
    // A decimal comma is accepted: the copy passed on has a point, and the field keeps what was
    // typed.
    const std::u16string Text = UStr(edQty->text().replace(u',', u'.'));
    // Rounded, not cut off, because a decimal fraction times kQuantityOne may fall just below the
    // whole number meant.
    const Quantity Persons = static_cast<Quantity>(std::llround(TextFloat(Text.c_str()) * kQuantityOne));
    DishDocument(*htViewer, Layout, Dish, Persons, Action);
}

void TfoViewer::ChooseView(int32_t Tag) {
    buVFunc->setText(ViewCaption(Tag));
    buVFunc->setProperty("tag", Tag);
    buVFunc->setIcon(QIcon(i16_Menu().At(std::min(Tag + 3, i16_Menu().Count() - 1))));
    // The click handler reads the tag, so it has to be set by now. While Show holds the lock,
    // choosing the saved view sends nothing out.
    if (!FLock) buVFunc->click();
}

void TfoViewer::Show(uint32_t DishId, Quantity Persons) {
    Dish = DishId;
    // Without the lock, each control filled below would render the page again and ChooseView would
    // send it out.
    ++FLock;
    pa1->show();
    Layout = GetTemplate(u"dish_browser");
    const TTextPtr Line = FindDish(DishId);
    laQDesc->setText(QStr(PersonsWord(FieldStr(Line, dsDescription), false)));
    if (Persons == 0) Persons = ItemQuantity(Line, dsPersons);
    edQty->setText(QStr(FloatStr(4, static_cast<double>(Persons) / kQuantityOne)));
    // Clamped because a stored value may lie outside the four entries of the box.
    cbPicSize->setCurrentIndex(std::clamp(GetSetting(kPicSizeSetting, 0, 2), 0, 3));
    ChooseView(std::clamp(GetSetting(kViewActionSetting, 0, 0), 0, 2));
    Render(daShow);
    // Released before exec, or the user's changes would not render.
    --FLock;
    exec();
    // exec returns once the window is closed, by whatever way, so both choices are kept each time.
    SetSetting(buVFunc->property("tag").toInt(), kViewActionSetting, 0);
    SetSetting(cbPicSize->currentIndex(), kPicSizeSetting, 0);
}

QString ViewCaption(int32_t Tag) {
    static const char16_t *const Captions[] = {u"Browser", u"Print", u"Mail"};
    // A tag out of range gets the nearest caption: 5 gives "Mail".
    return QStr(Captions[std::clamp(Tag, 0, 2)]);
}

QMenu *MakeViewMenu(QWidget *Owner, std::function<void(int32_t)> Choose, std::function<int32_t()> Current) {
    auto *Menu = new QMenu(Owner);
    for (int32_t Tag = 0; Tag < 3; ++Tag) {
        QAction *A = Menu->addAction(ViewCaption(Tag));
        A->setCheckable(true);
        A->setData(Tag);
        QObject::connect(A, &QAction::triggered, Owner, [Choose, Tag] { Choose(Tag); });
    }
    // Picking a checkable item toggles its own mark, so the marks are set afresh each time the
    // menu opens.
    QObject::connect(Menu, &QMenu::aboutToShow, Owner, [Menu, Current] {
        for (QAction *A : Menu->actions())
            A->setChecked(A->data().toInt() == Current());
    });
    return Menu;
}

void ShowDish(uint32_t DishId, Quantity Persons) {
    if (DishId == 0) {
        DlgError(u"Boek ontbreekt!");
        return;
    }
    // One viewer is reused for every dish. It belongs to the window active when it was made; if
    // that window is destroyed, the viewer goes with it, the QPointer turns null and the next call
    // makes a new one.
    static QPointer<TfoViewer> Viewer;
    if (!Viewer) Viewer = new TfoViewer(QApplication::activeWindow());
    Viewer->Show(DishId, Persons);
}
