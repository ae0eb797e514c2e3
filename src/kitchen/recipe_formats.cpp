/*
 * Turns recipe files and folders of other programs into TImportedRecipe records. RecipeFormatOf
 * picks a format from the path, the extension or the first bytes; ReadRecipeSource then runs the
 * matching reader, which hands each recipe to the caller's TRecipeSink as a TFoundRecipe. One bad
 * entry travels as a TFoundRecipe with Error set and the reading goes on, while a source that
 * cannot be read at all gives false with LastError. False also comes back when Sink.Take returns
 * false, which stops the reading at once. The JSON readers for single recipes reset the record
 * first, so pictures are attached after them.
 */
#include "kitchen/recipe_formats.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "documents/html.h"
#include "foundation/files.h"
#include "foundation/json_read.h"
#include "foundation/last_error.h"
#include "foundation/text.h"
#include "foundation/text_compare.h"
#include "foundation/text_utils.h"
#include "kitchen/mealmaster.h"
#include "kitchen/web_recipe.h"

// One limit shared by three readers: the entries of an archive, the data rows of a CSV file and
// the entries of a folder. It is a variable rather than a constant, so the messages take their
// figure from it through RecipesFigure.
size_t RecipeSourceMaxEntries = kArchiveMaxEntries;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::u16string U(std::string_view S) {
    return Utf8ToText(S);
}

// A JSON value as text: strings as they are, numbers written as a cook writes them ("0,5", "250").
std::string Str(const json &V) {
    if (V.is_string()) return V.get<std::string>();
    // Whole numbers are written without decimals, so 250 gives "250" and can be joined to a unit.
    if (V.is_number_integer() || V.is_number_unsigned()) return std::to_string(V.get<int64_t>());
    if (V.is_number_float()) {
        const double D = V.get<double>();
        // A magnitude above 1e9 or a value that is not finite becomes empty text. This also keeps
        // the cast to int64_t two lines down within its range.
        if (!std::isfinite(D) || std::fabs(D) > 1e9) return {};
        if (D == std::floor(D)) return std::to_string(static_cast<int64_t>(D));
        // Three decimals are kept and the zeros at the end dropped: 0.5 becomes "0.500000", then
        // "0.5", then "0,5" with the decimal comma.
        std::string Out = std::to_string(std::round(D * 1000) / 1000);
        while (Out.back() == '0')
            Out.pop_back();
        std::replace(Out.begin(), Out.end(), '.', ',');
        return Out;
    }
    // Null, booleans, arrays and objects count as no text. Callers rely on this to treat a null
    // member like one that is absent.
    return {};
}

// Member Key of an object as text; empty when there is none.
std::string Member(const json &V, const char *Key) {
    if (!V.is_object()) return {};
    const auto It = V.find(Key);
    return It == V.end() ? std::string() : Str(*It);
}

// The name of an object member that is an object with a name ("unit": {"name": "g"}), or a text itself.
// A member that is true: a flag of another type (a text, a number) is no flag, and reading it as one would throw.
bool Flag(const json &V, const char *Key) {
    // find gives end() for a value that is no object, so no check of the type of V is needed
    // before it.
    const auto It = V.find(Key);
    return It != V.end() && It->is_boolean() && It->get<bool>();
}

// Reads a member that is either a plain text or an object with a "name", falling back on its
// "abbreviation" when that name is empty. Thus both "unit": "g" and "unit": {"name": "g"} give
// "g". Mealie and Tandoor lines are both built with it.
std::string NameOf(const json &V, const char *Key) {
    if (!V.is_object()) return {};
    const auto It = V.find(Key);
    if (It == V.end()) return {};
    if (It->is_object()) {
        std::string N = Member(*It, "name");
        return N.empty() ? Member(*It, "abbreviation") : N;
    }
    return Str(*It);
}

// Text as a JSON object, read within the caps of outside JSON; false with LastError "What (why)" otherwise.
bool ParseObject(std::string_view Text, json &J, std::u16string_view What) {
    std::u16string Why;
    // A text that parses but is an array or a bare value is refused as well. Why is then still
    // empty, and the fixed words take its place in LastError.
    if (ReadJson(Text, J, Why) && J.is_object()) return true;
    LastError = std::u16string(What) + u" (" + (Why.empty() ? u"geen JSON-object" : Why) + u")";
    return false;
}

// A text of lines (Paprika's ingredients and directions) as lines, blanks trimmed, empty ones left out.
std::vector<std::u16string> TextLines(std::string_view S) {
    std::vector<std::u16string> Out;
    // The condition is <= so that the text after the last line break is read too. E is at most
    // S.size() and B moves to E + 1, so the loop ends after that piece; an empty text takes one
    // pass and gives no lines.
    for (size_t B = 0; B <= S.size();) {
        const size_t E = std::min(S.find('\n', B), S.size());
        std::u16string Line = TrimText(U(S.substr(B, E - B)), u" \t\r\u00A0");
        if (!Line.empty()) Out.push_back(std::move(Line));
        B = E + 1;
    }
    return Out;
}

// An ingredient line of a text list: a line ending in ":" or written in capitals is a heading.
void AddTextLine(TImportedRecipe &R, const std::u16string &Line) {
    // Capitals need more than two characters and no a to z; accented small letters are not looked
    // at. "SAUS" becomes a heading, while "500 G BLOEM" stays an ingredient because of its digits.
    // The line must not be empty, since back() is called on it; TextLines and the splitting in
    // ReadCsvRecipes leave empty ones out.
    bool Capitals = Line.size() > 2;
    for (const char16_t C : Line)
        if (C >= u'a' && C <= u'z') Capitals = false;
    const bool Heading = Line.back() == u':' || (Capitals && Line.find_first_of(u"0123456789") == std::u16string::npos);
    // The colon is trimmed from a heading: "Voor de saus:" is stored as "Voor de saus".
    AddRecipeLine(R, {Heading, Heading ? TrimText(Line, u" :") : Line});
}

std::u16string BaseName(std::u16string_view Path) {
    return ExtractFileName(std::u16string(Path));
}

// What identifies a recipe at its source for a second run: the program's own id, else the file and the name.
std::u16string KeyOf(std::u16string_view Program, const std::string &Id, std::u16string_view Source,
                     const std::u16string &Name) {
    // With an id the key looks like "paprika:1234". Without one, the file's name without its
    // folder and the recipe's name form it, such as "csv:recepten.csv#Soep", so the same file read
    // from another folder gives the same key.
    if (!Id.empty()) return std::u16string(Program) + u":" + U(Id);
    return std::u16string(Program) + u":" + BaseName(Source) + u"#" + Name;
}

// Makes a preparation step of every line of Text that is not blank. It adds to what R already
// holds, so a second call, such as the one for Paprika's notes, places its lines after the first.
void Steps(TImportedRecipe &R, std::string_view Text) {
    for (const std::u16string &Step : TextLines(Text))
        AddRecipeStep(R, Step, u"\r\n");
}

// --- Mealie ---------------------------------------------------------------------------------------------------------

// A member of a Mealie recipe by its name in the API (camelCase) or in the export and the backup, which write the
// models without their aliases (snake_case); nullptr when it has neither.
const json *Either(const json &V, const char *Camel, const char *Snake) {
    if (!V.is_object()) return nullptr;
    // A member that is null is passed over, so a null under the camelCase name still lets the
    // snake_case one be found. The pointer returned points into V and is valid only as long as V
    // lives unchanged.
    for (const char *Key : {Camel, Snake})
        if (const auto It = V.find(Key); It != V.end() && !It->is_null()) return &*It;
    return nullptr;
}

std::string EitherText(const json &V, const char *Camel, const char *Snake) {
    const json *M = Either(V, Camel, Snake);
    return M ? Str(*M) : std::string();
}

// One ingredient of a Mealie recipe as a line. A parsed one (a food, its amount not disabled) is made of its
// quantity, unit, food and note; an unparsed one is its note, as Mealie shows it ("display"), or the text it was
// parsed from.
std::string MealieLine(const json &Ing) {
    const json *Food = Either(Ing, "food", "food");
    const json *Disabled = Either(Ing, "disableAmount", "disable_amount");
    // A food that is null or of another type does not make the line parsed, and neither does one
    // whose amount is switched off. Either drops to the texts below.
    const bool Parsed = Food && (Food->is_object() || Food->is_string()) &&
                        !(Disabled && Disabled->is_boolean() && Disabled->get<bool>());
    const std::string Note = Member(Ing, "note");
    if (Parsed) {
        std::string Line;
        const std::string Quantity = Member(Ing, "quantity");
        // An amount of 0 is left out instead of printed. Quantity 250, unit "g", food "bloem" and
        // note "gezeefd" give "250 g bloem, gezeefd"; with quantity 0 and no unit the line is
        // "bloem, gezeefd".
        for (const std::string &Part :
             {Quantity == "0" ? std::string() : Quantity, NameOf(Ing, "unit"), NameOf(Ing, "food")})
            if (!Part.empty()) Line += (Line.empty() ? "" : " ") + Part;
        if (!Note.empty()) Line += (Line.empty() ? "" : ", ") + Note;
        if (!Line.empty()) return Line;
    }
    // Also reached by a parsed ingredient whose parts were all empty. The first text that is not
    // empty wins, in the order display, original text, note.
    for (const std::string &Line : {Member(Ing, "display"), EitherText(Ing, "originalText", "original_text"), Note})
        if (!Line.empty()) return Line;
    return {};
}

