#include "kitchen/recipe_formats.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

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
    if (V.is_number_integer() || V.is_number_unsigned()) return std::to_string(V.get<int64_t>());
    if (V.is_number_float()) {
        const double D = V.get<double>();
        if (!std::isfinite(D) || std::fabs(D) > 1e9) return {};
        if (D == std::floor(D)) return std::to_string(static_cast<int64_t>(D));
        std::string Out = std::to_string(std::round(D * 1000) / 1000);
        while (Out.back() == '0')
            Out.pop_back();
        std::replace(Out.begin(), Out.end(), '.', ',');
        return Out;
    }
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
    const auto It = V.find(Key);
    return It != V.end() && It->is_boolean() && It->get<bool>();
}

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
    if (ReadJson(Text, J, Why) && J.is_object()) return true;
    LastError = std::u16string(What) + u" (" + (Why.empty() ? u"geen JSON-object" : Why) + u")";
    return false;
}

// A text of lines (Paprika's ingredients and directions) as lines, blanks trimmed, empty ones left out.
std::vector<std::u16string> TextLines(std::string_view S) {
    std::vector<std::u16string> Out;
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
    bool Capitals = Line.size() > 2;
    for (const char16_t C : Line)
        if (C >= u'a' && C <= u'z') Capitals = false;
    const bool Heading = Line.back() == u':' || (Capitals && Line.find_first_of(u"0123456789") == std::u16string::npos);
    AddRecipeLine(R, {Heading, Heading ? TrimText(Line, u" :") : Line});
}

std::u16string BaseName(std::u16string_view Path) {
    return ExtractFileName(std::u16string(Path));
}

// What identifies a recipe at its source for a second run: the program's own id, else the file and the name.
std::u16string KeyOf(std::u16string_view Program, const std::string &Id, std::u16string_view Source,
                     const std::u16string &Name) {
    if (!Id.empty()) return std::u16string(Program) + u":" + U(Id);
    return std::u16string(Program) + u":" + BaseName(Source) + u"#" + Name;
}

void Steps(TImportedRecipe &R, std::string_view Text) {
    for (const std::u16string &Step : TextLines(Text))
        AddRecipeStep(R, Step, u"\r\n");
}

// What a source held beyond a limit: handed on as a failed entry, so that the cut is told and the import's status
// says so.
bool TellCut(TRecipeSink &Sink, std::u16string_view Source, std::u16string Why) {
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
        if (N < 0) {
            Error = u"beschadigd in het archief: " + U(archive_error_string(A) ? archive_error_string(A) : "?");
            return false;
        }
        if (Out.size() + static_cast<size_t>(N) > Cap) {
            Error = u"te groot in het archief (meer dan " + U(std::to_string(Cap >> 20)) + u" MB)";
            archive_read_data_skip(A);
            return false;
        }
        Out.append(Buf, static_cast<size_t>(N));
    }
}

std::string EntryName(archive_entry *E) {
    const char *N = archive_entry_pathname_utf8(E);
    if (!N) N = archive_entry_pathname(E);
    return N ? N : "";
}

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
    for (size_t Count = 0; Count < 64 && archive_read_next_header(A.get(), &E) == ARCHIVE_OK; ++Count) {
        const std::string Name = EntryName(E);
        if (!EndsWith(Name, "recipe.json") && !(PictureName(Name) && Picture.empty())) continue;
        const bool Read = EntryData(A.get(), Data, kArchiveEntryMaxSize, F.Error);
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
    F.Recipe.Picture = std::move(Picture);
    return F;
}

// Mealie keeps a recipe's JSON and its pictures in one folder: the pictures wait for their recipe there.
struct TMealieFolder {
    std::string Json, Picture;
};

std::string FolderOf(const std::string &Name) {
    const size_t Slash = Name.rfind('/');
    std::string Folder = Slash == std::string::npos ? std::string() : Name.substr(0, Slash);
    // recipes/<slug>/images/original.webp belongs to recipes/<slug>
    if (Folder.ends_with("/images")) Folder.resize(Folder.size() - 7);
    return Folder;
}

