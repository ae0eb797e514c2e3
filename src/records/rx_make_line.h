// Building a line from typed values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/text.h"

// An amount in fixed point, 1/10000 (the kitchen's quantities).
struct TRxCurrency {
    int64_t Value;
};

// One value of RxMakeLine with its kind; built implicitly from the usual C++ types.
class TRxValue {
public:
    TRxValue(int32_t V) : FKind(kInt), FInt(V) {}
    TRxValue(uint32_t V) : FKind(kInt), FInt(V) {}
    TRxValue(int64_t V) : FKind(kInt), FInt(V) {}
    TRxValue(bool V) : FKind(kBool), FInt(V) {}
    TRxValue(char V) : FKind(kChar8), FInt(static_cast<unsigned char>(V)) {}
    TRxValue(char16_t V) : FKind(kChar16), FInt(V) {}
    TRxValue(double V) : FKind(kFloat), FFloat(V) {}
    TRxValue(TRxCurrency V) : FKind(kCurrency), FInt(V.Value) {}
    // Narrow text is UTF-8, the system's 8-bit encoding here.
    TRxValue(const char *V) : FKind(kText8), FText8(V ? V : "") {}
    TRxValue(const std::string &V) : FKind(kText8), FText8(V) {}
    TRxValue(const char16_t *V) : FKind(kText16), FText16(TextView(V)) {}
    TRxValue(std::u16string_view V) : FKind(kText16), FText16(V) {}
    TRxValue(const std::u16string &V) : FKind(kText16), FText16(V) {}
    TRxValue(TTextPtr V) : FKind(kTextPos), FPos(V) {}
    TRxValue(const void *V) : FKind(kPointer), FPointer(V) {}

    // The value's text form: integers decimal and empty for 0, Booleans "1" or empty, floats FloatStr with 12
    // decimals, currency FloatStr with 4 decimals, pointers "$" and the hex bytes of the address, low byte first.
    std::u16string Text() const;

private:
    enum TKind { kInt, kBool, kChar8, kChar16, kFloat, kCurrency, kText8, kText16, kTextPos, kPointer };
    TKind FKind;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string_view FText8;
    std::u16string_view FText16;
    TTextPtr FPos;
    const void *FPointer = nullptr;
};

// The text forms of Values joined by the separator Sep (1 for fields, 2 for items).
std::u16string RxMakeLine(std::initializer_list<TRxValue> Values, char16_t Sep);
