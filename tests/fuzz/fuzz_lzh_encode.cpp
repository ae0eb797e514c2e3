// Any input in either parse, whole and cut at a tight limit: a stream the encoder hands out must decode to exactly
// the input, and the encoder must stay inside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/lzh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size < 1) return 0;
    // The first byte: the parse, and how tight the limit of the second encoding is.
    const TLzhParse Parse = Data[0] & 1 ? TLzhParse::Best : TLzhParse::Fast;
    const size_t TightPercent = 20 + (Data[0] >> 1) % 80;
    const uint8_t *In = Data + 1;
    const size_t N = Size - 1;
    const size_t Room = 2 * N + 1024;
    auto Packed = std::make_unique<unsigned char[]>(Room);
    auto Back = std::make_unique<unsigned char[]>(N + 1);
    size_t P = 0;
    if (!LzhEncode(In, N, Packed.get(), Room, P, Parse)) std::abort(); // twice the input always fits
    if (!LzhDecode(Packed.get(), P, Back.get(), N) || std::memcmp(Back.get(), In, N) != 0) std::abort();
    // Cut short: refused, or a stream within the limit that reads back.
    const size_t Limit = N * TightPercent / 100;
    auto Tight = std::make_unique<unsigned char[]>(Limit + 1);
    if (LzhEncode(In, N, Tight.get(), Limit, P, Parse)) {
        if (P > Limit) std::abort();
        if (!LzhDecode(Tight.get(), P, Back.get(), N) || std::memcmp(Back.get(), In, N) != 0) std::abort();
    }
    return 0;
}
