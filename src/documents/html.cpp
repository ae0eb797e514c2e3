/*
 * Converts between plain text, HTML, UTF-8 files and Base64, and recognises web addresses and
 * picture formats. Text is UTF-16 in memory and becomes UTF-8 only when a page is saved or a
 * search address is built. The two template loaders always leave something showable in their
 * output, so a caller may ignore the result. Failures in saving and in picture recognition are
 * reported through the shared LastError.
 */
#include "documents/html.h"

#include <cstring>

#include "foundation/files.h"
#include "foundation/last_error.h"
#include "foundation/memory.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "foundation/user_interface.h"

// Markup in the text passes through unescaped; AppendPlainText is the variant that escapes. For
// example, "a\r\n\r\nb" gives two breaks, and so does "a\n\nb", because equal characters never
// form a pair.
std::u16string TextToHtml(std::u16string_view Text) {
    std::u16string R;
    R.reserve(Text.size() + 16);
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C != u'\r' && C != u'\n') {
            R.push_back(C);
            continue;
        }
        // A pair of different break characters is one break.
        if (I + 1 < Text.size() && (Text[I + 1] == u'\r' || Text[I + 1] == u'\n') && Text[I + 1] != C) ++I;
        R += u"<br>\r\n";
    }
    return R;
}

namespace {

// Null means that the character needs no reference and is copied as it is. The results are string
// literals, so callers need not free them.
const char16_t *Entity(char16_t C) {
    switch (C) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    case u'\'':
        return u"&#39;";
    default:
        return nullptr;
    }
}

} // namespace

// A null pointer appends nothing. The overload for views goes by length instead, so a 0 inside its
// text does not end it.
void AppendEscaped(std::u16string &Out, TTextPtr Text) {
    if (!Text) return;
    for (char16_t C; (C = *Text) != 0; ++Text)
        if (const char16_t *E = Entity(C))
            Out += E;
        else
            Out.push_back(C);
}

void AppendEscaped(std::u16string &Out, std::u16string_view Text) {
    Out.reserve(Out.size() + Text.size());
    for (char16_t C : Text)
        if (const char16_t *E = Entity(C))
            Out += E;
        else
            Out.push_back(C);
}

void AppendPlainText(std::u16string &Out, TTextPtr Text) {
    if (!Text) return;
    for (char16_t C; (C = *Text) != 0; ++Text) {
        if (C == u'\r' || C == u'\n') {
            // Reading one ahead stays inside the text: the current character is not the
            // terminator, and at the end Next is 0, which matches neither break.
            const char16_t Next = Text[1];
            if ((Next == u'\r' || Next == u'\n') && Next != C) ++Text;
            Out += u"<br>\r\n";
        } else if (const char16_t *E = Entity(C)) {
            Out += E;
        } else {
            Out.push_back(C);
        }
    }
}

bool LoadTemplateFile(std::u16string &S, std::u16string_view FileName) {
    TMemPtr Buffer;
    size_t Size = 0;
    if (ReadFileToMem(Buffer, Size, FileName)) {
        std::string_view Bytes(reinterpret_cast<const char *>(Buffer.get()), Size);
        // Left in, the mark would become an invisible first character of the page.
        if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
        S = Utf8ToText(Bytes);
        return true;
    }
    S = u"<h4 style=\"text-align: center; color: red\">missing ";
    S.append(FileName).append(u"</h4>");
    return false;
}

bool LoadTemplateResource(std::u16string &S, std::u16string_view Name) {
    if (const TResource *R = FindResource(Name, TResourceType::String)) {
        S = Utf8ToText(std::string_view(reinterpret_cast<const char *>(R->Data), R->Size));
        return true;
    }
    S = u"<h4 style=\"text-align: center; color: red\">missing rsc ";
    S.append(Name).append(u"</h4>");
    return false;
}

