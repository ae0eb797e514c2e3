/*
 * Parses section text held in a container: finds headers, walks the lines below them and takes
 * values, keys and tags apart. Positions are in/out cursors, where nil means before the first
 * line. A caller puts the cursor on a header with FindSection or GotoSection, steps on with
 * NextSectionLine or NextDataLine, and reads elements with ReadValue. Key lines and tags share the
 * lookup in MatchKey. Missing sections and references are reported through LastErrorCode.
 */
#include "records/sections.h"

#include <algorithm>

#include "foundation/fields.h"
#include "foundation/last_error.h"
#include "foundation/text_compare.h"

// Written together at the end of a successful ParseTag. After a failed one they still hold the
// previous tag, so check its result before reading them.
int32_t TagIndex = -1;
int32_t TagNum1 = 0, TagNum2 = 0, TagNum3 = 0;
bool TagNot = false;

namespace {

void SkipSpaces(TTextPtr &P) {
    while (*P == u' ')
        ++P;
}

bool IsIdentStart(char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}
bool IsIdentChar(char16_t C) {
    return IsIdentStart(C) || (C >= u'0' && C <= u'9');
}

// True when the Len units at P equal Name without regard to case.
bool EqualNoCase(TTextPtr P, size_t Len, std::u16string_view Name) {
    // Comparing lengths first rules out prefix matches and keeps Name[I] in range.
    if (Len != Name.size()) return false;
    for (size_t I = 0; I < Len; ++I)
        if (UpCase(P[static_cast<ptrdiff_t>(I)]) != UpCase(Name[I])) return false;
    return true;
}

// The section name of a header line, or false when the line is no header.
bool HeaderName(TTextPtr Line, TTextPtr &Name, size_t &Len) {
    TTextPtr P = Line;
    SkipSpaces(P);
    if (*P != u'[') return false;
    // Name points into the line and is not terminated at "]", hence the separate Len. Without a
    // "]" the name runs to the end of the line, and spaces inside the brackets count as part of
    // it.
    Name = ++P;
    Len = 0;
    while (Name[static_cast<ptrdiff_t>(Len)] != 0 && Name[static_cast<ptrdiff_t>(Len)] != u']')
        ++Len;
    return true;
}

} // namespace

// Builds the result in one pass. With ";" as EndChar and "|" as SepChar, the input ab , "c " ;x
// gives ab|c with the quoted space kept, and P stops on the ";".
std::u16string ParseValue(TTextPtr &P, char16_t EndChar, char16_t SepChar) {
    std::u16string Out;
    if (!P) return Out;
    size_t ElementStart = 0; // where the current element begins in Out
    size_t Protected = 0;    // quoted text up to here keeps its spaces
    bool AtStart = true, Quoted = false;
    auto TrimElement = [&] {
        // ElementStart keeps trimming from eating the separator before an empty element when
        // SepChar is itself a space.
        const size_t Floor = std::max(ElementStart, Protected);
        while (Out.size() > Floor && Out.back() == u' ')
            Out.pop_back();
    };
    for (;; ++P) {
        const char16_t C = *P;
        if (C == 0) break;
        if (Quoted) {
            if (C == u'"') {
                // Looking one unit ahead is fine because C is not the terminator. Inside quotes
                // EndChar and "," are ordinary text; an unclosed quote runs to the end of the
                // line.
                if (P[1] == u'"') {
                    Out.push_back(u'"');
                    ++P;
                } else {
                    Quoted = false;
                    Protected = Out.size();
                }
            } else {
                Out.push_back(C);
            }
            continue;
        }
        if (AtStart && C == u' ') continue;
        // A quote opens only at the start of an element; further in, as in ab"c, it is copied as
        // text.
        if (AtStart && C == u'"') {
            Quoted = true;
            AtStart = false;
            continue;
        }
        if (C == EndChar) break;
        if (C == u',') {
            TrimElement();
            Out.push_back(SepChar);
            ElementStart = Protected = Out.size();
            AtStart = true;
            continue;
        }
        AtStart = false;
        Out.push_back(C);
    }
    TrimElement();
    return Out;
}

std::u16string ReadValue(TTextPtr &P) {
    return ParseValue(P, u';', kFieldSep);
}

bool FindSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Name) {
    // Working on a copy leaves P where it was when the name is not found.
    TTextPtr Line = P;
    while (RxNextLine(Rx, Line)) {
        TTextPtr Header;
        size_t Len;
        if (HeaderName(Line, Header, Len) && EqualNoCase(Header, Len, Name)) {
            P = Line;
            return true;
        }
    }
    return false;
}

bool GotoSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Name) {
    P = nullptr;
    if (Name.empty()) return true;
    if (FindSection(Rx, P, Name)) return true;
    SetError(LastErrorCode, u"Missing Section: [" + std::u16string(Name) + u"]");
    return false;
}

bool NextSectionLine(const TRxP &Rx, TTextPtr &P) {
    TTextPtr Line = P;
    // P does not move onto the next header, so further calls at the end of a section keep
    // returning false.
    if (!RxNextLine(Rx, Line) || *Line == u'[') return false;
    P = Line;
    return true;
}

