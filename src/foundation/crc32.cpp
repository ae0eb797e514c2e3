#include "foundation/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MANDOLO_CRC_CLMUL 1
#endif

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

static uint32_t UpdateTables(uint32_t C, const unsigned char *P, size_t Len) {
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
    return C;
}

#ifdef MANDOLO_CRC_CLMUL
// Carry-less multiplication folds the data 64 bytes at a time into four 128-bit lanes, then into one, then reduces
// it to 32 bits (Barrett). The constants are powers of x modulo the bit-reflected polynomial: x^(4*128+32) and
// x^(4*128-32) to fold across 64 bytes, x^(128+32) and x^(128-32) across 16, x^64 for the last step, and the
// polynomial with its quotient for the reduction. Needs Len >= 64 and a multiple of 16.
#define MANDOLO_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

MANDOLO_CLMUL_TARGET static inline __m128i Load(const unsigned char *Q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(Q));
}

// X times the two halves of K, added to Next: moves X forward by the distance K stands for.
MANDOLO_CLMUL_TARGET static inline __m128i Fold(__m128i X, __m128i K, __m128i Next) {
    const __m128i Lo = _mm_clmulepi64_si128(X, K, 0x00);
    const __m128i Hi = _mm_clmulepi64_si128(X, K, 0x11);
    return _mm_xor_si128(_mm_xor_si128(Hi, Lo), Next);
}

MANDOLO_CLMUL_TARGET static uint32_t UpdateClmul(uint32_t C, const unsigned char *P, size_t Len) {
    const __m128i Fold4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i Fold1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i Fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i Poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i Low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i X1 = _mm_xor_si128(Load(P), _mm_cvtsi32_si128(static_cast<int>(C)));
    __m128i X2 = Load(P + 16), X3 = Load(P + 32), X4 = Load(P + 48);
    P += 64;
    Len -= 64;
    for (; Len >= 64; P += 64, Len -= 64) {
        X1 = Fold(X1, Fold4, Load(P));
        X2 = Fold(X2, Fold4, Load(P + 16));
        X3 = Fold(X3, Fold4, Load(P + 32));
        X4 = Fold(X4, Fold4, Load(P + 48));
    }
    X1 = Fold(X1, Fold1, X2);
    X1 = Fold(X1, Fold1, X3);
    X1 = Fold(X1, Fold1, X4);
    for (; Len >= 16; P += 16, Len -= 16)
        X1 = Fold(X1, Fold1, Load(P));
    // 128 bits to 64.
    __m128i X2b = _mm_clmulepi64_si128(X1, Fold1, 0x10);
    X1 = _mm_xor_si128(_mm_srli_si128(X1, 8), X2b);
    X2b = _mm_srli_si128(X1, 4);
    X1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(X1, Low32), Fold64, 0x00), X2b);
    // Barrett reduction to 32 bits.
    X2b = _mm_clmulepi64_si128(_mm_and_si128(X1, Low32), Poly, 0x10);
    X2b = _mm_clmulepi64_si128(_mm_and_si128(X2b, Low32), Poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(X1, X2b), 1));
}

static const bool HasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

void Crc32Update(uint32_t &Crc, const void *Data, size_t Len) {
    const auto *P = static_cast<const unsigned char *>(Data);
    uint32_t C = Crc;
#ifdef MANDOLO_CRC_CLMUL
    if (HasClmul && Len >= 64) {
        const size_t Bulk = Len & ~size_t{15};
        C = UpdateClmul(C, P, Bulk);
        P += Bulk;
        Len -= Bulk;
    }
#endif
    Crc = UpdateTables(C, P, Len);
}

uint32_t Crc32(const void *Data, size_t Len) {
    uint32_t C = 0xFFFFFFFFu;
    Crc32Update(C, Data, Len);
    return ~C;
}
