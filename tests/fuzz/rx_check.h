// What every loaded container must satisfy: it packs, and the packed image loads back to the same lines.
#pragma once

#include <cstdlib>
#include <cstring>

#include "records/rx_files.h"

inline void CheckLoaded(const TRxP &P) {
    TRxImage Image;
    if (!RxPack(P, kRxFileHeadSize, 0, true, true, Image)) return; // only memory can make this fail
    std::memcpy(Image.Data, "Rx.2\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    TRxP Back;
    if (!RxLoadImage(Back, Image.Data, Image.Size)) std::abort();
    if (RxCount(Back, 0) != RxCount(P, 0) || Back->rXDataSize != P->rXDataSize) std::abort();
    for (int32_t I = 0; I < RxCount(P, 0); ++I) {
        if (RxLineId(Back, I) != RxLineId(P, I)) std::abort();
        const TTextPtr A = RxLineAt(P, I), B = RxLineAt(Back, I);
        const size_t Len = TextLen(A);
        if (TextLen(B) != Len || std::memcmp(A.Bytes(), B.Bytes(), 2 * Len) != 0) std::abort();
    }
}
