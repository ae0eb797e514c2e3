#include "documents/html_sanitize.h"

#include <algorithm>
#include <vector>

#include "foundation/text_compare.h"

namespace {

bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f';
}

bool IsNameChar(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'-' ||
           C == u'_' || C == u':';
}

std::u16string Lower(std::u16string_view S) {
    std::u16string R(S);
    for (char16_t &C : R)
        if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
    return R;
}

bool OneOf(std::u16string_view Name, std::initializer_list<std::u16string_view> Names) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Elements kept with their attributes filtered.
bool Allowed(std::u16string_view Name) {
    return OneOf(Name, {u"p",      u"br",    u"b",        u"i",     u"u",     u"em",      u"strong", u"s",
                        u"strike", u"sub",   u"sup",      u"small", u"big",   u"span",    u"div",    u"font",
                        u"ul",     u"ol",    u"li",       u"dl",    u"dt",    u"dd",      u"table",  u"thead",
                        u"tbody",  u"tfoot", u"tr",       u"td",    u"th",    u"caption", u"col",    u"colgroup",
                        u"h1",     u"h2",    u"h3",       u"h4",    u"h5",    u"h6",      u"hr",     u"blockquote",
                        u"pre",    u"code",  u"img",      u"a",     u"center"});
}

// Elements dropped together with everything up to their end tag. Elements without content (embed, frame, input) are
// dropped as tags: they have no end tag to look for.
bool DroppedWithContent(std::u16string_view Name) {
    return OneOf(Name, {u"script", u"style", u"iframe", u"frameset", u"object", u"applet",
                        u"form", u"noscript", u"noembed", u"noframes", u"template", u"svg", u"math", u"textarea",
                        u"select", u"title", u"xmp", u"plaintext"});
}

// Kept elements that have no content and no end tag.
bool IsVoid(std::u16string_view Name) {
    return OneOf(Name, {u"br", u"hr", u"img", u"col"});
}

// Elements whose end tag may be left out: a second one of the same kind starts after the first has ended.
bool EndsAtSibling(std::u16string_view Name) {
    return OneOf(Name, {u"p", u"li", u"dt", u"dd", u"tr", u"td", u"th"});
}

bool AllowedAttribute(std::u16string_view Name) {
    return OneOf(Name, {u"align", u"valign", u"width", u"height", u"border", u"cellpadding", u"cellspacing",
                        u"colspan", u"rowspan", u"color", u"face", u"size", u"bgcolor", u"class", u"title", u"alt",
                        u"style", u"start", u"type", u"href", u"src"});
}

bool StartsNoCase(std::u16string_view S, std::u16string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I)
        if (UpCase(S[I]) != UpCase(Prefix[I])) return false;
    return true;
}

// A name of a file in the page's folder or below it: no scheme, no query, not absolute, no ".." step.
bool PlainRelativeName(std::u16string_view Value) {
    if (Value.empty() || Value.front() == u'/' || Value.front() == u'\\') return false;
    // Nor a character the attribute would have to be written with a reference for: read again, it would differ.
    if (Value.find_first_of(u":?#\\&<>\"") != std::u16string_view::npos) return false;
    for (size_t Start = 0; Start <= Value.size();) {
        const size_t End = std::min(Value.find(u'/', Start), Value.size());
        const std::u16string_view Step = Value.substr(Start, End - Start);
        if (Step == u".." || Step.empty()) return false;
        Start = End + 1;
    }
    for (char16_t C : Value)
        if (C < 32) return false;
    return true;
}

// Only addresses that start with an allowed scheme as they stand (after leading spaces): an address written with
// character references or control characters in its scheme is refused rather than decoded.
// A picture is shown only from the page itself or from beside it: a picture from another address would be fetched when
// the page opens and tell that address who reads which recipe when.
bool SafeAddress(std::u16string_view Tag, std::u16string_view Attribute, std::u16string_view Value) {
    if (Tag == u"img") return Attribute == u"src" && (StartsNoCase(Value, u"data:image/") || PlainRelativeName(Value));
    if (StartsNoCase(Value, u"http://") || StartsNoCase(Value, u"https://")) return true;
    return Tag == u"a" && Attribute == u"href" && StartsNoCase(Value, u"mailto:");
}

