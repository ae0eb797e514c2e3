/*
 * Measures and copies UTF-16 texts and converts them from and to bytes in UTF-8, Latin-1 and code
 * page 1252. Bad input is not reported as an error: the UTF-8 conversions put U+FFFD in its place.
 * FileBytesToText builds on that, trying UTF-8 first and taking a replacement character as the
 * sign to read the bytes as code page 1252. The functions share no changing state.
 */
#include "foundation/text.h"

// Counts code units without the closing zero, so a character outside the basic plane counts as
// two; nil gives 0.
size_t TextLen(TTextPtr P) {
    if (!P) return 0;
    size_t N = 0;
    while (P[N] != 0)
        ++N;
    return N;
}

std::u16string TextStr(TTextPtr P) {
    return TextStr(P, TextLen(P));
}

std::u16string TextStr(TTextPtr P, size_t Len) {
    std::u16string S(Len, u'\0');
    // The test lets a nil P with length 0 give an empty text. Otherwise P must have Len units to
    // read, since a zero among them does not stop the copy.
    if (Len) std::memcpy(S.data(), P.Bytes(), 2 * Len);
    return S;
}

static constexpr char16_t kReplacement = 0xFFFD;

std::u16string Utf8ToText(std::string_view S) {
    std::u16string R;
    // Enough for all input: no byte gives more than one unit, and four bytes give at most two.
    R.reserve(S.size());
    size_t I = 0;
    const size_t N = S.size();
    while (I < N) {
        const unsigned char C = static_cast<unsigned char>(S[I]);
        if (C < 0x80) {
            R.push_back(C);
            ++I;
            continue;
        }
        int More;
        // Min is the lowest code point that needs this many bytes. It rejects longer spellings of
        // smaller values, such as C0 80 for 0.
        uint32_t Cp, Min;
        if ((C & 0xE0) == 0xC0) {
            More = 1, Cp = C & 0x1F, Min = 0x80;
        } else if ((C & 0xF0) == 0xE0) {
            More = 2, Cp = C & 0x0F, Min = 0x800;
        } else if ((C & 0xF8) == 0xF0) {
            More = 3, Cp = C & 0x07, Min = 0x10000;
        } else {
            R.push_back(kReplacement);
            ++I;
            continue;
        }
        size_t J = I + 1;
        int Got = 0;
        while (Got < More && J < N && (static_cast<unsigned char>(S[J]) & 0xC0) == 0x80) {
            Cp = (Cp << 6) | (static_cast<unsigned char>(S[J]) & 0x3F);
            ++J, ++Got;
        }
        if (Got < More || Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) {
            R.push_back(kReplacement);
            // A sequence cut short resumes at the byte that broke it, so E2 82 41 gives one U+FFFD
            // and then "A". A complete but invalid one is skipped whole.
            I = (Got < More) ? J : I + 1 + More;
            continue;
        }
        if (Cp >= 0x10000) {
            // Example: 1F600h less 10000h is F600h; its upper bits 3Dh give D83Dh and its low ten
            // bits 200h give DE00h.
            Cp -= 0x10000;
            R.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
            R.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
        } else {
            R.push_back(static_cast<char16_t>(Cp));
        }
        I = J;
    }
    return R;
}

std::string TextToUtf8(std::u16string_view S) {
    std::string R;
    R.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        uint32_t Cp = S[I];
        if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
            // The reverse of the split in Utf8ToText: D83Dh and DE00h give 10000h + F400h + 200h =
            // 1F600h. The second unit is used up here as well.
            Cp = 0x10000 + ((Cp - 0xD800) << 10) + (S[I + 1] - 0xDC00);
            ++I;
        } else if (Cp >= 0xD800 && Cp <= 0xDFFF) {
            // Half a pair has no valid UTF-8 form, so it is written as U+FFFD and does not survive
            // a round trip.
            Cp = kReplacement;
        }
        if (Cp < 0x80) {
            R.push_back(static_cast<char>(Cp));
        } else if (Cp < 0x800) {
            R.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
            R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else if (Cp < 0x10000) {
            // Example: 20ACh gives E2 from its top four bits, 82 from the middle six and AC from
            // the last six.
            R.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
            R.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else {
            R.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
            R.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
            R.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            R.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        }
    }
    return R;
}

namespace {

// Code page 1252 where it differs from Latin-1; 0 for the five unused bytes, read as themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

// Byte 80h gives 20ACh; a byte outside 80h to 9Fh keeps its value, as in Latin-1.
char16_t Cp1252Char(unsigned char B) {
    return B >= 0x80 && B < 0xA0 && kCp1252High[B - 0x80] ? kCp1252High[B - 0x80] : B;
}

std::u16string Cp1252ToText(std::string_view S) {
    std::u16string R(S.size(), u'\0');
    for (size_t I = 0; I < S.size(); ++I)
        R[I] = Cp1252Char(static_cast<unsigned char>(S[I]));
    return R;
}

std::u16string FileBytesToText(std::string_view S) {
    // The byte order mark settles the matter: it is dropped and the rest is read as UTF-8, even
    // where that leaves replacement characters.
    if (S.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToText(S.substr(3));
    std::u16string U = Utf8ToText(S);
    // A replacement character the file did not hold itself: the bytes are no UTF-8.
    if (U.find(u'\uFFFD') == std::u16string::npos || S.find("\xEF\xBF\xBD") != std::string_view::npos) return U;
    // A text with a lone E9h byte ends here: as UTF-8 it gave U+FFFD, in code page 1252 it is
    // U+00E9.
    return Cp1252ToText(S);
}

std::u16string Latin1ToText(std::string_view S) {
    std::u16string R(S.size(), u'\0');
    for (size_t I = 0; I < S.size(); ++I)
        R[I] = static_cast<unsigned char>(S[I]);
    return R;
}
