/*
 * Compares Crc32 and Crc32Update with known values and with a slow bit-by-bit version, over varied
 * lengths and start addresses.
 */
#include "foundation/crc32.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reference: one bit per step, low bit first, starting from all ones and inverted at the end.
uint32_t BitwiseCrc(const unsigned char *P, size_t Len) {
    uint32_t C = 0xFFFFFFFF;
    for (size_t I = 0; I < Len; ++I) {
        C ^= P[I];
        for (int K = 0; K < 8; ++K)
            C = (C & 1) ? (C >> 1) ^ 0xEDB88320u : C >> 1;
    }
    return ~C;
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
}

TEST(Crc32, PiecesAndAlignmentsAgreeWithTheBitwiseDefinition) {
    std::mt19937 Rng(5);
    std::vector<unsigned char> Data(1000);
    for (auto &B : Data)
        B = static_cast<unsigned char>(Rng());
    for (size_t Start : {0, 1, 3, 7}) {
        for (size_t Len : {0, 1, 7, 8, 9, 64, 993}) {
            const unsigned char *P = Data.data() + Start;
            ASSERT_EQ(Crc32(P, Len), BitwiseCrc(P, Len)) << Start << " " << Len;
            // Crc32Update works on the raw register, so the caller supplies the all-ones start and
            // the final inversion. A length of 64 is split into 21 and 43.
            uint32_t Running = 0xFFFFFFFF;
            Crc32Update(Running, P, Len / 3);
            Crc32Update(Running, P + Len / 3, Len - Len / 3);
            ASSERT_EQ(~Running, BitwiseCrc(P, Len));
        }
    }
}

TEST(Crc32, LongBuffersAtEveryLengthStep) {
    std::mt19937 Rng(8);
    std::vector<unsigned char> Data(9000);
    for (auto &B : Data)
        B = static_cast<unsigned char>(Rng());
    // Len % 5 shifts the start and shortens the piece equally, so it ends at Len, inside the
    // buffer.
    for (size_t Len = 60; Len < 9000; Len += 1 + Rng() % 97)
        ASSERT_EQ(Crc32(Data.data() + Len % 5, Len - Len % 5), BitwiseCrc(Data.data() + Len % 5, Len - Len % 5)) << Len;
}

} // namespace
