#include "foundation/last_error.h"

thread_local std::u16string LastError;
thread_local int32_t LastErrorCode = ecNone;

void ClearError() {
    LastErrorCode = ecNone;
    LastError.clear();
}

void SetError(int32_t Code, std::u16string_view Text) {
    LastErrorCode = Code;
    LastError.assign(Text);
}

void CollectError(std::u16string &Errors) {
    if (!Errors.empty()) Errors.push_back(u'\n');
    Errors += LastError;
}

bool ReportErrors(const std::u16string &Errors) {
    if (Errors.empty()) return true;
    LastError = Errors;
    return false;
}