bool SaveHtml(std::u16string_view Text, std::u16string_view FileName) {
    ClearError();
    // Every line ends with CR LF, the last one too.
    std::u16string Lines;
    // An estimate that leaves room for one added character per 32; more line breaks than that only
    // make the string grow.
    Lines.reserve(Text.size() + Text.size() / 32 + 2);
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C == u'\r' || C == u'\n') {
            // Only CR LF counts as a pair here, so LF CR becomes two line ends, where TextToHtml
            // sees one break.
            if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
            Lines += u"\r\n";
        } else {
            Lines.push_back(C);
        }
    }
    // Empty text gets no line end, so its file holds just the three bytes of the mark.
    if (!Lines.empty() && Lines.back() != u'\n') Lines += u"\r\n";
    const std::string Bytes = "\xEF\xBB\xBF" + TextToUtf8(Lines);
    if (SaveFileSafe(FileName, Bytes.data(), Bytes.size())) return true;
    // Replaces whatever more specific error SaveFileSafe may have left.
    LastError = u"HTML save error";
    return false;
}

bool IsUrl(std::u16string_view Text) {
    // Kept in upper case because the text is passed through UpCase before comparing; a lower-case
    // entry would never match.
    static constexpr std::u16string_view Schemes[] = {u"HTTP://", u"HTTPS://", u"MAILTO:"};
    for (size_t I = 0; I < Text.size(); ++I)
        for (std::u16string_view Scheme : Schemes) {
            if (Text.size() - I < Scheme.size()) continue;
            size_t K = 0;
            while (K < Scheme.size() && UpCase(Text[I + K]) == Scheme[K])
                ++K;
            if (K == Scheme.size()) return true;
        }
    return false;
}

bool OpenUrl(std::u16string_view Text) {
    return IsUrl(Text) && ShellOpen(Text);
}

std::u16string WebSearchAddress(std::u16string_view Text) {
    // Counts UTF-16 units before encoding, so the finished address can hold far more than 80
    // characters after the "=".
    Text = Text.substr(0, 80);
    if (Text.empty()) return {};
    // The query as UTF-8, every byte outside the unreserved characters percent-encoded.
    std::u16string R = u"https://www.google.com/search?q=";
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (unsigned char B : TextToUtf8(Text)) {
        if ((B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || std::strchr("-._~", B)) {
            R.push_back(B);
        } else {
            // One escape per UTF-8 byte, high half first: "é" is the bytes C3 A9 and becomes
            // "%C3%A9", and a space becomes "%20".
            R.push_back(u'%');
            R.push_back(static_cast<char16_t>(Hex[B >> 4]));
            R.push_back(static_cast<char16_t>(Hex[B & 15]));
        }
    }
    return R;
}

void WebSearch(std::u16string_view Text) {
    const std::u16string Address = WebSearchAddress(Text);
    if (!Address.empty()) ShellOpen(Address);
}

std::u16string WebSearchMenuText(std::u16string_view Selection) {
    return u"Zoeken bij google naar: " + Ellipsis(Selection, 16);
}

namespace {

// The position of a character is its 6-bit value; the ranges in Base64ToStream mirror this order
// and must change with it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::u16string StreamToBase64(const void *Data, size_t Size) {
    const unsigned char *B = static_cast<const unsigned char *>(Data);
    // Every started group of 3 bytes takes 4 characters: 58 bytes give 60 / 3 * 4 = 80, plus 2 for
    // the one line break, 82 in all.
    const size_t Chars = (Size + 2) / 3 * 4;
    std::u16string R;
    R.reserve(Chars + Chars / 76 * 2);
    size_t Column = 0;
    auto Put = [&](char C) {
        // The break is written before the 77th character rather than after the 76th, so the result
        // never ends in a line break.
        if (Column == 76) R += u"\r\n", Column = 0;
        R.push_back(static_cast<char16_t>(C));
        ++Column;
    };
    size_t I = 0;
    for (; I + 3 <= Size; I += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is 4D616E,
        // giving 19, 22, 5 and 46, or "TWFu".
        const uint32_t V = B[I] << 16 | B[I + 1] << 8 | B[I + 2];
        Put(kAlphabet[V >> 18]), Put(kAlphabet[V >> 12 & 63]), Put(kAlphabet[V >> 6 & 63]), Put(kAlphabet[V & 63]);
    }
    // A remainder is padded with zero bits and "=" up to four characters: "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (Size - I == 1) {
        const uint32_t V = B[I] << 16;
        Put(kAlphabet[V >> 18]), Put(kAlphabet[V >> 12 & 63]), Put('='), Put('=');
    } else if (Size - I == 2) {
        const uint32_t V = B[I] << 16 | B[I + 1] << 8;
        Put(kAlphabet[V >> 18]), Put(kAlphabet[V >> 12 & 63]), Put(kAlphabet[V >> 6 & 63]), Put('=');
    }
    return R;
}

