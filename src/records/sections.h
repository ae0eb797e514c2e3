// Section files: text files read as containers, with [section] headers, comma-separated values, ";" comments and
// "<" includes; key=value lines of the service's answers; the #tag# markers of the templates.
// Every function works on text positions inside the container and never changes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/rx_memory.h"

// Reads a value: elements separated by "," (written as SepChar), spaces around elements dropped, "..." quoting with ""
// for a quote, EndChar (outside quotes) ending the value. P is left at EndChar or at the end of the line.
std::u16string ParseValue(TTextPtr &P, char16_t EndChar, char16_t SepChar);
// ParseValue with ";" and the field separator.
std::u16string ReadValue(TTextPtr &P);

// Searches from the line after P (nil: from the first line) for a header "[Name]" (any case, spaces before "["
// allowed); P becomes the header line.
bool FindSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Name);
// Name empty: P nil (the lines before the first header) and true. Otherwise the header of Name from the first line;
// "Missing Section: [" + Name + "]" when there is none.
bool GotoSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Name);
// The next line, unless there is none or it starts with "[" in its first column.
bool NextSectionLine(const TRxP &Rx, TTextPtr &P);

// The open includes of NextDataLine: at most three.
struct TIncludes {
    static constexpr int kMax = 3;
    TTextPtr Stack[kMax];
    int Depth = 0;
};
// The next data line of the section (empty and ";" lines skipped); P is left on its first non-space character. At
// the end of the section: false and P nil, unless inside an include, which then goes on after the include line.
// With Includes, a line "<name" reads section name at that point (deeper than three: skipped; a missing section
// sets LastError and is skipped); without, such lines are data lines.
bool NextDataLine(const TRxP &Rx, TTextPtr &P, TIncludes *Includes);

// Length of the identifier at P (a letter or "_", then letters, digits and "_"); 0 if none.
size_t IdentLen(TTextPtr P);
// Skips spaces and looks the identifier at P up in Keys (names separated by code units 1, any case, whole name).
// On success P is past it and Index its position; otherwise Index is -1 and P unchanged.
bool MatchKey(TTextPtr Keys, TTextPtr &P, int32_t &Index);
// MatchKey, then a "=" directly after the key, spaces and the value. The key's index, or -1 (Value empty).
int32_t KeyValueAt(TTextPtr Keys, TTextPtr &P, std::u16string &Value);
// Walks the lines of the current section until one starts with Key and reads its value.
bool FindKeyInSection(const TRxP &Rx, TTextPtr &P, std::u16string_view Key, std::u16string &Value);
// FindKeyInSection from Start (nil: the lines before the first header); "missing reference: " + Key when absent.
bool GetKeyValue(const TRxP &Rx, TTextPtr Start, std::u16string_view Key, std::u16string &Value);

// The result of ParseTag.
extern int32_t TagIndex; // index of the key in the list, -1 if none
extern int32_t TagNum1, TagNum2, TagNum3;
extern bool TagNot;
// Reads a tag at P (on the opening character): the opener, an optional "!", a key of Keys, up to three ".number"
// and the opener again, as in #name.2.1#. On success P is after it and the Tag globals are set; else P is unchanged.
bool ParseTag(TTextPtr Keys, TTextPtr &P);
