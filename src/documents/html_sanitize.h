// HTML that came from other people (a preparation text in a downloaded cookbook) made safe to open in a browser:
// formatting is kept, anything that could run or send something is dropped.
#pragma once

#include <string>
#include <string_view>

// Appends Html keeping paragraphs, lists, emphasis, tables, headings, images with data or http(s) addresses and links
// with http(s) or mailto addresses. Dropped: scripts, styles and frames with their content, objects, embeds, forms,
// event attributes, other addresses, comments and every element or attribute outside that set (an unknown element's
// text stays). A "<" that starts no tag becomes "&lt;".
void AppendSanitizedHtml(std::u16string &Out, std::u16string_view Html);
