// Any file image: refused with a message or loaded as a sound container.
#include <cstdint>

#include "rx_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TRxP P;
    if (RxLoadImage(P, Data, Size)) CheckLoaded(P);
    return 0;
}
