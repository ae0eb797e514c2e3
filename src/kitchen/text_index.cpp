/*
 * Hashes one text field of a container's lines into a slot table, so that a lookup compares texts
 * only where the full hash agrees. Build comes first: until then Find gives -1 and Add does
 * nothing. Hash must give one value for all texts that TextCompare calls equal, or Find would miss
 * lines.
 */
#include "kitchen/text_index.h"

#include <algorithm>

#include "foundation/fields.h"
#include "foundation/numbers.h"
#include "foundation/text_compare.h"

std::u16string TTextIndex::Key(TTextPtr Text) {
    std::u16string K;
    if (!Text) return K;
    for (TTextPtr P = Text; *P > 3; ++P)
        if (const uint32_t W = CompareWeight(*P, false)) K.push_back(static_cast<char16_t>(W));
    return K;
}

uint64_t TTextIndex::Hash(TTextPtr Text) {
    uint64_t H = kFnvStart; // over the weights
    if (!Text) return H;
    for (TTextPtr P = Text; *P > 3; ++P)
        if (const uint32_t W = CompareWeight(*P, false)) H = FnvMix(H, W);
    return H;
}

void TTextIndex::Build(const TRxP &P, int32_t Field) {
    FContainer = &P;
    FField = Field;
    size_t Size = 16;
    // The size stays a power of two because Find and Insert wrap with Size - 1 as a mask. 7 lines
    // fit in 16 slots, 8 lines take 32.
    while (Size < 2 * static_cast<size_t>(RxCount(P, 0)) + 2)
        Size *= 2;
    FSlots.assign(Size, TSlot{0, -1});
    FUsed = 0;
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        Add(FieldPtr(RxLineAt(P, I), Field, 0), I);
}

int32_t TTextIndex::Find(TTextPtr Text) const {
    if (!FContainer || FSlots.empty()) return -1;
    const uint64_t H = Hash(Text);
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = H & Mask;; I = (I + 1) & Mask) {
        const TSlot &S = FSlots[I];
        if (S.Line < 0) return -1;
        if (S.Hash == H && TextCompare(Text, FieldPtr(RxLineAt(*FContainer, S.Line), FField, 0), false, cmOrder) == 0)
            return S.Line;
    }
}

void TTextIndex::Insert(uint64_t Hash, int32_t Line) {
    const size_t Mask = FSlots.size() - 1;
    size_t I = Hash & Mask;
    while (FSlots[I].Line >= 0)
        I = (I + 1) & Mask;
    FSlots[I] = {Hash, Line};
    ++FUsed;
}

void TTextIndex::Add(TTextPtr Text, int32_t Index) {
    // A text already present keeps its earlier line, so Find answers with the first one.
    if (!FContainer || Find(Text) >= 0) return;
    // A slot's place depends on the mask, so growing reinserts every entry, from its stored hash.
    if (2 * (FUsed + 1) > FSlots.size()) {
        std::vector<TSlot> Old(std::max<size_t>(16, 2 * FSlots.size()), TSlot{0, -1});
        Old.swap(FSlots);
        FUsed = 0;
        for (const TSlot &S : Old)
            if (S.Line >= 0) Insert(S.Hash, S.Line);
    }
    Insert(Hash(Text), Index);
}
