// UTF-16 text positions and conversions.
// All text in the core is UTF-16 (char16_t). Lines end at a 0 code unit; a nil position reads as an empty text.
// Container lines follow ids of 1, 2 or 4 bytes, so their code units often lie at odd addresses. TTextPtr reads
// every unit through memcpy, which is defined at any address and compiles to one plain load; a char16_t pointer
// into such a line would be undefined behaviour.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TTextPtr {
public:
    constexpr TTextPtr() noexcept = default;
    constexpr TTextPtr(std::nullptr_t) noexcept {}
    TTextPtr(const char16_t *S) noexcept : FP(reinterpret_cast<const unsigned char *>(S)) {}
    // A position given by its first byte; the code units that follow are in native (little-endian) order.
    static TTextPtr FromBytes(const void *P) noexcept {
        TTextPtr T;
        T.FP = static_cast<const unsigned char *>(P);
        return T;
    }

    const unsigned char *Bytes() const noexcept { return FP; }
    explicit operator bool() const noexcept { return FP != nullptr; }

    char16_t operator*() const noexcept { return (*this)[0]; }
    char16_t operator[](ptrdiff_t I) const noexcept {
        assert(FP);
        char16_t C;
        std::memcpy(&C, FP + 2 * I, 2);
        return C;
    }

    TTextPtr &operator++() noexcept {
        FP += 2;
        return *this;
    }
    TTextPtr operator++(int) noexcept {
        TTextPtr T = *this;
        FP += 2;
        return T;
    }
    TTextPtr &operator+=(ptrdiff_t N) noexcept {
        FP += 2 * N;
        return *this;
    }
    friend TTextPtr operator+(TTextPtr T, ptrdiff_t N) noexcept { return T += N; }
    // Distance in code units; both positions lie in the same text.
    friend ptrdiff_t operator-(TTextPtr A, TTextPtr B) noexcept { return (A.FP - B.FP) / 2; }
    friend bool operator==(TTextPtr A, TTextPtr B) noexcept = default;
    friend auto operator<=>(TTextPtr A, TTextPtr B) noexcept = default;

private:
    const unsigned char *FP = nullptr;
};

// Code units before the terminating 0; 0 for nil.
size_t TextLen(TTextPtr P);
// A copy of the text up to its 0; empty for nil.
std::u16string TextStr(TTextPtr P);
// A copy of exactly Len code units from P.
std::u16string TextStr(TTextPtr P, size_t Len);
// A view of a zero-terminated char16_t text that may be nil.
inline std::u16string_view TextView(const char16_t *S) {
    return S ? std::u16string_view(S) : std::u16string_view();
}

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToText(std::string_view S);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string TextToUtf8(std::u16string_view S);
// Each byte becomes the code unit of the same value (Latin-1).
std::u16string Latin1ToText(std::string_view S);
// A byte, and each byte, as code page 1252 (Latin-1 with the printable characters of 0x80 - 0x9F).
char16_t Cp1252Char(unsigned char B);
std::u16string Cp1252ToText(std::string_view S);
// The text of a file's bytes: UTF-8 (its mark dropped) when they read as such, else code page 1252.
std::u16string FileBytesToText(std::string_view S);
