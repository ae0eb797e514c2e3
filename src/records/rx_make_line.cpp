/*
 * Joins values of mixed kinds into one line of text: RxMakeLine asks each value for its Text,
 * which picks the written form by kind and leaves fixed-point amounts to CurrencyStr, and puts Sep
 * between them.
 */
#include "records/rx_make_line.h"

#include "foundation/numbers.h"

// Exact decimal form of a fixed-point amount: no detour through a binary float.
static std::u16string CurrencyStr(int64_t V) {
    if (V == 0) return {};
    const bool Negative = V < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t U = Negative ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
    std::u16string S = IntStrNZ(static_cast<int64_t>(U / 10000));
    if (S.empty()) S = u"0";
    // Amounts count ten-thousandths: 12,500 becomes 1.25, and -500 gives the digits 0500 and so
    // -0.05.
    uint64_t Frac = U % 10000;
    if (Frac) {
        std::u16string Digits(4, u'0');
        for (int I = 3; I >= 0; --I, Frac /= 10)
            Digits[static_cast<size_t>(I)] = static_cast<char16_t>(u'0' + Frac % 10);
        while (Digits.back() == u'0')
            Digits.pop_back();
        S += u'.';
        S += Digits;
    }
    return Negative ? u"-" + S : S;
}

std::u16string TRxValue::Text() const {
    switch (FKind) {
    case kInt:
        return IntStrNZ(FInt);
    case kBool:
        return FInt ? u"1" : u"";
    case kChar8:
    case kChar16:
        return std::u16string(1, static_cast<char16_t>(FInt));
    case kFloat:
        return FloatStr(12, FFloat);
    case kCurrency:
        return CurrencyStr(FInt);
    case kText8:
        return Utf8ToText(FText8);
    case kText16:
        return std::u16string(FText16);
    case kTextPos:
        return TextStr(FPos);
    case kPointer:
        return u"$" + HexStr(&FPointer, sizeof FPointer, 0);
    }
    return {};
}

std::u16string RxMakeLine(std::initializer_list<TRxValue> Values, char16_t Sep) {
    std::u16string S;
    bool First = true;
    for (const TRxValue &V : Values) {
        // An empty value, such as a zero amount, still gets its separator, so later fields keep
        // their place.
        if (!First) S.push_back(Sep);
        First = false;
        S += V.Text();
    }
    return S;
}