// Reads the recipes of an archive of Packed bytes. What its entries unpack to counts, in all: a few kilobytes of an
// entry may unpack to its whole limit, and thousands of such entries would keep the import (and the data folder)
// busy for half an hour.
bool ReadArchive(archive *A, std::u16string_view Source, uint64_t Packed, TRecipeSink &Sink) {
    const uint64_t Budget = kArchiveUnpackBase + kArchiveUnpackRatio * Packed;
    uint64_t Unpacked = 0;
    archive_entry *E = nullptr;
    std::string Data;
    std::map<std::string, TMealieFolder> Mealie; // recipes waiting for their JSON or picture, by folder
    std::string MealieFolder;                    // the folder of the entries read last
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
    bool Any = false;
    size_t Count = 0;
    int Status = ARCHIVE_OK;
    while ((Status = archive_read_next_header(A, &E)) == ARCHIVE_OK) {
        if (++Count > RecipeSourceMaxEntries) {
            if (!FlushMealie("\x01")) return false;
            return TellCut(Sink, Source,
                           u"Archief met meer dan " + RecipesFigure() + u" bestanden: de rest is niet gelezen");
        }
        if (Unpacked > Budget) {
            if (!FlushMealie("\x01")) return false;
            return TellCut(Sink, Source,
                           u"Archief pakt uit tot meer dan " + U(std::to_string(Budget >> 20)) +
                               u" MB: de rest is niet gelezen");
        }
        Any = true;
        if (archive_entry_filetype(E) != AE_IFREG) continue;
        const std::string Name = EntryName(E);
        const std::u16string Where = std::u16string(Source) + u" > " + U(Name);
        if (EndsWith(Name, ".paprikarecipe")) {
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Source);
            F.Recipe.Name = CleanDishName(U(Name.substr(0, Name.size() - 14)));
            std::string Json;
            bool TooLarge = false;
            const bool Read = EntryData(A, Data, kArchiveEntryMaxSize, F.Error);
            Unpacked += Data.size();
            if (!Read) {
            } else if (!Gunzip(Data, Json, kArchiveEntryMaxSize, &TooLarge)) {
                Unpacked += kArchiveEntryMaxSize * TooLarge;
                F.Error = TooLarge ? u"te groot in het archief (pakt uit tot meer dan " +
                                         U(std::to_string(kArchiveEntryMaxSize >> 20)) + u" MB)"
                                   : u"geen Paprika-recept (geen gzip)";
            } else if (Unpacked += Json.size(); !ReadPaprikaRecipe(Json, Source, F.Recipe)) {
                F.Error = LastError;
                F.Recipe.Name = CleanDishName(U(Name.substr(0, Name.size() - 14)));
            }
            if (!Sink.Take(std::move(F))) return false;
        } else if (EndsWith(Name, ".zip")) {
            TFoundRecipe F;
            F.Recipe.Source = std::u16string(Source);
            const std::u16string EntryTitle = CleanDishName(U(Name.substr(0, Name.size() - 4)));
            F.Recipe.Name = EntryTitle;
            if (EntryData(A, Data, kArchiveEntryMaxSize, F.Error)) F = TandoorEntry(Data, Source, Unpacked);
            Unpacked += Data.size();
            if (!F.Error.empty() && F.Recipe.Name.empty()) F.Recipe.Name = EntryTitle;
            if (!Sink.Take(std::move(F))) return false;
        } else if (EndsWith(Name, ".json") || PictureName(Name)) {
            const std::string Folder = FolderOf(Name);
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
    if (Status != ARCHIVE_EOF) {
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
    TCsvRows(std::string_view Text, char Sep) : FText(Text), FSep(Sep) {}
    // The next row that holds any text (blank lines are no rows); false at the end or with Error.
    bool Next(std::vector<std::string> &Row) {
        while (FAt < FText.size() && Error.empty()) {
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
            std::string &Field = Row.back();
            if (Field.size() > kCsvMaxField) {
                Error = u"CSV-bestand met een veld van meer dan " + U(std::to_string(kCsvMaxField >> 20)) + u" MB";
                return false;
            }
            if (Quoted) {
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
                if (C == '\r' && FAt + 1 < FText.size() && FText[FAt + 1] == '\n') ++FAt;
                ++FAt;
                return true;
            } else {
                Field += C;
            }
        }
        return true;
    }

    std::string_view FText;
    char FSep;
    size_t FAt = 0;
};

char CsvSeparator(std::string_view S) {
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
    return !Word.empty() && List.find(u"|" + std::u16string(Word) + u"|") != std::u16string_view::npos;
}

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
    if (Data.size() < 2 || static_cast<unsigned char>(Data[0]) != 0x1F || static_cast<unsigned char>(Data[1]) != 0x8B)
        return false;
    z_stream Z{};
    if (inflateInit2(&Z, 15 + 16) != Z_OK) return false;
    Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.data()));
    Z.avail_in = static_cast<uInt>(std::min(Data.size(), static_cast<size_t>(UINT32_MAX)));
    char Buf[65536];
    int Status = Z_OK;
    while (Status == Z_OK) {
        Z.next_out = reinterpret_cast<Bytef *>(Buf);
        Z.avail_out = sizeof Buf;
        Status = inflate(&Z, Z_NO_FLUSH);
        if (Status != Z_OK && Status != Z_STREAM_END) break;
        Out.append(Buf, sizeof Buf - Z.avail_out);
        if (Out.size() > Cap) {
            Status = Z_MEM_ERROR;
            if (TooLarge) *TooLarge = true;
        }
    }
    inflateEnd(&Z);
    if (Status != Z_STREAM_END) Out.clear();
    return Status == Z_STREAM_END;
}

