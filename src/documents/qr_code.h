// A QR code of a short text, such as the address of the phone list to open with a phone's camera.
#pragma once

#include <string_view>
#include <vector>

struct TQrCode {
    int Size = 0;           // modules per side; 0 when the text could not be coded
    std::vector<bool> Dark; // Size x Size, row by row
    bool At(int X, int Y) const {
        return Dark[static_cast<size_t>(Y) * static_cast<size_t>(Size) + static_cast<size_t>(X)];
    }
};

// The code of Utf8Text at error correction level M (readable with some of it smudged or in glare); the quiet zone
// of four modules around it is the drawer's.
TQrCode MakeQrCode(std::string_view Utf8Text);
