// Recipes from other sources (MealMaster files, web pages) made into dishes: each ingredient text split, its product
// looked up in the catalogue, and the lines that need the person's eye told.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kitchen/book_files.h"
#include "kitchen/ingredient_text.h"
#include "kitchen/products.h"
#include "kitchen/units.h"

struct TImportedLine {
    bool IsText = false; // a heading inside the ingredients ("DOUGH"), kept as a text line
    std::u16string Text; // an ingredient as SplitIngredientText takes it ("1 1/2 cup flour"), or the heading
};

// One set of limits for every source of a dish (web pages, MealMaster files, dish files): what lies beyond them is
// cut as the recipe is read, and the import tells what was cut.
inline constexpr size_t kDishMaxLines = 500;        // ingredient and heading lines
inline constexpr size_t kDishMaxSteps = 500;        // steps (paragraphs) of the preparation
inline constexpr size_t kDishMaxText = 65536;       // characters of the preparation
inline constexpr size_t kDishMaxName = 200;         // characters of the name
inline constexpr size_t kIngredientMaxNote = 200;   // characters of an ingredient line's note
inline constexpr size_t kDishMaxLineText = 500;     // characters of one ingredient or heading line
inline constexpr size_t kDishMaxCategories = 3;     // as many as the dish editor shows
inline constexpr size_t kDishMaxPicture = 4u << 20; // bytes of a picture

// A recipe as read, before the program's dish is made of it.
struct TImportedRecipe {
    std::u16string Name;
    Quantity Persons = 0; // 0: the recipe says none
    std::vector<std::u16string> Categories;
    std::vector<TImportedLine> Lines;
    std::u16string Text;       // the directions, paragraphs separated by an empty line
    std::u16string Source;     // the page's address or the file's name
    std::u16string PictureUrl; // a web page's picture, to be fetched; empty for none
    std::vector<std::u16string>
        Cuts;            // what the limits cut or refused, a line each ("ingrediënten na de 500e weggelaten")
    size_t Steps = 0;    // steps of Text so far
    std::u16string Key;  // what identifies it at its source for a second run ("paprika:UID", an address); may be empty
    std::string Picture; // the picture's bytes when the source carries them (an export's photo)
    std::vector<std::u16string> Remarks; // what the person should look at besides ("gelezen zonder receptgegevens")
};

// A name as a dish may carry it: control and bidirectional formatting characters out (they can make a name read
// otherwise than it is), blanks joined and trimmed, at most kDishMaxName characters.
std::u16string CleanDishName(std::u16string_view Name);
// A note as an ingredient line carries it: cleaned as a name, at most kIngredientMaxNote characters.
std::u16string IngredientNote(std::u16string_view Note);
// Adds Line within kDishMaxLines (its text cut to kDishMaxLineText, control characters made blanks, trimmed; a line
// left empty is not added); past the limit it is dropped, and the cut is said once in R.Cuts.
void AddRecipeLine(TImportedRecipe &R, TImportedLine Line);
// True when R has kDishMaxSteps steps, the cut said (a reader stops looking for more).
bool RecipeStepsFull(TImportedRecipe &R);
// Adds a step of the directions after Separator within kDishMaxSteps and kDishMaxText, likewise.
void AddRecipeStep(TImportedRecipe &R, std::u16string_view Step, std::u16string_view Separator);
// Holds the whole recipe to the limits, as the readers leave it: name cleaned and cut, categories (kept distinct)
// cut, lines and text cut; each cut said in R.Cuts.
void LimitRecipe(TImportedRecipe &R);
// The same for a dish read from a dish file, whose picture (Base64) is dropped when it is larger than
// kDishMaxPicture; each cut said in Cuts.
void LimitDraft(TDishDraft &D, std::vector<std::u16string> &Cuts);

// How one ingredient line came over.
struct TImportLine {
    std::u16string Source; // the text as the recipe had it
    TIngredientSplit Split;
    bool IsText = false;
    bool Known = false; // the product is in the catalogue (Split.Product then holds the catalogue's name)
};

struct TImportResult {
    TDishDraft Draft;
    std::vector<TImportLine> Lines;
    std::vector<std::u16string> Cuts;    // the recipe's, as read
    std::vector<std::u16string> Remarks; // the recipe's, as read
    int32_t Unknown = 0;                 // products the catalogue lacks
    int32_t Unsplit = 0;                 // lines kept as text because no product was found in them
};

// The persons of a recipe's yield text: its first whole number of at most six digits when it counts persons ("4
// porties", "Serves 6", "Yield: 12 servings", "4"); 0 when it has none or counts what the recipe makes ("8 stuks",
// "1 taart").
Quantity PersonsOfYield(std::u16string_view Yield);
// The catalogue's products by their ProductKey, made once for the recipes of one import: a lookup per line stays
// cheap when the catalogue has thousands of products.
class TProductKeys {
public:
    TProductKeys(); // the catalogue as it stands
    // The catalogue's name of the product called Name: the same name, else the first with the same ProductKey, else
    // the product the synonyms name for it, else (for a word alone) the only product of the catalogue whose name ends
    // in that word ("aardappelen": "Kruimige aardappelen"); empty when none.
    std::u16string Match(std::u16string_view Name) const;
    // The same name or the same ProductKey alone; empty when none.
    std::u16string Exact(std::u16string_view Name) const;
    // The catalogue's product of a split line: the product as the line spells it with its state words ("Geraspte
    // kaas") when the catalogue has that, else Match of the product; empty when none.
    std::u16string OfLine(const TIngredientSplit &Split) const;

private:
    TProductNames Names;
    std::unordered_map<std::u16string, std::u16string> ByKey;
    std::unordered_map<std::u16string, std::u16string> ByLastWord; // empty when more than one product ends so
};
// The dish draft of R: persons (4 when the recipe gives none), categories, ingredient lines (a product line for each
// split one, with the catalogue's name when it has the product; a text line for headings and for lines without a
// product), the directions with "Bron: " and the source after them.
TImportResult DraftOfRecipe(const TImportedRecipe &R, const TProductKeys &Keys);
// What the person should look at before keeping the dish, a line each ("nieuw product: peterselie", "geen product
// gevonden: naar smaak", then what the limits cut); empty when nothing.
std::u16string ImportAttention(const TImportResult &Result);
