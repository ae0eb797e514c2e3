/*
 * Runs the settings dialog, which has no separate confirmation: ShowSettings loads the stored
 * values into the controls, waits for the window to close and writes everything back when
 * something was touched. The controls report changes to Modif1, which FLock silences while values
 * are loaded. The window's reject refuses to close on an unreadable number of persons, so
 * ShowSettings can read the number again afterwards without a check.
 */
#include "windows/settings_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"
#include "kitchen/kitchen.h"
#include "kitchen/shop_list.h"
#include "kitchen/units.h"
#include "online/cloud_mail.h"
#include "online/service.h"
#include "online/web_books.h"
#include "widgets/dialog.h"

namespace {

TFormPlace SettingsPlace{nullptr, 0, 0, 0, 0, psSettings};
constexpr uint32_t kDoubleClickSetting = 2;

// Holds the controls and the mark that something changed; reading and writing the settings is done
// by ShowSettings.
struct TfoConfig : QDialog {
    QComboBox *cbDishDC = new QComboBox;
    QLineEdit *edDefMPQ = new QLineEdit;
    QPlainTextEdit *meInfo = new QPlainTextEdit;
    QCheckBox *cbBooksAU = new QCheckBox(QStringLiteral("Books auto update"));
    QCheckBox *cbWhole = new QCheckBox(QStringLiteral("&Hele stuks op de lijst"));
    QLineEdit *edCount = new QLineEdit;
    QPushButton *buCan = new QPushButton(QStringLiteral("Sluit"));
    // Modif decides whether anything is stored. FLock above zero means the code itself is filling
    // the controls.
    bool Modif = false;
    int FLock = 0;

    TfoConfig() {
        NameWindow(this, "TfoConfig", u"Instellingen");
        resize(415, 304);
        cbDishDC->setObjectName(QStringLiteral("cbDishDC"));
        edDefMPQ->setObjectName(QStringLiteral("edDefMPQ"));
        cbBooksAU->setObjectName(QStringLiteral("cbBooksAU"));
        cbWhole->setObjectName(QStringLiteral("cbWhole"));
        edCount->setObjectName(QStringLiteral("edCount"));
        edCount->setPlaceholderText(QStringLiteral("bijvoorbeeld: krat, tray"));
        edCount->setToolTip(QStringLiteral("uw eigen eenheden die in hele stuks gekocht worden, met komma's ertussen"));
        cbWhole->setToolTip(QStringLiteral("stuks, blikken, pakken en bossen naar boven afgerond op hele: "
                                           "0,33 knolselderij wordt 1; gewichten en inhoud blijven zoals ze zijn"));
        meInfo->setObjectName(QStringLiteral("meInfo"));
        cbDishDC->addItems({QStringLiteral("Bekijken"), QStringLiteral("Bewerken"), QStringLiteral("Beoordeling"),
                            QStringLiteral("Toevoegen aan menu")});
        WidePopup(cbDishDC);
        edDefMPQ->setToolTip(QStringLiteral("leeg: elk gerecht met zijn eigen aantal; bijvoorbeeld 4 of 2,5"));
        meInfo->setReadOnly(true);
        meInfo->setAccessibleName(QStringLiteral("Info"));
        cbBooksAU->setFocusPolicy(Qt::NoFocus);
        auto *Dish = new QGroupBox(QStringLiteral(" Gerecht "));
        auto *Form = new QFormLayout(Dish);
        Form->addRow(BuddyLabel(QStringLiteral("&Dubbelclick lijst gerechten:"), cbDishDC), cbDishDC);
        Form->addRow(BuddyLabel(QStringLiteral("Gerecht aan planning toevoegen, aantal &personen:"), edDefMPQ),
                     edDefMPQ);
        Form->addRow(cbWhole);
        Form->addRow(BuddyLabel(QStringLiteral("Eigen &telbare eenheden:"), edCount), edCount);
        auto *Info = new QGroupBox(QStringLiteral(" Info "));
        auto *IL = new QVBoxLayout(Info);
        IL->addWidget(meInfo);
        auto *Bottom = new QHBoxLayout;
        Bottom->addWidget(cbBooksAU);
        Bottom->addStretch();
        Bottom->addWidget(buCan);
        auto *L = new QVBoxLayout(this);
        L->addWidget(Dish);
        L->addWidget(Info, 1);
        L->addLayout(Bottom);
        buCan->setDefault(true);
        connect(buCan, &QPushButton::clicked, this, &QDialog::reject);
        // The combo box and the edit fields signal changes made by code too, which is why FLock is
        // needed. The check boxes use clicked, which setChecked does not send.
        connect(cbDishDC, &QComboBox::currentIndexChanged, this, [this] { Modif1(); });
        connect(edDefMPQ, &QLineEdit::textChanged, this, [this] { Modif1(); });
        connect(cbBooksAU, &QCheckBox::clicked, this, [this] { Modif1(); });
        connect(cbWhole, &QCheckBox::clicked, this, [this] { Modif1(); });
        connect(edCount, &QLineEdit::textChanged, this, [this] { Modif1(); });
    }
    void Modif1() {
        if (!FLock) Modif = true;
    }
    // Every way of closing keeps the changes; a number of persons that cannot be read keeps the window open.
    void reject() override {
        Quantity Persons = 0;
        // The number is tested only after a change, so an untouched window can be closed whatever
        // was stored. The close button, Escape and the window frame all pass through here.
        if (Modif && !ReadTypedQuantity(UStr(edDefMPQ->text()), Persons)) {
            DlgError(LastError);
            edDefMPQ->setFocus();
            return;
        }
        QDialog::reject();
    }
};

// Empty when the service offers no list page. Otherwise the address, or a note that it becomes
// known with the first cloud copy.
std::u16string InfoText() {
    if (ServiceParams.slist_htm_url.empty()) return {};
    // The service names the page's address when it receives the list; before that it is not known here.
    return u"Online shoplist: " + (CloudListAddress.empty()
                                       ? std::u16string(u"(bekend na de eerste cloud kopie van de shoplijst)")
                                       : CloudListAddress);
}

} // namespace

