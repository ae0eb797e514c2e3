/*
 * Walks a line by pointer, without copying, and copies or parses text only at the position
 * reached. FieldPtr skips fields, then items, and the string and number readers start from its
 * result. The scans go on while a code unit is greater than the separator: as 0 < 1 < 2 < 3, a
 * search for an inner level also stops at an outer separator or at the end of the line.
 */
#include "foundation/fields.h"

#include "foundation/numbers.h"

// With Sep = 2 and the units "ab", 1, "c", P stops on the 1 and the result is false; with "ab", 2,
// "c" it ends on "c". P moves even on failure.
bool SkipTo(TTextPtr &P, char16_t Sep) {
    if (!P) return false;
    while (*P > Sep)
        ++P;
    if (*P != Sep) return false;
    ++P;
    return true;
}

size_t LenTo(TTextPtr P, char16_t Sep) {
    if (!P) return 0;
    size_t N = 0;
    while (P[N] > Sep)
        ++N;
    return N;
}

bool SkipFields(TTextPtr &P, int32_t N) {
    for (int32_t I = 0; I < N; ++I)
        if (!SkipTo(P, kFieldSep)) return false;
    return true;
}

// Items stop at any code unit below 2, so that they never run past the end of their field.
bool SkipItems(TTextPtr &P, int32_t N) {
    for (int32_t I = 0; I < N; ++I)
        if (!SkipTo(P, kItemSep)) return false;
    return true;
}

TTextPtr FieldPtr(TTextPtr Text, int32_t Field, int32_t Item) {
    if (!Text || Field < 0) return Text;
    TTextPtr P = Text;
    // Neither result is needed: when the line is too short P rests on the 0, where SkipItems stops
    // at once, so a missing field reads as empty. A negative Item runs no loop and leaves P at the
    // start of the field.
    SkipFields(P, Field);
    SkipItems(P, Item);
    return P;
}

std::u16string FieldStr(TTextPtr Text, int32_t Field) {
    if (Field < 0) return TextStr(Text);
    TTextPtr P = FieldPtr(Text, Field, 0);
    return TextStr(P, LenTo(P, kFieldSep));
}

std::u16string ItemStr(TTextPtr Text, int32_t Field, int32_t Item) {
    if (Field < 0) return TextStr(Text);
    if (Item < 0) return FieldStr(Text, Field);
    TTextPtr P = FieldPtr(Text, Field, Item);
    return TextStr(P, LenTo(P, kItemSep));
}

static int32_t IntAt(TTextPtr P) {
    int32_t N = 0;
    return ParseInt(P, N) ? N : 0;
}

static double FloatAt(TTextPtr P) {
    double X = 0;
    return ParseFloat(P, X) ? X : 0;
}

int32_t FieldInt(TTextPtr Text, int32_t Field) {
    return IntAt(FieldPtr(Text, Field, 0));
}
int32_t ItemInt(TTextPtr Text, int32_t Field, int32_t Item) {
    return IntAt(FieldPtr(Text, Field, Item));
}
int32_t TextInt(TTextPtr Text) {
    return IntAt(Text);
}
double FieldFloat(TTextPtr Text, int32_t Field) {
    return FloatAt(FieldPtr(Text, Field, 0));
}
double ItemFloat(TTextPtr Text, int32_t Field, int32_t Item) {
    return FloatAt(FieldPtr(Text, Field, Item));
}
double TextFloat(TTextPtr Text) {
    return FloatAt(Text);
}

int32_t FieldCount(TTextPtr Text) {
    if (!Text || *Text == 0) return 0;
    int32_t N = 1;
    for (TTextPtr P = Text; *P; ++P)
        if (*P == kFieldSep) ++N;
    return N;
}

int32_t ItemCount(TTextPtr Text, int32_t Field) {
    TTextPtr P = FieldPtr(Text, Field < 0 ? 0 : Field, 0);
    // Covers both the end of the line and a separator 1 that follows at once, so an empty field
    // has 0 items, while a field holding a single 2 has 2.
    if (!P || *P <= kFieldSep) return 0;
    int32_t N = 1;
    for (; *P > kFieldSep; ++P)
        if (*P == kItemSep) ++N;
    return N;
}

size_t TrimmedLen(TTextPtr Text, size_t Len) {
    while (Len > 0 && Text[static_cast<ptrdiff_t>(Len) - 1] >= kFieldSep &&
           Text[static_cast<ptrdiff_t>(Len) - 1] <= kSubItemSep)
        --Len;
    return Len;
}

size_t TrimmedLen(TTextPtr Text) {
    return TrimmedLen(Text, TextLen(Text));
}

size_t TrimmedLen(std::u16string_view Text) {
    // A view may carry a 0 code unit: the line ends there, as it would in a container.
    const size_t N = Text.find(u'\0');
    return TrimmedLen(TTextPtr(Text.data()), N == std::u16string_view::npos ? Text.size() : N);
}

std::u16string TrimmedStr(TTextPtr Text) {
    return TextStr(Text, TrimmedLen(Text));
}

std::u16string DemoteSeparators(TTextPtr Text) {
    std::u16string S = TrimmedStr(Text);
    // One pass raises each unit at most once, so a 1 becomes 2 and not 3. A 3 already there stays
    // 3 and can no longer be told from a raised 2.
    for (char16_t &C : S)
        if (C == kFieldSep || C == kItemSep) ++C;
    return S;
}

std::u16string PrependField(std::u16string_view First, TTextPtr Rest) {
    std::u16string S(First);
    S.push_back(kFieldSep);
    S += TextStr(Rest);
    return S;
}
