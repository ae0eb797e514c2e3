// Text comparison for sorting, searching and filters.
// Two 256-entry weight tables: the plain one keeps punctuation and accents, the loose one keeps only letters,
// digits and "_", with case and accents folded. Weight 0 skips a unit; units above 255 weigh their own value.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/text.h"

enum TCompareMode : int32_t {
    cmOrder = 0,    // -1 / 0 / 1
    cmPrefix = 1,   // 0 when Key is a prefix of Text, else the order
    cmContains = 2, // 0 when Key occurs somewhere in Text, else 1
};

enum TFieldCompareKind : int32_t {
    fcText = 0,  // plain TextCompare
    fcInt = 1,   // Key.Int minus the integer of the value
    fcFloat = 2, // Key.Number against the number of the value
    fcLoose = 3, // loose TextCompare
};

extern const std::array<uint16_t, 256> PlainTable;
extern const std::array<uint16_t, 256> LooseTable;

// The weight of C in the plain or loose table.
inline uint32_t CompareWeight(char16_t C, bool Loose) {
    return C > 255 ? C : (Loose ? LooseTable[C] : PlainTable[C]);
}

// Compares Key with Text through the plain or loose table, skipping units of weight 0; each ends at its first code
// unit 0-3. See TCompareMode for the results.
int32_t TextCompare(TTextPtr Key, TTextPtr Text, bool Loose, int32_t Mode);

// What FieldCompare compares against; Kind says which member is used.
struct TFieldKey {
    TTextPtr Text = nullptr;
    int32_t Int = 0;
    double Number = 0;
};

// Compares Key with the value at field Field of Line (-1 for a nil line; -1 for an unknown Kind). When the result is
// not 0 and Sep is not 0, the value is a list separated by Sep and each element is tried until one is equal; the
// result of the last element is returned.
int32_t FieldCompare(TTextPtr Line, const TFieldKey &Key, int32_t Field, char16_t Sep, int32_t Kind);

// True when every word of Words (separated by code units 1) occurs inside one of the parts of Text (separated by
// code units 1-3). An empty Words is true.
bool MatchAllWords(TTextPtr Text, TTextPtr Words, bool Loose);
// The words of S (runs of code units above 32) joined with code units 1; a control character below 32 ends S.
std::u16string WordsToFields(TTextPtr S);
// Index of the first field of Line equal to Name without regard to case; -1 and false if none.
bool FindFieldNoCase(std::u16string_view Name, TTextPtr Line, int32_t &Index);
// Upper case of ASCII and Latin-1 letters; every other unit unchanged.
char16_t UpCase(char16_t C);
// Lower case of the ASCII and Latin-1 capitals; every other unit unchanged.
char16_t LowCase(char16_t C);
std::u16string LowerText(std::u16string_view S);
