// Any bytes as an archive of another program (Paprika, Mealie, Tandoor): every recipe in it read or failed with its
// reason, within the limits of a dish.
#include <cstdint>
#include <string_view>

#include "export_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TCheckingSink Check;
    ReadRecipeArchive(std::string_view(reinterpret_cast<const char *>(Data), Size), u"x.zip", Check);
    return 0;
}
