// The recipe of a web page: the schema.org Recipe of its JSON-LD scripts (also inside "@graph", lists and other
// objects) or, where it has none, of its microdata (itemscope, itemtype schema.org/Recipe, itemprop).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/recipe_import.h"

// Limits on untrusted pages: a larger page is refused, a script nested deeper is passed over; microdata (which needs
// the page's whole tree) is looked for only in pages up to kMicrodataMaxSize. The recipe read is held to the limits of
// every dish (recipe_import.h).
inline constexpr size_t kWebPageMaxSize = 8u << 20;
inline constexpr size_t kMicrodataMaxSize = 1u << 20;
inline constexpr int kJsonMaxDepth = 64;
// Members of one JSON array or object kept as a script is read: twice what a dish holds, so that the limits still
// see (and say) what they cut, while a script of a million steps is not held in memory.
inline constexpr size_t kJsonMaxItems = 1000;

// How a picture address that is not taken is told in the recipe's cuts: this, the address, and why.
inline constexpr std::u16string_view kPictureRefused = u"afbeelding niet genomen: ";

// Recipes taken from one page at most: a page of more is cut there.
inline constexpr size_t kPageMaxRecipes = 100;

// Reads every recipe of the page Html (each a dish), as ReadWebRecipe reads one.
bool ReadWebRecipes(std::string_view Html, std::u16string_view Address, std::vector<TImportedRecipe> &Recipes);
// Reads the first recipe of the page Html, whose address (or file name) is Address: name, persons from
// recipeYield, ingredient lines, directions (a step a line, a section's name before its steps), categories from
// recipeCategory and keywords (three at most), the picture's address made absolute (for a page on disk: a file in
// its folder or below), and Address as the source.
// False with LastError "Geen recept gevonden op deze pagina" or "Pagina te groot".
bool ReadWebRecipe(std::string_view Html, std::u16string_view Address, TImportedRecipe &R);
// The schema.org recipes of a JSON text (a recipe, a list of them, an "@graph"), as a page's JSON-LD gives them; the
// text may hold raw line breaks in its strings. False when it has none.
bool ReadRecipeJson(std::string_view Text, std::u16string_view Address, std::vector<TImportedRecipe> &Recipes);
// Text of a page as a person reads it: tags dropped, character references decoded, blanks single.
std::u16string PlainText(std::string_view S);