bool SafeStyle(std::u16string_view Value) {
    const std::u16string L = Lower(Value);
    return L.find(u"expression") == std::u16string::npos && L.find(u"url(") == std::u16string::npos &&
           L.find(u"javascript") == std::u16string::npos && L.find(u'\\') == std::u16string::npos;
}

void AppendAttributeValue(std::u16string &Out, std::u16string_view Value) {
    for (char16_t C : Value)
        switch (C) {
        case u'"':
            Out += u"&quot;";
            break;
        case u'<':
            Out += u"&lt;";
            break;
        case u'>':
            Out += u"&gt;";
            break;
        default:
            Out.push_back(C);
        }
}

class TSanitizer {
public:
    TSanitizer(std::u16string &Out, std::u16string_view Html) : FOut(Out), FHtml(Html) {}

    void Run() {
        size_t P = 0;
        while (P < FHtml.size()) {
            const size_t Lt = FHtml.find(u'<', P);
            FOut.append(FHtml.substr(P, Lt == std::u16string_view::npos ? std::u16string_view::npos : Lt - P));
            if (Lt == std::u16string_view::npos) break;
            P = Tag(Lt);
        }
        // The text is one part of a page: whatever it left open ends here, so the page's own parts after it (the
        // footer) are not taken into a list, a table or bold print.
        while (!FOpen.empty())
            CloseTop();
    }

private:
    // Handles the markup at the "<" at Lt; the position after it.
    size_t Tag(size_t Lt) {
        const std::u16string_view Rest = FHtml.substr(Lt);
        if (Rest.substr(0, 4) == u"<!--") {
            const size_t End = FHtml.find(u"-->", Lt + 4);
            return End == std::u16string_view::npos ? FHtml.size() : End + 3;
        }
        if (Rest.size() > 1 && (Rest[1] == u'!' || Rest[1] == u'?')) { // doctype, processing instruction
            const size_t End = FHtml.find(u'>', Lt);
            return End == std::u16string_view::npos ? FHtml.size() : End + 1;
        }
        size_t P = Lt + 1;
        const bool Closing = P < FHtml.size() && FHtml[P] == u'/';
        if (Closing) ++P;
        const size_t NameStart = P;
        while (P < FHtml.size() && IsNameChar(FHtml[P]))
            ++P;
        const char16_t First = P == NameStart ? 0 : static_cast<char16_t>(FHtml[NameStart] | 0x20);
        if (First < u'a' || First > u'z') {
            FOut += u"&lt;";
            return Lt + 1;
        }
        const std::u16string Name = Lower(FHtml.substr(NameStart, P - NameStart));
        std::u16string Attributes;
        const size_t End = ReadAttributes(P, Name, Attributes);
        if (End == std::u16string_view::npos) { // a tag without its ">" is text
            FOut += u"&lt;";
            return Lt + 1;
        }
        if (!Closing && DroppedWithContent(Name)) return SkipElement(Name, End);
        if (!Allowed(Name)) return End;
        if (Closing) {
            // An end tag closes what it ends and what is still open inside it; one that ends nothing the text opened
            // would close the page around it and is dropped.
            const auto Open = std::find(FOpen.rbegin(), FOpen.rend(), Name);
            if (Open == FOpen.rend()) return End;
            while (FOpen.back() != Name)
                CloseTop();
            CloseTop();
            return End;
        }
        if (EndsAtSibling(Name)) {
            const bool Cell = Name == u"td" || Name == u"th";
            const auto Sibling = [&](const std::u16string &Top) {
                return Top == Name || (Cell && (Top == u"td" || Top == u"th")) ||
                       (Name == u"tr" && (Top == u"td" || Top == u"th"));
            };
            while (!FOpen.empty() && Sibling(FOpen.back()))
                FOpen.pop_back(); // ended by the new one, as a browser reads it; no end tag needed
        }
        FOut.push_back(u'<');
        FOut += Name;
        FOut += Attributes;
        FOut.push_back(u'>');
        if (!IsVoid(Name)) FOpen.push_back(Name);
        return End;
    }

