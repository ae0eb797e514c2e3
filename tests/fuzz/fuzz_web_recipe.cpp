// Any bytes as a web page: reading stays within its limits; a recipe found has a name or ingredients, no line of
// it is empty or holds a control character, it keeps to the limits of every dish, and its picture's address is a web
// address.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kitchen/web_recipe.h"
#include "limits_check.h"

namespace {

void CheckText(const std::u16string &S) {
    for (const char16_t C : S)
        if (C < 0x20) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TImportedRecipe R;
    if (!ReadWebRecipe(std::string_view(reinterpret_cast<const char *>(Data), Size), u"https://x.example/a/b.html", R))
        return 0;
    if (R.Name.empty() && R.Lines.empty()) std::abort();
    CheckRecipeLimits(R);
    CheckText(R.Name);
    for (const TImportedLine &L : R.Lines) {
        if (L.Text.empty()) std::abort();
        CheckText(L.Text);
    }
    if (!R.PictureUrl.empty() && !R.PictureUrl.starts_with(u"http://") && !R.PictureUrl.starts_with(u"https://"))
        std::abort();
    return 0;
}
