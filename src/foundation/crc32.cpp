#include "foundation/crc32.h"

#include <array>
#include <cstring>

namespace {

using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the classic byte table; table k advances a byte that lies k positions further back, so that eight bytes
// are folded in per step (slicing-by-8). Every table follows from the polynomial alone.
constexpr TCrcTables MakeTables() {
    TCrcTables T{};
    for (uint32_t I = 0; I < 256; ++I) {
        uint32_t C = I;
        for (int K = 0; K < 8; ++K)
            C = (C & 1) ? (C >> 1) ^ 0xEDB88320u : C >> 1;
        T[0][I] = C;
    }
    for (uint32_t I = 0; I < 256; ++I)
        for (int K = 1; K < 8; ++K)
            T[K][I] = (T[K - 1][I] >> 8) ^ T[0][T[K - 1][I] & 0xFF];
    return T;
}

constexpr TCrcTables kTables = MakeTables();

} // namespace

void Crc32Update(uint32_t &Crc, const void *Data, size_t Len) {
    const auto *P = static_cast<const unsigned char *>(Data);
    uint32_t C = Crc;
    while (Len >= 8) {
        uint32_t Lo, Hi;
        std::memcpy(&Lo, P, 4);
        std::memcpy(&Hi, P + 4, 4);
        Lo ^= C; // little-endian: the first byte is the low byte
        C = kTables[7][Lo & 0xFF] ^ kTables[6][(Lo >> 8) & 0xFF] ^ kTables[5][(Lo >> 16) & 0xFF] ^
            kTables[4][Lo >> 24] ^ kTables[3][Hi & 0xFF] ^ kTables[2][(Hi >> 8) & 0xFF] ^
            kTables[1][(Hi >> 16) & 0xFF] ^ kTables[0][Hi >> 24];
        P += 8;
        Len -= 8;
    }
    while (Len--)
        C = kTables[0][(C ^ *P++) & 0xFF] ^ (C >> 8);
    Crc = C;
}

uint32_t Crc32(const void *Data, size_t Len) {
    uint32_t C = 0xFFFFFFFFu;
    Crc32Update(C, Data, Len);
    return ~C;
}