// A Mealie recipe as its export, its API or (assembled from the tables) its backup gives it.
bool FromMealie(const json &J, std::u16string_view Source, TImportedRecipe &R) {
    // The name is checked before R is reset, so a refused object leaves R as the caller had it.
    // ReadArchive and ReadMealieBackupFolder set the source themselves after such a refusal.
    if (!J.is_object() || Member(J, "name").empty()) {
        LastError = u"geen Mealie-recept";
        return false;
    }
    R = TImportedRecipe();
    R.Source = std::u16string(Source);
    R.Name = PlainText(Member(J, "name"));
    if (const json *Servings = Either(J, "recipeServings", "recipe_servings");
        Servings && Servings->is_number() && Servings->get<double>() >= 1 && Servings->get<double>() < 1000)
        R.Persons = QuantityFromFloat(Servings->get<double>());
    // The yield text is read only when the servings gave no number from 1 up to but not including
    // 1000. A servings value of 0 thus falls back on a text such as "4 personen".
    if (!R.Persons) R.Persons = PersonsOfYield(U(EitherText(J, "recipeYield", "recipe_yield")));
    if (const json *I = Either(J, "recipeIngredient", "recipe_ingredient"); I && I->is_array()) {
        for (const json &Ing : *I) {
            if (Ing.is_string()) {
                AddRecipeLine(R, {false, PlainText(Ing.get<std::string>())});
                continue;
            }
            if (!Ing.is_object()) continue;
            // A title sits on the first ingredient of its group, so it is added as a heading ahead
            // of that ingredient's own line.
            if (const std::string Title = Member(Ing, "title"); !Title.empty())
                AddRecipeLine(R, {true, PlainText(Title)});
            if (std::u16string P = PlainText(MealieLine(Ing)); !P.empty()) AddRecipeLine(R, {false, std::move(P)});
        }
    }
    // The notes have the same shape as the instructions and are read by the same loop, which
    // places them after the last step. A title becomes a step of its own before its text.
    for (const json *Steps : {Either(J, "recipeInstructions", "recipe_instructions"), Either(J, "notes", "notes")}) {
        if (!Steps || !Steps->is_array()) continue;
        for (const json &Step : *Steps) {
            if (Step.is_string()) {
                AddRecipeStep(R, PlainText(Step.get<std::string>()), u"\r\n");
            } else if (Step.is_object()) {
                if (const std::string Title = Member(Step, "title"); !Title.empty())
                    AddRecipeStep(R, PlainText(Title), u"\r\n");
                AddRecipeStep(R, PlainText(Member(Step, "text")), u"\r\n");
            }
        }
    }
    // Tags are taken as categories too. The recipe's categories come first, so they are the ones
    // kept when the two together pass kDishMaxCategories.
    for (const json *C : {Either(J, "recipeCategory", "recipe_category"), Either(J, "tags", "tags")})
        if (C && C->is_array())
            for (const json &Category : *C) {
                const std::string N = Category.is_string() ? Category.get<std::string>() : Member(Category, "name");
                if (!N.empty() && R.Categories.size() < kDishMaxCategories) R.Categories.push_back(U(N));
            }
    const std::string Url = EitherText(J, "orgURL", "org_url");
    if (IsWebAddress(U(Url))) R.Source = U(Url);
    std::string Id = Member(J, "id");
    if (Id.empty()) Id = Member(J, "slug");
    // The key is made with the parameter Source, not with R.Source, which may just have become a
    // web address. It needs the id or, without one, the slug.
    R.Key = KeyOf(u"mealie", Id, Source, R.Name);
    LimitRecipe(R);
    return true;
}

// A Mealie admin backup: database.json holds every table of the server (a list of rows per table name), the pictures
// lie under data/recipes/<recipe id>/images/. The recipes are assembled from the rows of their tables into the shape
// of Mealie's export and read as that. Only the tables of recipes are kept as the file is parsed: a server's backup
// holds much else (users, plans, shopping lists).
const char *const kMealieTables[] = {"recipes",
                                     "recipes_ingredients",
                                     "ingredient_units",
                                     "ingredient_foods",
                                     "recipe_instructions",
                                     "categories",
                                     "recipes_to_categories",
                                     "tags",
                                     "recipes_to_tags",
                                     "notes",
                                     "recipe_settings"};
// 128 MB. The same figure bounds database.json when it is unpacked from an archive, when it is
// read from a folder and when its JSON is checked before parsing.
constexpr size_t kMealieBackupMaxSize = 128u << 20;

// An id as the tables write it, compared without its dashes and case (a GUID may be written either way).
std::string MealieId(const json &V) {
    std::string Id;
    // Str gives empty text for a null id, so rows without an id share the empty key. Folder names
    // and table values go through this same function, so "AB12-CD" and "ab12cd" meet.
    for (const char C : Str(V))
        if (C != '-') Id += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Id;
}

// The recipes of a backup's database.json, in their order, each with its id; false with LastError when it is none.
bool MealieBackupRecipes(std::string_view Text, std::vector<std::pair<std::string, json>> &Out) {
    Out.clear();
    std::u16string Why;
    // The caps are checked over the raw text first, since the parse after it builds the tables in
    // memory.
    if (!JsonWithinCaps(Text, {16, 4000000, 16000000, 16u << 20, kMealieBackupMaxSize}, Why)) {
        LastError = u"Mealie-back-up kan niet gelezen worden: " + Why;
        return false;
    }
    // At depth 1 a key names a table; answering false there makes the parser drop that table's
    // value while it reads, so it is never held. Keys at other depths and all other events are
    // kept.
    const auto Keep = [](int Depth, json::parse_event_t Event, json &Parsed) {
        if (Depth != 1 || Event != json::parse_event_t::key) return true;
        const std::string Key = Parsed.is_string() ? Parsed.get<std::string>() : std::string();
        return std::any_of(std::begin(kMealieTables), std::end(kMealieTables), [&](const char *T) { return Key == T; });
    };
    // The last argument switches exceptions off. A text that fails to parse gives a discarded
    // value, which is no object and is caught by the check below.
    const json D = json::parse(Text, Keep, false);
    if (!D.is_object() || !D.contains("recipes") || !D["recipes"].is_array()) {
        LastError = u"geen Mealie-back-up (database.json zonder recepten)";
        return false;
    }
    // A table that is missing or no list gives one shared empty array, so that the loops over rows
    // need no check of their own.
    const auto Rows = [&D](const char *Table) -> const json & {
        static const json None = json::array();
        const auto It = D.find(Table);
        return It != D.end() && It->is_array() ? *It : None;
    };
    // Rows of a table by the recipe they belong to, in their position.
    const auto ByRecipe = [&](const char *Table) {
        std::map<std::string, std::vector<const json *>> By;
        // Instruction rows and others may name their recipe as recipe_id or as parent_id; both are
        // accepted. The lists hold pointers into D, which is const and outlives every use of them
        // in this method.
        for (const json &R : Rows(Table))
            if (R.is_object())
                By[MealieId(R.contains("recipe_id") ? R["recipe_id"] : R.value("parent_id", json()))].push_back(&R);
        // The sort is stable and a row without a numeric position counts as 0, so rows without
        // positions keep the order of the file.
        for (auto &[Id, List] : By)
            std::stable_sort(List.begin(), List.end(), [](const json *A, const json *B) {
                const auto Position = [](const json *R) {
                    const auto It = R->find("position");
                    return It != R->end() && It->is_number() ? It->get<double>() : 0.0;
                };
                return Position(A) < Position(B);
            });
        return By;
    };
    // Maps an id to an object {"name": ...}, the shape NameOf and FromMealie read. The default
    // given to value is a json, not a text, because value with a text default throws when the
    // member is null.
    const auto Names = [&](const char *Table) {
        std::map<std::string, json> By;
        for (const json &R : Rows(Table))
            if (R.is_object() && R.contains("id")) By[MealieId(R["id"])] = {{"name", R.value("name", json(""))}};
        return By;
    };
    const auto Ingredients = ByRecipe("recipes_ingredients"), Steps = ByRecipe("recipe_instructions"),
               Notes = ByRecipe("notes"), Settings = ByRecipe("recipe_settings");
    const auto Units = Names("ingredient_units"), Foods = Names("ingredient_foods"), Categories = Names("categories"),
               Tags = Names("tags");
    // Follows a table that links recipes to categories or tags. A link to an id that Named lacks
    // is dropped. push_back on a new, null json turns it into an array, which gives FromMealie the
    // list it expects.
    const auto Linked = [&](const char *Table, const char *Column, const std::map<std::string, json> &Named) {
        std::map<std::string, json> By;
        for (const json &L : Rows(Table)) {
            if (!L.is_object() || !L.contains("recipe_id") || !L.contains(Column)) continue;
            if (const auto It = Named.find(MealieId(L[Column])); It != Named.end())
                By[MealieId(L["recipe_id"])].push_back(It->second);
        }
        return By;
    };
    const auto RecipeCategories = Linked("recipes_to_categories", "category_id", Categories),
               RecipeTags = Linked("recipes_to_tags", "tag_id", Tags);
    for (const json &Row : Rows("recipes")) {
        if (!Row.is_object() || !Row.contains("id")) continue;
        const std::string Id = MealieId(Row["id"]);
        json J = {{"id", Row["id"]}};
        for (const char *Field : {"name", "slug", "recipe_yield", "recipe_servings", "org_url", "description"})
            if (Row.contains(Field)) J[Field] = Row[Field];
        bool Disabled = false;
        // The backup keeps this flag once per recipe, in its settings row. It is copied into each
        // ingredient below, because MealieLine looks for it there.
        if (const auto S = Settings.find(Id); S != Settings.end() && !S->second.empty())
            Disabled = Flag(*S->second[0], "disable_amount");
        json &Lines = J["recipe_ingredient"] = json::array();
        if (const auto I = Ingredients.find(Id); I != Ingredients.end())
            for (const json *Ing : I->second) {
                // The line is put together like an ingredient of the export: unit_id and food_id
                // are replaced by the objects they point to. An id that is null or unknown leaves
                // the member out, and without a food MealieLine falls back on the texts.
                json L = {{"disable_amount", Disabled}};
                for (const char *Field : {"title", "note", "quantity", "original_text"})
                    if (Ing->contains(Field)) L[Field] = (*Ing)[Field];
                if (const auto U = Units.find(MealieId(Ing->value("unit_id", json()))); U != Units.end())
                    L["unit"] = U->second;
                if (const auto F = Foods.find(MealieId(Ing->value("food_id", json()))); F != Foods.end())
                    L["food"] = F->second;
                Lines.push_back(std::move(L));
            }
        // Instructions and notes are both cut down to a title and a text under the names
        // FromMealie looks for. A recipe without rows gets an empty list.
        for (const auto &[Key, From] : {std::pair{"recipe_instructions", &Steps}, {"notes", &Notes}}) {
            json &List = J[Key] = json::array();
            if (const auto It = From->find(Id); It != From->end())
                for (const json *Step : It->second)
                    List.push_back(
                        {{"title", Step->value("title", json(""))}, {"text", Step->value("text", json(""))}});
        }
        if (const auto C = RecipeCategories.find(Id); C != RecipeCategories.end()) J["recipe_category"] = C->second;
        if (const auto T = RecipeTags.find(Id); T != RecipeTags.end()) J["tags"] = T->second;
        // The id is handed out in the form of MealieId, so that it can be matched with the folder
        // names of the pictures.
        Out.emplace_back(Id, std::move(J));
    }
    return true;
}

