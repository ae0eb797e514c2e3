// Pictures between the data files' Base64 text, byte streams and QImage.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QImage>

// Decodes Data into Picture by the format its first bytes name; false with "Unrecognized picture stream" for an
// unknown signature, or with the decoder's complaint.
bool LoadPictureFromStream(QImage &Picture, const void *Data, size_t Size);
// Picture saved in Format ("png", "jpg", ...) as Base64 lines of 76 characters; empty when it cannot be saved.
std::u16string PictureToBase64(const QImage &Picture, const char *Format);
bool Base64ToPicture(std::u16string_view Text, QImage &Picture);
