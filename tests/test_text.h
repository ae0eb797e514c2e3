// Test texts: the characters ¹ ² ³ stand for the separator code units 1, 2 and 3, so that tables read like the
// lines they describe.
#pragma once

#include <string>
#include <string_view>

#include "foundation/text.h"

inline std::u16string T(std::string_view Utf8) {
    std::u16string S = Utf8ToText(Utf8);
    for (char16_t &C : S) {
        if (C == 0xB9)
            C = 1;
        else if (C == 0xB2)
            C = 2;
        else if (C == 0xB3)
            C = 3;
    }
    return S;
}

inline std::string U8(std::u16string_view S) {
    std::u16string R(S);
    for (char16_t &C : R) {
        if (C == 1)
            C = 0xB9;
        else if (C == 2)
            C = 0xB2;
        else if (C == 3)
            C = 0xB3;
    }
    return TextToUtf8(R);
}

inline std::string U8(TTextPtr P) {
    return U8(TextStr(P));
}
