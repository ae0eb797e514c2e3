/*
 * Builds changed copies of texts and converts between lists and single texts; no state is kept
 * between calls. Apart from SepToStrings, which reads a zero-terminated TTextPtr, the texts come
 * in as views whose length counts, so a 0 code unit inside one is ordinary data. StringsToSep
 * rebuilds the text that SplitText took apart with the same separator, whereas SepToStrings also
 * shortens pieces and drops an empty last one, so its result cannot always be joined back.
 */
#include "foundation/text_utils.h"

#include <cstdio>

#include "foundation/fields.h"
#include "foundation/text_compare.h"

// The dots come on top of MaxLen: "abcdef" with 3 gives "abc...", six units.
std::u16string Ellipsis(std::u16string_view S, int32_t MaxLen) {
    if (MaxLen < 0) MaxLen = 0;
    if (S.size() <= static_cast<size_t>(MaxLen)) return std::u16string(S);
    std::u16string R(S.substr(0, static_cast<size_t>(MaxLen)));
    R += u"...";
    return R;
}

std::u16string ReplaceChar(std::u16string_view S, char16_t From, char16_t To) {
    std::u16string R(S);
    for (char16_t &C : R)
        if (C == From) C = To;
    return R;
}

std::u16string TrimText(std::u16string_view S, std::u16string_view Blanks) {
    const size_t B = S.find_first_not_of(Blanks);
    // With nothing but blanks there is no first kept unit, and substr would throw on npos.
    if (B == std::u16string_view::npos) return {};
    return std::u16string(S.substr(B, S.find_last_not_of(Blanks) - B + 1));
}

std::u16string ControlsToSpaces(std::u16string_view S, bool KeepLines) {
    std::u16string R(S);
    for (char16_t &C : R)
        if (C < 0x20 && !(KeepLines && (C == u'\r' || C == u'\n'))) C = u' ';
    return R;
}

bool IsBidiControl(char16_t C) {
    return C == 0x061C || C == 0x200E || C == 0x200F || (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069);
}

std::u16string OutsideText(std::u16string_view S, bool KeepLines) {
    std::u16string R;
    R.reserve(S.size());
    for (const char16_t C : S)
        if (!IsBidiControl(C)) R.push_back(C < 0x20 && !(KeepLines && (C == u'\r' || C == u'\n')) ? u' ' : C);
    return R;
}

// A CR LF pair gives one Sep, since the CR stands for the line end and the LF is dropped.
std::u16string LinesToSep(std::u16string_view S, char16_t Sep) {
    std::u16string R;
    R.reserve(S.size());
    for (char16_t C : S) {
        if (C == u'\n') continue;
        R.push_back(C == u'\r' ? Sep : C);
    }
    return R;
}

std::u16string SepToLines(std::u16string_view S, char16_t Sep) {
    std::u16string R;
    R.reserve(S.size());
    for (char16_t C : S) {
        if (C == Sep)
            R += u"\r\n";
        else
            R.push_back(C);
    }
    return R;
}

void SepToStrings(TTextPtr Text, std::vector<std::u16string> &Strings, char16_t Sep) {
    Strings.clear();
    if (!Text) return;
    TTextPtr P = Text;
    for (;;) {
        TTextPtr Start = P;
        while (*P != 0 && *P != Sep)
            ++P;
        // A Sep of 0 equals the terminator and must not count as a separator, or the loop would
        // run on past the end of the text.
        const bool More = *P == Sep && Sep != 0;
        // The piece's text stops at a field or item separator, even when the list goes on after it.
        size_t Len = 0;
        while (Start + static_cast<ptrdiff_t>(Len) != P && Start[static_cast<ptrdiff_t>(Len)] != kFieldSep &&
               Start[static_cast<ptrdiff_t>(Len)] != kItemSep)
            ++Len;
        // With Sep ";" the text "a;;b;" gives "a", "" and "b".
        if (More || Len > 0) Strings.push_back(TextStr(Start, Len));
        if (!More) return;
        ++P;
    }
}

std::vector<std::u16string> SplitText(std::u16string_view S, char16_t Sep) {
    // Starting with one piece makes an empty S yield one empty piece.
    std::vector<std::u16string> Pieces(1);
    for (const char16_t C : S)
        if (C == Sep)
            Pieces.emplace_back();
        else
            Pieces.back().push_back(C);
    return Pieces;
}

std::u16string StringsToSep(const std::vector<std::u16string> &Strings, char16_t Sep) {
    std::u16string R;
    for (size_t I = 0; I < Strings.size(); ++I) {
        if (I > 0) R.push_back(Sep);
        R += Strings[I];
    }
    return R;
}

static bool UrlKeeps(char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'-' || C == u'.' ||
           C == u'_' || C == u'~';
}

std::u16string UrlEncode(std::u16string_view S) {
    std::u16string R;
    R.reserve(S.size() * 3);
    for (char16_t C : S) {
        if (UrlKeeps(C)) {
            R.push_back(C);
        } else if (C == 0xEB) {
            R += u"%C3%AB";
        } else {
            // The longest form, % and four digits for a unit such as FFFFh, takes 6 bytes with its
            // 0. The value is that of the code unit, not of UTF-8 bytes: é (E9h) becomes %E9 and a
            // space %20.
            char Buf[8];
            std::snprintf(Buf, sizeof Buf, "%%%02X", static_cast<unsigned>(C));
            R += Latin1ToText(Buf);
        }
    }
    return R;
}

bool IsWebAddress(std::u16string_view S) {
    // Eight units are enough for the longer prefix, so a long S is not copied whole.
    const std::u16string Head = LowerText(S.substr(0, 8));
    return Head.starts_with(u"http://") || Head.starts_with(u"https://");
}

std::u16string UrlWithSlash(std::u16string_view S) {
    std::u16string R(S);
    if (R.empty() || R.back() != u'/') R.push_back(u'/');
    return R;
}

std::u16string UrlDir(std::u16string_view S) {
    if (S.empty() || S.back() == u'/') return std::u16string(S);
    const size_t Slash = S.rfind(u'/');
    if (Slash == std::u16string_view::npos) return {};
    return std::u16string(S.substr(0, Slash + 1));
}

std::u16string CleanFileName(std::u16string_view S) {
    std::u16string R(S.substr(0, 101));
    for (char16_t &C : R) {
        switch (C) {
        case u'"':
        case u'%':
        case u'*':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'?':
        case u'\\':
        case u'|':
            C = u'_';
            break;
        default:
            break;
        }
    }
    return R;
}
