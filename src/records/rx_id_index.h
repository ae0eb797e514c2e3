// A look-up of a container's lines by id that does not walk the container.
// For containers whose ids each name one line (dishes, books). Built at the first look-up, extended when lines were
// appended since, rebuilt when the lines it points to moved; so a loop of look-ups and appends stays linear.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "records/rx_memory.h"

class TRxIdIndex {
public:
    explicit TRxIdIndex(const TRxP &P) : FP(P) {}
    TRxIdIndex(const TRxIdIndex &) = delete;
    TRxIdIndex &operator=(const TRxIdIndex &) = delete;

    // Index of the line with Id, as RxFindIndex(P, Id, 0) gives it; -1 for Id 0, a nil container, a container without
    // ids or an id no line has.
    int32_t Find(uint32_t Id);

private:
    int32_t Lookup(uint32_t Id) const;
    void Add(int32_t From, int32_t To);
    void Rebuild();
    bool Unchanged() const;

    const TRxP &FP;
    const void *FBlock = nullptr;
    uint32_t FStamp = 0, FChanges = 0, FAdopted = 0;
    int32_t FCount = 0;          // lines indexed: [0, FCount)
    std::vector<int32_t> FDense; // by id, its line + 1 (0: none), for ids near the count
    std::unordered_map<uint32_t, int32_t> FSparse;
};
