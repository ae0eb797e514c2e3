// What every imported dish keeps to, whatever its source brought: the fuzz targets of the readers abort otherwise.
#pragma once

#include <cstdlib>

#include "kitchen/recipe_import.h"

inline bool NameFits(const std::u16string &Name) {
    if (Name.size() > kDishMaxName) return false;
    for (const char16_t C : Name)
        if (C < 0x20 || (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069) || C == 0x200E || C == 0x200F)
            return false;
    return true;
}

inline void CheckRecipeLimits(const TImportedRecipe &R) {
    if (!NameFits(R.Name) || R.Lines.size() > kDishMaxLines || R.Steps > kDishMaxSteps ||
        R.Text.size() > kDishMaxText || R.Categories.size() > kDishMaxCategories)
        std::abort();
    for (const std::u16string &C : R.Categories)
        if (!NameFits(C)) std::abort();
    for (const TImportedLine &L : R.Lines)
        if (L.Text.size() > kDishMaxLineText) std::abort();
}
