// JSON from outside (other programs' exports, web pages, the service's answers, the phones' ticks) read within caps.
// A parsed value costs tens of bytes however small its text: 48 KB of "[" nested sixteen million deep, or ten million
// "[]", would take more than a gigabyte. The text is measured first, in one pass that allocates nothing, and refused
// with the cap it passes; only then is it parsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct TJsonCaps {
    int Depth = 64;                 // arrays and objects inside each other
    size_t Members = 10000;         // members of one array or object
    size_t Values = 250000;         // arrays, objects and members in all
    size_t StringBytes = 48u << 20; // one string (a photo in Base64 is the longest an export holds)
    size_t Bytes = 48u << 20;       // the whole text
};

// Whether Text stays within Caps (strings skipped, so that brackets inside them do not count); Why (Dutch, for the
// person) names the first cap it passes. Text that is no JSON at all may pass: the parser judges that.
bool JsonWithinCaps(std::string_view Text, const TJsonCaps &Caps, std::u16string &Why);
// Text parsed into Out when it stays within Caps and is JSON; false with Why otherwise (Out then discarded).
bool ReadJson(std::string_view Text, nlohmann::json &Out, std::u16string &Why, const TJsonCaps &Caps = {});
