// Formatted text as RTF: a reader of the plain RTF that word processors write and a writer whose every document
// the reader gives back unchanged.
//   Document = paragraphs (alignment, bullet) of runs (text with bold, italic, underline, size, colours, font).
// Read: paragraphs (\par), \b \i \ul \ulnone \fs \cf \highlight \cb \f \plain \pard \ql \qc \qr \qj, bullets
// (\pnlvlblt, \ls), \line, \tab, \'hh (code page 1252), \uN with \ucN, the usual symbol words; the font and colour
// tables. Destinations it does not show (headers, pictures, fields' instructions, style sheets, \* groups) are
// skipped; unknown words are ignored and their group's text kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kRtfNoColor = 0xFF000000; // the default colour (text: black, background: none)

// Limits on untrusted input: a deeper nesting or a larger text is refused. Runs and paragraphs together grow with the
// text (kRtfBaseParts and one per kRtfCharsPerPart characters of it); beyond that a change of format is not followed
// and a paragraph end becomes a line break, so that no text is lost and memory stays a small multiple of the input.
inline constexpr int32_t kRtfMaxDepth = 200;
inline constexpr size_t kRtfMaxSize = 32u << 20;
inline constexpr size_t kRtfBaseParts = 4096, kRtfCharsPerPart = 32;

enum TRtfAlign : uint8_t { raLeft = 0, raCenter = 1, raRight = 2, raJustify = 3 };

// A font name, shared by the runs that use it: a document of many short runs keeps one copy of each name.
class TRtfFont {
public:
    TRtfFont() = default;
    TRtfFont(std::u16string_view Name) : FName(Name.empty() ? nullptr : std::make_shared<const std::u16string>(Name)) {}
    TRtfFont(const char16_t *Name) : TRtfFont(std::u16string_view(Name)) {}
    TRtfFont(const std::u16string &Name) : TRtfFont(std::u16string_view(Name)) {}
    bool empty() const { return !FName; }
    operator std::u16string_view() const { return FName ? std::u16string_view(*FName) : std::u16string_view(); }
    bool operator==(const TRtfFont &O) const {
        return FName == O.FName || std::u16string_view(*this) == std::u16string_view(O);
    }

private:
    std::shared_ptr<const std::u16string> FName;
};

struct TRtfRun {
    std::u16string Text; // U+2028 is a line break inside the paragraph, \t a tab
    bool Bold = false, Italic = false, Underline = false;
    int32_t HalfPoints = 0;       // font size in half points; 0 = the default
    uint32_t Color = kRtfNoColor; // 0xRRGGBB
    uint32_t Back = kRtfNoColor;  // highlight, 0xRRGGBB
    TRtfFont Font;                // empty = the default
    bool SameFormat(const TRtfRun &O) const {
        return Bold == O.Bold && Italic == O.Italic && Underline == O.Underline && HalfPoints == O.HalfPoints &&
               Color == O.Color && Back == O.Back && Font == O.Font;
    }
    bool operator==(const TRtfRun &) const = default;
};

struct TRtfParagraph {
    TRtfAlign Align = raLeft;
    bool Bullet = false;
    std::vector<TRtfRun> Runs; // no empty run; neighbours differ in format
    bool operator==(const TRtfParagraph &) const = default;
};

struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs;
    bool operator==(const TRtfDocument &) const = default;
};

// Whether Text starts as an RTF document does ("{\rtf", spaces before it allowed).
bool IsRtf(std::u16string_view Text);
// Reads RTF. Each code unit of Text is one character: bytes of a file widened with RtfBytesToText. A paragraph ends
// at \par; text after the last \par is one more paragraph. False with LastError ("Geen RTF-tekst", "RTF te diep
// genest", "RTF te groot") and Doc empty when Text is not RTF or breaks the limits; the caller then keeps it as
// plain text. A missing closing brace at the end is forgiven.
bool RtfRead(std::u16string_view Text, TRtfDocument &Doc);
// The document as RTF: 7-bit text, \par after every paragraph, so RtfRead gives Doc back (runs merged as in
// RtfAddText). An empty document gives an RTF document without paragraphs.
std::u16string RtfWrite(const TRtfDocument &Doc);
// Appends text in a run of format Format to the paragraph, merging it with the last run of the same format.
void RtfAddText(TRtfParagraph &Par, const TRtfRun &Format, std::u16string_view Text);
// The text of the document: paragraphs joined by line ends (\n), line breaks as \n.
std::u16string RtfPlainText(const TRtfDocument &Doc);
// File bytes to characters: code page 1252 (the code page of RTF written on the desktop systems).
std::u16string RtfBytesToText(std::string_view Bytes);
