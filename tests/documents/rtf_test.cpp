/*
 * Checks the RTF reader and writer against each other and the reader against hand-written input.
 * RtfWrite turns a document of paragraphs and formatted runs into text, RtfRead turns such text
 * back, and RtfPlainText flattens the result for comparison. File bytes go through RtfBytesToText
 * before they can be read. A refused read returns false and leaves its message in LastError. The
 * last two tests cover the limits on nesting depth and on the number of runs and paragraphs.
 */
#include "documents/rtf.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/last_error.h"

namespace {

// Leaves every format at its default, so a test sets just the ones it is about.
TRtfRun TextRun(std::u16string Text) {
    TRtfRun R;
    R.Text = std::move(Text);
    return R;
}

TEST(Rtf, EveryFormatComesBackUnchanged) {
    TRtfDocument Doc;
    TRtfParagraph Title;
    Title.Align = raCenter;
    // Braces and the backslash are RTF syntax, so they survive only if the writer escapes them.
    TRtfRun T = TextRun(u"Soep {van} de dag\\");
    T.Bold = true;
    T.HalfPoints = 32;
    T.Font = u"DejaVu Serif";
    Title.Runs = {T};
    TRtfParagraph Body;
    Body.Align = raJustify;
    TRtfRun I = TextRun(u"cursief");
    I.Italic = true;
    TRtfRun U = TextRun(u" onderstreept");
    U.Underline = true;
    U.Color = 0xCC0000;
    TRtfRun H = TextRun(u" geel\tgemarkeerd");
    H.Back = 0xFFFF00;
    H.Color = 0x000080;
    // The emoji takes two UTF-16 units, so both halves must come through the escapes and join up
    // again.
    TRtfRun Plain = TextRun(u" crème brûlée € \u2028tweede regel 😀");
    Body.Runs = {I, U, H, Plain};
    TRtfParagraph Bullet;
    Bullet.Bullet = true;
    Bullet.Align = raRight;
    Bullet.Runs = {TextRun(u" 2 uien")};
    // Empty paragraphs in the middle and at the very end must be kept, which an equal paragraph
    // count alone depends on.
    Doc.Paragraphs = {Title, TRtfParagraph(), Body, Bullet, TRtfParagraph()};

    const std::u16string Text = RtfWrite(Doc);
    // Everything outside ASCII has to be written as an escape.
    for (const char16_t C : Text)
        ASSERT_LT(C, 0x80);
    TRtfDocument Back;
    ASSERT_TRUE(RtfRead(Text, Back));
    EXPECT_EQ(Back, Doc);
    // Writing the copy again must give the same text, so a save after a load changes nothing.
    EXPECT_EQ(RtfWrite(Back), Text);

    TRtfDocument Empty;
    // No paragraphs at all must stay distinct from one empty paragraph.
    ASSERT_TRUE(RtfRead(RtfWrite(TRtfDocument()), Empty));
    EXPECT_TRUE(Empty.Paragraphs.empty());
}

// Written the way a word processor writes RTF: font and colour tables, a generator, \pard per paragraph, old-style
// bullets, \'hh in code page 1252 and \u with its replacement.
TEST(Rtf, WordProcessorFileReadToItsTextAndFormats) {
    const std::string File =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \r\n"
        "\\pard\\qc\\b\\f0\\fs28 Pannenkoeken\\b0\\par\r\n"
        "\\pard\\sa200\\sl276\\slmult1\\fs22 Meng \\i bloem\\i0  en \\ul melk\\ulnone , \\cf1 roer\\cf0  "
        "\\highlight2 goed\\highlight0 .\\par\r\n"
        "{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 \\f1 "
        "Eieren\\par\r\n"
        "\\pard caf\\'e9 \\'80 5\\u8211?6\\line {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}}"
        "{\\pict\\pngblip 89504e47}\\par\r\n}\r\n";
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(RtfBytesToText(File), Doc));
    EXPECT_EQ(RtfPlainText(Doc), u"Pannenkoeken\nMeng bloem en melk, roer goed.\nEieren\ncafé € 5–6\nsite");
    ASSERT_EQ(Doc.Paragraphs.size(), 4u);
    const TRtfParagraph &Title = Doc.Paragraphs[0];
    EXPECT_EQ(Title.Align, raCenter);
    ASSERT_EQ(Title.Runs.size(), 1u);
    EXPECT_TRUE(Title.Runs[0].Bold);
    EXPECT_EQ(Title.Runs[0].HalfPoints, 28);
    EXPECT_EQ(Title.Runs[0].Font, u""); // the document's default font
    const TRtfParagraph &Body = Doc.Paragraphs[1];
    // \pard has undone the centring of the title.
    EXPECT_EQ(Body.Align, raLeft);
    // The runs are "Meng ", "bloem", " en ", "melk", ", ", "roer", " ", "goed" and ".". One space
    // after a control word belongs to that word, and just a second one is text, as after \cf0.
    ASSERT_EQ(Body.Runs.size(), 9u);
    EXPECT_TRUE(Body.Runs[1].Italic);
    EXPECT_TRUE(Body.Runs[3].Underline);
    EXPECT_EQ(Body.Runs[5].Color, 0xFF0000u);
    EXPECT_EQ(Body.Runs[7].Back, 0xFFFF00u);
    // Colour index 0 means no colour of its own, not the first entry of the table, which is index
    // 1.
    EXPECT_EQ(Body.Runs[8].Back, kRtfNoColor);
    EXPECT_TRUE(Doc.Paragraphs[2].Bullet);
    EXPECT_EQ(Doc.Paragraphs[2].Runs[0].Font, u"Times New Roman");
    // The \pard before it ends the bullet as well.
    EXPECT_FALSE(Doc.Paragraphs[3].Bullet);
}

