// A set of spellings (texts up to their field's end), each met once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

// Spellings met, each once: an open table with linear probing, at most half full, of a hash and the place of a copy
// of the spelling. The copies lie side by side, so that the comparisons of a long run stay in the cache.
class TSpellingSet {
public:
    // True when Name (up to its field's end) was not in the set; it is then.
    bool Insert(TTextPtr Name) {
        uint64_t Hash = kFnvStart;
        size_t Len = 0;
        for (; Name[static_cast<ptrdiff_t>(Len)] > kFieldSep; ++Len)
            Hash = FnvMix(Hash, Name[static_cast<ptrdiff_t>(Len)]);
        const uint32_t Short = static_cast<uint32_t>(Hash ^ (Hash >> 32));
        if (2 * (FUsed + 1) > FSlots.size()) Rehash();
        const size_t Mask = FSlots.size() - 1;
        for (size_t I = Short & Mask;; I = (I + 1) & Mask) {
            TSlot &S = FSlots[I];
            if (S.At == 0) {
                S = {Short, static_cast<uint32_t>(FTexts.size() + 1)};
                FTexts.push_back(static_cast<char16_t>(Len & 0xFFFF));
                FTexts.push_back(static_cast<char16_t>(Len >> 16));
                for (ptrdiff_t K = 0; K < static_cast<ptrdiff_t>(Len); ++K)
                    FTexts.push_back(Name[K]);
                ++FUsed;
                return true;
            }
            if (S.Hash == Short && Same(S.At - 1, Name, Len)) return false;
        }
    }

private:
    struct TSlot {
        uint32_t Hash = 0;
        uint32_t At = 0; // 1 + the place of the copy in FTexts; 0: empty
    };
    bool Same(size_t At, TTextPtr Name, size_t Len) const {
        if (FTexts[At] + (size_t{FTexts[At + 1]} << 16) != Len) return false;
        for (size_t K = 0; K < Len; ++K)
            if (FTexts[At + 2 + K] != Name[static_cast<ptrdiff_t>(K)]) return false;
        return true;
    }
    void Rehash() {
        std::vector<TSlot> Old(std::max<size_t>(1024, 2 * FSlots.size()));
        Old.swap(FSlots);
        const size_t Mask = FSlots.size() - 1;
        for (const TSlot &S : Old) {
            if (S.At == 0) continue;
            size_t I = S.Hash & Mask;
            while (FSlots[I].At)
                I = (I + 1) & Mask;
            FSlots[I] = S;
        }
    }
    std::vector<TSlot> FSlots;
    std::vector<char16_t> FTexts; // each spelling: its length in two units (low first), then its code units
    size_t FUsed = 0;
};