// The recipe id of a picture's place in a backup's data ("data/recipes/<id>/images/original.webp"); empty when it is
// no recipe's own picture.
std::string MealieBackupPictureOf(std::string_view Name) {
    // "data/recipes/AB-1/images/original.webp" loses "data/" and "recipes/", is cut at the next
    // slash and gives "ab1". The rest must start with "/images/original.", so "min-original.webp"
    // gives empty text.
    if (Name.starts_with("data/")) Name.remove_prefix(5);
    if (!Name.starts_with("recipes/")) return {};
    Name.remove_prefix(8);
    const size_t Slash = Name.find('/');
    if (Slash == std::string_view::npos || Name.substr(Slash).find("/images/original.") != 0) return {};
    return MealieId(std::string(Name.substr(0, Slash)));
}

// What a source held beyond a limit: handed on as a failed entry, so that the cut is told and the import's status
// says so.
bool TellCut(TRecipeSink &Sink, std::u16string_view Source, std::u16string Why) {
    // The result is that of Sink.Take: a cut by itself is no failure of the source, and what was
    // handed on before it stays.
    TFoundRecipe F;
    F.Recipe.Source = std::u16string(Source);
    F.Error = std::move(Why);
    return Sink.Take(std::move(F));
}

std::u16string RecipesFigure() {
    return U(std::to_string(RecipeSourceMaxEntries));
}

// --- Archives -------------------------------------------------------------------------------------------------------

