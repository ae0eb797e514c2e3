// Any text file: read as lines, and the container stays sound.
#include <cstdint>
#include <cstdlib>

#include "rx_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TRxP P;
    if (!RxLoadTextImage(P, Data, Size)) return 0;
    if (P->rFlags != 0) std::abort();
    CheckLoaded(P);
    return 0;
}
