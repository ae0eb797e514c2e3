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
#include "foundation/text_compare.h"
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

bool IsTag(xmlNode *N, const char *Tag) {
    return N && N->type == XML_ELEMENT_NODE && xmlStrcasecmp(N->name, reinterpret_cast<const xmlChar *>(Tag)) == 0;
}

bool IsTagOf(xmlNode *N, std::initializer_list<const char *> Tags) {
    return std::any_of(Tags.begin(), Tags.end(), [N](const char *T) { return IsTag(N, T); });
}

bool HasClass(xmlNode *N, std::string_view Class) {
    if (!N || N->type != XML_ELEMENT_NODE || Class.empty()) return false;
    const std::string C = Attr(N, "class");
    for (size_t B = 0; B < C.size();) {
        const size_t E = std::min(C.find_first_of(" \t\r\n", B), C.size());
        if (std::string_view(C).substr(B, E - B) == Class) return true;
        B = E + 1;
    }
    return false;
}

// What a page shows of no recipe: its scripts, styles and drawings.
bool Hidden(xmlNode *N) {
    return IsTagOf(N, {"script", "style", "svg", "noscript", "template", "iframe"});
}

// The text of N's children as a person reads it, at most Cap bytes (false when there is more): the text of block
// elements apart from their neighbours'.
bool AppendText(xmlNode *N, std::string &Out, size_t Cap, int Depth) {
    for (; N && Depth < 256; N = N->next) {
        if (Out.size() > Cap) return false;
        if (N->type == XML_TEXT_NODE || N->type == XML_CDATA_SECTION_NODE) {
            if (N->content) Out += reinterpret_cast<const char *>(N->content);
        } else if (N->type == XML_ELEMENT_NODE && !Hidden(N)) {
            const bool Block = IsTagOf(N, {"p",  "div", "li", "ul", "ol", "br", "h1", "h2",      "h3",      "h4",
                                           "h5", "h6",  "tr", "td", "th", "dt", "dd", "section", "article", "table"});
            // An ingredient's note in an element of its own ("description", "notes") is said in brackets, as a cook
            // writes it: "450 ml bouillon (tuinkruiden of groenten)".
            const std::string Class = Attr(N, "class");
            const bool Note =
                !Block && (Class.find("description") != std::string::npos || Class.find("note") != std::string::npos);
            if (Block) Out += ' ';
            if (Note) Out += " (";
            if (!AppendText(N->children, Out, Cap, Depth + 1)) return false;
            if (Note) Out += ") ";
            if (Block) Out += ' ';
        }
    }
    return Out.size() <= Cap;
}

// N's text, blanks single and trimmed; empty when it holds more than Cap bytes.
std::u16string NodeText(xmlNode *N, size_t Cap = 1u << 16) {
    std::string S;
    if (!N || !AppendText(N->children, S, Cap, 0)) return {};
    std::u16string Out;
    for (const char16_t C : U(S)) {
        const bool Blank = C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == 0xA0;
        if (!Blank)
            Out += C;
        else if (!Out.empty() && Out.back() != u' ')
            Out += u' ';
    }
    while (!Out.empty() && Out.back() == u' ')
        Out.pop_back();
    return Out;
}

