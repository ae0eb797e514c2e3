// Numbers as text, in the storage form (decimal point, used in lines and files) and the display form (Dutch style:
// decimal comma, thousands point).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/text.h"

// The program's version: major * 1000 + minor.
extern int32_t ProgramVersion;
inline constexpr int32_t kProgramVersion = 1003;

// The separators of everything shown to the user, fixed for the whole program.
struct TDisplayFormat {
    char16_t DecimalSeparator;
    char16_t ThousandSeparator;
    char16_t DateSeparator;
    char16_t TimeSeparator;
};
inline constexpr TDisplayFormat DisplayFormat = {u',', u'.', u'/', u':'};

// FNV-1a in 64 bits: a hash made one code unit (or other small value) at a time, from kFnvStart.
inline constexpr uint64_t kFnvStart = 14695981039346656037ull;
inline constexpr uint64_t FnvMix(uint64_t Hash, uint32_t Value) {
    return (Hash ^ Value) * 1099511628211ull;
}
inline bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}

// Skips spaces (code 32 only); "$" starts hexadecimal, "-" makes the result negative; decimal digits accumulate in
// 32 bits and wrap. Hexadecimal reads up to 8 groups of one or two digits, each group one byte shifted in from the
// right ($ABC gives AB0Ch). True if at least one digit was read; P is left after the number.
bool ParseInt(TTextPtr &P, int32_t &N);
// Spaces, then "$" (hexadecimal as ParseInt, unsigned) or an optional "-", digits and optionally "." and decimals;
// decimals after the twelfth are read but ignored. No exponent, "," or "+". True if a digit was read.
bool ParseFloat(TTextPtr &P, double &X);

// Decimal; empty for 0.
std::u16string IntStrNZ(int64_t N);
// Storage form: empty for 0, else fixed notation with Decimals decimals (at most 18 significant digits), a "."
// separator and no trailing zeros or bare point. "overflow" when the value cannot be written (NaN, infinite).
std::u16string FloatStr(int32_t Decimals, double X);
// Display form with a decimal comma; with TrimZeros (and Decimals not 0) trailing zeros and a bare comma are
// removed. Empty for 0; "overflow" when the value cannot be written.
std::u16string FloatFixedStr(int32_t Decimals, bool TrimZeros, double X);
// As FloatFixedStr with thousands points; 0 gives an empty text unless ShowZero.
std::u16string FloatNumberStr(int32_t Decimals, bool TrimZeros, bool ShowZero, double X);
// Display form of an id: empty for 0; decimal up to FFFFFFh; below 64000000h the top byte and the low 24 bits
// joined by "-" (05000001h gives 5-1); else "$" and 8 lower-case hex digits.
std::u16string IdStr(uint32_t N);
// Each byte as two lower-case hex digits, with Sep between bytes (nothing when Sep is 0).
std::u16string HexStr(const void *Data, size_t Len, char16_t Sep);
// ProgramVersion as major.minor (1003 gives 1.3).
std::u16string VersionStr();