    void CloseTop() {
        FOut += u"</" + FOpen.back() + u">";
        FOpen.pop_back();
    }

    // Reads the attributes from P up to the tag's ">", keeping the allowed ones in Attributes; the position after the
    // ">", or npos when the text ends first.
    size_t ReadAttributes(size_t P, const std::u16string &Tag, std::u16string &Attributes) {
        while (true) {
            while (P < FHtml.size() && (IsSpace(FHtml[P]) || FHtml[P] == u'/'))
                ++P;
            if (P >= FHtml.size()) return std::u16string_view::npos;
            if (FHtml[P] == u'>') return P + 1;
            const size_t NameStart = P;
            while (P < FHtml.size() && !IsSpace(FHtml[P]) && FHtml[P] != u'>' && FHtml[P] != u'=' && FHtml[P] != u'/')
                ++P;
            const std::u16string Name = Lower(FHtml.substr(NameStart, P - NameStart));
            while (P < FHtml.size() && IsSpace(FHtml[P]))
                ++P;
            std::u16string_view Value;
            bool HasValue = false;
            if (P < FHtml.size() && FHtml[P] == u'=') {
                HasValue = true;
                ++P;
                while (P < FHtml.size() && IsSpace(FHtml[P]))
                    ++P;
                if (P >= FHtml.size()) return std::u16string_view::npos;
                if (FHtml[P] == u'"' || FHtml[P] == u'\'') {
                    const size_t Close = FHtml.find(FHtml[P], P + 1);
                    if (Close == std::u16string_view::npos) return std::u16string_view::npos;
                    Value = FHtml.substr(P + 1, Close - P - 1);
                    P = Close + 1;
                } else {
                    const size_t Start = P;
                    while (P < FHtml.size() && !IsSpace(FHtml[P]) && FHtml[P] != u'>')
                        ++P;
                    Value = FHtml.substr(Start, P - Start);
                }
            }
            if (Name.empty() || !AllowedAttribute(Name)) continue;
            if (Name == u"href" || Name == u"src") {
                while (!Value.empty() && IsSpace(Value.front()))
                    Value.remove_prefix(1);
                if (!SafeAddress(Tag, Name, Value)) continue;
            }
            if (Name == u"style" && !SafeStyle(Value)) continue;
            Attributes.push_back(u' ');
            Attributes += Name;
            if (HasValue) {
                Attributes += u"=\"";
                AppendAttributeValue(Attributes, Value);
                Attributes.push_back(u'"');
            }
        }
    }

    // Skips from From up to and including the end tag of Name (any case); the rest of the text when there is none.
    size_t SkipElement(const std::u16string &Name, size_t From) {
        const std::u16string Close = u"</" + Name;
        for (size_t P = From; P + Close.size() <= FHtml.size(); ++P) {
            if (FHtml[P] != u'<' || !StartsNoCase(FHtml.substr(P), Close)) continue;
            const size_t After = P + Close.size();
            if (After < FHtml.size() && IsNameChar(FHtml[After])) continue;
            const size_t Gt = FHtml.find(u'>', After);
            return Gt == std::u16string_view::npos ? FHtml.size() : Gt + 1;
        }
        return FHtml.size();
    }

    std::u16string &FOut;
    std::u16string_view FHtml;
    std::vector<std::u16string> FOpen; // the kept elements open at this point, innermost last
};

} // namespace

void AppendSanitizedHtml(std::u16string &Out, std::u16string_view Html) {
    TSanitizer(Out, Html).Run();
}
