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

void TTextIndex::Build(const TRxP &P, int32_t Field) {
    FFirst.clear();
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        Add(FieldPtr(RxLineAt(P, I), Field, 0), I);
}

int32_t TTextIndex::Find(TTextPtr Text) const {
    const auto It = FFirst.find(Key(Text));
    return It == FFirst.end() ? -1 : It->second;
}

void TTextIndex::Add(TTextPtr Text, int32_t Index) {
    FFirst.emplace(Key(Text), Index);
}
