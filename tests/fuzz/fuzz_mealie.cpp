// Any bytes as one recipe of a Mealie export: read or refused, never past the limits of a dish.
#include <cstdint>
#include <string_view>

#include "export_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TImportedRecipe R;
    if (ReadMealieRecipe(std::string_view(reinterpret_cast<const char *>(Data), Size), u"x", R)) CheckExported(R);
    return 0;
}
