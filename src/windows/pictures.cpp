/*
 * Recognises, decodes and encodes pictures, lets the user choose a picture file, and shows a
 * picture scaled to its room. Decoding from bytes, Base64 or a chosen file goes through
 * LoadPictureFromStream, which leaves the reason of a failure in LastError. The folder of the last
 * choice is shared by all choosers.
 */
#include "windows/pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QMenu>
#include <QToolButton>

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "widgets/dialog.h"

bool LoadPictureFromStream(QImage &Picture, const void *Data, size_t Size) {
    Picture = QImage();
    const TPictureFormat Format = PictureFormatOf(Data, Size);
    if (Format == TPictureFormat::None) {
        LastError = u"Unrecognized picture stream";
        return false;
    }
    // Indexed by the value of TPictureFormat, so the order has to follow that enumeration; the
    // empty first name belongs to None, which has returned already.
    static const char *const Names[] = {"", "bmp", "ico", "jpg", "png", "gif", "tiff", "wmf"};
    QByteArray Bytes(static_cast<const char *>(Data), static_cast<qsizetype>(Size));
    QBuffer Buffer(&Bytes);
    QImageReader Reader(&Buffer, Names[static_cast<int>(Format)]);
    if (Reader.read(&Picture)) return true;
    LastError = u"Picture error: " + Reader.errorString().toStdU16String();
    // A failed read may leave part of a picture behind, so it is emptied again.
    Picture = QImage();
    return false;
}

std::u16string PictureToBase64(const QImage &Picture, const char *Format) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    if (Picture.isNull() || !Picture.save(&Buffer, Format)) return {};
    return StreamToBase64(Bytes.constData(), static_cast<size_t>(Bytes.size()));
}

bool Base64ToPicture(std::u16string_view Text, QImage &Picture) {
    std::string Bytes;
    Base64ToStream(Text, Bytes);
    return LoadPictureFromStream(Picture, Bytes.data(), Bytes.size());
}

namespace {

// Where the last picture was chosen, for every picture chooser of this run.
std::u16string PicturePath;

const char16_t kPictureFilter[] =
    u"All images|*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.png;*.ico|JPEG images|*.jpg;*.jpeg|TIFF images|*.tif;*.tiff|"
    u"GIF images|*.gif|Icons|*.ico;*.png|Bitmaps|*.bmp|Any file|*.*";

} // namespace

bool ChoosePictureFile(std::u16string_view Title, std::u16string &Type, std::u16string &Data, QImage &Picture) {
    std::u16string Path = PicturePath;
    if (!DlgOpenFile(Path, Title, kPictureFilter, false)) return false;
    PicturePath = ExtractFilePath(Path);
    TMemPtr Bytes;
    size_t Size = 0;
    // Decoded into a local picture first, so that the caller's Type, Data and Picture stay
    // untouched when the file is refused.
    QImage Read;
    if (!LoadFileToMem(Bytes, Size, Path)) {
        DlgError(LastError);
        return false;
    }
    if (!LoadPictureFromStream(Read, Bytes.get(), Size)) {
        DlgError(u"Afbeelding kan niet gelezen worden: " + ExtractFileName(Path) +
                 (LastError.empty() ? std::u16string() : u"\r\n" + LastError));
        return false;
    }
    std::u16string Ext = ExtractFileExt(Path);
    // "Foto.JPG" gives ".JPG", then "JPG" and at last "jpg". A name without extension is stored as
    // "png"; decoding goes by the bytes, not by this name.
    if (!Ext.empty()) Ext.erase(0, 1);
    for (char16_t &C : Ext)
        if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
    Type = Ext.empty() ? std::u16string(u"png") : Ext;
    // The file's own bytes are kept, not the decoded picture saved again, so nothing is lost in
    // quality.
    Data = StreamToBase64(Bytes.get(), Size);
    Picture = Read;
    return true;
}

void PictureButton(QToolButton *Button, const QString &Text, std::function<void()> Load, std::function<void()> Clear) {
    Button->setText(Text);
    Button->setPopupMode(QToolButton::MenuButtonPopup);
    auto *Menu = new QMenu(Button);
    // Load is copied here because the click at the end needs it too; only that last use may move
    // it.
    Menu->addAction(QStringLiteral("Afbeelding laden"), Button, Load);
    Menu->addAction(QStringLiteral("Wissen"), Button, std::move(Clear));
    Button->setMenu(Menu);
    MenuByKeys(Button);
    Button->setToolTip(QStringLiteral("een afbeelding laden; Alt+Omlaag voor het menu (wissen)"));
    QObject::connect(Button, &QToolButton::clicked, Button, std::move(Load));
}

TPictureView::TPictureView() {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(64, 48);
    // With Ignored the layout alone sets the size; otherwise the pixmap's size would count as a
    // wish and a large picture would push the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFrameShape(QFrame::StyledPanel);
    setText(QStringLiteral("Geen afbeelding"));
}

void TPictureView::SetPicture(const QImage &Picture) {
    FPicture = Picture;
    Scale();
}

void TPictureView::resizeEvent(QResizeEvent *Event) {
    QLabel::resizeEvent(Event);
    Scale();
}

// Scales from the full FPicture each time, so repeated resizing does not blur it. A picture of 800
// by 600 in a room of 400 by 400 becomes 400 by 300; one of 200 by 100 is shown as it is, not
// enlarged.
void TPictureView::Scale() {
    if (FPicture.isNull()) {
        setPixmap(QPixmap());
        setText(QStringLiteral("Geen afbeelding"));
        return;
    }
    const QSize Room = contentsRect().size();
    QImage Shown = FPicture.width() > Room.width() || FPicture.height() > Room.height()
                       ? FPicture.scaled(Room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : FPicture;
    setPixmap(QPixmap::fromImage(Shown));
}
