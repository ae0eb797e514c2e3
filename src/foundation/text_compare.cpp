/*
 * Orders, searches and matches zero-terminated UTF-16 text by per-unit weights. Two tables are
 * built at compile time; NextWeight steps over units of weight 0, CompareFrom pairs the weights of
 * two texts, and TextCompare runs that once or from successive start positions. FieldCompare and
 * MatchAllWords add the walks over list elements, words and parts, relying on a comparison ending
 * at a code unit 0-3, so that a separator closes an element just as the end of the text does. The
 * case functions at the end do not use the tables.
 */
#include "foundation/text_compare.h"

#include <cmath>

#include "foundation/fields.h"
#include "foundation/numbers.h"

namespace {

using TTable = std::array<uint16_t, 256>;

// Accented letters keep their own values here, so é (E9h) and É (C9h) differ, while a and A both
// weigh 41h.
constexpr TTable MakePlain() {
    TTable T{};
    for (int C = 0; C < 256; ++C)
        T[C] = static_cast<uint16_t>(C);
    for (int C = 0; C < 32; ++C)
        T[C] = 0;
    for (int C : {int('['), int('\\'), int(']'), int('^'), 0x7F})
        T[C] = 0;
    for (int C = 'a'; C <= 'z'; ++C)
        T[C] = static_cast<uint16_t>(C - 32);
    return T;
}

// Letter folding of C0h-FFh: one row per target letter, listing the codes that fold to it.
struct TFold {
    char Target;
    std::array<uint8_t, 14> Codes; // 0 ends a row
};
constexpr TFold kFolds[] = {
    {'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}},
    {'C', {0xC7, 0xE7}},
    {'E', {0xC8, 0xC9, 0xCA, 0xCB, 0xE8, 0xE9, 0xEA, 0xEB}},
    {'I', {0xCC, 0xCD, 0xCE, 0xCF, 0xEC, 0xED, 0xEE, 0xEF}},
    {'D', {0xD0, 0xF0}},
    {'N', {0xD1, 0xF1}},
    {'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8}},
    {'U', {0xD9, 0xDA, 0xDB, 0xDC, 0xF9, 0xFA, 0xFB, 0xFC}},
    {'Y', {0xDD, 0xFD, 0xFF}},
    {'S', {0xDF}},
};

// A folded letter weighs as one unit: ß counts as a single S, so "Straße" equals "Strase" but not
// "Strasse".
constexpr TTable MakeLoose() {
    TTable T{};
    for (int C = '0'; C <= '9'; ++C)
        T[C] = static_cast<uint16_t>(C);
    for (int C = 'A'; C <= 'Z'; ++C)
        T[C] = static_cast<uint16_t>(C);
    for (int C = 'a'; C <= 'z'; ++C)
        T[C] = static_cast<uint16_t>(C - 32);
    T['_'] = '_';
    // Everything else below C0h, and the signs and thorns above it, stays 0 (skipped).
    for (const TFold &F : kFolds)
        for (uint8_t C : F.Codes)
            if (C) T[C] = static_cast<uint16_t>(F.Target);
    return T;
}

// Next weighted unit at or after P; 0 when the text ends (a code unit 0-3). P is left on that unit.
inline uint32_t NextWeight(TTextPtr &P, bool Loose) {
    // The loop needs no bound, since each text has an end unit and that unit is never stepped
    // over; a further call returns 0 again.
    for (;; ++P) {
        const char16_t C = *P;
        if (C <= 3) return 0;
        const uint32_t W = CompareWeight(C, Loose);
        if (W) return W;
    }
}

// Order of Key against Text from their current positions; with Prefix, 0 as soon as Key runs out.
int32_t CompareFrom(TTextPtr K, TTextPtr T, bool Loose, bool Prefix) {
    for (;;) {
        const uint32_t A = NextWeight(K, Loose);
        const uint32_t B = NextWeight(T, Loose);
        // Key is tested first, so with Prefix an exhausted or empty Key matches whatever is left:
        // "AB" against "ABC" gives 0 there, but -1 as an order.
        if (A == 0) return (Prefix || B == 0) ? 0 : -1;
        if (B == 0) return 1;
        if (A != B) return A < B ? -1 : 1;
        ++K, ++T;
    }
}

const char16_t kEmpty[1] = {0};

} // namespace

// Constant expressions fill both tables, so they are ready before any static constructor elsewhere
// compares text.
const std::array<uint16_t, 256> PlainTable = MakePlain();
const std::array<uint16_t, 256> LooseTable = MakeLoose();

int32_t TextCompare(TTextPtr Key, TTextPtr Text, bool Loose, int32_t Mode) {
    if (!Key) Key = kEmpty;
    if (!Text) Text = kEmpty;
    if (Mode == cmContains) {
        for (TTextPtr Start = Text;; ++Start) {
            // Tried on the end unit too, so a Key without weighted units is found even in an empty
            // Text.
            if (CompareFrom(Key, Start, Loose, true) == 0) return 0;
            if (*Start <= 3) return 1;
        }
    }
    return CompareFrom(Key, Text, Loose, Mode == cmPrefix);
}

static int32_t CompareValue(TTextPtr Value, const TFieldKey &Key, int32_t Kind) {
    switch (Kind) {
    case fcText:
        return TextCompare(Key.Text, Value, false, cmOrder);
    case fcLoose:
        return TextCompare(Key.Text, Value, true, cmOrder);
    case fcInt: {
        int32_t N = 0;
        TTextPtr P = Value;
        ParseInt(P, N);
        // The difference of two 32-bit numbers may not fit in 32 bits; keep its sign.
        const int64_t D = static_cast<int64_t>(Key.Int) - N;
        // Key.Int 2000000000 against -2000000000 gives 4000000000, returned as INT32_MAX.
        return D > INT32_MAX ? INT32_MAX : D < INT32_MIN ? INT32_MIN : static_cast<int32_t>(D);
    }
    case fcFloat: {
        double X = 0;
        TTextPtr P = Value;
        ParseFloat(P, X);
        if (Key.Number < X) return -1;
        if (Key.Number == X) return 0;
        return 1; // greater, or unordered
    }
    default:
        return -1;
    }
}

// For the text kinds a Sep other than 0 must be a code unit 1-3, because TextCompare ends an
// element nowhere else.
int32_t FieldCompare(TTextPtr Line, const TFieldKey &Key, int32_t Field, char16_t Sep, int32_t Kind) {
    if (!Line) return -1;
    TTextPtr P = FieldPtr(Line, Field, 0);
    for (;;) {
        const int32_t R = CompareValue(P, Key, Kind);
        if (R == 0 || Sep == 0) return R;
        if (!SkipTo(P, Sep)) return R;
    }
}

// Words "ab", "cd" match the parts "xcd", "zab": each word starts again at the first part, and no
// match spans two parts.
bool MatchAllWords(TTextPtr Text, TTextPtr Words, bool Loose) {
    if (!Words) return true;
    if (!Text) Text = kEmpty;
    TTextPtr W = Words;
    for (;;) {
        bool Found = false;
        for (TTextPtr Part = Text;;) {
            if (TextCompare(W, Part, Loose, cmContains) == 0) {
                Found = true;
                break;
            }
            while (*Part > 3)
                ++Part;
            if (*Part == 0) break;
            ++Part;
        }
        if (!Found) return false;
        if (!SkipTo(W, kFieldSep)) return true;
    }
}

std::u16string WordsToFields(TTextPtr S) {
    std::u16string R;
    if (!S) return R;
    for (TTextPtr P = S; *P >= 32;) {
        while (*P == u' ')
            ++P;
        // Trailing blanks end here, before a separator is added, so "ab  cd " gives two fields and
        // no empty third.
        if (*P < 32) break;
        if (!R.empty()) R.push_back(kFieldSep);
        while (*P > 32)
            R.push_back(*P++);
    }
    return R;
}

char16_t UpCase(char16_t C) {
    if (C >= u'a' && C <= u'z') return static_cast<char16_t>(C - 32);
    // Latin-1: a grave .. thorn, except the division sign; y diaeresis has its capital outside Latin-1.
    if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return static_cast<char16_t>(C - 32);
    if (C == 0xFF) return 0x178;
    return C;
}

char16_t LowCase(char16_t C) {
    if (C >= u'A' && C <= u'Z') return static_cast<char16_t>(C + 32);
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return static_cast<char16_t>(C + 32);
    return C;
}

std::u16string LowerText(std::u16string_view S) {
    std::u16string R(S);
    for (char16_t &C : R)
        C = LowCase(C);
    return R;
}

bool FindFieldNoCase(std::u16string_view Name, TTextPtr Line, int32_t &Index) {
    Index = -1;
    if (!Line) return false;
    TTextPtr P = Line;
    for (int32_t I = 0;; ++I) {
        const size_t Len = LenTo(P, kFieldSep);
        // Lengths are compared first, so a field that merely begins with Name is passed over.
        if (Len == Name.size()) {
            size_t K = 0;
            while (K < Len && UpCase(P[static_cast<ptrdiff_t>(K)]) == UpCase(Name[K]))
                ++K;
            if (K == Len) {
                Index = I;
                return true;
            }
        }
        if (!SkipTo(P, kFieldSep)) return false;
    }
}
