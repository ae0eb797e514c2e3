/*
 * Gives commands their error exit, a two-way line escape and a range-checked number reader. Usage
 * goes through Fail, so both write to standard error and yield 1. Escape and Unescape mirror each
 * other: ordinary characters gather in a run, which is converted when an escape or the end comes,
 * while escapes go straight to the output.
 */
#include "cli/cli_common.h"

#include <cstdio>
#include <cstdlib>

int Fail(const std::u16string &Message) {
    std::fprintf(stderr, "mandolo-cli: %s\n", TextToUtf8(Message).c_str());
    return 1;
}

int Usage(const char *Form) {
    return Fail(u"gebruik: mandolo-cli " + Utf8ToText(Form));
}

std::string Escape(TTextPtr Text) {
    std::u16string Plain;
    std::string Out;
    // Converts a run as a whole, since a character beyond U+FFFF is two code units that must reach
    // TextToUtf8 together.
    auto Flush = [&] {
        Out += TextToUtf8(Plain);
        Plain.clear();
    };
    for (TTextPtr P = Text; *P; ++P) {
        const char16_t C = *P;
        if (C >= 32 && C != u'\\') {
            Plain.push_back(C);
            continue;
        }
        Flush();
        switch (C) {
        case 1:
            Out += "\\1";
            break;
        case 2:
            Out += "\\2";
            break;
        case 3:
            Out += "\\3";
            break;
        case u'\r':
            Out += "\\r";
            break;
        case u'\n':
            Out += "\\n";
            break;
        case u'\\':
            Out += "\\\\";
            break;
        // A tab stays a plain tab, which Unescape passes through as ordinary text.
        case u'\t':
            Out += "\t";
            break;
        default: {
            char Buf[8];
            std::snprintf(Buf, sizeof Buf, "\\x%02X", static_cast<unsigned>(C));
            Out += Buf;
        }
        }
    }
    Flush();
    return Out;
}

bool Unescape(const std::string &S, std::u16string &Out) {
    std::string Plain;
    Out.clear();
    auto Flush = [&] {
        Out += Utf8ToText(Plain);
        Plain.clear();
    };
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] != '\\') {
            Plain.push_back(S[I]);
            continue;
        }
        Flush();
        if (++I >= S.size()) return false;
        switch (S[I]) {
        case '1':
            Out.push_back(1);
            break;
        case '2':
            Out.push_back(2);
            break;
        case '3':
            Out.push_back(3);
            break;
        case 'r':
            Out.push_back(u'\r');
            break;
        case 'n':
            Out.push_back(u'\n');
            break;
        case '\\':
            Out.push_back(u'\\');
            break;
        case 'x': {
            // Both digits must exist: in \x1F the x is at index 1, so index 3 must lie below size
            // 4.
            if (I + 2 >= S.size()) return false;
            const std::string Hex = S.substr(I + 1, 2);
            char *End;
            const long V = std::strtol(Hex.c_str(), &End, 16);
            if (*End) return false;
            Out.push_back(static_cast<char16_t>(V));
            I += 2;
            break;
        }
        default:
            return false;
        }
    }
    Flush();
    return true;
}

bool ParseNumber(const std::u16string &S, int64_t Min, int64_t Max, int64_t &N) {
    const std::string A = TextToUtf8(S);
    char *End = nullptr;
    N = std::strtoll(A.c_str(), &End, 10);
    // Empty text would otherwise pass as 0, and 12a is refused because End stops at the a. N is
    // overwritten even when the result is false.
    return !A.empty() && !*End && N >= Min && N <= Max;
}
