// The page template engine. A template is an HTML text with
//   placeholders    #name#, #name.1#, #name.2.5.1#   (a tag name below; up to three integer parameters)
//   block markers   <!--#name.p1.p2.p3# any text -->  ...  <!--#end#-->
// A block is a condition (a tag name; kept when its value is not empty, "#!name" inverts) or a loop over the
// ingredients, the shopping list or the menu lines. Blocks nest up to five levels; deeper blocks are dropped. Anything
// that is not exactly one of these forms (a colour "#324F5A", an unknown name, a stray end marker) is copied as text.
// Values that are plain text are HTML-escaped; a preparation text written in HTML passes the sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kitchen/units.h"

extern std::u16string HtmlOut; // the rendered page
extern bool Printing;          // the page is made for printing; cleared by every rendering
extern int32_t PicSize;        // pictures wanted: 0 none, 1 small, 2 normal, 3 large
extern std::u16string MainUrl; // the service host's home page, for the links of the pages
// Names the shopping list sent to the phone (set before its page is rendered): the service keeps the ticks of one
// list version, so that those of an older list never land on a newer one.
extern std::u16string ListVersion;

// Renders Template into HtmlOut (replacing it), then clears Printing; Extra is room beyond the template's own for
// what the page will hold (a dish's picture).
void RenderTemplate(std::u16string_view Template, size_t Extra = 0);
// Makes DishId the current dish for the dish tags, for Persons (10,000 per person; negative: the recipe's own
// number). DishId 0, or a dish that is not loaded, empties the dish values.
void PrepareDish(uint32_t DishId, Quantity Persons);
// Renders the dish page; Persons 0 means the recipe's own number. DishId 0 gives a "geen gerecht geselecteerd" line.
void RenderDish(std::u16string_view Template, uint32_t DishId, Quantity Persons);
// Renders the shopping list from rxListView, which the caller builds first (BuildListView).
void RenderShopList(std::u16string_view Template);
// Renders the planning, or with Special the working lines of the current special menu (an empty page when it has no
// name).
void RenderMenu(std::u16string_view Template, bool Special);
