// Any HTML: the sanitizer's output keeps no script, frame, object, embed or form element and no event attribute or
// script address in any tag, and sanitizing it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/html_sanitize.h"
#include "foundation/text.h"

namespace {

std::u16string Lower(const std::u16string &S) {
    std::u16string R(S);
    for (char16_t &C : R)
        if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
    return R;
}

bool StartsWith(const std::u16string &S, const char16_t *Prefix) {
    return S.rfind(Prefix, 0) == 0;
}

// The sanitizer writes every attribute as ' name' or ' name="value"' (a '"' in a value as a reference): no event
// attribute, and addresses only with the schemes it allows.
void CheckAttributes(const std::u16string &Tag) {
    size_t P = Tag.find_first_of(u" >");
    while (P < Tag.size() && Tag[P] == u' ') {
        const size_t NameEnd = Tag.find_first_of(u"= >", P + 1);
        const std::u16string Name = Tag.substr(P + 1, NameEnd - P - 1);
        if (StartsWith(Name, u"on")) std::abort();
        P = NameEnd;
        if (Tag[P] != u'=') continue;
        if (Tag[P + 1] != u'"') std::abort();
        const size_t Close = Tag.find(u'"', P + 2);
        if (Close == std::u16string::npos) std::abort();
        const std::u16string Value = Tag.substr(P + 2, Close - P - 2);
        // A picture may also be a file beside the page: a name without a scheme, query or reference.
        const bool Beside =
            Name == u"src" && StartsWith(Tag, u"<img") && Value.find_first_of(u":?#&") == std::u16string::npos;
        if ((Name == u"href" || Name == u"src") && !Beside && !StartsWith(Value, u"http://") &&
            !StartsWith(Value, u"https://") && !StartsWith(Value, u"mailto:") && !StartsWith(Value, u"data:image/"))
            std::abort();
        P = Close + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::u16string Html = Utf8ToText(std::string_view(reinterpret_cast<const char *>(Data), Size));
    std::u16string Once, Twice;
    AppendSanitizedHtml(Once, Html);
    AppendSanitizedHtml(Twice, Once);
    if (Twice != Once) std::abort();
    const std::u16string L = Lower(Once);
    for (size_t Lt = L.find(u'<'); Lt != std::u16string::npos; Lt = L.find(u'<', Lt + 1)) {
        const size_t Gt = L.find(u'>', Lt);
        if (Gt == std::u16string::npos) std::abort(); // every "<" left starts a whole tag
        const std::u16string Tag = L.substr(Lt, Gt - Lt + 1);
        for (const char16_t *Bad : {u"<script", u"<iframe", u"<frame", u"<object", u"<embed", u"<form", u"<input",
                                    u"<svg", u"<style", u"<meta", u"<base", u"<link"})
            if (Tag.rfind(Bad, 0) == 0) std::abort();
        CheckAttributes(Tag);
    }
    return 0;
}
