// Any stream with any expected size: the decoder must stay inside its buffers and end.
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/lzh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size < 3) return 0;
    // The first three bytes give the expected size, up to 1 MB: larger sizes only repeat the same paths slower.
    const size_t Want = (Data[0] | Data[1] << 8 | static_cast<size_t>(Data[2]) << 16) & 0xFFFFF;
    auto Out = std::make_unique<unsigned char[]>(Want + 1);
    LzhDecode(Data + 3, Size - 3, Out.get(), Want);
    return 0;
}
