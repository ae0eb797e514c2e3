/*
 * Encodes a short text as a square grid of dark and light modules with the qrencode library and
 * copies the grid out, so that the library's own memory can be freed here.
 */
#include "documents/qr_code.h"

#include <qrencode.h>

TQrCode MakeQrCode(std::string_view Utf8Text) {
    TQrCode Code;
    if (Utf8Text.empty()) return Code;
    QRcode *Q = QRcode_encodeData(static_cast<int>(Utf8Text.size()),
                                  reinterpret_cast<const unsigned char *>(Utf8Text.data()), 0, QR_ECLEVEL_M);
    if (!Q) return Code;
    Code.Size = Q->width;
    Code.Dark.resize(static_cast<size_t>(Q->width) * static_cast<size_t>(Q->width));
    for (size_t K = 0; K < Code.Dark.size(); ++K)
        Code.Dark[K] = Q->data[K] & 1; // the lowest bit is the module's colour
    QRcode_free(Q);
    return Code;
}
