// Fields and items of a line.
// Inside a line the code unit 1 separates fields, 2 separates the items of a field and 3 is a third level (a whole
// line stored inside a field). A line ends at 0. Every function accepts a nil text and treats it as empty;
// Field < 0 means the whole line and Item < 0 the whole field.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/text.h"

enum : char16_t {
    kFieldSep = 1,
    kItemSep = 2,
    kSubItemSep = 3,
};

// Position of item Item of field Field. Skips Field fields (stopping at the 0 when the line ends first), then Item
// items (stopping at a code unit below 2). Field < 0 gives Text itself; nil stays nil.
TTextPtr FieldPtr(TTextPtr Text, int32_t Field, int32_t Item);
// The field up to the next 0 or 1; Field < 0: the rest of the line.
std::u16string FieldStr(TTextPtr Text, int32_t Field);
// The item up to the next 0, 1 or 2; Item < 0: the whole field; Field < 0: the rest of the line.
std::u16string ItemStr(TTextPtr Text, int32_t Field, int32_t Item);

// ParseInt / ParseFloat at that position; 0 when there is no number.
int32_t FieldInt(TTextPtr Text, int32_t Field);
int32_t ItemInt(TTextPtr Text, int32_t Field, int32_t Item);
int32_t TextInt(TTextPtr Text);
double FieldFloat(TTextPtr Text, int32_t Field);
double ItemFloat(TTextPtr Text, int32_t Field, int32_t Item);
double TextFloat(TTextPtr Text);

// Advance P over N fields (items). False, with P at the end of the line (of the field), when there are fewer.
bool SkipFields(TTextPtr &P, int32_t N);
bool SkipItems(TTextPtr &P, int32_t N);
// Advance over code units greater than Sep; if the next one is Sep, step over it and return true; otherwise stop
// at it and return false.
bool SkipTo(TTextPtr &P, char16_t Sep);
// The number of code units before the first one that is not greater than Sep.
size_t LenTo(TTextPtr P, char16_t Sep);

// 0 for an empty text, else the number of code units 1 plus one.
int32_t FieldCount(TTextPtr Text);
// 0 for an empty or missing field, else the number of code units 2 in the field plus one.
int32_t ItemCount(TTextPtr Text, int32_t Field);

// Length / copy of the text without trailing code units 1, 2 and 3.
size_t TrimmedLen(TTextPtr Text);
// Len, less the code units 1, 2 and 3 at the end of the Len code units at Text.
size_t TrimmedLen(TTextPtr Text, size_t Len);
size_t TrimmedLen(std::u16string_view Text);
inline size_t TrimmedLen(const char16_t *Text) {
    return TrimmedLen(TTextPtr(Text));
}
std::u16string TrimmedStr(TTextPtr Text);
// First, a field separator, and the text at Rest: a line with a field put in front.
std::u16string PrependField(std::u16string_view First, TTextPtr Rest);
// TrimmedStr with every 1 turned into 2 and every 2 into 3, so that a whole line fits in one field of another.
std::u16string DemoteSeparators(TTextPtr Text);
