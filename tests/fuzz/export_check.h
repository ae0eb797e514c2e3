// What a recipe read from another program's export keeps to, whatever the export held: the limits of every dish,
// no control character in its name or lines, no empty line, and a picture's address that is a web address.
#pragma once

#include <cstdlib>

#include "foundation/text_utils.h"
#include "kitchen/recipe_formats.h"
#include "limits_check.h"

inline void CheckExported(const TImportedRecipe &R) {
    CheckRecipeLimits(R);
    for (const TImportedLine &L : R.Lines) {
        if (L.Text.empty()) std::abort();
        for (const char16_t C : L.Text)
            if (C < 0x20) std::abort();
    }
    if (!R.PictureUrl.empty() && !IsWebAddress(R.PictureUrl)) std::abort();
    if (R.Picture.size() > kArchiveEntryMaxSize) std::abort();
}

// A sink that checks every recipe handed on, and that a failed one says why.
class TCheckingSink : public TRecipeSink {
public:
    bool Take(TFoundRecipe &&Found) override {
        if (Found.Error.empty())
            CheckExported(Found.Recipe);
        else if (!NameFits(Found.Recipe.Name))
            std::abort();
        return true;
    }
};
