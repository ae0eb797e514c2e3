#include "kitchen/text_index.h"

#include "foundation/fields.h"
#include "foundation/text_compare.h"

std::u16string TTextIndex::Key(TTextPtr Text) {
    std::u16string K;
    if (!Text) return K;
    for (TTextPtr P = Text; *P > 3; ++P)
        if (const uint32_t W = CompareWeight(*P, false)) K.push_back(static_cast<char16_t>(W));
    return K;
}

uint64_t TTextIndex::Hash(TTextPtr Text) {
    uint64_t H = 14695981039346656037ull; // FNV-1a over the weights
    if (!Text) return H;
    for (TTextPtr P = Text; *P > 3; ++P)
        if (const uint32_t W = CompareWeight(*P, false)) H = (H ^ W) * 1099511628211ull;
    return H;
}

void TTextIndex::Build(const TRxP &P, int32_t Field) {
    FContainer = &P;
    FField = Field;
    FFirst.clear();
    FFirst.reserve(static_cast<size_t>(RxCount(P, 0)));
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        Add(FieldPtr(RxLineAt(P, I), Field, 0), I);
}

int32_t TTextIndex::Find(TTextPtr Text) const {
    if (!FContainer) return -1;
    const auto [First, Last] = FFirst.equal_range(Hash(Text));
    for (auto It = First; It != Last; ++It)
        if (TextCompare(Text, FieldPtr(RxLineAt(*FContainer, It->second), FField, 0), false, cmOrder) == 0)
            return It->second;
    return -1;
}

void TTextIndex::Add(TTextPtr Text, int32_t Index) {
    if (Find(Text) < 0) FFirst.emplace(Hash(Text), Index);
}
