/*
 * Allocates, resizes and frees heap blocks through a caller's pointer, reporting failure by return
 * value and leaving that pointer unchanged. The quiet and uncleared variants set no error;
 * MemAlloc wraps the quiet one and adds the message. A static work buffer may pass through the
 * same pointers, so resizing refuses it and freeing only drops the pointer.
 */
#include "foundation/memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "foundation/last_error.h"
#include "foundation/numbers.h"

alignas(16) unsigned char WorkBuffer[kWorkBufferSize];

static TMemFailHook MemFailHook = nullptr;

// Large blocks are asked to live in huge pages: first touching a large container otherwise costs one page fault per
// 4 KB, which dominates loading big files on machines where faults are dear (64 MB: 170 ms against 9 ms here).
static void AdviseHugePages(void *P, size_t Size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (Size < 2 * kHuge) return;
    // Rounds inward so the advice covers only whole 2 MB pages inside the block: 5 MB starting at
    // 3 MB gives 4 MB to 8 MB.
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(P) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(P) + Size) & ~(kHuge - 1);
    if (End > Start) madvise(reinterpret_cast<void *>(Start), End - Start, MADV_HUGEPAGE);
#else
    (void)P, (void)Size;
#endif
}

void MemSetFailHook(TMemFailHook Hook) {
    MemFailHook = Hook;
}

bool MemAllocQuiet(void *&P, size_t Size, bool Resize) {
    if (MemFailHook && MemFailHook(Size)) return false;
    // Zero bytes become one, so a null result always means failure.
    const size_t Real = Size ? Size : 1;
    if (Resize && P) {
        if (P == WorkBuffer) return false;
        // A failed realloc keeps the old block, so P stays valid; bytes gained by growing are not
        // zeroed, unlike a fresh block.
        void *N = std::realloc(P, Real);
        if (!N) return false;
        AdviseHugePages(N, Real);
        P = N;
        return true;
    }
    void *N = std::calloc(Real, 1);
    if (!N) return false;
    AdviseHugePages(N, Real);
    P = N;
    return true;
}

bool MemAllocUncleared(void *&P, size_t Size) {
    if (MemFailHook && MemFailHook(Size)) return false;
    void *N = std::malloc(Size ? Size : 1);
    if (!N) return false;
    AdviseHugePages(N, Size);
    P = N;
    return true;
}

bool MemAlloc(void *&P, size_t Size, bool Resize) {
    if (Resize && P == WorkBuffer) {
        SetError(LastErrorCode, u"Invalid memory pointer");
        return false;
    }
    if (MemAllocQuiet(P, Size, Resize)) return true;
    SetError(LastErrorCode, u"Memory allocation error, " + IntStrNZ(static_cast<int64_t>(Size)) + u" bytes needed");
    return false;
}

void MemFree(void *&P) {
    if (P && P != WorkBuffer) std::free(P);
    P = nullptr;
}
