#include "windows/pictures.h"

#include <QBuffer>
#include <QImageReader>

#include "documents/html.h"
#include "foundation/last_error.h"

bool LoadPictureFromStream(QImage &Picture, const void *Data, size_t Size) {
    Picture = QImage();
    const TPictureFormat Format = PictureFormatOf(Data, Size);
    if (Format == TPictureFormat::None) return false;
    static const char *const Names[] = {"", "bmp", "ico", "jpg", "png", "gif", "tiff", "wmf"};
    QByteArray Bytes(static_cast<const char *>(Data), static_cast<qsizetype>(Size));
    QBuffer Buffer(&Bytes);
    QImageReader Reader(&Buffer, Names[static_cast<int>(Format)]);
    if (Reader.read(&Picture)) return true;
    LastError = u"Picture error: " + Reader.errorString().toStdU16String();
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
