// Any file image with its check value made right, so that the decoder and the line checks behind the CRC are reached.
#include <cstdint>
#include <vector>

#include "foundation/crc32.h"
#include "rx_check.h"

namespace {

uint32_t Get32(const uint8_t *P) {
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24;
}

// Puts the right check value in place where the header can be walked; leaves other images as they are.
void Reseal(std::vector<uint8_t> &B) {
    if (B.size() < 20 || B[0] != 'R' || B[1] != 'x' || B[2] != '.' || B[3] != '2') return;
    size_t Q = 20 + ((B[16] & pfLongSize) ? 4 : 2);
    if (Q > B.size()) return;
    const size_t Packed = (B[16] & pfLongSize) ? Get32(&B[20]) : (B[20] | B[21] << 8);
    const unsigned Codes = B[18] | B[19] << 8;
    for (int K = 0; K < 8; ++K) {
        static const int W[4] = {0, 1, 2, 4};
        Q += static_cast<size_t>(W[(Codes >> (2 * K)) & 3]);
    }
    if (Q + 4 > B.size()) return;
    const size_t Body = Q + 4;
    const size_t Have = B.size() - Body < Packed ? B.size() - Body : Packed;
    const uint32_t Check = (Have ? Crc32(&B[Body], Have) : 0xFFFFFFFFu) ^ Crc32(&B[17], Q - 17);
    for (int I = 0; I < 4; ++I)
        B[Q + static_cast<size_t>(I)] = static_cast<uint8_t>(Check >> (8 * I));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    std::vector<uint8_t> B(Data, Data + Size);
    Reseal(B);
    TRxP P;
    if (RxLoadImage(P, B.data(), B.size())) CheckLoaded(P);
    return 0;
}
