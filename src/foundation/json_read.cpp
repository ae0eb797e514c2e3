/*
 * Guards the JSON parser: one scan over the raw bytes checks size, nesting and counts, and only
 * text that passes is parsed. The scan does not judge syntax, so both steps are needed.
 */
#include "foundation/json_read.h"

#include <vector>

#include "foundation/text.h"

namespace {

std::u16string Figure(size_t N) {
    return Utf8ToText(std::to_string(N));
}

} // namespace

bool JsonWithinCaps(std::string_view S, const TJsonCaps &Caps, std::u16string &Why) {
    if (S.size() > Caps.Bytes) {
        Why = u"JSON te groot (meer dan " + Figure(Caps.Bytes) + u" bytes)";
        return false;
    }
    // Per open array or object the members after its first: every member but the first follows a comma, so commas and
    // openings together count every value that the parser would make.
    std::vector<size_t> Open;
    // The depth test comes before each push, so the stack never outgrows this room.
    Open.reserve(static_cast<size_t>(Caps.Depth) + 1);
    size_t Values = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        switch (S[I]) {
        case '"': {
            const size_t From = ++I;
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. Lengths are raw bytes: \n counts as 2.
            while (I < S.size() && S[I] != '"')
                I += S[I] == '\\' ? 2 : 1;
            if (I - From > Caps.StringBytes) {
                Why = u"JSON met een te lange tekst (meer dan " + Figure(Caps.StringBytes) + u" bytes)";
                return false;
            }
            break;
        }
        case '[':
        case '{':
            if (Open.size() >= static_cast<size_t>(Caps.Depth)) {
                Why = u"JSON te diep genest (meer dan " + Figure(static_cast<size_t>(Caps.Depth)) + u" niveaus)";
                return false;
            }
            Open.push_back(0);
            ++Values;
            break;
        case ']':
        case '}':
            // A stray or mismatched closing bracket is left for the parser to refuse.
            if (!Open.empty()) Open.pop_back();
            break;
        case ',':
            ++Values;
            // Commas are one fewer than members: with a cap of 3, [1,2,3] has two and passes, and
            // a third comma is refused.
            if (!Open.empty() && ++Open.back() >= Caps.Members) {
                Why = u"JSON met te veel onderdelen in één lijst (meer dan " + Figure(Caps.Members) + u")";
                return false;
            }
            break;
        default:
            continue;
        }
        if (Values > Caps.Values) {
            Why = u"JSON met te veel waarden (meer dan " + Figure(Caps.Values) + u")";
            return false;
        }
    }
    return true;
}

bool ReadJson(std::string_view Text, nlohmann::json &Out, std::u16string &Why, const TJsonCaps &Caps) {
    // Set before the check, so that a refusal leaves no earlier value in Out.
    Out = nlohmann::json(nlohmann::json::value_t::discarded);
    if (!JsonWithinCaps(Text, Caps, Why)) return false;
    // With exceptions off, bad JSON comes back as a discarded value instead of a throw.
    Out = nlohmann::json::parse(Text, nullptr, false);
    if (!Out.is_discarded()) return true;
    Why = u"geen geldige JSON";
    return false;
}