// Appends to Bytes without clearing it. Bits counts the bits in Acc not yet written; fewer than 8
// remain after each character, and those left at the end are dropped. For "TQ==", T and Q bring 12
// bits, the upper 8 give 4D, and the 4 padding bits are discarded.
void Base64ToStream(std::u16string_view Text, std::string &Bytes) {
    Bytes.reserve(Bytes.size() + Text.size() / 4 * 3);
    uint32_t Acc = 0;
    int Bits = 0;
    for (char16_t C : Text) {
        int32_t V;
        if (C >= u'A' && C <= u'Z')
            V = C - u'A';
        else if (C >= u'a' && C <= u'z')
            V = C - u'a' + 26;
        else if (C >= u'0' && C <= u'9')
            V = C - u'0' + 52;
        else if (C == u'+')
            V = 62;
        else if (C == u'/')
            V = 63;
        else if (C == u'=')
            break;
        else
            continue;
        // Old bits shift out at the top of Acc harmlessly, since at most the lowest 12 are still
        // needed.
        Acc = Acc << 6 | static_cast<uint32_t>(V);
        Bits += 6;
        if (Bits >= 8) {
            Bits -= 8;
            Bytes.push_back(static_cast<char>(Acc >> Bits & 0xFF));
        }
    }
}

std::u16string ResourceToBase64(std::u16string_view Name, TResourceType Type) {
    const TResource *R = FindResource(Name, Type);
    return R ? StreamToBase64(R->Data, R->Size) : std::u16string();
}

TPictureFormat PictureFormatOf(const void *Data, size_t Size) {
    unsigned char B[4] = {};
    std::memcpy(B, Data, Size < 4 ? Size : 4);
    auto Is = [&](std::initializer_list<unsigned char> Sig) {
        // The size test matters because B is filled up with zeros: the three bytes 00 00 01 would
        // otherwise pass for the four-byte icon signature.
        return Size >= Sig.size() && std::memcmp(B, Sig.begin(), Sig.size()) == 0;
    };
    if (Is({0x42, 0x4D})) return TPictureFormat::Bitmap;
    if (Is({0x00, 0x00, 0x01, 0x00})) return TPictureFormat::Icon;
    if (Is({0xFF, 0xD8})) return TPictureFormat::Jpeg;
    if (Is({0x89, 0x50, 0x4E, 0x47})) return TPictureFormat::Png;
    if (Is({0x47, 0x49, 0x46})) return TPictureFormat::Gif;
    if (Is({0x49, 0x49, 0x2A, 0x00}) || Is({0x4D, 0x4D, 0x00, 0x2A})) return TPictureFormat::Tiff;
    if (Is({0xD7, 0xCD, 0xC6, 0x9A}) || Is({0x01, 0x00, 0x00, 0x00})) return TPictureFormat::Metafile;
    // Set only when nothing matched; a recognised picture leaves an earlier LastError standing.
    LastError = u"Unrecognized picture stream";
    return TPictureFormat::None;
}
