// Memory routines of the core: zero-filled blocks with a message on failure, and the shared work buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr uint32_t kWorkBufferSize = 262144;

// The shared 256 KB work buffer of the file functions. MemFree never frees it.
extern unsigned char WorkBuffer[kWorkBufferSize];

// Allocates Size zero-filled bytes into P, or with Resize resizes the block P to Size keeping its contents (P nil
// allocates). On failure P is unchanged, LastError says "Memory allocation error, N bytes needed" ("Invalid memory
// pointer" for a block that is not from MemAlloc) and the result is false.
bool MemAlloc(void *&P, size_t Size, bool Resize);
// The same without any message.
bool MemAllocQuiet(void *&P, size_t Size, bool Resize);
// Allocates Size bytes without clearing them, for buffers that are filled whole at once; no message on failure.
bool MemAllocUncleared(void *&P, size_t Size);
// Frees P unless it is nil or the work buffer, and sets P to nil.
void MemFree(void *&P);
// Tests make allocations fail through this: when set and it returns true for a size, the allocation fails.
using TMemFailHook = bool (*)(size_t Size);
void MemSetFailHook(TMemFailHook Hook);

struct TMemDeleter {
    void operator()(unsigned char *P) const {
        void *V = P;
        MemFree(V);
    }
};
// A block from MemAlloc that frees itself.
using TMemPtr = std::unique_ptr<unsigned char, TMemDeleter>;