struct ReadCase {
    const char *name;
    std::u16string_view text;
    bool ok;
    std::u16string_view plain; // the text read, or the error
};
const ReadCase kReadCases[] = {
    {"NotRtf", u"Gewoon 250 g bloem", false, u"Geen RTF-tekst"},
    {"LeadingSpacesAllowed", u"  {\\rtf1 Hallo}", true, u"Hallo"},
    {"MissingCloseForgiven", u"{\\rtf1 Hallo\\par Wereld", true, u"Hallo\nWereld"},
    {"TextAfterTheEndIgnored", u"{\\rtf1 A}B", true, u"A"},
    {"EscapedBraces", u"{\\rtf1 \\{a\\}\\\\}", true, u"{a}\\"},
    {"UnicodeSkipCount", u"{\\rtf1\\uc2 \\u233\\'e9\\'e9 x}", true, u"é x"},
    {"StarredUnknownSkipped", u"{\\rtf1 a{\\*\\mystery b}c}", true, u"ac"},
    {"UnknownWordKeepsText", u"{\\rtf1 a{\\mystery b}c}", true, u"abc"},
    {"BinarySkipped", u"{\\rtf1 a\\bin3 {}}b}", true, u"ab"},
    {"ControlCharactersDropped", u"{\\rtf1 a\\u1?\\u10?b}", true, u"ab"},
    {"HugeNumbersClamped", u"{\\rtf1\\fs99999999999999 a\\cf-5 b}", true, u"ab"},
};

class RtfReadCases : public testing::TestWithParam<ReadCase> {};

TEST_P(RtfReadCases, ReadsOrRefuses) {
    const ReadCase &C = GetParam();
    TRtfDocument Doc;
    ASSERT_EQ(RtfRead(C.text, Doc), C.ok);
    // The ASSERT above has settled which outcome applies, so LastError is read just for a refusal.
    EXPECT_EQ(C.ok ? RtfPlainText(Doc) : LastError, C.plain);
}

// The row names become test names, which may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfReadCases, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase> &I) { return I.param.name; });

TEST(Rtf, NestingBeyondTheLimitIsRefused) {
    const auto Nested = [](int32_t Depth) {
        // The outer group counts too: Depth inner groups nest Depth + 1 deep, so kRtfMaxDepth - 1
        // is the deepest accepted text.
        return u"{\\rtf1" + std::u16string(Depth, u'{') + u"x" + std::u16string(Depth, u'}') + u"}";
    };
    TRtfDocument Doc;
    EXPECT_TRUE(RtfRead(Nested(kRtfMaxDepth - 1), Doc));
    EXPECT_EQ(RtfPlainText(Doc), u"x");
    EXPECT_FALSE(RtfRead(Nested(kRtfMaxDepth), Doc));
    EXPECT_EQ(LastError, u"RTF te diep genest");
    // Doc held the x of the successful read, and a refusal must not leave it there.
    EXPECT_TRUE(Doc.Paragraphs.empty());
}

// A format change before every character and a paragraph for every few: runs and paragraphs stop growing at their
// bound while every character is kept, and each run shares its font's name.
TEST(Rtf, RunsAndParagraphsGrowNoFasterThanTheText) {
    std::u16string Text = u"{\\rtf1{\\fonttbl{\\f1 " + std::u16string(250, u'F') + u";}}\\f1 ";
    std::u16string Letters;
    for (int I = 0; I < 150000; ++I) {
        // Bold flips at each letter, so an unbounded reader would make 150000 runs, and the \par
        // after each third letter 50000 paragraphs.
        Text += I % 2 ? u"\\b0 a" : u"\\b b";
        Letters += I % 2 ? u'a' : u'b';
        if (I % 3 == 2) {
            Text += u"\\par ";
            Letters += u'\n';
        }
    }
    Text += u"}";
    TRtfDocument Doc;
    ASSERT_TRUE(RtfRead(Text, Doc));
    const size_t Bound = kRtfBaseParts + Text.size() / kRtfCharsPerPart;
    size_t Runs = 0;
    for (const TRtfParagraph &P : Doc.Paragraphs)
        Runs += P.Runs.size();
    // Runs and paragraphs share one bound that grows with the length of the text; the check allows
    // one part over it.
    EXPECT_LE(Runs + Doc.Paragraphs.size(), Bound + 1);
    std::u16string Plain = RtfPlainText(Doc);
    // The input ends with \par, and whether that yields a final newline is not at issue, so both
    // sides lose their trailing ones. Newlines inside the text are still compared.
    while (!Plain.empty() && Plain.back() == u'\n')
        Plain.pop_back();
    while (!Letters.empty() && Letters.back() == u'\n')
        Letters.pop_back();
    const auto Differ = std::mismatch(Plain.begin(), Plain.end(), Letters.begin(), Letters.end());
    // Passes also when Plain is merely the start of Letters, which is why the sizes are compared
    // next.
    EXPECT_EQ(Differ.first - Plain.begin(), static_cast<ptrdiff_t>(Plain.size())); // where they differ, if they do
    EXPECT_EQ(Plain.size(), Letters.size());
    EXPECT_EQ(std::u16string_view(Doc.Paragraphs[0].Runs[0].Font), std::u16string(250, u'F'));
}

} // namespace
