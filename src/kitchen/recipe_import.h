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
#include "kitchen/units.h"

struct TImportedLine {
    bool IsText = false; // a heading inside the ingredients ("DOUGH"), kept as a text line
    std::u16string Text; // an ingredient as SplitIngredientText takes it ("1 1/2 cup flour"), or the heading
};

// A recipe as read, before the program's dish is made of it.
struct TImportedRecipe {
    std::u16string Name;
    Quantity Persons = 0; // 0: the recipe says none
    std::vector<std::u16string> Categories;
    std::vector<TImportedLine> Lines;
    std::u16string Text;       // the directions, paragraphs separated by an empty line
    std::u16string Source;     // the page's address or the file's name
    std::u16string PictureUrl; // a web page's picture, to be fetched; empty for none
};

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
    int32_t Unknown = 0; // products the catalogue lacks
    int32_t Unsplit = 0; // lines kept as text because no product was found in them
};

// The persons of a recipe's yield text: its first whole number of at most six digits ("4 porties", "Serves 6",
// "Yield: 12 servings"); 0 when it has none.
Quantity PersonsOfYield(std::u16string_view Yield);
// The catalogue's products by their ProductKey, made once for the recipes of one import: a lookup per line stays
// cheap when the catalogue has thousands of products.
class TProductKeys {
public:
    TProductKeys(); // the catalogue as it stands
    // The catalogue's name of the product called Name: the same name, else the first with the same ProductKey;
    // empty when none.
    std::u16string Match(std::u16string_view Name) const;

private:
    std::unordered_map<std::u16string, std::u16string> ByKey;
};
// The dish draft of R: persons (4 when the recipe gives none), categories, ingredient lines (a product line for each
// split one, with the catalogue's name when it has the product; a text line for headings and for lines without a
// product), the directions with "Bron: " and the source after them.
TImportResult DraftOfRecipe(const TImportedRecipe &R, const TProductKeys &Keys);
// What the person should look at before keeping the dish, a line each ("nieuw product: peterselie", "geen product
// gevonden: naar smaak"); empty when nothing.
std::u16string ImportAttention(const TImportResult &Result);
