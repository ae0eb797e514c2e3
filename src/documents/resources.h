// The files compiled into the program: the page templates (UTF-8 text) and the pictures the pages embed (PNG).
#pragma once

#include <cstddef>
#include <string_view>

enum class TResourceType { String, Image };

struct TResource {
    const char *Name;
    TResourceType Type;
    const unsigned char *Data;
    size_t Size;
};

// The resource Name of the type (the name compared without case), or nil.
const TResource *FindResource(std::u16string_view Name, TResourceType Type);