bool ShowSettings() {
    auto *W = static_cast<TfoConfig *>(FormGet(SettingsPlace, [] { return new TfoConfig; }));
    ++W->FLock;
    const TTextPtr Persons = GetSettingText(kSettingDefaultPersons, 0);
    // No stored number leaves the box empty, which means each dish keeps its own number of
    // persons.
    W->edDefMPQ->setText(Persons ? QStr(TypedQuantityText(ItemQuantity(Persons, 0))) : QString());
    // A stored value outside the four choices is pulled to the nearest one: 7 selects the last, -1
    // the first.
    W->cbDishDC->setCurrentIndex(std::clamp(GetSetting(kDoubleClickSetting, 0, 0), 0, 3));
    // The setting is stored inverted: 0, which is also the default asked for here, means updates
    // are on. The write below inverts it again.
    W->cbBooksAU->setChecked(GetSetting(kUpdateSetting, 0, 0) == 0);
    // Outside developer mode the box is hidden but still filled, so storing writes back the choice
    // that was loaded.
    W->cbBooksAU->setVisible(DeveloperMode);
    W->cbWhole->setChecked(WholePieces);
    W->edCount->setText(QStr(OwnCountableUnits));
    // Cleared after the last control that reports a change is filled, so that from here on Modif
    // stands for the user's changes.
    W->Modif = false;
    W->meInfo->setPlainText(QStr(InfoText()));
    --W->FLock;
    W->exec();
    // Read from the window before FormRelease gives it up.
    const bool Changed = W->Modif;
    if (Changed) {
        Quantity Q = 0;
        ReadTypedQuantity(UStr(W->edDefMPQ->text()), Q); // checked when the window closed
        SetSettingText(QuantityStr(Q), kSettingDefaultPersons, 0);
        SetSetting(W->cbDishDC->currentIndex(), kDoubleClickSetting, 0);
        SetSetting(W->cbBooksAU->isChecked() ? 0 : 1, kUpdateSetting, 0);
        // The running program uses the variable and the next start the setting, so both are
        // written. The countable units go the same way.
        WholePieces = W->cbWhole->isChecked();
        SetSetting(WholePieces ? 1 : 0, kSettingWholePieces, 0);
        // Separators of the stored form would split the setting: typed text never carries them.
        OwnCountableUnits = ControlsToSpaces(UStr(W->edCount->text().trimmed()), false);
        SetSettingText(OwnCountableUnits, kSettingCountableUnits, 0);
        if (!SaveSettings(false)) DlgError(LastError);
    }
    FormRelease(SettingsPlace);
    return Changed;
}