// The node after N in the page's order; past N's own children when Skip.
xmlNode *Following(xmlNode *N, bool Skip) {
    if (!Skip && N->children && !Hidden(N)) return N->children;
    for (; N; N = N->parent)
        if (N->next) return N->next;
    return nullptr;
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

// A property's value: its attribute where it has one, else its text (a cell of a row apart from the next one).
std::string PropValue(xmlNode *N) {
    for (const char *A : {"content", "src", "href", "datetime"})
        if (xmlHasProp(N, reinterpret_cast<const xmlChar *>(A))) return Attr(N, A);
    return TextToUtf8(NodeText(N));
}

void Microdata(xmlNode *N, std::u16string_view Address, TImportedRecipe &R, int Depth,
               std::vector<std::u16string> &MetaLines) {
    for (; N && Depth < 256; N = N->next) {
        if (N->type != XML_ELEMENT_NODE) continue;
        const std::string Prop = Attr(N, "itemprop");
        const std::string Value = Prop.empty() ? std::string() : PropValue(N);
        if (Prop == "name" && R.Name.empty()) {
            R.Name = Plain(Value);
        } else if (Prop == "recipeIngredient" || Prop == "ingredients") {
            // A <meta> that holds every line in one, beside the lines themselves, is no line of its own: kept aside,
            // taken only when the page has no other.
            if (std::u16string P = Plain(Value); P.empty()) {
            } else if (xmlStrcasecmp(N->name, reinterpret_cast<const xmlChar *>("meta")) == 0) {
                MetaLines.push_back(std::move(P));
            } else {
                AddRecipeLine(R, {false, std::move(P)});
            }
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
            Microdata(N->children, Address, R, Depth + 1, MetaLines);
    }
}

// --- Pages without recipe data: the markup of recipe plugins, and the lists under a page's headings ----------------

// The list items of a list element (those of lists inside them too, in order): each a line.
void ListItems(xmlNode *List, std::vector<xmlNode *> &Out, int Depth = 0) {
    for (xmlNode *C = List->children; C && Depth < 16; C = C->next) {
        if (IsTag(C, "li")) {
            Out.push_back(C);
        } else if (C->type == XML_ELEMENT_NODE && !Hidden(C)) {
            ListItems(C, Out, Depth + 1);
        }
    }
}

bool HasDescendant(xmlNode *N, std::initializer_list<const char *> Tags, int Depth = 0) {
    for (xmlNode *C = N ? N->children : nullptr; C && Depth < 64; C = C->next)
        if (IsTagOf(C, Tags) || HasDescendant(C, Tags, Depth + 1)) return true;
    return false;
}

// The markup of recipe plugins that food blogs use where a page carries no schema.org data. An element of the
// ingredients' (or instructions') class is a line itself, or holds its lines as list items.
struct TRecipeMarkup {
    const char *Container, *Name, *Ingredients, *Group, *Instructions, *Yield;
};
// clang-format off
const TRecipeMarkup kRecipeMarkups[] = {
    // container         name                   ingredients                  group                     instructions                     yield
    {"wprm-recipe",      "wprm-recipe-name",    "wprm-recipe-ingredient",    "wprm-recipe-group-name", "wprm-recipe-instruction-text",  "wprm-recipe-servings"},
    {"tasty-recipes",    "tasty-recipes-title", "tasty-recipes-ingredients", "",                       "tasty-recipes-instructions",    "tasty-recipes-yield"},
    {"h-recipe",         "p-name",              "p-ingredient",              "",                       "e-instructions",                "p-yield"},
};
// clang-format on

// Adds the lines of an ingredients element: its list items with the headings between them, or itself.
void MarkupIngredients(xmlNode *N, TImportedRecipe &R, int Depth = 0) {
    if (Depth == 0 && !HasDescendant(N, {"li"})) {
        AddRecipeLine(R, {false, NodeText(N)});
        return;
    }
    for (xmlNode *C = N->children; C && Depth < 32; C = C->next) {
        if (IsTag(C, "li"))
            AddRecipeLine(R, {false, NodeText(C)});
        else if (IsTagOf(C, {"h2", "h3", "h4", "h5", "h6"}))
            AddRecipeLine(R, {true, NodeText(C)});
        else if (C->type == XML_ELEMENT_NODE && !Hidden(C))
            MarkupIngredients(C, R, Depth + 1);
    }
}

void MarkupSteps(xmlNode *N, TImportedRecipe &R) {
    std::vector<xmlNode *> Items;
    ListItems(N, Items);
    if (Items.empty())
        for (xmlNode *C = N->children; C; C = C->next)
            if (IsTag(C, "p")) Items.push_back(C);
    if (Items.empty()) Items.push_back(N);
    for (xmlNode *I : Items)
        if (std::u16string T = NodeText(I); !T.empty()) AddStep(R, T);
}

bool ReadMarkup(xmlNode *Container, const TRecipeMarkup &M, TImportedRecipe &R) {
    const xmlNode *End = Following(Container, true);
    for (xmlNode *N = Following(Container, false); N && N != End;) {
        bool Skip = false;
        if (HasClass(N, M.Name) && R.Name.empty()) {
            R.Name = NodeText(N);
            Skip = true;
        } else if (HasClass(N, M.Yield) && !R.Persons) {
            R.Persons = PersonsOfYield(NodeText(N));
            Skip = true;
        } else if (HasClass(N, M.Group)) {
            // A group's name heads the ingredients, or the steps, of its group.
            bool Steps = false;
            for (xmlNode *P = N->parent; P && P != Container; P = P->parent)
                Steps = Steps || Attr(P, "class").find("instruction") != std::string::npos;
            if (Steps)
                AddStep(R, NodeText(N));
            else
                AddRecipeLine(R, {true, NodeText(N)});
            Skip = true;
        } else if (HasClass(N, M.Ingredients)) {
            MarkupIngredients(N, R);
            Skip = true;
        } else if (HasClass(N, M.Instructions)) {
            MarkupSteps(N, R);
            Skip = true;
        }
        N = Following(N, Skip);
    }
    return !R.Lines.empty();
}

// Words that head a recipe's ingredients, and its preparation, as Dutch (and English) pages write them.
const std::u16string_view kIngredientHeads =
    u"|ingrediënten|ingredienten|ingrediënt|benodigdheden|wat heb je nodig|wat heb je nodig?|boodschappen|"
    u"boodschappenlijst|ingredients|";
const std::u16string_view kStepHeads = u"|bereiding|bereidingswijze|werkwijze|instructies|aan de slag|zo maak je het|"
                                       u"zo maak je het:|bereiden|preparation|instructions|method|directions|";

// The head word a short element's text is (lower case, a closing colon and what stands in brackets after it left
// off: "Ingrediënten (4 personen):"); empty for a longer text or another one.
std::u16string HeadOf(xmlNode *N) {
    if (!IsTagOf(N, {"h1", "h2", "h3", "h4", "h5", "h6", "p", "strong", "b", "dt", "th", "div", "span", "summary",
                     "label", "header"}))
        return {};
    std::u16string T = LowerText(NodeText(N, 80));
    if (T.empty() || T.size() > 40) return {};
    if (const size_t Bracket = T.find(u" ("); Bracket != std::u16string::npos) T.resize(Bracket);
    for (const std::u16string_view Voor : {u" voor ", u" for "})
        if (const size_t At = T.find(Voor); At != std::u16string::npos) T.resize(At);
    while (!T.empty() && (T.back() == u':' || T.back() == u' '))
        T.pop_back();
    return T;
}

bool InHeads(std::u16string_view List, const std::u16string &Word) {
    return !Word.empty() && List.find(u"|" + Word + u"|") != std::u16string_view::npos;
}

// A block of items that is no list: the element's own children, two or more of one tag, each a short text ("rode
// paprika 1 stuk" in cards of a grid). Empty when N is no such block.
std::vector<xmlNode *> GridItems(xmlNode *N) {
    std::vector<xmlNode *> Items;
    if (!IsTagOf(N, {"div", "section"})) return Items;
    const xmlChar *Tag = nullptr;
    for (xmlNode *C = N->children; C; C = C->next) {
        if (C->type == XML_TEXT_NODE && C->content &&
            std::any_of(C->content, C->content + xmlStrlen(C->content), [](xmlChar X) { return !std::isspace(X); }))
            return {};
        if (C->type != XML_ELEMENT_NODE || Hidden(C)) continue;
        const std::u16string T = NodeText(C, 160);
        if (T.empty() || T.size() > 120 || HasDescendant(C, {"ul", "ol", "p", "h1", "h2", "h3", "h4"})) return {};
        if (Tag && xmlStrcmp(Tag, C->name) != 0) return {};
        Tag = C->name;
        Items.push_back(C);
    }
    if (Items.size() < 2) Items.clear();
    return Items;
}

// The recipe of a page that carries no recipe data: the lists (or the block of items) under its first heading that
// says "Ingrediënten" (or "Benodigdheden"), with the headings between them; the lists or paragraphs under the heading
// that says "Bereiding" (or "Werkwijze") as its steps. Headings of both side by side (tabs) come before both parts.
bool ReadByHeadings(xmlNode *Root, TImportedRecipe &R) {
    constexpr int kMaxNodes = 400000;
    xmlNode *Head = nullptr;
    int Seen = 0;
    for (xmlNode *N = Root; N && ++Seen < kMaxNodes; N = Following(N, false))
        if (InHeads(kIngredientHeads, HeadOf(N))) {
            Head = N;
            break;
        }
    if (!Head) return false;
    enum { stIngredients, stBetween, stSteps } State = stIngredients;
    bool StepsAhead = false, Content = false;
    std::u16string Heading; // a group's heading, added before its first line
    const auto AddLine = [&](const std::u16string &T) {
        if (T.empty()) return;
        if (!Heading.empty()) AddRecipeLine(R, {true, std::exchange(Heading, std::u16string())});
        AddRecipeLine(R, {false, T});
    };
    size_t Steps = 0;
    for (xmlNode *N = Following(Head, true); N && ++Seen < kMaxNodes;) {
        if (N->type != XML_ELEMENT_NODE || Hidden(N)) {
            if (N->type == XML_TEXT_NODE && N->content &&
                std::any_of(N->content, N->content + xmlStrlen(N->content), [](xmlChar X) { return !std::isspace(X); }))
                Content = true;
            N = Following(N, true);
            continue;
        }
        if (IsTagOf(N, {"ul", "ol"})) {
            std::vector<xmlNode *> Items;
            ListItems(N, Items);
            for (xmlNode *I : Items)
                if (State == stIngredients)
                    AddLine(NodeText(I));
                else if (State == stSteps && !NodeText(I).empty())
                    AddStep(R, NodeText(I)), ++Steps;
            Content = true;
            if (State == stIngredients && !R.Lines.empty() && StepsAhead) State = stSteps;
            N = Following(N, true);
            continue;
        }
        const std::u16string H = HeadOf(N);
        if (InHeads(kStepHeads, H)) {
            // A heading of the steps right beside that of the ingredients is a tab: the ingredients come first.
            if (State == stIngredients && R.Lines.empty() && !Content)
                StepsAhead = true;
            else if (State != stSteps)
                State = stSteps;
            N = Following(N, true);
            continue;
        }
        if (InHeads(kIngredientHeads, H)) {
            N = Following(N, true);
            continue;
        }
        const bool Major = IsTagOf(N, {"h1", "h2", "h3"});
        if (State == stSteps && Steps > 0 && (Major || IsTagOf(N, {"h4", "footer", "form", "aside"}))) break;
        if (State == stIngredients && !R.Lines.empty() && Major) {
            State = stBetween;
            N = Following(N, true);
            continue;
        }
        if (!H.empty() && State != stBetween && IsTagOf(N, {"h4", "h5", "h6", "strong", "b", "p", "dt"}) &&
            !HasDescendant(N, {"ul", "ol"})) {
            // A group's heading ("Sausmix", "Voor de saus:"), or a step's.
            if (State == stIngredients)
                Heading = NodeText(N);
            else if (State == stSteps)
                AddStep(R, NodeText(N));
            Content = true;
            N = Following(N, true);
            continue;
        }
        if (State == stIngredients && R.Lines.empty()) {
            if (const std::vector<xmlNode *> Items = GridItems(N); !Items.empty()) {
                for (xmlNode *I : Items)
                    AddLine(NodeText(I));
                if (StepsAhead) State = stSteps;
                N = Following(N, true);
                continue;
            }
        }
        if (IsTag(N, "p")) {
            const std::u16string T = NodeText(N);
            if (State == stSteps && !T.empty())
                AddStep(R, T), ++Steps;
            else if (State == stIngredients && !R.Lines.empty() && T.size() > 80)
                State = stBetween; // the ingredients' list is over: the page's story goes on
            if (!T.empty()) Content = true;
            N = Following(N, true);
            continue;
        }
        N = Following(N, false);
    }
    return !R.Lines.empty();
}

// The name of a page read from its markup: its first <h1>, else its title without the site's name after it.
std::u16string PageTitle(xmlNode *Root) {
    int Seen = 0;
    std::u16string Title;
    for (xmlNode *N = Root; N && ++Seen < 400000; N = Following(N, false)) {
        if (IsTag(N, "h1")) {
            if (std::u16string T = NodeText(N, 400); !T.empty()) return T;
        } else if (IsTag(N, "title") && Title.empty()) {
            Title = NodeText(N, 400);
        }
    }
    for (const std::u16string_view Sep : {u" | ", u" - ", u" – ", u" — "})
        if (const size_t At = Title.rfind(Sep); At != std::u16string::npos && At > 0) Title.resize(At);
    return Title;
}

// The persons a page read from its markup says, in a short text before its ingredients ("4 personen").
Quantity PagePersons(xmlNode *Root) {
    int Seen = 0;
    for (xmlNode *N = Root; N && ++Seen < 400000; N = Following(N, false)) {
        if (N->type != XML_TEXT_NODE || !N->content) continue;
        const std::u16string T = LowerText(Plain(reinterpret_cast<const char *>(N->content)));
        if (T.size() > 60) continue;
        for (const std::u16string_view Word : {u"person", u"portie", u"pers."})
            if (T.find(Word) != std::u16string::npos)
                if (const Quantity Q = PersonsOfYield(T.substr(0, T.find(Word) + Word.size() + 3)); Q) return Q;
    }
    return 0;
}

// The recipe of a page without recipe data, from its markup; told as read so, for the person to look at.
bool ReadPageMarkup(xmlNode *Root, std::u16string_view Address, TImportedRecipe &R) {
    R = TImportedRecipe();
    bool Read = false;
    int Seen = 0;
    for (xmlNode *N = Root; N && !Read && ++Seen < 400000; N = Following(N, false))
        for (const TRecipeMarkup &M : kRecipeMarkups)
            if (HasClass(N, M.Container) && ReadMarkup(N, M, R)) {
                Read = true;
                break;
            } else if (HasClass(N, M.Container)) {
                R = TImportedRecipe();
            }
    if (!Read && !ReadByHeadings(Root, R)) return false;
    if (R.Name.empty()) R.Name = PageTitle(Root);
    if (!R.Persons) R.Persons = PagePersons(Root);
    Seen = 0;
    for (xmlNode *N = Root; N && ++Seen < 400000; N = Following(N, false))
        if (IsTag(N, "meta") && Attr(N, "property") == "og:image") {
            TakePicture(R, Plain(Attr(N, "content")), Address);
            break;
        }
    R.Source = std::u16string(Address);
    R.Remarks.push_back(u"gelezen zonder receptgegevens: nakijken");
    LimitRecipe(R);
    return true;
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
            std::vector<std::u16string> MetaLines;
            Microdata(Scope->children, Address, R, 0, MetaLines);
            if (R.Lines.empty())
                for (std::u16string &L : MetaLines)
                    AddRecipeLine(R, {false, std::move(L)});
            R.Source = std::u16string(Address);
            LimitRecipe(R);
            if (!R.Name.empty() || !R.Lines.empty()) Recipes.push_back(std::move(R));
        }
        if (!Recipes.empty()) return true;
        // No recipe data at all: the markup of a recipe plugin, or the lists under the page's headings.
        if (TImportedRecipe R; ReadPageMarkup(Doc ? xmlDocGetRootElement(Doc.get()) : nullptr, Address, R)) {
            Recipes.push_back(std::move(R));
            return true;
        }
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
