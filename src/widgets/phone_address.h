// Where the phone finds the list: the message of a cloud copy with the address as text to copy and as a QR code to
// point the phone's camera at.
#pragma once

#include <string_view>

#include <QImage>

#include "documents/qr_code.h"

// The code drawn black on white with its quiet zone, ModulePixels per module: a phone's camera reads it on a dark
// desktop too.
QImage QrImage(const TQrCode &Code, int ModulePixels);
// Shows Text and, when Address is not empty, the address and its code; modal.
void DlgPhoneAddress(std::u16string_view Text, std::u16string_view Address);