struct TArchiveFree {
    void operator()(archive *A) const { archive_read_free(A); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveFree>;

TArchivePtr NewZipReader() {
    // Only the zip format is switched on, without a compression filter around it, so libarchive
    // does not try its other formats. The result may be null when no reader could be made; both
    // callers that open an archive, and TandoorEntry, test for that.
    TArchivePtr A(archive_read_new());
    if (A) {
        archive_read_support_format_zip(A.get());
        archive_read_support_filter_none(A.get());
    }
    return A;
}

// The data of the current entry, at most Cap bytes; false (and the rest skipped) when it is larger or damaged.
bool EntryData(archive *A, std::string &Out, size_t Cap, std::u16string &Error) {
    Out.clear();
    char Buf[65536];
    for (;;) {
        const la_ssize_t N = archive_read_data(A, Buf, sizeof Buf);
        if (N == 0) return true;
        // Out keeps the part read before a failure. Several callers add Out.size() to their count
        // of unpacked bytes whether or not the reading succeeded.
        if (N < 0) {
            Error = u"beschadigd in het archief: " + U(archive_error_string(A) ? archive_error_string(A) : "?");
            return false;
        }
        // Checked before the block is added, so Out never grows past Cap. An entry of exactly Cap
        // bytes is accepted.
        if (Out.size() + static_cast<size_t>(N) > Cap) {
            Error = u"te groot in het archief (meer dan " + U(std::to_string(Cap >> 20)) + u" MB)";
            archive_read_data_skip(A);
            return false;
        }
        Out.append(Buf, static_cast<size_t>(N));
    }
}

std::string EntryName(archive_entry *E) {
    // The UTF-8 form can be null when the name cannot be converted; then the raw name is used, and
    // empty text when there is none either.
    const char *N = archive_entry_pathname_utf8(E);
    if (!N) N = archive_entry_pathname(E);
    return N ? N : "";
}

// Compares without regard to case, but only S is lowered, so End must be given in lower case:
// "Foto.JPG" ends with ".jpg".
bool EndsWith(std::string_view S, std::string_view End) {
    if (S.size() < End.size()) return false;
    for (size_t K = 0; K < End.size(); ++K)
        if (std::tolower(static_cast<unsigned char>(S[S.size() - End.size() + K])) != End[K]) return false;
    return true;
}

bool PictureName(std::string_view Name) {
    return EndsWith(Name, ".jpg") || EndsWith(Name, ".jpeg") || EndsWith(Name, ".png") || EndsWith(Name, ".webp") ||
           EndsWith(Name, ".gif");
}

// A Tandoor recipe: an inner zip of recipe.json and its picture.
TFoundRecipe TandoorEntry(const std::string &Bytes, std::u16string_view Source, uint64_t &Unpacked) {
    TFoundRecipe F;
    F.Recipe.Source = std::u16string(Source);
    TArchivePtr A = NewZipReader();
    if (!A || archive_read_open_memory(A.get(), Bytes.data(), Bytes.size()) != ARCHIVE_OK) {
        F.Error = u"geen recept in het archief";
        return F;
    }
    std::string Json, Picture, Data;
    archive_entry *E = nullptr;
    // At most 64 entries of the inner zip are looked at, so that a small zip of countless entries
    // cannot hold up the import.
    for (size_t Count = 0; Count < 64 && archive_read_next_header(A.get(), &E) == ARCHIVE_OK; ++Count) {
        const std::string Name = EntryName(E);
        // Once a picture is held, further pictures are skipped without being unpacked.
        if (!EndsWith(Name, "recipe.json") && !(PictureName(Name) && Picture.empty())) continue;
        const bool Read = EntryData(A.get(), Data, kArchiveEntryMaxSize, F.Error);
        // Counted before the result is tested, so that the bytes of an entry cut off at its limit
        // weigh on the budget of ReadArchive too.
        Unpacked += Data.size();
        if (!Read) return F;
        (EndsWith(Name, ".json") ? Json : Picture) = std::move(Data);
    }
    if (Json.empty()) {
        F.Error = u"geen recipe.json in het archief";
        return F;
    }
    if (!ReadTandoorRecipe(Json, Source, F.Recipe)) {
        F.Error = LastError;
        return F;
    }
    // Set after the reading, because ReadTandoorRecipe starts R afresh and would wipe the picture.
    F.Recipe.Picture = std::move(Picture);
    return F;
}

// Mealie keeps a recipe's JSON and its pictures in one folder: the pictures wait for their recipe there.
struct TMealieFolder {
    std::string Json, Picture;
};

std::string FolderOf(const std::string &Name) {
    // "recipes/soep/soep.json" and "recipes/soep/images/original.webp" both give "recipes/soep",
    // which is how a recipe and its picture meet. A file at the top gives the empty folder name.
    const size_t Slash = Name.rfind('/');
    std::string Folder = Slash == std::string::npos ? std::string() : Name.substr(0, Slash);
    // recipes/<slug>/images/original.webp belongs to recipes/<slug>
    if (Folder.ends_with("/images")) Folder.resize(Folder.size() - 7);
    return Folder;
}

// While it lives, this thread's character set is UTF-8: libarchive gives an entry whose name is flagged UTF-8 no name
// at all when it cannot convert the name to the program's locale ("C" unless the program chose one), and an
// archive's recipes are named with accents ("Crème brûlée.paprikarecipe").
class TUtf8Names {
public:
    // uselocale changes the calling thread alone, so other threads keep their character set. When
    // the system has no such locale, FLocale stays null and nothing is changed.
    TUtf8Names() : FLocale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (FLocale) FOld = uselocale(FLocale);
    }
    ~TUtf8Names() {
        if (!FLocale) return;
        // The old locale is put back before FLocale is freed; a locale that is still in use by the
        // thread must not be freed.
        uselocale(FOld);
        freelocale(FLocale);
    }
    // Not copyable, since two objects would free the same locale.
    TUtf8Names(const TUtf8Names &) = delete;
    TUtf8Names &operator=(const TUtf8Names &) = delete;

private:
    locale_t FLocale;
    locale_t FOld = LC_GLOBAL_LOCALE;
};

// Reads the recipes of an archive of Packed bytes. What its entries unpack to counts, in all: a few kilobytes of an
// entry may unpack to its whole limit, and thousands of such entries would keep the import (and the data folder)
// busy for half an hour.
bool ReadArchive(archive *A, std::u16string_view Source, uint64_t Packed, TRecipeSink &Sink) {
    const TUtf8Names Names;
    // The budget grows with the size of the archive: kArchiveUnpackBase for any archive, plus
    // kArchiveUnpackRatio bytes for each packed byte. A Packed of 0 leaves the base alone.
    const uint64_t Budget = kArchiveUnpackBase + kArchiveUnpackRatio * Packed;
    uint64_t Unpacked = 0;
    archive_entry *E = nullptr;
    std::string Data;
    std::map<std::string, TMealieFolder> Mealie; // recipes waiting for their JSON or picture, by folder
    std::string MealieFolder;                    // the folder of the entries read last
    // Hands on each waiting recipe except the one in folder Keep, whose entries are still being
    // read. A folder without JSON is dropped silently. False means that the sink stopped. The
    // picture is moved in after ReadMealieRecipe, which resets the record.
    const auto FlushMealie = [&](const std::string &Keep) {
        for (auto It = Mealie.begin(); It != Mealie.end();) {
            if (It->first == Keep) {
                ++It;
                continue;
            }
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Source);
            if (It->second.Json.empty()) {
                It = Mealie.erase(It); // a folder of pictures only
                continue;
            }
            if (!ReadMealieRecipe(It->second.Json, Source, F.Recipe))
                F.Error = LastError;
            else
                F.Recipe.Picture = std::move(It->second.Picture);
            It = Mealie.erase(It);
            if (!Sink.Take(std::move(F))) return false;
        }
        return true;
    };
    // A Mealie backup's recipes, read from its database.json and handed on as their pictures come (or at the end).
    std::vector<std::pair<std::string, json>> Backup;
    // Maps a recipe's id to its place in Backup. emplace keeps the first place when an id occurs
    // twice.
    std::map<std::string, size_t> BackupAt;
    std::vector<bool> BackupDone;
    // Marks the recipe as done before anything else, so that a second original picture or the loop
    // at the end does not hand it on again. Its JSON is released right after use, as a backup may
    // hold many recipes.
    const auto TakeBackup = [&](size_t K, std::string Picture) {
        BackupDone[K] = true;
        TFoundRecipe F;
        if (!FromMealie(Backup[K].second, Source, F.Recipe))
            F.Error = LastError, F.Recipe.Source = std::u16string(Source);
        else
            F.Recipe.Picture = std::move(Picture);
        Backup[K].second = json();
        return Sink.Take(std::move(F));
    };
    bool Any = false;
    size_t Count = 0;
    int Status = ARCHIVE_OK;
    // A warning still gives a usable entry, so it does not end the loop. Any other status does,
    // and is judged after it.
    while ((Status = archive_read_next_header(A, &E)) == ARCHIVE_OK || Status == ARCHIVE_WARN) {
        // Folders and files of no interest count too. "\x01" is given to FlushMealie as a name no
        // entry's folder is expected to have, since the empty text would stand for the top folder
        // and hold that one back.
        if (++Count > RecipeSourceMaxEntries) {
            if (!FlushMealie("\x01")) return false;
            return TellCut(Sink, Source,
                           u"Archief met meer dan " + RecipesFigure() + u" bestanden: de rest is niet gelezen");
        }
        // Tested before an entry is unpacked, so the last entry may pass the budget by its own
        // size.
        if (Unpacked > Budget) {
            if (!FlushMealie("\x01")) return false;
            return TellCut(Sink, Source,
                           u"Archief pakt uit tot meer dan " + U(std::to_string(Budget >> 20)) +
                               u" MB: de rest is niet gelezen");
        }
        Any = true;
        // Folders and links hold no data to read. They do set Any, because a header that could be
        // read shows that this is an archive.
        if (archive_entry_filetype(E) != AE_IFREG) continue;
        const std::string Name = EntryName(E);
        const std::u16string Where = std::u16string(Source) + u" > " + U(Name);
        // The name must match exactly, so only a database.json at the top counts. Once it gave
        // recipes, a second one is not read as a backup.
        if (Name == "database.json" && Backup.empty()) {
            std::u16string Error;
            const bool Read = EntryData(A, Data, kMealieBackupMaxSize, Error);
            Unpacked += Data.size();
            if (!Read || !MealieBackupRecipes(Data, Backup)) {
                TFoundRecipe F;
                F.Recipe.Source = Where;
                // EntryData reports through Error and MealieBackupRecipes through LastError, so
                // the text is taken from the one that failed. Other entries of the archive are
                // still read.
                F.Error = Read ? LastError : Error;
                if (!Sink.Take(std::move(F))) return false;
                continue;
            }
            for (size_t K = 0; K < Backup.size(); ++K)
                BackupAt.emplace(Backup[K].first, K);
            BackupDone.assign(Backup.size(), false);
            continue;
        }
        // A recipe of the backup is handed on as soon as its original picture comes by, so
        // pictures are not gathered in memory. A picture that fails to unpack does not cost the
        // recipe itself.
        if (const auto It = BackupAt.find(MealieBackupPictureOf(Name)); It != BackupAt.end()) {
            if (BackupDone[It->second]) continue;
            std::u16string Error;
            std::string Picture;
            if (EntryData(A, Picture, kArchiveEntryMaxSize, Error)) Unpacked += Picture.size();
            if (!TakeBackup(It->second, std::move(Picture))) return false;
            continue;
        }
        if (EndsWith(Name, ".paprikarecipe")) {
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Source);
            // The name from the file stands in when the entry cannot be unpacked, so the message
            // can say which recipe it was. 14 is the length of ".paprikarecipe".
            F.Recipe.Name = CleanDishName(U(Name.substr(0, Name.size() - 14)));
            std::string Json;
            bool TooLarge = false;
            const bool Read = EntryData(A, Data, kArchiveEntryMaxSize, F.Error);
            Unpacked += Data.size();
            // Nothing to do here: EntryData has filled F.Error, and the entry is handed on as
            // failed below.
            if (!Read) {
            } else if (!Gunzip(Data, Json, kArchiveEntryMaxSize, &TooLarge)) {
                // The flag counts as 0 or 1. Gunzip clears Json when the data is too large, so the
                // whole limit is charged instead of the size of an empty text.
                Unpacked += kArchiveEntryMaxSize * TooLarge;
                F.Error = TooLarge ? u"te groot in het archief (pakt uit tot meer dan " +
                                         U(std::to_string(kArchiveEntryMaxSize >> 20)) + u" MB)"
                                   : u"geen Paprika-recept (geen gzip)";
            } else if (Unpacked += Json.size(); !ReadPaprikaRecipe(Json, Source, F.Recipe)) {
                F.Error = LastError;
                // ReadPaprikaRecipe may have reset the record before it refused, so the name from
                // the file is set once more.
                F.Recipe.Name = CleanDishName(U(Name.substr(0, Name.size() - 14)));
            }
            if (!Sink.Take(std::move(F))) return false;
        } else if (EndsWith(Name, ".zip")) {
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Source);
            const std::u16string EntryTitle = CleanDishName(U(Name.substr(0, Name.size() - 4)));
            F.Recipe.Name = EntryTitle;
            // TandoorEntry adds what the inner zip unpacks to, and the next line adds the inner
            // zip itself. The assignment replaces F as a whole, which is why EntryTitle is put
            // back below when the reading failed without a name.
            if (EntryData(A, Data, kArchiveEntryMaxSize, F.Error)) F = TandoorEntry(Data, Source, Unpacked);
            Unpacked += Data.size();
            if (!F.Error.empty() && F.Recipe.Name.empty()) F.Recipe.Name = EntryTitle;
            if (!Sink.Take(std::move(F))) return false;
        } else if (EndsWith(Name, ".json") || PictureName(Name)) {
            const std::string Folder = FolderOf(Name);
            // On entering another folder the recipes of earlier folders are handed on, so at most
            // one folder waits. This counts on the files of a recipe lying together in the
            // archive.
            if (Folder != MealieFolder) {
                if (!FlushMealie(Folder)) return false;
                MealieFolder = Folder;
            }
            TMealieFolder &M = Mealie[Folder];
            const bool Json = EndsWith(Name, ".json");
            // The original picture rather than the small ones ("min-original", "tiny-original").
            const bool Wanted =
                Json ? M.Json.empty() : (M.Picture.empty() || Name.find("/original.") != std::string::npos);
            std::u16string Error;
            if (Wanted && EntryData(A, Data, kArchiveEntryMaxSize, Error)) {
                Unpacked += Data.size();
                (Json ? M.Json : M.Picture) = std::move(Data);
            }
            // Only JSON that cannot be unpacked is told; a lost picture leaves the recipe without
            // one. Erasing the folder ends the life of M, so it must not be used after that.
            if (Wanted && !Error.empty() && Json) {
                TFoundRecipe F;
                F.Recipe.Source = Where;
                F.Error = Error;
                Mealie.erase(Folder);
                if (!Sink.Take(std::move(F))) return false;
            }
        }
    }
    if (!FlushMealie("\x01")) return false;
    // Recipes of the backup whose picture never came are handed on without one.
    for (size_t K = 0; K < Backup.size(); ++K)
        if (!BackupDone[K] && !TakeBackup(K, {})) return false;
    if (Status != ARCHIVE_EOF) {
        // Without a single header the source is no archive and the call fails as a whole. Damage
        // after that is handed on as a failed entry, so that the recipes already taken stay.
        if (!Any) {
            LastError = u"Geen archief dat gelezen kan worden";
            return false;
        }
        TFoundRecipe F;
        F.Recipe.Source = std::u16string(Source);
        F.Error = u"archief beschadigd: " + U(archive_error_string(A) ? archive_error_string(A) : "?");
        return Sink.Take(std::move(F));
    }
    return true;
}

