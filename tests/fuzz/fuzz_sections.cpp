// Any section file: every reader walks it without leaving its lines, and the walks end (a walk that does not end
// shows as a time-out).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/fields.h"
#include "records/rx_files.h"
#include "records/sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TRxP Rx;
    if (!RxLoadTextImage(Rx, Data, Size)) return 0;
    static const char16_t Keys[] = u"url\x01"
                                   u"name\x01"
                                   u"fu\x01"
                                   u"a";
    // Includes three deep read up to lines^3 lines: keep the files small enough for that to be quick.
    const int32_t Lines = RxCount(Rx, 0);
    if (Lines > 100) return 0;

    // Every line as a key line, a value and tags; every section named in the file, with includes.
    for (int32_t I = 0; I < Lines; ++I) {
        TTextPtr At = RxLineAt(Rx, I);
        std::u16string Value;
        KeyValueAt(Keys, At, Value);
        At = RxLineAt(Rx, I);
        ReadValue(At);
        for (TTextPtr P = RxLineAt(Rx, I); *P; ++P) {
            TTextPtr Tag = P;
            ParseTag(Keys, Tag);
        }
        TTextPtr Section;
        const std::u16string Name = FieldStr(RxLineAt(Rx, I), 0);
        if (!GotoSection(Rx, Section, Name)) continue;
        TIncludes Inc;
        while (NextDataLine(Rx, Section, &Inc)) {
        }
        std::u16string V;
        GetKeyValue(Rx, nullptr, u"name", V);
    }
    return 0;
}
