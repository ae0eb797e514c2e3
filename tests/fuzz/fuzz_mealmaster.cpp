// Any bytes as a MealMaster file: reading stays within its limits and gives recipes held to the limits of every dish,
// whose every ingredient line the ingredient splitter takes without failing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kitchen/ingredient_text.h"
#include "kitchen/mealmaster.h"
#include "limits_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    std::vector<TImportedRecipe> Recipes;
    const bool Ok = ReadMealMaster(std::string_view(reinterpret_cast<const char *>(Data), Size), Recipes);
    if (Ok == Recipes.empty() || Recipes.size() > kMealMasterMaxRecipes) std::abort();
    for (const TImportedRecipe &R : Recipes) {
        CheckRecipeLimits(R);
        for (const TImportedLine &L : R.Lines) {
            if (L.IsText) continue;
            const TIngredientSplit S = SplitIngredientText(L.Text);
            if (S.Amount < 0 || S.Understood == S.Product.empty()) std::abort();
        }
    }
    return 0;
}