// --- CSV ------------------------------------------------------------------------------------------------------------

// The rows of a CSV text with Sep between fields, one at a time: quoted fields may hold Sep, quotes ("") and line
// breaks. A row of more than kCsvMaxColumns fields or a field of more than kCsvMaxField bytes ends the reading with
// Error: a file of commas or of one endless field is no table of recipes, and held as fields it would take gigabytes.
class TCsvRows {
public:
    // Text is not copied: the bytes must outlive the reader.
    TCsvRows(std::string_view Text, char Sep) : FText(Text), FSep(Sep) {}
    // The next row that holds any text (blank lines are no rows); false at the end or with Error.
    bool Next(std::vector<std::string> &Row) {
        while (FAt < FText.size() && Error.empty()) {
            // A row whose fields are all empty, such as ";;;", is skipped like a blank line. Read
            // returns false only after setting Error, which ends the loop.
            if (Read(Row) && std::any_of(Row.begin(), Row.end(), [](const std::string &F) { return !F.empty(); }))
                return true;
        }
        return false;
    }
    std::u16string Error;

private:
    bool Read(std::vector<std::string> &Row) {
        Row.assign(1, std::string());
        bool Quoted = false;
        for (; FAt < FText.size(); ++FAt) {
            const char C = FText[FAt];
            // Taken anew for every character, because adding a field to Row can move its fields in
            // memory.
            std::string &Field = Row.back();
            if (Field.size() > kCsvMaxField) {
                Error = u"CSV-bestand met een veld van meer dan " + U(std::to_string(kCsvMaxField >> 20)) + u" MB";
                return false;
            }
            if (Quoted) {
                // Inside quotes a doubled quote stands for one: the field "a ""b"";c" is read as a
                // "b";c, separator included.
                if (C == '"' && FAt + 1 < FText.size() && FText[FAt + 1] == '"')
                    Field += '"', ++FAt;
                else if (C == '"')
                    Quoted = false;
                else
                    Field += C;
            } else if (C == '"' && Field.empty()) {
                Quoted = true;
            } else if (C == FSep) {
                if (Row.size() >= kCsvMaxColumns) {
                    Error = u"CSV-bestand met meer dan " + U(std::to_string(kCsvMaxColumns)) + u" kolommen";
                    return false;
                }
                Row.emplace_back();
            } else if (C == '\n' || C == '\r') {
                // "\r\n" is stepped over as one line break, so that it does not give an extra
                // empty row. FAt is left at the first character of the next row.
                if (C == '\r' && FAt + 1 < FText.size() && FText[FAt + 1] == '\n') ++FAt;
                ++FAt;
                return true;
            } else {
                Field += C;
            }
        }
        // The text ended without a line break; the last row is still whole.
        return true;
    }

    std::string_view FText;
    char FSep;
    size_t FAt = 0;
};

char CsvSeparator(std::string_view S) {
    // Judged on the first line alone, the header. "naam;ingrediënten;bereiding" has two semicolons
    // and no comma, which gives ';'. With equal counts the earlier of comma, semicolon and tab
    // wins, and without any of them it is the comma.
    const std::string_view First = S.substr(0, S.find('\n'));
    size_t Best = 0;
    char Sep = ',';
    for (const char C : {',', ';', '\t'}) {
        const size_t N = static_cast<size_t>(std::count(First.begin(), First.end(), C));
        if (N > Best) Best = N, Sep = C;
    }
    return Sep;
}

// The headers each meaning is known by, lower case, accents off.
const std::pair<std::u16string_view, std::u16string_view> kCsvHeaders[] = {
    {u"name", u"|name|naam|titel|title|recipe|recept|gerecht|"},
    {u"ingredients", u"|ingredients|ingredienten|ingredient|ingredients list|boodschappen|"},
    {u"instructions", u"|instructions|bereiding|bereidingswijze|instructies|directions|method|werkwijze|steps|"},
    {u"yield", u"|yield|servings|personen|porties|aantal personen|persons|"},
    {u"source", u"|source|bron|url|link|source url|website|"},
    {u"picture", u"|picture|afbeelding|foto|image|photo|image url|picture url|"},
    {u"categories", u"|categories|category|categorie|categorieen|rubriek|tags|"},
};

bool InListOf(std::u16string_view List, std::u16string_view Word) {
    // The bars on both sides make it a match of whole words: "recept" is found in
    // "|recept|gerecht|", "recep" is not.
    return !Word.empty() && List.find(u"|" + std::u16string(Word) + u"|") != std::u16string_view::npos;
}

// Brings a header to the form kCsvHeaders uses: trimmed, without a byte order mark, in lower case
// and without the accents listed here. "Ingrediënten" becomes "ingredienten". From and To are
// matched by position and must stay equally long.
std::u16string HeaderKey(std::u16string_view S) {
    std::u16string Out;
    for (const char16_t C : LowerText(TrimText(S, u" \t\uFEFF"))) {
        static const std::u16string_view From = u"àáâäèéêëìíîïòóôöùúûü";
        static const std::u16string_view To = u"aaaaeeeeiiiioooouuuu";
        const size_t I = From.find(C);
        Out += I == std::u16string_view::npos ? C : To[I];
    }
    return Out;
}

} // namespace

bool Gunzip(std::string_view Data, std::string &Out, size_t Cap, bool *TooLarge) {
    Out.clear();
    if (TooLarge) *TooLarge = false;
    // Tests the two bytes every gzip file starts with, before zlib is set up.
    if (Data.size() < 2 || static_cast<unsigned char>(Data[0]) != 0x1F || static_cast<unsigned char>(Data[1]) != 0x8B)
        return false;
    z_stream Z{};
    // 15 is the largest window and the added 16 makes zlib accept only the gzip wrapping.
    if (inflateInit2(&Z, 15 + 16) != Z_OK) return false;
    Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.data()));
    Z.avail_in = static_cast<uInt>(std::min(Data.size(), static_cast<size_t>(UINT32_MAX)));
    char Buf[65536];
    int Status = Z_OK;
    while (Status == Z_OK) {
        Z.next_out = reinterpret_cast<Bytef *>(Buf);
        Z.avail_out = sizeof Buf;
        Status = inflate(&Z, Z_NO_FLUSH);
        // Data that stops before its end gives a status other than these two once the input runs
        // out, so a cut-off file is refused.
        if (Status != Z_OK && Status != Z_STREAM_END) break;
        Out.append(Buf, sizeof Buf - Z.avail_out);
        if (Out.size() > Cap) {
            // The error status ends the loop and makes the result false even when the stream ended
            // in this very block. Out is therefore at most one buffer larger than Cap before it is
            // cleared.
            Status = Z_MEM_ERROR;
            if (TooLarge) *TooLarge = true;
        }
    }
    inflateEnd(&Z);
    // On failure the caller never sees half of the text.
    if (Status != Z_STREAM_END) Out.clear();
    return Status == Z_STREAM_END;
}

