#include "documents/resources.h"

#include "foundation/text_compare.h"

// The table ends with a nil name; it is written by the build (cmake/embed_files.cmake).
extern const TResource kResources[];

const TResource *FindResource(std::u16string_view Name, TResourceType Type) {
    for (const TResource *R = kResources; R->Name; ++R) {
        if (R->Type != Type) continue;
        const std::string_view Own(R->Name);
        if (Own.size() != Name.size()) continue;
        size_t K = 0;
        while (K < Own.size() && UpCase(static_cast<char16_t>(Own[K])) == UpCase(Name[K]))
            ++K;
        if (K == Own.size()) return R;
    }
    return nullptr;
}
