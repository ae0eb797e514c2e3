/*
 * Splits program arguments into two folder overrides and the remaining words, in one pass from
 * left to right. Each argument is tried against a small table that ties a parameter name to the
 * TCommandLine field it fills, and whatever matches nothing lands in Words. A folder given twice
 * keeps the last value. After a failure the result holds only what was read up to that point.
 */
#include "foundation/command_line.h"

#include "foundation/last_error.h"
#include "foundation/text_compare.h"

// True when Arg starts with Prefix without regard to case.
static bool StartsNoCase(const std::u16string &Arg, std::u16string_view Prefix) {
    if (Arg.size() < Prefix.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I)
        if (UpCase(Arg[I]) != UpCase(Prefix[I])) return false;
    return true;
}

bool ParseCommandLine(const std::vector<std::u16string> &Args, TCommandLine &Line) {
    // Args must not be Line.Words itself, as this empties it before the loop reads it.
    Line = {};
    struct TParam {
        std::u16string_view Name; // without "/" or "--"
        std::u16string TCommandLine::*Value;
    };
    static const TParam Params[] = {
        {u"xpath", &TCommandLine::XPath},
        {u"xdatapath", &TCommandLine::XDataPath},
    };
    for (size_t I = 0; I < Args.size(); ++I) {
        const std::u16string &Arg = Args[I];
        bool Taken = false;
        for (const TParam &P : Params) {
            for (std::u16string_view Lead : {std::u16string_view(u"/"), std::u16string_view(u"--")}) {
                std::u16string Key = std::u16string(Lead) + std::u16string(P.Name);
                if (!StartsNoCase(Arg, Key)) continue;
                if (Arg.size() > Key.size() && Arg[Key.size()] == u'=') {
                    Line.*P.Value = Arg.substr(Key.size() + 1);
                } else if (Arg.size() == Key.size() && Lead == u"--") {
                    if (I + 1 >= Args.size()) {
                        SetError(LastErrorCode, u"geen map na " + Arg);
                        return false;
                    }
                    Line.*P.Value = Args[++I];
                } else {
                    // Only the start matched: "/xpaths=a" or a bare "/xpath" ends up in Words.
                    continue;
                }
                if ((Line.*P.Value).empty()) {
                    SetError(LastErrorCode, u"geen map na " + Key);
                    return false;
                }
                Taken = true;
                break;
            }
            if (Taken) break;
        }
        if (!Taken) Line.Words.push_back(Arg);
    }
    return true;
}
