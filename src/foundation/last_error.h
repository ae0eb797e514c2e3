// Error reporting of the core: a Boolean result plus the reason in two globals, one pair per thread (a load reads
// files on a helper thread).
// A function that can fail returns false and leaves its reason here; the caller shows it or adds its own words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Codes that callers test for; every other failure leaves the code as it was and sets only the text.
enum : int32_t {
    ecNone = 0,
    ecFileNotFound = 1,
    ecCannotOpen = 3,
    ecCannotCreateFolder = 5,
    ecMissingKey = 6,
};

extern thread_local std::u16string LastError;
extern thread_local int32_t LastErrorCode;

// Sets the code to 0 and the text to empty.
void ClearError();
// Sets both the code and the text.
void SetError(int32_t Code, std::u16string_view Text);
// Adds LastError as a line of Errors, for operations that try every part and report all that failed.
void CollectError(std::u16string &Errors);
// False with the collected Errors in LastError, true when there are none.
bool ReportErrors(const std::u16string &Errors);
// What the system's error number Errno means, in Dutch ("bestand of map bestaat niet"); the number for a rare one.
std::u16string SystemErrorText(int Errno);
