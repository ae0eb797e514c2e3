// An index of one field of a container's lines under the plain comparison: it gives exactly the answer of
// RxFindText (the first line whose field equals the text) without walking every line. Lookups that run once per
// ingredient line or dish use it. It refers to the container: the indexed lines must not change or move under it
// except through Add.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/rx_memory.h"

class TTextIndex {
public:
    // Indexes field Field of every line of P.
    void Build(const TRxP &P, int32_t Field);
    // The first line whose field equals Text, or -1.
    int32_t Find(TTextPtr Text) const;
    // Records that line Index of the container, appended last, holds Text in the field.
    void Add(TTextPtr Text, int32_t Index);

    // The plain-comparison key: the weights of the weighted units up to the first code unit 0-3.
    static std::u16string Key(TTextPtr Text);
    // A hash of that key, made without building it.
    static uint64_t Hash(TTextPtr Text);

private:
    struct TSlot {
        uint64_t Hash;
        int32_t Line; // -1: empty
    };
    void Insert(uint64_t Hash, int32_t Line);

    const TRxP *FContainer = nullptr;
    int32_t FField = 0;
    // Open addressing with linear probing: one slot per distinct text, at most half full.
    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
};