bool ReadCsvColumns(std::u16string_view Text, TCsvColumns &Columns) {
    for (size_t B = 0; B < Text.size();) {
        const size_t E = std::min(Text.find(u',', B), Text.size());
        const std::u16string_view Pair = Text.substr(B, E - B);
        const size_t Is = Pair.find(u'=');
        // Reads pairs such as "name=Titel,ingredients=Wat erin". Without "=" the whole pair is
        // taken as the key and refused below. The key goes through HeaderKey, so "Name" is
        // accepted for "name".
        const std::u16string Key = HeaderKey(Pair.substr(0, Is));
        const bool Known =
            std::any_of(std::begin(kCsvHeaders), std::end(kCsvHeaders), [&](const auto &H) { return H.first == Key; });
        if (Is == std::u16string_view::npos || !Known) {
            LastError = u"Onbekende kolom: " + std::u16string(Pair) +
                        u" (name, ingredients, instructions, yield, source, picture, categories)";
            return false;
        }
        // Pairs before a refused one have been stored already, so Columns is complete only when
        // the result is true. A meaning given twice keeps its last column.
        Columns[Key] = TrimText(Pair.substr(Is + 1));
        B = E + 1;
    }
    return true;
}

bool ReadPaprikaRecipe(std::string_view Text, std::u16string_view Source, TImportedRecipe &R) {
    json J;
    if (!ParseObject(Text, J, u"geen Paprika-recept")) return false;
    R = TImportedRecipe();
    R.Source = std::u16string(Source);
    R.Name = PlainText(Member(J, "name"));
    R.Persons = PersonsOfYield(U(Member(J, "servings")));
    for (const std::u16string &Line : TextLines(Member(J, "ingredients")))
        AddTextLine(R, Line);
    // The directions come first and the notes follow as further steps.
    Steps(R, Member(J, "directions"));
    if (const std::string Notes = Member(J, "notes"); !Notes.empty()) Steps(R, Notes);
    if (const auto C = J.find("categories"); C != J.end() && C->is_array())
        for (const json &Category : *C)
            if (Category.is_string() && R.Categories.size() <= kDishMaxCategories)
                R.Categories.push_back(U(Category.get<std::string>()));
    const std::string Url = Member(J, "source_url");
    if (IsWebAddress(U(Url))) R.Source = U(Url);
    const std::string Photo = Member(J, "photo_data");
    // Base64 writes three bytes as four characters, so 8000 characters hold about 6000 bytes. The
    // size is judged this way before decoding, without making the picture first.
    if (!Photo.empty() && Photo.size() / 4 * 3 <= kArchiveEntryMaxSize) Base64ToStream(U(Photo), R.Picture);
    // The address is kept only when the recipe brought no picture of its own.
    if (R.Picture.empty() && IsWebAddress(U(Member(J, "image_url")))) R.PictureUrl = U(Member(J, "image_url"));
    R.Key = KeyOf(u"paprika", Member(J, "uid"), Source, R.Name);
    LimitRecipe(R);
    // A JSON object of another kind gives neither a name nor ingredients. A recipe that has one of
    // the two is accepted.
    if (R.Name.empty() && R.Lines.empty()) {
        LastError = u"geen Paprika-recept (geen naam en geen ingrediënten)";
        return false;
    }
    return true;
}

bool ReadMealieRecipe(std::string_view Text, std::u16string_view Source, TImportedRecipe &R) {
    json J;
    if (!ParseObject(Text, J, u"geen Mealie-recept")) return false;
    return FromMealie(J, Source, R);
}

bool ReadTandoorRecipe(std::string_view Text, std::u16string_view Source, TImportedRecipe &R) {
    json J;
    if (!ParseObject(Text, J, u"geen Tandoor-recept")) return false;
    // Only the presence of the member is asked for; a name that is empty is passed on.
    if (!J.contains("name")) {
        LastError = u"geen Tandoor-recept";
        return false;
    }
    R = TImportedRecipe();
    R.Source = std::u16string(Source);
    R.Name = PlainText(Member(J, "name"));
    // "servings": 8 with "servings_text": "stuks" makes eight pieces, not a dish for eight.
    R.Persons = PersonsOfYield(U(Member(J, "servings") + " " + Member(J, "servings_text")));
    if (const auto S = J.find("steps"); S != J.end() && S->is_array()) {
        for (const json &Step : *S) {
            if (!Step.is_object()) continue;
            const std::u16string StepName = PlainText(Member(Step, "name"));
            if (const auto I = Step.find("ingredients"); I != Step.end() && I->is_array()) {
                // The step's name heads its ingredients when it has any, and below it also opens
                // the step's text in the preparation.
                if (!StepName.empty() && !I->empty()) AddRecipeLine(R, {true, StepName});
                bool First = true;
                for (const json &Ing : *I) {
                    if (!Ing.is_object()) continue;
                    const std::string Note = Member(Ing, "note");
                    if (Flag(Ing, "is_header")) {
                        // A heading that names the step again, right under the step's own, is the same heading.
                        const std::u16string Heading = PlainText(Note.empty() ? NameOf(Ing, "food") : Note);
                        // First is true only for the first ingredient object of the step, so a
                        // heading further down is added even when it bears the step's name.
                        if (!(First && LowerText(Heading) == LowerText(StepName))) AddRecipeLine(R, {true, Heading});
                        First = false;
                        continue;
                    }
                    First = false;
                    // The text the cook wrote is preferred; a line is put together from amount,
                    // unit, food and note only without it.
                    std::string Line = Member(Ing, "original_text");
                    if (Line.empty()) {
                        std::string Amount = Flag(Ing, "no_amount") ? std::string() : Member(Ing, "amount");
                        // "250.000": the export writes amounts with three decimals.
                        if (Amount.find('.') != std::string::npos) {
                            // The zeros go first, then a bare point: "250.000" becomes "250" and
                            // "0.500" becomes "0,5". The point was found in the text, so the loop
                            // stops there at the latest. "0.000" ends as "0", which the line below
                            // clears.
                            while (Amount.back() == '0')
                                Amount.pop_back();
                            if (Amount.back() == '.') Amount.pop_back();
                            std::replace(Amount.begin(), Amount.end(), '.', ',');
                        }
                        if (Amount == "0") Amount.clear();
                        for (const std::string &Part : {Amount, NameOf(Ing, "unit"), NameOf(Ing, "food")})
                            if (!Part.empty()) Line += (Line.empty() ? "" : " ") + Part;
                        if (!Note.empty()) Line += (Line.empty() ? "" : ", ") + Note;
                    }
                    if (std::u16string P = PlainText(Line); !P.empty()) AddRecipeLine(R, {false, std::move(P)});
                }
            }
            if (!StepName.empty()) AddRecipeStep(R, StepName, u"\r\n");
            Steps(R, Member(Step, "instruction"));
        }
    }
    if (const auto K = J.find("keywords"); K != J.end() && K->is_array())
        for (const json &Keyword : *K) {
            const std::string N = Keyword.is_string() ? Keyword.get<std::string>() : Member(Keyword, "name");
            if (!N.empty() && R.Categories.size() < kDishMaxCategories) R.Categories.push_back(U(N));
        }
    const std::string Url = Member(J, "source_url");
    if (IsWebAddress(U(Url))) R.Source = U(Url);
    // The key uses the address the recipe came from when it has one, otherwise the file and the
    // name, such as "tandoor:export.zip#Soep".
    R.Key = KeyOf(u"tandoor", IsWebAddress(U(Url)) ? Url : std::string(), Source, R.Name);
    LimitRecipe(R);
    return true;
}