bool NextDataLine(const TRxP &Rx, TTextPtr &P, TIncludes *Includes) {
    for (;;) {
        TTextPtr Line = P;
        if (!RxNextLine(Rx, Line) || *Line == u'[') {
            // The end of an included section resumes its parent from the saved position. Callers
            // must therefore pass the same TIncludes on every call of one walk, starting with
            // Depth 0.
            if (Includes && Includes->Depth > 0) {
                P = Includes->Stack[--Includes->Depth];
                continue;
            }
            P = nullptr;
            return false;
        }
        P = Line;
        TTextPtr Q = Line;
        SkipSpaces(Q);
        if (*Q == 0 || *Q == u';') continue;
        if (*Q == u'<' && Includes) {
            // P is already on this line, so continue skips it. The limit also ends a section that
            // includes itself, after three nested levels.
            if (Includes->Depth >= TIncludes::kMax) continue;
            TTextPtr NameAt = Q + 1;
            const std::u16string Name = FieldStr(ReadValue(NameAt).c_str(), 0);
            TTextPtr Header;
            if (!FindSection(Rx, Header, Name)) {
                SetError(LastErrorCode, u"Missing Section: [" + Name + u"]");
                continue;
            }
            Includes->Stack[Includes->Depth++] = Q + 1;
            P = Header;
            continue;
        }
        P = Q;
        return true;
    }
}

size_t IdentLen(TTextPtr P) {
    if (!P || !IsIdentStart(*P)) return 0;
    size_t N = 1;
    while (IsIdentChar(P[static_cast<ptrdiff_t>(N)]))
        ++N;
    return N;
}

bool MatchKey(TTextPtr Keys, TTextPtr &P, int32_t &Index) {
    Index = -1;
    if (!P) return false;
    TTextPtr Q = P;
    SkipSpaces(Q);
    // Measuring the whole identifier first means key "name" does not match "names". For keys a, b,
    // c the text "B=2" gives Index 1 and leaves P on "=".
    const size_t Len = IdentLen(Q);
    if (Len == 0 || !Keys) return false;
    TTextPtr K = Keys;
    for (int32_t I = 0;; ++I) {
        const size_t KeyLen = LenTo(K, kFieldSep);
        if (KeyLen == Len && EqualNoCase(Q, Len, TextStr(K, KeyLen))) {
            Index = I;
            P = Q + static_cast<ptrdiff_t>(Len);
            return true;
        }
        if (!SkipTo(K, kFieldSep)) return false;
    }
}

int32_t KeyValueAt(TTextPtr Keys, TTextPtr &P, std::u16string &Value) {
    Value.clear();
    int32_t Index;
    if (!MatchKey(Keys, P, Index)) return -1;
    // The "=" is optional: "key v" reads "v" too.
    if (*P == u'=') ++P;
    SkipSpaces(P);
    Value = ReadValue(P);
    return Index;
}

bool FindKeyInSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Key, std::u16string &Value) {
    const std::u16string Keys(Key);
    while (NextSectionLine(Rx, P)) {
        // Parsing moves Q only, so P stays at the start of the matching line and another call
        // finds the next duplicate.
        TTextPtr Q = P;
        if (KeyValueAt(Keys.c_str(), Q, Value) >= 0) return true;
    }
    Value.clear();
    return false;
}

bool GetKeyValue(const TRxP &Rx, TTextPtr Start, std::u16string_view Key, std::u16string &Value) {
    TTextPtr P = Start;
    if (FindKeyInSection(Rx, P, Key, Value)) return true;
    SetError(LastErrorCode, u"missing reference: " + std::u16string(Key));
    return false;
}

bool ParseTag(TTextPtr Keys, TTextPtr &P) {
    if (!P || *P == 0) return false;
    const char16_t Opener = *P;
    TTextPtr Q = P + 1;
    const bool Not = *Q == u'!';
    if (Not) ++Q;
    // MatchKey would skip these spaces and accept the tag.
    if (*Q == u' ') return false; // no spaces inside a tag
    int32_t Index;
    if (!MatchKey(Keys, Q, Index)) return false;
    int32_t Nums[3] = {0, 0, 0};
    // For #!name.2.1# the numbers become 2, 1, 0 and Not is true. A fourth ".number" is left
    // unread and fails the closing test below.
    for (int I = 0; I < 3 && *Q == u'.'; ++I) {
        ++Q;
        if (*Q < u'0' || *Q > u'9') return false;
        uint32_t N = 0;
        while (*Q >= u'0' && *Q <= u'9')
            N = N * 10 + static_cast<uint32_t>(*Q++ - u'0');
        Nums[I] = static_cast<int32_t>(N);
    }
    if (*Q != Opener) return false;
    TagIndex = Index;
    TagNum1 = Nums[0];
    TagNum2 = Nums[1];
    TagNum3 = Nums[2];
    TagNot = Not;
    P = Q + 1;
    return true;
}
