// Any bytes as RTF: reading stays within the limits, and a document that was read comes back unchanged when it is
// written and read again; what the writer makes is 7-bit text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "documents/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::u16string Text = RtfBytesToText(std::string_view(reinterpret_cast<const char *>(Data), Size));
    TRtfDocument Doc;
    if (!RtfRead(Text, Doc)) {
        if (!Doc.Paragraphs.empty()) std::abort(); // a refused text leaves nothing half read
        return 0;
    }
    const std::u16string Written = RtfWrite(Doc);
    for (const char16_t C : Written)
        if (C > 0x7F) std::abort();
    TRtfDocument Again;
    if (!RtfRead(Written, Again) || !(Again == Doc)) std::abort();
    if (RtfWrite(Again) != Written) std::abort();
    return 0;
}
