// Any bytes as a picture from outside: refused with a reason, or made a JPEG, PNG or GIF within the side and bytes
// asked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pictures/picture_fit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    std::string Bytes(reinterpret_cast<const char *>(Data), Size);
    std::u16string Type, Why;
    if (!FitPicture(Bytes, Type, Why, 64, 16384)) {
        if (Why.empty()) std::abort();
        return 0;
    }
    if (Bytes.size() > 16384 || (Type != u"jpg" && Type != u"png" && Type != u"gif")) std::abort();
    return 0;
}
