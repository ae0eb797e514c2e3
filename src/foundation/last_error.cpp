#include "foundation/last_error.h"

std::u16string LastError;
int32_t LastErrorCode = ecNone;

void ClearError() {
    LastErrorCode = ecNone;
    LastError.clear();
}

void SetError(int32_t Code, std::u16string_view Text) {
    LastErrorCode = Code;
    LastError.assign(Text);
}
