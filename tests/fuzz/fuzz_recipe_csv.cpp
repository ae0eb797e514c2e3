// Any bytes as a CSV file of recipes: read or refused; every recipe within the limits, and one without a name failed.
#include <cstdint>
#include <string_view>

#include "export_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    struct TNamed : TCheckingSink {
        bool Take(TFoundRecipe &&F) override {
            if (F.Error.empty() && F.Recipe.Name.empty()) std::abort();
            return TCheckingSink::Take(std::move(F));
        }
    } Check;
    ReadCsvRecipes(std::string_view(reinterpret_cast<const char *>(Data), Size), u"x.csv", {}, Check);
    return 0;
}
