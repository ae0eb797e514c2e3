// Where imported recipes come from: a web address (fetched without the user's token, within the page size cap), a
// saved web page, or a MealMaster file; and a recipe page's picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kitchen/recipe_import.h"

inline constexpr size_t kRecipePictureCap = 4u << 20;

// The recipes of Source: an address ("http://", "https://") or a file; a page (an address, ".htm", ".html", or a
// file that holds "<html") gives its recipe, any other file its MealMaster recipes. False with LastError.
bool ReadRecipes(std::u16string_view Source, std::vector<TImportedRecipe> &Recipes);
// The picture at Url (a web address, or a saved page's file beside it) as D's picture when it is a JPEG, PNG or GIF;
// else a note of why it was not taken (empty when it was).
std::u16string FetchRecipePicture(std::u16string_view Url, TDishDraft &D);
