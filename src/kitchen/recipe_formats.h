// Recipes from the programs people move from, read as they export them:
//   Paprika     .paprikarecipes: a zip of .paprikarecipe entries; .paprikarecipe: gzip of one JSON recipe (uid, name,
//               ingredients and directions as text, servings, categories, source_url, photo_data in Base64)
//   Mealie      a zip with recipes/<slug>/<slug>.json (schema.org-like: recipeIngredient as texts or objects of
//               quantity, unit, food and note; recipeInstructions as objects with text) and recipes/<slug>/images/
//   Tandoor     a zip of zips, one per recipe, each with recipe.json (steps with their ingredients) and image.*
//   Nextcloud   a folder of folders, one per recipe, each with recipe.json (schema.org Recipe) and full.jpg; also any
//               schema.org Recipe JSON or JSON-LD file, or a folder of them
//   CSV         a header row naming the columns (name, ingredients, instructions, yield, source, picture, categories,
//               in Dutch or English; others named by a mapping), then a recipe a row; "," ";" or tab between fields
//   addresses   a text file of web addresses, one a line (read by the caller, who fetches them)
// Each recipe is handed on as soon as it is read, so that an archive of a thousand recipes is never held whole.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/recipe_import.h"

// The most one entry of an archive may unpack to (a recipe with its photo), and the most entries read.
inline constexpr size_t kArchiveEntryMaxSize = 32u << 20;
inline constexpr size_t kArchiveMaxEntries = 100000;
// What the entries of one archive may unpack to in all: kArchiveUnpackBase and kArchiveUnpackRatio times the
// archive's size. Photos barely pack and recipes' JSON five to ten times; an entry made to unpack to its limit from a
// few kilobytes does far more.
inline constexpr uint64_t kArchiveUnpackBase = 256u << 20;
inline constexpr uint64_t kArchiveUnpackRatio = 20;
// The entries (recipes, files of an archive, folders) read of one source: kArchiveMaxEntries, lowered by tests. What
// lies beyond is not read, and a failed entry says so.
extern size_t RecipeSourceMaxEntries;
// The most a source file other than an archive may be (a CSV or a JSON file).
inline constexpr size_t kRecipeFileMaxSize = 16u << 20;
// A CSV file's fields in one row and bytes in one field, at most.
inline constexpr size_t kCsvMaxColumns = 256;
inline constexpr size_t kCsvMaxField = 1u << 20;

enum class TRecipeFormat {
    Unknown,
    Page,
    MealMaster,
    Paprika,
    Mealie,
    Tandoor,
    RecipeJson,
    RecipeFolder,
    Csv,
    Addresses
};

// The format of the file or folder Path, by its name and its first bytes.
TRecipeFormat RecipeFormatOf(std::u16string_view Path);

// One recipe of a source as it was read, or one that could not be: Error says why (Recipe.Name and Recipe.Source
// say which, as far as known).
struct TFoundRecipe {
    TImportedRecipe Recipe;
    std::u16string Error;
    std::u16string Note; // what could not be taken along (its picture), for the person to look at
};

// Where the readers hand each recipe.
class TRecipeSink {
public:
    virtual ~TRecipeSink() = default;
    // A recipe read (or failed); false stops the reading (the person stopped it).
    virtual bool Take(TFoundRecipe &&Found) = 0;
};

// The CSV columns by their meaning ("name", "ingredients", "instructions", "yield", "source", "picture",
// "categories"), each the header text of its column in the file; what is not named is found by the usual headers.
using TCsvColumns = std::map<std::u16string, std::u16string>;
// Reads "name=Titel,ingredients=Wat je nodig hebt" into Columns; false with LastError for an unknown meaning.
bool ReadCsvColumns(std::u16string_view Text, TCsvColumns &Columns);

// Reads the local source Path (a file of any format above but addresses, or a folder) and hands its recipes to Sink
// one by one. False with LastError when the source as a whole cannot be read (nothing was handed on then); a recipe
// that cannot be read is handed on as failed and the reading goes on. Also false when Sink stopped it.
bool ReadRecipeSource(std::u16string_view Path, const TCsvColumns &Columns, TRecipeSink &Sink);

// The readers of one recipe or one file's bytes, for the above and for the fuzz targets. Source names the file.
bool ReadPaprikaRecipe(std::string_view Json, std::u16string_view Source, TImportedRecipe &R);
bool ReadMealieRecipe(std::string_view Json, std::u16string_view Source, TImportedRecipe &R);
bool ReadTandoorRecipe(std::string_view Json, std::u16string_view Source, TImportedRecipe &R);
// A CSV file's recipes, handed to Sink one by one (at most kArchiveMaxEntries; a cut, like a row past the caps, is
// handed on as a failed entry that says so). False with LastError when the file has no header and recipe rows.
bool ReadCsvRecipes(std::string_view Bytes, std::u16string_view Source, const TCsvColumns &Columns, TRecipeSink &Sink);
// An archive's bytes (Paprika, Mealie or Tandoor, as its entries say), as ReadRecipeSource reads a file of them.
bool ReadRecipeArchive(std::string_view Bytes, std::u16string_view Source, TRecipeSink &Sink);
// The web addresses of a list (one a line; blank lines and lines that start with "#" skipped); false when a line
// that is not blank holds no web address (the file is then no list of them).
bool ReadAddressList(std::string_view Bytes, std::vector<std::u16string> &Addresses);
// Gzip data unpacked, at most Cap bytes; false when it is no gzip data or unpacks to more (*TooLarge then true).
bool Gunzip(std::string_view Data, std::string &Out, size_t Cap, bool *TooLarge = nullptr);
