/*
 * Reads numbers from UTF-16 text and writes them back as text. The parsers move the caller's
 * pointer along as they read, so a caller can go on from where the number ended. Float output
 * takes one path: FixedAscii makes an ASCII form with a point, TrimZeros may shorten it, and
 * DisplayForm turns it into the user's notation, while the storage form skips that last step. The
 * formatters work in ASCII buffers or strings and widen the characters at the end.
 */
#include "foundation/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

int32_t ProgramVersion = kProgramVersion;

// Gives 0 to 15, or -1 for another character; the closing zero of a text gives -1 too, which is
// what stops ParseHex at the end.
static int HexDigit(char16_t C) {
    if (C >= u'0' && C <= u'9') return C - u'0';
    if (C >= u'a' && C <= u'f') return C - u'a' + 10;
    if (C >= u'A' && C <= u'F') return C - u'A' + 10;
    return -1;
}

static void SkipSpaces(TTextPtr &P) {
    while (*P == u' ')
        ++P;
}

// P stands after the "$".
static bool ParseHex(TTextPtr &P, uint32_t &N) {
    N = 0;
    bool Any = false;
    // Digits pair up from the left: "$123" reads 12h, then the lone 3 as 03h, giving 1203h.
    // Sixteen digits fit in eight groups, but N keeps only the last four bytes.
    for (int Group = 0; Group < 8; ++Group) {
        int Hi = HexDigit(*P);
        if (Hi < 0) break;
        ++P;
        Any = true;
        int Lo = HexDigit(*P);
        uint32_t Byte = static_cast<uint32_t>(Hi);
        if (Lo >= 0) {
            Byte = Byte * 16 + static_cast<uint32_t>(Lo);
            ++P;
        }
        N = N * 256 + Byte;
    }
    return Any;
}

// N is 0 when no digit is found, yet P has then still moved past the spaces and a "$" or "-".
bool ParseInt(TTextPtr &P, int32_t &N) {
    N = 0;
    if (!P) return false;
    SkipSpaces(P);
    uint32_t U = 0;
    if (*P == u'$') {
        ++P;
        bool Ok = ParseHex(P, U);
        // The bits are taken over as they are, so $FFFFFFFF gives -1; ParseFloat gives 4294967295
        // for the same text.
        N = static_cast<int32_t>(U);
        return Ok;
    }
    bool Negative = false;
    if (*P == u'-') {
        Negative = true;
        ++P;
    }
    bool Any = false;
    while (IsDigit(*P)) {
        U = U * 10 + static_cast<uint32_t>(*P - u'0');
        ++P;
        Any = true;
    }
    // Negating while still unsigned keeps "-2147483648" free of signed overflow: U is 80000000h
    // and 0 - U is 80000000h again.
    N = static_cast<int32_t>(Negative ? 0u - U : U);
    return Any;
}

bool ParseFloat(TTextPtr &P, double &X) {
    X = 0;
    if (!P) return false;
    SkipSpaces(P);
    if (*P == u'$') {
        ++P;
        uint32_t U = 0;
        bool Ok = ParseHex(P, U);
        X = U;
        return Ok;
    }
    // Collect the digits as ASCII and let from_chars round them correctly.
    std::string Digits;
    if (*P == u'-') {
        Digits.push_back('-');
        ++P;
    }
    bool Any = false;
    while (IsDigit(*P)) {
        Digits.push_back(static_cast<char>(*P));
        ++P;
        Any = true;
    }
    if (*P == u'.') {
        ++P;
        Digits.push_back('.');
        int Decimals = 0;
        while (IsDigit(*P)) {
            // Digits past the twelfth are still stepped over, so that P ends after the whole
            // number.
            if (Decimals++ < 12) Digits.push_back(static_cast<char>(*P));
            ++P;
            Any = true;
        }
    }
    // A lone "-" or "." ends here, with P already past it.
    if (!Any) return false;
    if (Digits.back() == '.') Digits.pop_back();
    const char *First = Digits.data();
    const char *Last = First + Digits.size();
    auto [End, Ec] = std::from_chars(First, Last, X);
    (void)End;
    // With at most twelve decimals the smallest non-zero value is 1e-12, so out of range can only
    // mean too large. from_chars leaves X untouched then, and without this line it would stay 0.
    if (Ec == std::errc::result_out_of_range) X = (Digits[0] == '-') ? -HUGE_VAL : HUGE_VAL;
    return true;
}

std::u16string IntStrNZ(int64_t N) {
    if (N == 0) return {};
    // The longest value, the lowest int64_t, takes 20 characters. to_chars writes no closing zero,
    // so the length comes from End.
    char Buf[24];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, N);
    (void)Ec;
    return Latin1ToText(std::string_view(Buf, static_cast<size_t>(End - Buf)));
}