bool ReadCsvRecipes(std::string_view Bytes, std::u16string_view Source, const TCsvColumns &Columns, TRecipeSink &Sink) {
    // The byte order mark would otherwise precede the first header, where it would also keep an
    // opening quote from being seen as one.
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    TCsvRows Rows(Bytes, CsvSeparator(Bytes));
    std::vector<std::string> Header, Row;
    // Both a header and one data row are needed. This first data row is already in Row when the
    // loop below starts, hence its do-while form.
    if (!Rows.Next(Header) || !Rows.Next(Row)) {
        LastError = Rows.Error.empty() ? u"Geen recepten in het CSV-bestand (een kopregel en een recept per regel)"
                                       : Rows.Error;
        return false;
    }
    // Which column holds what: the mapping first, then the usual headers.
    std::map<std::u16string, size_t> At;
    // The first column that fits a meaning keeps it. A meaning the caller mapped is not looked up
    // among the usual headers: when its column is missing it stays unknown instead of being
    // guessed.
    for (size_t C = 0; C < Header.size(); ++C) {
        const std::u16string Key = HeaderKey(U(Header[C]));
        for (const auto &[Meaning, Name] : Columns)
            if (HeaderKey(Name) == Key && !At.count(Meaning)) At[Meaning] = C;
        for (const auto &[Meaning, Names] : kCsvHeaders)
            if (!At.count(std::u16string(Meaning)) && !Columns.count(std::u16string(Meaning)) && InListOf(Names, Key))
                At[std::u16string(Meaning)] = C;
    }
    if (!At.count(u"name") || !At.count(u"ingredients")) {
        LastError = u"CSV-bestand zonder kolom voor de naam en de ingrediënten (geef ze aan met --columns)";
        return false;
    }
    const auto Field = [&](const std::vector<std::string> &R, const char16_t *Meaning) {
        const auto It = At.find(Meaning);
        // A row may be shorter than the header; a column it lacks reads as empty text.
        return It == At.end() || It->second >= R.size() ? std::string() : R[It->second];
    };
    size_t K = 1;
    do {
        // K counts the header as 1. With a limit of 3, rows pass at K = 1, 2 and 3, and a fourth
        // one is told as the cut.
        if (K > RecipeSourceMaxEntries)
            return TellCut(Sink, Source,
                           u"CSV-bestand met meer dan " + RecipesFigure() + u" recepten: de rest is niet gelezen");
        ++K;
        TFoundRecipe F;
        TImportedRecipe &R = F.Recipe;
        R.Source = std::u16string(Source);
        R.Name = PlainText(Field(Row, u"name"));
        std::vector<std::u16string> Lines = TextLines(Field(Row, u"ingredients"));
        // One line with semicolons: a list in one cell.
        if (Lines.size() == 1 && Lines[0].find(u';') != std::u16string::npos) {
            const std::u16string One = Lines[0];
            Lines.clear();
            // "ui; 2 eieren; zout" in one cell becomes three lines; empty pieces between
            // semicolons are left out.
            for (size_t B = 0; B <= One.size();) {
                const size_t E = std::min(One.find(u';', B), One.size());
                if (std::u16string P = TrimText(One.substr(B, E - B)); !P.empty()) Lines.push_back(P);
                B = E + 1;
            }
        }
        for (const std::u16string &Line : Lines)
            AddTextLine(R, Line);
        Steps(R, Field(Row, u"instructions"));
        R.Persons = PersonsOfYield(U(Field(Row, u"yield")));
        for (const std::u16string &C : TextLines(Field(Row, u"categories")))
            for (size_t B = 0; B <= C.size() && R.Categories.size() <= kDishMaxCategories;) {
                const size_t E = std::min(C.find(u',', B), C.size());
                if (std::u16string P = TrimText(C.substr(B, E - B)); !P.empty()) R.Categories.push_back(P);
                B = E + 1;
                if (E == C.size()) break;
            }
        const std::u16string Url = TrimText(U(Field(Row, u"source")));
        if (IsWebAddress(Url)) R.Source = Url;
        const std::u16string Picture = TrimText(U(Field(Row, u"picture")));
        if (IsWebAddress(Picture)) R.PictureUrl = Picture;
        // A web address is used bare as the key, the same form HandOn leaves untouched.
        R.Key = IsWebAddress(Url) ? Url : KeyOf(u"csv", std::string(), Source, R.Name);
        LimitRecipe(R);
        // K has been raised already, so the first data row is told as 2, counting rows that hold
        // text. The nameless row is still handed on, as a failed entry.
        if (R.Name.empty()) F.Error = u"regel " + U(std::to_string(K)) + u" zonder naam";
        if (!Sink.Take(std::move(F))) return false;
    } while (Rows.Next(Row));
    // The rows before the bad one have been handed on, so this is told as a cut and not as a
    // failed source.
    if (!Rows.Error.empty()) return TellCut(Sink, Source, Rows.Error + u": de rest is niet gelezen");
    return true;
}

bool ReadRecipeArchive(std::string_view Bytes, std::u16string_view Source, TRecipeSink &Sink) {
    TArchivePtr A = NewZipReader();
    // libarchive reads from Bytes itself without a copy, so Bytes must stay alive until
    // ReadArchive returns.
    if (!A || archive_read_open_memory(A.get(), Bytes.data(), Bytes.size()) != ARCHIVE_OK) {
        LastError = u"Geen archief dat gelezen kan worden";
        return false;
    }
    return ReadArchive(A.get(), Source, Bytes.size(), Sink);
}

bool ReadAddressList(std::string_view Bytes, std::vector<std::u16string> &Addresses) {
    Addresses.clear();
    for (const std::u16string &Line : TextLines(Bytes)) {
        if (Line[0] == u'#') continue;
        // A single line that is neither a remark nor one address makes the whole text no list.
        // RecipeFormatOf uses this to tell a list from other text. Addresses may hold the lines
        // before it, so it counts only when the result is true.
        if (!IsWebAddress(Line) || Line.find(u' ') != std::u16string::npos) return false;
        Addresses.push_back(Line);
    }
    return !Addresses.empty();
}

TRecipeFormat RecipeFormatOf(std::u16string_view Path) {
    std::error_code E;
    const fs::path P(TextToUtf8(Path));
    // Asked first, so a folder whose name ends in ".csv" is still read as a folder.
    if (fs::is_directory(P, E)) return TRecipeFormat::RecipeFolder;
    const std::u16string Ext = LowerText(ExtractFileExt(std::u16string(Path)));
    if (Ext == u".paprikarecipes" || Ext == u".paprikarecipe") return TRecipeFormat::Paprika;
    if (Ext == u".csv") return TRecipeFormat::Csv;
    if (Ext == u".json" || Ext == u".jsonld") return TRecipeFormat::RecipeJson;
    if (Ext == u".mmf") return TRecipeFormat::MealMaster;
    if (Ext == u".htm" || Ext == u".html") return TRecipeFormat::Page;
    // Others by their first bytes.
    std::string Head;
    if (!ReadFileHead(Head, Path, 4096)) return TRecipeFormat::Unknown;
    if (Head.starts_with("PK\x03\x04")) {
        // Which program's archive: read on, by its entries (ReadRecipeSource reads all three).
        return Ext == u".zip" && Head.find("recipes/") != std::string::npos ? TRecipeFormat::Mealie
                                                                            : TRecipeFormat::Tandoor;
    }
    if (Head.starts_with("\x1F\x8B")) return TRecipeFormat::Paprika;
    // White space and the bytes of a byte order mark are stepped over to find the first character
    // that tells JSON from other text.
    const size_t First = Head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (First != std::string::npos && (Head[First] == '{' || Head[First] == '[')) return TRecipeFormat::RecipeJson;
    if (Head.find("<html") != std::string::npos || Head.find("<HTML") != std::string::npos ||
        Head.find("<!DOCTYPE") != std::string::npos || Head.find("<!doctype") != std::string::npos)
        return TRecipeFormat::Page;
    std::vector<std::u16string> Addresses;
    // A list of addresses: judged on the lines that fit in the head (the last one may be cut off).
    if (ReadAddressList(Head.substr(0, Head.rfind('\n') == std::string::npos ? Head.size() : Head.rfind('\n')),
                        Addresses))
        return TRecipeFormat::Addresses;
    // What is left is taken for MealMaster text; whether it is, shows when ReadMealMaster reads
    // it.
    return TRecipeFormat::MealMaster;
}

