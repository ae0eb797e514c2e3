// An index of one field of a container's lines under the plain comparison: it gives exactly the answer of
// RxFindText (the first line whose field equals the text) without walking every line. Lookups that run once per
// ingredient line or dish use it; the lines it indexes must not change under it except through Add.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "records/rx_memory.h"

class TTextIndex {
public:
    // Indexes field Field of every line of P.
    void Build(const TRxP &P, int32_t Field);
    // The first line whose field equals Text, or -1.
    int32_t Find(TTextPtr Text) const;
    // Records that line Index (appended last) holds Text in the field.
    void Add(TTextPtr Text, int32_t Index);
    void Clear() { FFirst.clear(); }

    // The plain-comparison key: the weights of the weighted units up to the first code unit 0-3.
    static std::u16string Key(TTextPtr Text);

private:
    std::unordered_map<std::u16string, int32_t> FFirst;
};
