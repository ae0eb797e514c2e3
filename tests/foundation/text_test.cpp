#include "foundation/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8RoundTrip) {
    const std::string S = "Crème brûlée € 𝄞";
    const std::u16string U = Utf8ToText(S);
    EXPECT_EQ(U, u"Crème brûlée € 𝄞");
    EXPECT_EQ(TextToUtf8(U), S);
}

TEST(Text, InvalidInputBecomesReplacement) {
    EXPECT_EQ(Utf8ToText("a\xff"
                         "b"),
              u"a\ufffdb");
    EXPECT_EQ(Utf8ToText("a\xc3"), u"a\ufffd");           // truncated
    EXPECT_EQ(Utf8ToText("\xc0\xaf"), u"\ufffd");         // overlong
    EXPECT_EQ(Utf8ToText("\xed\xa0\x80"), u"\ufffd");     // surrogate
    EXPECT_EQ(TextToUtf8(u"x\xd800y"), "x\xef\xbf\xbdy"); // lone surrogate
}

TEST(Text, PositionsAndCopies) {
    const char16_t S[] = u"abc";
    TTextPtr P = S;
    EXPECT_EQ(TextLen(P), 3u);
    EXPECT_EQ(TextStr(P + 1), u"bc");
    EXPECT_EQ(TextStr(P, 2), u"ab");
    EXPECT_EQ((P + 2) - P, 2);
    EXPECT_EQ(TextLen(nullptr), 0u);
    EXPECT_EQ(TextStr(nullptr), u"");
    EXPECT_EQ(Latin1ToText("\xe9"), u"é");
}

// A file's bytes: UTF-8 when they read as such, else the 8-bit text of older programs.
TEST(Text, FileBytesReadAsUtf8OrCodePage1252) {
    struct TCase {
        std::string Bytes;
        std::u16string Text;
    };
    // clang-format off
    const TCase Cases[] = {
        {"Cr\xc3\xa8me",                  u"Crème"},     // UTF-8
        {"\xef\xbb\xbf" "Cr\xc3\xa8me",    u"Crème"},     // with its mark
        {"Cr\xe8me \x80 \x96",            u"Crème € –"}, // 8-bit: 0x80 - 0x9F are printable
        {"\x81",                          u"\x81"},      // an unused byte reads as itself
        {"a \xef\xbf\xbd b",              u"a \ufffd b"}, // a replacement the file holds itself stays
        {"",                              u""},
    };
    // clang-format on
    for (const TCase &C : Cases)
        EXPECT_EQ(FileBytesToText(C.Bytes), C.Text) << C.Bytes;
}

} // namespace
