// Small helpers around the pages: plain text into HTML, templates from files and from the program, saving a page,
// web and mail addresses, the web search, Base64 in the 76-character lines of the data files, picture formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "documents/resources.h"
#include "foundation/text.h"

// Text with every line break (CR LF, LF CR, a lone CR or LF) replaced by "<br>\r\n"; nothing else is changed.
std::u16string TextToHtml(std::u16string_view Text);
// Appends Text (up to its terminating 0) with & < > " ' written as character references, so that it stays text in
// an element or in a quoted attribute.
void AppendEscaped(std::u16string &Out, TTextPtr Text);
void AppendEscaped(std::u16string &Out, std::u16string_view Text);
// Appends plain Text as HTML: escaped, and its line breaks as TextToHtml writes them.
void AppendPlainText(std::u16string &Out, TTextPtr Text);

// Reads the UTF-8 file (a byte order mark is skipped) into S. On failure S becomes a short red "missing" line
// naming the file, and the result is false.
bool LoadTemplateFile(std::u16string &S, std::u16string_view FileName);
// Reads the built-in template Name into S; on failure S becomes a "missing rsc" line and the result is false.
bool LoadTemplateResource(std::u16string &S, std::u16string_view Name);
// Writes Text as UTF-8 with a byte order mark and CR LF line ends; false with LastError "HTML save error".
bool SaveHtml(std::u16string_view Text, std::u16string_view FileName);

// True when the text contains "http://", "https://" or "mailto:" (any case) anywhere.
bool IsUrl(std::u16string_view Text);
// Opens a web or mail address with the desktop's program; false for other texts or when nothing opened.
bool OpenUrl(std::u16string_view Text);
// The web search address for the first 80 characters of Text; empty for an empty text.
std::u16string WebSearchAddress(std::u16string_view Text);
// Opens the web search for the first 80 characters of Text; nothing for an empty text.
void WebSearch(std::u16string_view Text);
// The context menu item offered for a selected text: the selection shortened to 16 characters.
std::u16string WebSearchMenuText(std::u16string_view Selection);

// Data in Base64, in lines of 76 characters separated by CR LF; empty for no data.
std::u16string StreamToBase64(const void *Data, size_t Size);
// Decodes Base64 Text into Bytes; line breaks, spaces and other characters outside the alphabet are skipped and
// decoding stops at "=".
void Base64ToStream(std::u16string_view Text, std::string &Bytes);
// The bytes of the resource in Base64; empty when there is none.
std::u16string ResourceToBase64(std::u16string_view Name, TResourceType Type);

enum class TPictureFormat { None, Bitmap, Icon, Jpeg, Png, Gif, Tiff, Metafile };
// The picture format by the first bytes of Data; None with LastError "Unrecognized picture stream".
TPictureFormat PictureFormatOf(const void *Data, size_t Size);
