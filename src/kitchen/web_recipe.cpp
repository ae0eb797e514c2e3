#include "kitchen/web_recipe.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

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
            static const std::pair<std::string_view, std::string_view> Refs[] = {
                {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""},
                {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&#039;", "'"}};
            bool Done = false;
            for (const auto &[Ref, Char] : Refs)
                if (S.substr(I, Ref.size()) == Ref) {
                    T += Char;
                    I += Ref.size() - 1;
                    Done = true;
                    break;
                }
            if (Done) continue;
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

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int JsonDepth(std::string_view S) {
    int Depth = 0, Most = 0;
    bool InString = false;
    for (size_t I = 0; I < S.size(); ++I) {
        const char C = S[I];
        if (InString) {
            if (C == '\\')
                ++I;
            else if (C == '"')
                InString = false;
        } else if (C == '"') {
            InString = true;
        } else if (C == '{' || C == '[') {
            Most = std::max(Most, ++Depth);
        } else if (C == '}' || C == ']') {
            --Depth;
        }
    }
    return Most;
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

// The first object with the type Recipe anywhere in V.
const json *FindRecipe(const json &V, int Depth) {
    if (Depth > kJsonMaxDepth) return nullptr;
    if (V.is_object()) {
        if (const auto T = V.find("@type"); T != V.end() && IsRecipeType(*T)) return &V;
        for (const auto &[Key, Item] : V.items())
            if (const json *R = FindRecipe(Item, Depth + 1)) return R;
    } else if (V.is_array()) {
        for (const json &Item : V)
            if (const json *R = FindRecipe(Item, Depth + 1)) return R;
    }
    return nullptr;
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
        R.Cuts.push_back(u"afbeelding niet genomen: " + Url.substr(0, 200) + u" ligt buiten de map van de pagina");
}

// The page's categories, then its keywords to fill the rest: a category past the limit is one more for the limit to
// cut and say; keywords are many on most pages and only fill up.
void AddCategories(std::vector<std::u16string> &Out, const std::vector<std::u16string> &More, bool Keywords) {
    const size_t Most = Keywords ? kDishMaxCategories : kDishMaxCategories + 1;
    for (const std::u16string &C : More)
        if (Out.size() < Most && std::find(Out.begin(), Out.end(), C) == Out.end()) Out.push_back(C);
}

bool FromJson(const json &J, std::u16string_view Address, TImportedRecipe &R) {
    const json *Rec = FindRecipe(J, 0);
    if (!Rec) return false;
    const json &V = *Rec;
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
    return !R.Name.empty() || !R.Lines.empty();
}

// --- Microdata ------------------------------------------------------------------------------------------------------

bool IsRecipeScope(xmlNode *N) {
    if (N->type != XML_ELEMENT_NODE || !xmlHasProp(N, reinterpret_cast<const xmlChar *>("itemscope"))) return false;
    const std::string T = Attr(N, "itemtype");
    return T.ends_with("schema.org/Recipe") || T.ends_with("schema.org/Recipe/");
}

xmlNode *FindScope(xmlNode *N, int Depth) {
    for (; N && Depth < 256; N = N->next) {
        if (IsRecipeScope(N)) return N;
        if (xmlNode *C = FindScope(N->children, Depth + 1)) return C;
    }
    return nullptr;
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

bool ReadWebRecipe(std::string_view Html, std::u16string_view Address, TImportedRecipe &R) {
    R = TImportedRecipe();
    if (Html.size() > kWebPageMaxSize) {
        LastError = u"Pagina te groot";
        return false;
    }
    for (const std::string_view S : Scripts(Html)) {
        if (JsonDepth(S) > kJsonMaxDepth) continue; // deeper than any recipe: not read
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
        const json J = json::parse(S, Keep, false);
        if (!J.is_discarded() && FromJson(J, Address, R)) {
            LimitRecipe(R);
            return true;
        }
    }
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
        if (xmlNode *Scope = FindScope(Doc ? xmlDocGetRootElement(Doc.get()) : nullptr, 0)) {
            R = TImportedRecipe();
            Microdata(Scope->children, Address, R, 0);
            R.Source = std::u16string(Address);
            LimitRecipe(R);
            if (!R.Name.empty() || !R.Lines.empty()) return true;
        }
    }
    R = TImportedRecipe();
    LastError = u"Geen recept gevonden op deze pagina";
    return false;
}
