/*
 * Shows a modal window with a text and, when an address is given, that address as a QR code and as
 * a read-only field with a copy button. DlgPhoneAddress encodes the address, QrImage turns the
 * code into a picture, and the call returns when the window closes. The layouts make the window
 * the parent of the widgets, so they are deleted with it.
 */
#include "widgets/phone_address.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/text.h"
#include "widgets/dialog.h"

namespace {
constexpr int kQuietZone = 4; // modules of white around the code, as readers expect
}

// Each dark module becomes a square of ModulePixels on white. Size 25 at 7 pixels gives (25 + 8) *
// 7 = 231 pixels a side, with a border of 28.
QImage QrImage(const TQrCode &Code, int ModulePixels) {
    const int Side = (Code.Size + 2 * kQuietZone) * ModulePixels;
    QImage Image(Side, Side, QImage::Format_RGB32);
    Image.fill(Qt::white);
    for (int Y = 0; Y < Code.Size; ++Y)
        for (int X = 0; X < Code.Size; ++X)
            if (Code.At(X, Y))
                for (int J = 0; J < ModulePixels; ++J)
                    for (int I = 0; I < ModulePixels; ++I)
                        Image.setPixel((X + kQuietZone) * ModulePixels + I, (Y + kQuietZone) * ModulePixels + J,
                                       qRgb(0, 0, 0));
    return Image;
}

void DlgPhoneAddress(std::u16string_view Text, std::u16string_view Address) {
    // Without a parent: the window active now may be one that is closing (the list window after "CloudSync"), and its
    // deletion must not take this one along.
    QDialog D;
    NameWindow(&D, "TfoPhoneAddress", u"Lijst op de telefoon");
    auto *L = new QVBoxLayout(&D);
    auto *Said = new QLabel(
        QString::fromStdU16String(std::u16string(Text)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Said->setObjectName(QStringLiteral("laText"));
    Said->setWordWrap(true);
    Said->setTextInteractionFlags(Qt::TextSelectableByMouse);
    L->addWidget(Said);
    auto *Ok = new QPushButton(QStringLiteral("Ok"));
    if (!Address.empty()) {
        const TQrCode Code = MakeQrCode(TextToUtf8(Address));
        // Without a code the picture is left out, but the address can still be read and copied.
        if (Code.Size > 0) {
            auto *Picture = new QLabel;
            Picture->setObjectName(QStringLiteral("laCode"));
            Picture->setAlignment(Qt::AlignCenter);
            // Modules get a whole number of pixels, so all are equally large: 240 / 33 gives 7 for
            // size 25. The minimum of 3 lets a large code grow beyond 240 pixels.
            Picture->setPixmap(QPixmap::fromImage(QrImage(Code, std::max(3, 240 / (Code.Size + 2 * kQuietZone)))));
            Picture->setAccessibleName(QStringLiteral("QR-code van het adres op de telefoon"));
            Picture->setToolTip(QStringLiteral("richt de camera van de telefoon op de code"));
            L->addWidget(Picture);
        }
        auto *Row = new QHBoxLayout;
        auto *Field = new QLineEdit(QString::fromStdU16String(std::u16string(Address)));
        Field->setObjectName(QStringLiteral("edAddress"));
        Field->setReadOnly(true);
        Field->setAccessibleName(QStringLiteral("Adres op de telefoon"));
        // The whole address in view where the screen allows, read from its start.
        Field->setMinimumWidth(std::clamp(Field->fontMetrics().horizontalAdvance(Field->text()) + 24, 360, 640));
        // A line edit puts its cursor behind the text it is given, which would scroll a long
        // address to its end.
        Field->setCursorPosition(0);
        auto *Copy = new QPushButton(QStringLiteral("&Kopiëren"));
        Copy->setObjectName(QStringLiteral("buCopy"));
        Copy->setToolTip(QStringLiteral("het adres naar het klembord"));
        QObject::connect(Copy, &QPushButton::clicked, Field,
                         [Field] { QApplication::clipboard()->setText(Field->text()); });
        Row->addWidget(Field, 1);
        Row->addWidget(Copy);
        L->addLayout(Row);
    }
    L->addLayout(OkCancelRow(Ok, nullptr));
    // Done after the row is in the window's layout, as a button becomes the default of the dialog
    // it belongs to.
    Ok->setDefault(true);
    Ok->setFocus();
    QObject::connect(Ok, &QPushButton::clicked, &D, &QDialog::accept);
    // The size must be final before the window is centred by it.
    D.adjustSize();
    CenterOnOwner(&D);
    D.exec();
}