namespace {

// Hands a list of recipes read whole to Sink, each with a key from its file and name unless it has its own.
bool HandOn(std::vector<TImportedRecipe> &Recipes, std::u16string_view Program, std::u16string_view Path,
            TRecipeSink &Sink) {
    for (TImportedRecipe &R : Recipes) {
        // A key that is a web address is kept. Any other text counts as the program's own id, and
        // an empty one gives a key of file and name. The recipes are moved out, so the list is
        // spent afterwards.
        if (!IsWebAddress(R.Key)) R.Key = KeyOf(Program, TextToUtf8(R.Key), Path, R.Name);
        TFoundRecipe F;
        F.Recipe = std::move(R);
        if (!Sink.Take(std::move(F))) return false;
    }
    return true;
}

// An unpacked Mealie backup: database.json beside data/, whose recipes' pictures lie in
// data/recipes/<recipe id>/images/ (the folder named as Mealie writes the id).
bool ReadMealieBackupFolder(const fs::path &Folder, TRecipeSink &Sink) {
    std::string Bytes;
    std::vector<std::pair<std::string, json>> Backup;
    if (!ReadRegularFile(Bytes, U((Folder / "database.json").string()), kMealieBackupMaxSize) ||
        !MealieBackupRecipes(Bytes, Backup))
        return false;
    // The pictures are only located here, and each is read when its recipe is handed on, so one
    // picture is held at a time.
    Bytes.clear();
    std::map<std::string, fs::path> Pictures;
    std::error_code E;
    // When the folder of pictures is missing, E is set and the loop does not run; the recipes then
    // come without pictures. Within a recipe's folder the first name found in this order is used,
    // and links are not followed.
    for (fs::directory_iterator It(Folder / "data" / "recipes", E), End; !E && It != End; It.increment(E)) {
        if (!fs::is_directory(It->symlink_status(E))) continue;
        for (const char *Name : {"original.webp", "original.jpg", "original.jpeg", "original.png"})
            if (fs::is_regular_file(fs::symlink_status(It->path() / "images" / Name, E))) {
                Pictures.emplace(MealieId(It->path().filename().string()), It->path() / "images" / Name);
                break;
            }
    }
    const std::u16string Source = U(Folder.string());
    for (auto &[Id, J] : Backup) {
        TFoundRecipe F;
        if (!FromMealie(J, Source, F.Recipe)) {
            F.Error = LastError, F.Recipe.Source = Source;
        } else if (const auto P = Pictures.find(Id); P != Pictures.end()) {
            // The result is not tested: a picture that cannot be read does not make the recipe
            // fail.
            ReadRegularFile(F.Recipe.Picture, U(P->second.string()), kArchiveEntryMaxSize);
        }
        J = json();
        if (!Sink.Take(std::move(F))) return false;
    }
    return true;
}

// A folder of recipes: Nextcloud's folders of recipe.json and full.jpg, and JSON files of schema.org recipes.
bool ReadFolder(const fs::path &Folder, TRecipeSink &Sink) {
    std::error_code E;
    if (fs::is_regular_file(fs::symlink_status(Folder / "database.json", E)))
        return ReadMealieBackupFolder(Folder, Sink);
    std::vector<fs::path> Entries;
    bool Cut = false;
    for (fs::directory_iterator It(Folder, E), End; !E && It != End && !Cut; It.increment(E)) {
        // Set only when a further entry exists beyond the limit, so a folder of exactly that many
        // entries is not told as cut.
        Cut = Entries.size() >= RecipeSourceMaxEntries;
        if (!Cut) Entries.push_back(It->path());
    }
    if (E) {
        LastError = u"Map kan niet gelezen worden: " + U(Folder.string()) + u" (" + SystemErrorText(E.value()) + u")";
        return false;
    }
    // A folder gives its entries in no fixed order; sorting makes every run hand them on alike.
    std::sort(Entries.begin(), Entries.end());
    bool Any = false;
    for (const fs::path &Entry : Entries) {
        // Links are not followed: a folder of recipes holds them itself.
        const fs::file_status St = fs::symlink_status(Entry, E);
        const std::u16string Name = U(Entry.string());
        std::string Bytes;
        std::vector<TImportedRecipe> Recipes;
        if (fs::is_directory(St)) {
            const fs::path Json = Entry / "recipe.json";
            // Folders without recipe.json are passed over in silence and do not count as recipes
            // found.
            if (!fs::is_regular_file(fs::symlink_status(Json, E))) continue;
            Any = true;
            TFoundRecipe F;
            F.Recipe.Source = U(Json.string());
            // The folder's name serves in the message when recipe.json cannot be read; a recipe
            // that is read replaces the whole record.
            F.Recipe.Name = CleanDishName(U(Entry.filename().string()));
            if (!ReadRegularFile(Bytes, U(Json.string()), kRecipeFileMaxSize)) {
                F.Error = LastError;
            } else if (!ReadRecipeJson(Bytes, U(Json.string()), Recipes)) {
                F.Error = u"geen recept in recipe.json";
            } else {
                F.Recipe = std::move(Recipes[0]);
                if (!IsWebAddress(F.Recipe.Key))
                    F.Recipe.Key = KeyOf(u"nextcloud", TextToUtf8(F.Recipe.Key), U(Entry.string()), F.Recipe.Name);
                // The folder's own picture rather than an address elsewhere: the recipe's "image" may be a path in
                // the person's cloud files, which is no address at all.
                for (const char *Picture : {"full.jpg", "full.png", "full.webp"}) {
                    const fs::path P = Entry / Picture;
                    if (fs::is_regular_file(fs::symlink_status(P, E)) &&
                        ReadRegularFile(F.Recipe.Picture, U(P.string()), kArchiveEntryMaxSize)) {
                        F.Recipe.PictureUrl.clear();
                        // A remark that the picture's address was refused no longer holds once the
                        // folder's own picture is in place.
                        std::erase_if(F.Recipe.Cuts,
                                      [](const std::u16string &C) { return C.starts_with(kPictureRefused); });
                        break;
                    }
                }
            }
            if (!Sink.Take(std::move(F))) return false;
        } else if (fs::is_regular_file(St) && (Entry.extension() == ".json" || Entry.extension() == ".jsonld")) {
            Any = true;
            // Cleared first so that the text below comes from this file and not from an earlier
            // failure. It is cleared again after use, so the failure of one file does not linger
            // as that of the folder.
            LastError.clear();
            if (!ReadRegularFile(Bytes, Name, kRecipeFileMaxSize) || !ReadRecipeJson(Bytes, Name, Recipes)) {
                TFoundRecipe F;
                F.Recipe.Source = Name;
                F.Error = LastError.empty() ? u"geen recept in het bestand" : LastError;
                LastError.clear();
                if (!Sink.Take(std::move(F))) return false;
                continue;
            }
            if (!HandOn(Recipes, u"json", Name, Sink)) return false;
        }
    }
    // Told after the recipes that were read, as the last thing the sink receives.
    if (Cut && !TellCut(Sink, U(Folder.string()),
                        u"Map met meer dan " + RecipesFigure() + u" recepten: de rest is niet gelezen"))
        return false;
    // Any is also set by entries that failed, so this message is for a folder without anything
    // that looks like a recipe.
    if (!Any) {
        LastError = u"Geen recepten in de map: " + U(Folder.string()) +
                    u" (een map per recept met recipe.json, of JSON-bestanden van recepten)";
        return false;
    }
    return true;
}

} // namespace

bool ReadRecipeSource(std::u16string_view Path, const TCsvColumns &Columns, TRecipeSink &Sink) {
    const TRecipeFormat Format = RecipeFormatOf(Path);
    std::string Bytes, Head;
    std::vector<TImportedRecipe> Recipes;
    switch (Format) {
    case TRecipeFormat::RecipeFolder:
        return ReadFolder(fs::path(TextToUtf8(Path)), Sink);
    case TRecipeFormat::Paprika:
    case TRecipeFormat::Mealie:
    case TRecipeFormat::Tandoor: {
        // The three formats share this branch because the content decides: gzip is one Paprika
        // recipe, and anything else is opened as a zip, in which ReadArchive tells the programs
        // apart by their entries.
        if (!ReadFileHead(Head, Path, 4)) return false;
        if (Head.starts_with("\x1F\x8B")) {
            // One Paprika recipe: gzip of its JSON.
            TFoundRecipe F;
            std::string Json;
            if (!ReadRegularFile(Bytes, Path, kArchiveEntryMaxSize)) return false;
            bool TooLarge = false;
            if (!Gunzip(Bytes, Json, kArchiveEntryMaxSize, &TooLarge) || !ReadPaprikaRecipe(Json, Path, F.Recipe)) {
                // The two readers leave their own message or none; here it is replaced by one that
                // names the file and tells a recipe that is too large from one that is none.
                LastError = (TooLarge ? u"Paprika-recept pakt uit tot meer dan " +
                                            U(std::to_string(kArchiveEntryMaxSize >> 20)) + u" MB: "
                                      : u"Geen Paprika-recept: ") +
                            std::u16string(Path);
                return false;
            }
            return Sink.Take(std::move(F));
        }
        // An archive is read as it streams from its file: a thousand recipes with their photos are never held.
        TArchivePtr A = NewZipReader();
        if (!ReadFileHead(Head, Path, 4) || !A ||
            archive_read_open_filename(A.get(), TextToUtf8(Path).c_str(), 65536) != ARCHIVE_OK) {
            // A more precise message, such as one left by reading the file, is kept.
            if (LastError.empty()) LastError = u"Geen archief dat gelezen kan worden: " + std::u16string(Path);
            return false;
        }
        std::error_code E;
        const uint64_t Size = fs::file_size(fs::path(TextToUtf8(Path)), E);
        // When the size cannot be asked, 0 is passed and the archive gets only the base of the
        // unpacking budget.
        return ReadArchive(A.get(), Path, E ? 0 : Size, Sink);
    }
    case TRecipeFormat::Csv:
        return ReadRegularFile(Bytes, Path, kRecipeFileMaxSize) && ReadCsvRecipes(Bytes, Path, Columns, Sink);
    case TRecipeFormat::RecipeJson:
        if (!ReadRegularFile(Bytes, Path, kRecipeFileMaxSize)) return false;
        if (!ReadRecipeJson(Bytes, Path, Recipes)) {
            LastError = u"Geen recept in het JSON-bestand: " + std::u16string(Path);
            return false;
        }
        return HandOn(Recipes, u"json", Path, Sink);
    case TRecipeFormat::Page:
        if (!ReadRegularFile(Bytes, Path, kWebPageMaxSize) || !ReadWebRecipes(Bytes, Path, Recipes)) return false;
        for (TImportedRecipe &R : Recipes)
            R.Key.clear(); // a saved page: its file and the name, not the address it names
        return HandOn(Recipes, u"pagina", Path, Sink);
    case TRecipeFormat::MealMaster:
        if (!ReadRegularFile(Bytes, Path, kMealMasterMaxSize) || !ReadMealMaster(Bytes, Recipes)) return false;
        for (TImportedRecipe &R : Recipes)
            R.Source = std::u16string(Path);
        // ReadMealMaster is not given the path, so the source is filled in before the recipes are
        // handed on.
        return HandOn(Recipes, u"mealmaster", Path, Sink);
    case TRecipeFormat::Addresses:
        // The addresses are not fetched here; the caller has to deal with this format before
        // calling.
        LastError = u"Een lijst van webadressen wordt door het importeren zelf gelezen";
        return false;
    case TRecipeFormat::Unknown:
        break;
    }
    // Reached for an unknown format only. A message already set is kept, because it may say why
    // the file could not be read.
    if (LastError.empty()) LastError = u"Bestand kan niet gelezen worden: " + std::u16string(Path);
    return false;
}