// Fixed notation of X with at most Decimals decimals and 18 significant digits, "." as separator, trailing
// zeros kept. False for values that have no fixed form.
static bool FixedAscii(int32_t Decimals, double X, std::string &S) {
    if (!std::isfinite(X)) return false;
    if (Decimals < 0) Decimals = 0;
    const double A = std::fabs(X);
    // Digits before the point: for 1234.5 the logarithm is 3.09, giving 3 + 1 = 4. With 16
    // decimals asked, 4 + 16 passes 18 and Prec becomes 14.
    const int IntDigits = A < 1 ? 0 : static_cast<int>(std::floor(std::log10(A))) + 1;
    int Prec = Decimals;
    if (IntDigits + Prec > 18) Prec = IntDigits >= 18 ? 0 : 18 - IntDigits;
    // The largest double has 309 digits and a sign, and gets no decimals, so 400 characters are
    // enough.
    char Buf[400];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::fixed, Prec);
    if (Ec != std::errc()) return false;
    S.assign(Buf, End);
    // A value that rounds to zero keeps no sign.
    if (S[0] == '-' && S.find_first_of("123456789") == std::string::npos) S.erase(0, 1);
    return true;
}

static void TrimZeros(std::string &S) {
    // Without a point the zeros belong to the integer: "100" must not become "1". With one,
    // "2.500" gives "2.5" and "3.000" gives "3".
    if (S.find('.') == std::string::npos) return;
    while (S.back() == '0')
        S.pop_back();
    if (S.back() == '.') S.pop_back();
}

static std::u16string Overflow() {
    return u"overflow";
}

std::u16string FloatStr(int32_t Decimals, double X) {
    // Only an exact zero is empty; 0.001 with 2 decimals rounds to "0.00" and comes out as "0".
    if (X == 0) return {};
    std::string S;
    if (!FixedAscii(Decimals, X, S)) return Overflow();
    TrimZeros(S);
    return Latin1ToText(S);
}

// Turns the ASCII fixed form into the display form: decimal comma, and thousands points when asked.
static std::u16string DisplayForm(const std::string &S, bool Thousands) {
    std::u16string R;
    size_t Point = S.find('.');
    size_t IntEnd = Point == std::string::npos ? S.size() : Point;
    size_t IntStart = (S[0] == '-') ? 1 : 0;
    if (IntStart) R.push_back(u'-');
    for (size_t I = IntStart; I < IntEnd; ++I) {
        if (Thousands && I > IntStart && (IntEnd - I) % 3 == 0) R.push_back(DisplayFormat.ThousandSeparator);
        R.push_back(static_cast<char16_t>(S[I]));
    }
    if (Point != std::string::npos) {
        R.push_back(DisplayFormat.DecimalSeparator);
        for (size_t I = Point + 1; I < S.size(); ++I)
            R.push_back(static_cast<char16_t>(S[I]));
    }
    return R;
}

std::u16string FloatFixedStr(int32_t Decimals, bool Trim, double X) {
    if (X == 0) return {};
    std::string S;
    if (!FixedAscii(Decimals, X, S)) return Overflow();
    if (Decimals != 0 && Trim) TrimZeros(S);
    return DisplayForm(S, false);
}

std::u16string FloatNumberStr(int32_t Decimals, bool Trim, bool ShowZero, double X) {
    // A zero that is shown goes the normal way: with 2 decimals it gives "0,00", or "0" when
    // trimmed.
    if (X == 0 && !ShowZero) return {};
    std::string S;
    if (!FixedAscii(Decimals, X, S)) return Overflow();
    if (Decimals != 0 && Trim) TrimZeros(S);
    return DisplayForm(S, true);
}

std::u16string IdStr(uint32_t N) {
    if (N == 0) return {};
    char Buf[24];
    // The joined form is for top bytes 1 to 99, since 64h is 100; 64000000h itself is the first id
    // written in hexadecimal.
    if (N <= 0xFFFFFF)
        std::snprintf(Buf, sizeof Buf, "%u", N);
    else if (N < 0x64000000)
        std::snprintf(Buf, sizeof Buf, "%u-%u", N >> 24, N & 0xFFFFFF);
    else
        std::snprintf(Buf, sizeof Buf, "$%08x", N);
    return Latin1ToText(Buf);
}

std::u16string HexStr(const void *Data, size_t Len, char16_t Sep) {
    static const char16_t Digits[] = u"0123456789abcdef";
    const auto *B = static_cast<const unsigned char *>(Data);
    std::u16string S;
    // Two digits and a separator per byte, so the text does not grow while it is filled.
    S.reserve(Len * 3);
    for (size_t I = 0; I < Len; ++I) {
        if (I > 0 && Sep != 0) S.push_back(Sep);
        S.push_back(Digits[B[I] >> 4]);
        S.push_back(Digits[B[I] & 15]);
    }
    return S;
}

std::u16string VersionStr() {
    char Buf[32];
    // The minor part is not padded: 1030 gives 1.30, and 1003 gives 1.3.
    std::snprintf(Buf, sizeof Buf, "%d.%d", ProgramVersion / 1000, ProgramVersion % 1000);
    return Latin1ToText(Buf);
}
