// CRC-32 with the reflected polynomial EDB88320h (ISO 3309, zlib, PNG): start FFFFFFFFh, final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

// Table-driven update of a running value, without the start value or the final inversion.
void Crc32Update(uint32_t &Crc, const void *Data, size_t Len);
// The complete CRC-32 of Data: 0 for no bytes, 352441C2h for "abc".
uint32_t Crc32(const void *Data, size_t Len);
