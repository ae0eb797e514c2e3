// MealMaster files, the text format of shared recipe collections: one or many recipes, each between a head line
// ("MMMMM----- Recipe via Meal-Master (tm) v8.05" or "---------- Recipe via Meal-Master ...") and an end line
// ("MMMMM" or "-----"), with "Title:", "Categories:" and "Yield:"/"Servings:", then the ingredients and the
// directions.
//   column layout: amount in columns 1-7, unit code in 9-10, text from 12; a second ingredient column from 42;
//                  a line whose amount and unit are blank and whose text starts with "-" continues the one above
//   free layout:   "2 c flour", one ingredient a line, until the first line that is not one
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/recipe_import.h"

// Limits on untrusted files: more is refused.
inline constexpr size_t kMealMasterMaxSize = 16u << 20;
inline constexpr size_t kMealMasterMaxRecipes = 10000;

// Reads every recipe of the file's bytes (UTF-8, or 8-bit text). False with LastError "Geen MealMaster-recepten"
// when there is none, "Bestand te groot" beyond the limits; a recipe without an end line ends at the file's end.
bool ReadMealMaster(std::string_view Bytes, std::vector<TImportedRecipe> &Recipes);
