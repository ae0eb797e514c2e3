#include "foundation/memory.h"

#include <cstdlib>

#include "foundation/last_error.h"
#include "foundation/numbers.h"

alignas(16) unsigned char WorkBuffer[kWorkBufferSize];

static TMemFailHook MemFailHook = nullptr;

void MemSetFailHook(TMemFailHook Hook) {
    MemFailHook = Hook;
}

bool MemAllocQuiet(void *&P, size_t Size, bool Resize) {
    if (MemFailHook && MemFailHook(Size)) return false;
    const size_t Real = Size ? Size : 1;
    if (Resize && P) {
        if (P == WorkBuffer) return false;
        void *N = std::realloc(P, Real);
        if (!N) return false;
        P = N;
        return true;
    }
    void *N = std::calloc(Real, 1);
    if (!N) return false;
    P = N;
    return true;
}

bool MemAllocUncleared(void *&P, size_t Size) {
    if (MemFailHook && MemFailHook(Size)) return false;
    void *N = std::malloc(Size ? Size : 1);
    if (!N) return false;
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
