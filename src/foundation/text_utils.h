// Small text utilities: shortening, line ends, lists in one text, URLs and file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.h"

// S when it has at most MaxLen code units, else its first MaxLen followed by "...".
std::u16string Ellipsis(std::u16string_view S, int32_t MaxLen);
std::u16string ReplaceChar(std::u16string_view S, char16_t From, char16_t To);
// S without the Blanks at either end.
std::u16string TrimText(std::u16string_view S, std::u16string_view Blanks = u" \t");
// Control characters (the separators of the stored form among them) as spaces; CR and LF kept when KeepLines.
std::u16string ControlsToSpaces(std::u16string_view S, bool KeepLines);
// Whether C is a bidirectional control (a mark, embedding, override or isolate): unseen itself, it turns the text
// after it around, so that a name shows as another.
bool IsBidiControl(char16_t C);
// Text from outside as the program keeps it: control characters as spaces (CR and LF kept when KeepLines) and
// bidirectional controls left out.
std::u16string OutsideText(std::u16string_view S, bool KeepLines);
// Multi-line text into one line: LF removed, CR replaced by Sep.
std::u16string LinesToSep(std::u16string_view S, char16_t Sep);
// Each Sep replaced by CR LF.
std::u16string SepToLines(std::u16string_view S, char16_t Sep);
// Strings becomes the pieces of Text between code units Sep; each piece also ends at its first code unit 1 or 2, and
// an empty last piece is not added.
void SepToStrings(TTextPtr Text, std::vector<std::u16string> &Strings, char16_t Sep);
std::u16string StringsToSep(const std::vector<std::u16string> &Strings, char16_t Sep);
// Every piece of S between code units Sep, empty ones included: one piece more than S has separators.
std::vector<std::u16string> SplitText(std::u16string_view S, char16_t Sep);

// Keeps A-Z, a-z, 0-9 and - . _ ~; "ë" becomes its UTF-8 form %C3%AB; every other code unit becomes "%" and its
// value in upper-case hexadecimal with at least two digits (the service decodes exactly this form).
std::u16string UrlEncode(std::u16string_view S);
// Whether S is a web address: "http://" or "https://" first, in any case.
bool IsWebAddress(std::u16string_view S);
// S with "/" appended unless it already ends with one.
std::u16string UrlWithSlash(std::u16string_view S);
// S when empty or ending with "/", else S up to and including its last "/", or empty when it has none.
std::u16string UrlDir(std::u16string_view S);
// The first 101 code units of S with " % * / : < > ? \ | replaced by "_".
std::u16string CleanFileName(std::u16string_view S);
