// Any bytes as a dish file: reading stays within its limits and gives a dish held to the limits of every imported
// dish, whatever the file claimed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kitchen/book_files.h"
#include "limits_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TDishDraft D;
    std::vector<std::u16string> Cuts;
    if (!ReadDishImage(std::string_view(reinterpret_cast<const char *>(Data), Size), D, &Cuts)) return 0;
    if (!NameFits(D.Name) || D.Categories.size() > kDishMaxCategories || D.Ings.size() > kDishMaxLines ||
        D.Products.size() > kDishMaxLines || D.Text.size() > kDishMaxText || D.PicData.size() / 4 * 3 > kDishMaxPicture)
        std::abort();
    return 0;
}