bool ReadCsvColumns(std::u16string_view Text, TCsvColumns &Columns) {
    for (size_t B = 0; B < Text.size();) {
        const size_t E = std::min(Text.find(u',', B), Text.size());
        const std::u16string_view Pair = Text.substr(B, E - B);
        const size_t Is = Pair.find(u'=');
        const std::u16string Key = HeaderKey(Pair.substr(0, Is));
        const bool Known =
            std::any_of(std::begin(kCsvHeaders), std::end(kCsvHeaders), [&](const auto &H) { return H.first == Key; });
        if (Is == std::u16string_view::npos || !Known) {
            LastError = u"Onbekende kolom: " + std::u16string(Pair) +
                        u" (name, ingredients, instructions, yield, source, picture, categories)";
            return false;
        }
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
    Steps(R, Member(J, "directions"));
    if (const std::string Notes = Member(J, "notes"); !Notes.empty()) Steps(R, Notes);
    if (const auto C = J.find("categories"); C != J.end() && C->is_array())
        for (const json &Category : *C)
            if (Category.is_string() && R.Categories.size() <= kDishMaxCategories)
                R.Categories.push_back(U(Category.get<std::string>()));
    const std::string Url = Member(J, "source_url");
    if (IsWebAddress(U(Url))) R.Source = U(Url);
    const std::string Photo = Member(J, "photo_data");
    if (!Photo.empty() && Photo.size() / 4 * 3 <= kArchiveEntryMaxSize) Base64ToStream(U(Photo), R.Picture);
    if (R.Picture.empty() && IsWebAddress(U(Member(J, "image_url")))) R.PictureUrl = U(Member(J, "image_url"));
    R.Key = KeyOf(u"paprika", Member(J, "uid"), Source, R.Name);
    LimitRecipe(R);
    if (R.Name.empty() && R.Lines.empty()) {
        LastError = u"geen Paprika-recept (geen naam en geen ingrediënten)";
        return false;
    }
    return true;
}

bool ReadMealieRecipe(std::string_view Text, std::u16string_view Source, TImportedRecipe &R) {
    json J;
    if (!ParseObject(Text, J, u"geen Mealie-recept")) return false;
    if (!J.contains("name")) {
        LastError = u"geen Mealie-recept";
        return false;
    }
    R = TImportedRecipe();
    R.Source = std::u16string(Source);
    R.Name = PlainText(Member(J, "name"));
    R.Persons = PersonsOfYield(U(Member(J, "recipeYield")));
    if (!R.Persons) R.Persons = PersonsOfYield(U(Member(J, "recipeServings")));
    if (const auto I = J.find("recipeIngredient"); I != J.end() && I->is_array()) {
        for (const json &Ing : *I) {
            if (Ing.is_string()) {
                AddRecipeLine(R, {false, PlainText(Ing.get<std::string>())});
                continue;
            }
            if (!Ing.is_object()) continue;
            if (const std::string Title = Member(Ing, "title"); !Title.empty())
                AddRecipeLine(R, {true, PlainText(Title)});
            std::string Line = Member(Ing, "originalText");
            if (Line.empty()) {
                const bool NoAmount = Flag(Ing, "disableAmount") && !Ing.contains("food");
                const std::string Note = Member(Ing, "note");
                if (NoAmount) {
                    Line = Note;
                } else {
                    for (const std::string &Part :
                         {Member(Ing, "quantity") == "0" ? std::string() : Member(Ing, "quantity"), NameOf(Ing, "unit"),
                          NameOf(Ing, "food")})
                        if (!Part.empty()) Line += (Line.empty() ? "" : " ") + Part;
                    if (!Note.empty()) Line += (Line.empty() ? "" : ", ") + Note;
                    if (Line.empty()) Line = Member(Ing, "display");
                }
            }
            if (std::u16string P = PlainText(Line); !P.empty()) AddRecipeLine(R, {false, std::move(P)});
        }
    }
    if (const auto I = J.find("recipeInstructions"); I != J.end() && I->is_array()) {
        for (const json &Step : *I) {
            if (Step.is_string()) {
                AddRecipeStep(R, PlainText(Step.get<std::string>()), u"\r\n");
            } else if (Step.is_object()) {
                if (const std::string Title = Member(Step, "title"); !Title.empty())
                    AddRecipeStep(R, PlainText(Title), u"\r\n");
                AddRecipeStep(R, PlainText(Member(Step, "text")), u"\r\n");
            }
        }
    }
    for (const char *Key : {"recipeCategory", "tags"})
        if (const auto C = J.find(Key); C != J.end() && C->is_array())
            for (const json &Category : *C) {
                const std::string N = Category.is_string() ? Category.get<std::string>() : Member(Category, "name");
                if (!N.empty() && R.Categories.size() < kDishMaxCategories) R.Categories.push_back(U(N));
            }
    const std::string Url = Member(J, "orgURL");
    if (IsWebAddress(U(Url))) R.Source = U(Url);
    std::string Id = Member(J, "id");
    if (Id.empty()) Id = Member(J, "slug");
    R.Key = KeyOf(u"mealie", Id, Source, R.Name);
    LimitRecipe(R);
    return true;
}

bool ReadTandoorRecipe(std::string_view Text, std::u16string_view Source, TImportedRecipe &R) {
    json J;
    if (!ParseObject(Text, J, u"geen Tandoor-recept")) return false;
    if (!J.contains("name")) {
        LastError = u"geen Tandoor-recept";
        return false;
    }
    R = TImportedRecipe();
    R.Source = std::u16string(Source);
    R.Name = PlainText(Member(J, "name"));
    R.Persons = PersonsOfYield(U(Member(J, "servings")));
    if (const auto S = J.find("steps"); S != J.end() && S->is_array()) {
        for (const json &Step : *S) {
            if (!Step.is_object()) continue;
            const std::string StepName = Member(Step, "name");
            if (const auto I = Step.find("ingredients"); I != Step.end() && I->is_array()) {
                if (!StepName.empty() && !I->empty()) AddRecipeLine(R, {true, PlainText(StepName)});
                for (const json &Ing : *I) {
                    if (!Ing.is_object()) continue;
                    const std::string Note = Member(Ing, "note");
                    if (Flag(Ing, "is_header")) {
                        AddRecipeLine(R, {true, PlainText(Note.empty() ? NameOf(Ing, "food") : Note)});
                        continue;
                    }
                    std::string Line = Member(Ing, "original_text");
                    if (Line.empty()) {
                        std::string Amount = Flag(Ing, "no_amount") ? std::string() : Member(Ing, "amount");
                        // "250.000": the export writes amounts with three decimals.
                        if (Amount.find('.') != std::string::npos) {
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
            if (!StepName.empty()) AddRecipeStep(R, PlainText(StepName), u"\r\n");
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
    R.Key = KeyOf(u"tandoor", IsWebAddress(U(Url)) ? Url : std::string(), Source, R.Name);
    LimitRecipe(R);
    return true;
}

bool ReadCsvRecipes(std::string_view Bytes, std::u16string_view Source, const TCsvColumns &Columns, TRecipeSink &Sink) {
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    TCsvRows Rows(Bytes, CsvSeparator(Bytes));
    std::vector<std::string> Header, Row;
    if (!Rows.Next(Header) || !Rows.Next(Row)) {
        LastError = Rows.Error.empty() ? u"Geen recepten in het CSV-bestand (een kopregel en een recept per regel)"
                                       : Rows.Error;
        return false;
    }
    // Which column holds what: the mapping first, then the usual headers.
    std::map<std::u16string, size_t> At;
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
        return It == At.end() || It->second >= R.size() ? std::string() : R[It->second];
    };
    size_t K = 1;
    do {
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
        R.Key = IsWebAddress(Url) ? Url : KeyOf(u"csv", std::string(), Source, R.Name);
        LimitRecipe(R);
        if (R.Name.empty()) F.Error = u"regel " + U(std::to_string(K)) + u" zonder naam";
        if (!Sink.Take(std::move(F))) return false;
    } while (Rows.Next(Row));
    if (!Rows.Error.empty()) return TellCut(Sink, Source, Rows.Error + u": de rest is niet gelezen");
    return true;
}

bool ReadRecipeArchive(std::string_view Bytes, std::u16string_view Source, TRecipeSink &Sink) {
    TArchivePtr A = NewZipReader();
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
        if (!IsWebAddress(Line) || Line.find(u' ') != std::u16string::npos) return false;
        Addresses.push_back(Line);
    }
    return !Addresses.empty();
}

TRecipeFormat RecipeFormatOf(std::u16string_view Path) {
    std::error_code E;
    const fs::path P(TextToUtf8(Path));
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
    return TRecipeFormat::MealMaster;
}

namespace {

// Hands a list of recipes read whole to Sink, each with a key from its file and name unless it has its own.
bool HandOn(std::vector<TImportedRecipe> &Recipes, std::u16string_view Program, std::u16string_view Path,
            TRecipeSink &Sink) {
    for (TImportedRecipe &R : Recipes) {
        if (!IsWebAddress(R.Key)) R.Key = KeyOf(Program, TextToUtf8(R.Key), Path, R.Name);
        TFoundRecipe F;
        F.Recipe = std::move(R);
        if (!Sink.Take(std::move(F))) return false;
    }
    return true;
}

// A folder of recipes: Nextcloud's folders of recipe.json and full.jpg, and JSON files of schema.org recipes.
bool ReadFolder(const fs::path &Folder, TRecipeSink &Sink) {
    std::error_code E;
    std::vector<fs::path> Entries;
    bool Cut = false;
    for (fs::directory_iterator It(Folder, E), End; !E && It != End && !Cut; It.increment(E)) {
        Cut = Entries.size() >= RecipeSourceMaxEntries;
        if (!Cut) Entries.push_back(It->path());
    }
    if (E) {
        LastError = u"Map kan niet gelezen worden: " + U(Folder.string()) + u" (" + U(E.message()) + u")";
        return false;
    }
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
            if (!fs::is_regular_file(fs::symlink_status(Json, E))) continue;
            Any = true;
            TFoundRecipe F;
            F.Recipe.Source = U(Json.string());
            F.Recipe.Name = CleanDishName(U(Entry.filename().string()));
            if (!ReadRegularFile(Bytes, U(Json.string()), kRecipeFileMaxSize)) {
                F.Error = LastError;
            } else if (!ReadRecipeJson(Bytes, U(Json.string()), Recipes)) {
                F.Error = u"geen recept in recipe.json";
            } else {
                F.Recipe = std::move(Recipes[0]);
                if (!IsWebAddress(F.Recipe.Key))
                    F.Recipe.Key = KeyOf(u"nextcloud", TextToUtf8(F.Recipe.Key), U(Entry.string()), F.Recipe.Name);
                // The folder's own picture rather than an address elsewhere.
                for (const char *Picture : {"full.jpg", "full.png", "full.webp"}) {
                    const fs::path P = Entry / Picture;
                    if (fs::is_regular_file(fs::symlink_status(P, E)) &&
                        ReadRegularFile(F.Recipe.Picture, U(P.string()), kArchiveEntryMaxSize)) {
                        F.Recipe.PictureUrl.clear();
                        break;
                    }
                }
            }
            if (!Sink.Take(std::move(F))) return false;
        } else if (fs::is_regular_file(St) && (Entry.extension() == ".json" || Entry.extension() == ".jsonld")) {
            Any = true;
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
    if (Cut && !TellCut(Sink, U(Folder.string()),
                        u"Map met meer dan " + RecipesFigure() + u" recepten: de rest is niet gelezen"))
        return false;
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
        if (!ReadFileHead(Head, Path, 4)) return false;
        if (Head.starts_with("\x1F\x8B")) {
            // One Paprika recipe: gzip of its JSON.
            TFoundRecipe F;
            std::string Json;
            if (!ReadRegularFile(Bytes, Path, kArchiveEntryMaxSize)) return false;
            bool TooLarge = false;
            if (!Gunzip(Bytes, Json, kArchiveEntryMaxSize, &TooLarge) || !ReadPaprikaRecipe(Json, Path, F.Recipe)) {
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
            if (LastError.empty()) LastError = u"Geen archief dat gelezen kan worden: " + std::u16string(Path);
            return false;
        }
        std::error_code E;
        const uint64_t Size = fs::file_size(fs::path(TextToUtf8(Path)), E);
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
        return HandOn(Recipes, u"mealmaster", Path, Sink);
    case TRecipeFormat::Addresses:
        LastError = u"Een lijst van webadressen wordt door het importeren zelf gelezen";
        return false;
    case TRecipeFormat::Unknown:
        break;
    }
    if (LastError.empty()) LastError = u"Bestand kan niet gelezen worden: " + std::u16string(Path);
    return false;
}
