#include "kitchen/web_recipe.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include "foundation/json_read.h"
#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"

namespace {

using nlohmann::json;

// Pages are read as they come: what the parser has to say of their faults is not the person's business.
void Silent(void *, const char *, ...) {}

struct TDocFree {
    void operator()(xmlDoc *D) const { xmlFreeDoc(D); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;

std::u16string U(std::string_view S) {
    return Utf8ToText(S);
}

// A text the parser made for us, freed.
std::string Owned(xmlChar *V) {
    if (!V) return {};
    std::string R(reinterpret_cast<const char *>(V));
    xmlFree(V);
    return R;
}

std::string Attr(xmlNode *N, const char *Name) {
    return Owned(xmlGetProp(N, reinterpret_cast<const xmlChar *>(Name)));
}

std::string Content(xmlNode *N) {
    return Owned(xmlNodeGetContent(N));
}

// A character reference at I ("&amp;", "&eacute;", "&#233;", "&#xE9;") appended to T as UTF-8; the index after it,
// or 0 when there is none (the "&" is then a character of its own).
size_t Reference(std::string_view S, size_t I, std::string &T) {
    const size_t Semi = S.find(';', I);
    if (Semi == std::string_view::npos || Semi - I > 10 || Semi == I + 1) return 0;
    const std::string_view Name = S.substr(I + 1, Semi - I - 1);
    uint32_t Code = 0;
    if (Name[0] == '#') {
        const bool Hex = Name.size() > 1 && (Name[1] == 'x' || Name[1] == 'X');
        const std::string_view Digits = Name.substr(Hex ? 2 : 1);
        if (Digits.empty()) return 0;
        for (const char C : Digits) {
            const int V = C >= '0' && C <= '9'          ? C - '0'
                          : Hex && C >= 'a' && C <= 'f' ? C - 'a' + 10
                          : Hex && C >= 'A' && C <= 'F' ? C - 'A' + 10
                                                        : -1;
            if (V < 0) return 0;
            Code = Code * (Hex ? 16 : 10) + static_cast<uint32_t>(V);
        }
        if (Code == 0 || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    } else {
        // The named references recipes use: markup, accents of Dutch, French and German words, fractions, quotes.
        static const std::pair<std::string_view, uint32_t> Names[] = {
            {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
            {"nbsp", ' '},      {"eacute", 0xE9},  {"egrave", 0xE8},  {"ecirc", 0xEA},   {"euml", 0xEB},
            {"aacute", 0xE1},   {"agrave", 0xE0},  {"acirc", 0xE2},   {"auml", 0xE4},    {"iacute", 0xED},
            {"igrave", 0xEC},   {"icirc", 0xEE},   {"iuml", 0xEF},    {"oacute", 0xF3},  {"ograve", 0xF2},
            {"ocirc", 0xF4},    {"ouml", 0xF6},    {"uacute", 0xFA},  {"ugrave", 0xF9},  {"ucirc", 0xFB},
            {"uuml", 0xFC},     {"ccedil", 0xE7},  {"ntilde", 0xF1},  {"szlig", 0xDF},   {"Eacute", 0xC9},
            {"Euml", 0xCB},     {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"Auml", 0xC4},    {"frac12", 0xBD},
            {"frac14", 0xBC},   {"frac34", 0xBE},  {"deg", 0xB0},     {"plusmn", 0xB1},  {"times", 0xD7},
            {"hellip", 0x2026}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
            {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"euro", 0x20AC},  {"reg", 0xAE},     {"copy", 0xA9},
            {"trade", 0x2122},  {"oslash", 0xF8},  {"aring", 0xE5},   {"aelig", 0xE6},   {"middot", 0xB7}};
        for (const auto &[N, C] : Names)
            if (N == Name) Code = C;
        if (!Code) return 0;
    }
    if (Code < 0x80) {
        T += static_cast<char>(Code);
    } else if (Code < 0x800) {
        T += static_cast<char>(0xC0 | (Code >> 6)), T += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        T += static_cast<char>(0xE0 | (Code >> 12)), T += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        T += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        T += static_cast<char>(0xF0 | (Code >> 18)), T += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        T += static_cast<char>(0x80 | ((Code >> 6) & 0x3F)), T += static_cast<char>(0x80 | (Code & 0x3F));
    }
    return Semi + 1;
}

// Text as a person reads it: tags of a text that holds HTML dropped, the usual character references decoded, runs
// of white space (and control characters) one space.
std::u16string Plain(std::string_view S) {
    std::string T;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '<') {
            const size_t E = S.find('>', I);
            if (E == std::string_view::npos) break;
            // A block's tag separates words; an inline one ("<b>") does not.
            std::string Tag(S.substr(I + 1, E - I - 1));
            if (!Tag.empty() && Tag[0] == '/') Tag.erase(0, 1);
            Tag = Tag.substr(0, Tag.find_first_of(" /\t\r\n"));
            for (char &C : Tag)
                C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
            static const std::string_view Blocks[] = {"br", "p",  "li", "div", "ul", "ol",
                                                      "h1", "h2", "h3", "h4",  "tr", "td"};
            if (std::find(std::begin(Blocks), std::end(Blocks), Tag) != std::end(Blocks)) T += ' ';
            I = E;
            continue;
        }
        if (S[I] == '&') {
            if (const size_t End = Reference(S, I, T)) {
                I = End - 1;
                continue;
            }
        }
        T += S[I];
    }
    std::u16string R;
    for (const char16_t C : U(T)) {
        const bool Space = C <= 0x20 || C == 0xA0;
        if (Space) {
            if (!R.empty() && R.back() != u' ') R += u' ';
        } else {
            R += C;
        }
    }
    while (!R.empty() && R.back() == u' ')
        R.pop_back();
    return R;
}

bool IsRecipeType(const json &T) {
    const auto One = [](const json &V) {
        if (!V.is_string()) return false;
        const std::string S = V.get<std::string>();
        return S == "Recipe" || S.ends_with("/Recipe") || S.ends_with(":Recipe");
    };
    if (One(T)) return true;
    if (T.is_array())
        for (const json &V : T)
            if (One(V)) return true;
    return false;
}

// Every object with the type Recipe in V (not those inside a recipe), at most kPageMaxRecipes.
void FindRecipes(const json &V, int Depth, std::vector<const json *> &Out) {
    if (Depth > kJsonMaxDepth || Out.size() >= kPageMaxRecipes) return;
    if (V.is_object()) {
        if (const auto T = V.find("@type"); T != V.end() && IsRecipeType(*T)) {
            Out.push_back(&V);
            return;
        }
        for (const auto &[Key, Item] : V.items())
            FindRecipes(Item, Depth + 1, Out);
    } else if (V.is_array()) {
        for (const json &Item : V)
            FindRecipes(Item, Depth + 1, Out);
    }
}

std::string Str(const json &V) {
    if (V.is_string()) return V.get<std::string>();
    if (V.is_number_integer()) return std::to_string(V.get<int64_t>());
    if (V.is_number()) return std::to_string(V.get<double>());
    return {};
}

// The strings of a value that is a string, a list of strings or a comma-separated string (Split).
std::vector<std::u16string> Strings(const json &V, bool Split) {
    std::vector<std::u16string> Out;
    const auto Add = [&](const std::string &S) {
        if (!Split) {
            if (std::u16string P = Plain(S); !P.empty()) Out.push_back(std::move(P));
            return;
        }
        size_t B = 0;
        while (B <= S.size()) {
            const size_t E = std::min(S.find(',', B), S.size());
            if (std::u16string P = Plain(std::string_view(S).substr(B, E - B)); !P.empty()) Out.push_back(std::move(P));
            B = E + 1;
        }
    };
    if (V.is_array()) {
        for (const json &I : V)
            if (I.is_string()) Add(I.get<std::string>());
    } else if (V.is_string()) {
        Add(V.get<std::string>());
    }
    return Out;
}

void AddStep(TImportedRecipe &R, const std::u16string &Step) {
    AddRecipeStep(R, Step, u"\r\n");
}

// recipeInstructions: a text, a list of texts, HowToStep objects, or HowToSection objects with their steps.
void Instructions(const json &V, TImportedRecipe &R, int Depth) {
    if (Depth > kJsonMaxDepth || RecipeStepsFull(R)) return;
    if (V.is_string()) {
        AddStep(R, Plain(V.get<std::string>()));
    } else if (V.is_array()) {
        for (const json &I : V)
            Instructions(I, R, Depth + 1);
    } else if (V.is_object()) {
        const auto Items = V.find("itemListElement");
        if (Items != V.end()) {
            if (const auto N = V.find("name"); N != V.end()) AddStep(R, Plain(Str(*N)));
            Instructions(*Items, R, Depth + 1);
        } else if (const auto T = V.find("text"); T != V.end()) {
            AddStep(R, Plain(Str(*T)));
        } else if (const auto N = V.find("name"); N != V.end()) {
            AddStep(R, Plain(Str(*N)));
        }
    }
}

std::string ImageOf(const json &V, int Depth) {
    if (Depth > kJsonMaxDepth) return {};
    if (V.is_string()) return V.get<std::string>();
    if (V.is_array())
        for (const json &I : V)
            if (std::string S = ImageOf(I, Depth + 1); !S.empty()) return S;
    if (V.is_object())
        if (const auto Url = V.find("url"); Url != V.end()) return Str(*Url);
    return {};
}

// An address relative to the page made absolute; only web addresses are kept, and for a page saved on disk a file
// in its folder or below (as a browser saves a page's pictures), never one elsewhere.
std::u16string Absolute(const std::u16string &Url, std::u16string_view Page) {
    if (IsWebAddress(Url)) return Url;
    const size_t Scheme = Page.find(u"://");
    if (Scheme == std::u16string_view::npos) {
        if (Url.empty() || Url[0] == u'/' || Url.find(u':') != std::u16string::npos ||
            Url.find(u"..") != std::u16string::npos || Url.find(u'\\') != std::u16string::npos)
            return {};
        const size_t Slash = Page.rfind(u'/');
        return Slash == std::u16string_view::npos ? std::u16string() : std::u16string(Page.substr(0, Slash + 1)) + Url;
    }
    if (Url.empty()) return {};
    const size_t HostEnd = std::min(Page.find(u'/', Scheme + 3), Page.size());
    if (Url.starts_with(u"//")) return std::u16string(Page.substr(0, Scheme + 1)) + Url;
    if (Url.starts_with(u"/")) return std::u16string(Page.substr(0, HostEnd)) + Url;
    const size_t Slash = Page.rfind(u'/');
    return std::u16string(Page.substr(0, Slash >= HostEnd ? Slash + 1 : HostEnd)) + (Slash >= HostEnd ? u"" : u"/") +
           Url;
}

// The picture's address, made absolute; one that is refused is said rather than dropped without a word.
void TakePicture(TImportedRecipe &R, const std::u16string &Url, std::u16string_view Page) {
    if (Url.empty()) return;
    R.PictureUrl = Absolute(Url, Page);
    if (R.PictureUrl.empty())
        R.Cuts.push_back(std::u16string(kPictureRefused) + Url.substr(0, 200) + u" ligt buiten de map van de pagina");
}

// The page's categories, then its keywords to fill the rest: a category past the limit is one more for the limit to
// cut and say; keywords are many on most pages and only fill up.
void AddCategories(std::vector<std::u16string> &Out, const std::vector<std::u16string> &More, bool Keywords) {
    const size_t Most = Keywords ? kDishMaxCategories : kDishMaxCategories + 1;
    for (const std::u16string &C : More)
        if (Out.size() < Most && std::find(Out.begin(), Out.end(), C) == Out.end()) Out.push_back(C);
}

bool FromJson(const json &V, std::u16string_view Address, TImportedRecipe &R) {
    R = TImportedRecipe();
    if (const auto N = V.find("name"); N != V.end()) R.Name = Plain(Str(*N));
    if (const auto Y = V.find("recipeYield"); Y != V.end()) {
        const std::vector<std::u16string> Ys =
            Y->is_number() ? std::vector<std::u16string>{U(Str(*Y))} : Strings(*Y, false);
        for (const std::u16string &S : Ys)
            if (!R.Persons) R.Persons = PersonsOfYield(S);
    }
    auto Ing = V.find("recipeIngredient");
    if (Ing == V.end()) Ing = V.find("ingredients");
    if (Ing != V.end())
        for (std::u16string &S : Strings(*Ing, false))
            AddRecipeLine(R, {false, std::move(S)});
    if (const auto I = V.find("recipeInstructions"); I != V.end()) Instructions(*I, R, 0);
    if (const auto C = V.find("recipeCategory"); C != V.end()) AddCategories(R.Categories, Strings(*C, true), false);
    if (const auto K = V.find("keywords"); K != V.end()) AddCategories(R.Categories, Strings(*K, true), true);
    if (const auto Img = V.find("image"); Img != V.end()) TakePicture(R, U(ImageOf(*Img, 0)), Address);
    R.Source = std::u16string(Address);
    // The recipe's own address or id, for a second import of it; its own web address is also where it came from (a
    // recipe a cloud kept, read from its file).
    for (const char *Id : {"url", "@id", "id"})
        if (const auto It = V.find(Id); It != V.end() && R.Key.empty()) R.Key = U(Str(*It));
    if (const auto Url = V.find("url"); Url != V.end() && IsWebAddress(U(Str(*Url)))) R.Source = U(Str(*Url));
    return !R.Name.empty() || !R.Lines.empty();
}

// A JSON text as pages publish it: a comment or CDATA wrapper around it, raw line breaks and tabs inside its
// strings (which JSON forbids) read as blanks. Scripts nested deeper than any recipe are not read, and an array or
// object keeps at most kJsonMaxItems members. Discarded when it is no JSON even so.
json ParseLenient(std::string_view S) {
    while (!S.empty() && std::isspace(static_cast<unsigned char>(S.front())))
        S.remove_prefix(1);
    for (const std::string_view Open : {"<!--", "//<![CDATA[", "<![CDATA["})
        if (S.starts_with(Open)) S.remove_prefix(Open.size());
    while (!S.empty() && (std::isspace(static_cast<unsigned char>(S.back())) || S.back() == ';'))
        S.remove_suffix(1);
    for (const std::string_view Close : {"-->", "//]]>", "]]>"})
        if (S.ends_with(Close)) S.remove_suffix(Close.size());
    std::u16string Why;
    if (!JsonWithinCaps(S, {kJsonMaxDepth}, Why)) return json(json::value_t::discarded);
    const auto Parse = [](std::string_view Text) {
        std::vector<size_t> Members(kJsonMaxDepth + 2);
        const auto Keep = [&Members](int Depth, json::parse_event_t Event, json &) {
            const size_t D = static_cast<size_t>(std::clamp(Depth, 0, kJsonMaxDepth + 1));
            if (Event == json::parse_event_t::object_start || Event == json::parse_event_t::array_start) {
                if (D + 1 < Members.size()) Members[D + 1] = 0;
                return true;
            }
            if (Event == json::parse_event_t::key) return true;
            return ++Members[D] <= kJsonMaxItems; // a value, or a whole object or array, as a member
        };
        return json::parse(Text, Keep, false);
    };
    json J = Parse(S);
    if (!J.is_discarded()) return J;
    std::string Mended(S);
    bool InString = false;
    for (size_t I = 0; I < Mended.size(); ++I) {
        const unsigned char C = static_cast<unsigned char>(Mended[I]);
        if (InString && C == '\\')
            ++I;
        else if (C == '"')
            InString = !InString;
        else if (InString && C < 0x20)
            Mended[I] = ' ';
    }
    return Parse(Mended);
}

// --- Microdata ------------------------------------------------------------------------------------------------------

bool IsRecipeScope(xmlNode *N) {
    if (N->type != XML_ELEMENT_NODE || !xmlHasProp(N, reinterpret_cast<const xmlChar *>("itemscope"))) return false;
    const std::string T = Attr(N, "itemtype");
    return T.ends_with("schema.org/Recipe") || T.ends_with("schema.org/Recipe/");
}

// The recipe items of the page (not those inside another one), at most kPageMaxRecipes.
void FindScopes(xmlNode *N, int Depth, std::vector<xmlNode *> &Out) {
    for (; N && Depth < 256 && Out.size() < kPageMaxRecipes; N = N->next) {
        if (IsRecipeScope(N))
            Out.push_back(N);
        else
            FindScopes(N->children, Depth + 1, Out);
    }
}

std::string PropValue(xmlNode *N) {
    for (const char *A : {"content", "src", "href", "datetime"})
        if (xmlHasProp(N, reinterpret_cast<const xmlChar *>(A))) return Attr(N, A);
    return Content(N);
}

void Microdata(xmlNode *N, std::u16string_view Address, TImportedRecipe &R, int Depth) {
    for (; N && Depth < 256; N = N->next) {
        if (N->type != XML_ELEMENT_NODE) continue;
        const std::string Prop = Attr(N, "itemprop");
        const std::string Value = Prop.empty() ? std::string() : PropValue(N);
        if (Prop == "name" && R.Name.empty()) {
            R.Name = Plain(Value);
        } else if (Prop == "recipeIngredient" || Prop == "ingredients") {
            if (std::u16string P = Plain(Value); !P.empty()) AddRecipeLine(R, {false, std::move(P)});
        } else if (Prop == "recipeInstructions") {
            AddStep(R, Plain(Value));
        } else if (Prop == "recipeYield" && !R.Persons) {
            R.Persons = PersonsOfYield(Plain(Value));
        } else if (Prop == "recipeCategory" || Prop == "keywords") {
            AddCategories(R.Categories, Strings(json(Value), true), Prop == "keywords");
        } else if (Prop == "image" && R.PictureUrl.empty()) {
            TakePicture(R, Plain(Value), Address);
        }
        // Inside a property its parts are not read again; another item's properties are not this recipe's.
        if (Prop.empty() && !xmlHasProp(N, reinterpret_cast<const xmlChar *>("itemscope")))
            Microdata(N->children, Address, R, Depth + 1);
    }
}

// The JSON-LD scripts of a page, found in its text: a script's content is raw text up to "</script", so no tree of
// the whole page is needed (a large page of paragraphs would make a very large one).
std::vector<std::string_view> Scripts(std::string_view Html) {
    const auto Find = [&](std::string_view What, size_t From) {
        const auto It =
            std::search(Html.begin() + static_cast<ptrdiff_t>(std::min(From, Html.size())), Html.end(), What.begin(),
                        What.end(), [](char A, char B) { return std::tolower(static_cast<unsigned char>(A)) == B; });
        return It == Html.end() ? std::string_view::npos : static_cast<size_t>(It - Html.begin());
    };
    std::vector<std::string_view> Out;
    for (size_t At = Find("<script", 0); At != std::string_view::npos; At = Find("<script", At + 7)) {
        const size_t TagEnd = Html.find('>', At);
        if (TagEnd == std::string_view::npos) break;
        std::string Tag(Html.substr(At, TagEnd - At));
        std::transform(Tag.begin(), Tag.end(), Tag.begin(), [](unsigned char C) { return std::tolower(C); });
        const size_t End = Find("</script", TagEnd + 1);
        if (Tag.find("ld+json") != std::string::npos)
            Out.push_back(Html.substr(TagEnd + 1, (End == std::string_view::npos ? Html.size() : End) - TagEnd - 1));
        if (End == std::string_view::npos) break;
        At = End;
    }
    return Out;
}

} // namespace

bool ReadWebRecipes(std::string_view Html, std::u16string_view Address, std::vector<TImportedRecipe> &Recipes) {
    Recipes.clear();
    if (Html.size() > kWebPageMaxSize) {
        LastError = u"Pagina te groot";
        return false;
    }
    for (const std::string_view S : Scripts(Html)) {
        std::vector<TImportedRecipe> More;
        if (ReadRecipeJson(S, Address, More))
            for (TImportedRecipe &R : More)
                if (Recipes.size() < kPageMaxRecipes) Recipes.push_back(std::move(R));
    }
    if (!Recipes.empty()) return true;
    // Microdata needs the page's tree, whose size grows with the page's elements: only for a page of moderate size.
    if (Html.size() <= kMicrodataMaxSize) {
        static const bool Quiet = [] {
            xmlSetGenericErrorFunc(nullptr, Silent);
            return true;
        }();
        (void)Quiet;
        const TDoc Doc(
            htmlReadMemory(Html.data(), static_cast<int>(Html.size()), nullptr, nullptr,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
        std::vector<xmlNode *> Scopes;
        FindScopes(Doc ? xmlDocGetRootElement(Doc.get()) : nullptr, 0, Scopes);
        for (xmlNode *Scope : Scopes) {
            TImportedRecipe R;
            Microdata(Scope->children, Address, R, 0);
            R.Source = std::u16string(Address);
            LimitRecipe(R);
            if (!R.Name.empty() || !R.Lines.empty()) Recipes.push_back(std::move(R));
        }
        if (!Recipes.empty()) return true;
    }
    LastError = u"Geen recept gevonden op deze pagina";
    return false;
}

bool ReadWebRecipe(std::string_view Html, std::u16string_view Address, TImportedRecipe &R) {
    std::vector<TImportedRecipe> All;
    if (!ReadWebRecipes(Html, Address, All)) {
        R = TImportedRecipe();
        return false;
    }
    R = std::move(All[0]);
    return true;
}

bool ReadRecipeJson(std::string_view Text, std::u16string_view Address, std::vector<TImportedRecipe> &Recipes) {
    Recipes.clear();
    const json J = ParseLenient(Text);
    if (J.is_discarded()) return false;
    std::vector<const json *> Found;
    FindRecipes(J, 0, Found);
    for (const json *V : Found) {
        TImportedRecipe R;
        if (!FromJson(*V, Address, R)) continue;
        LimitRecipe(R);
        Recipes.push_back(std::move(R));
    }
    return !Recipes.empty();
}

std::u16string PlainText(std::string_view S) {
    return Plain(S);
}
