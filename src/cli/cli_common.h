// What the commands of mandolo-cli share: messages, file arguments and the escaped line form of rx dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text.h"

using TArgs = std::vector<std::u16string>;

// Prints "mandolo-cli: Message" on standard error; returns the exit status 1.
int Fail(const std::u16string &Message);
// Fail with "usage: mandolo-cli " + Form.
int Usage(const char *Form);
// A line in UTF-8 with the code units 1, 2, 3, CR, LF and the backslash written \1 \2 \3 \r \n \\ and other
// control characters \xHH; Unescape reads it back (false for a malformed escape).
std::string Escape(TTextPtr Text);
bool Unescape(const std::string &S, std::u16string &Out);
// A whole decimal number between Min and Max.
bool ParseNumber(const std::u16string &S, int64_t Min, int64_t Max, int64_t &N);
