/*
 * Checks the helpers that turn text into HTML, recognise and open web addresses, pack bytes as
 * base64, tell picture formats apart, and load or save pages, plus the QR code maker. Most tests
 * call a function on literal input and compare its result, with U8 turning UTF-16 into UTF-8 so
 * that a failure prints readably. The base64 helpers are reused to unpack the built-in pictures,
 * whose first bytes then go through the format check. Failures show up as a false or empty result,
 * in several cases with LastError or a visible red heading in the page.
 */
#include "documents/html.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "documents/qr_code.h"
#include "foundation/last_error.h"
#include "foundation/user_interface.h"
#include "test_folder.h"
#include "test_text.h"

namespace {

// A pair counts as one break in either order, CR LF or LF CR, while two LFs are two breaks. Markup
// characters pass through unescaped here, unlike in AppendPlainText.
TEST(Html, TextToHtmlTurnsEveryKindOfBreakIntoOne) {
    EXPECT_EQ(U8(TextToHtml(u"a\r\nb\nc\rd\n\re<&>")), "a<br>\r\nb<br>\r\nc<br>\r\nd<br>\r\ne<&>");
    EXPECT_EQ(U8(TextToHtml(u"\n\n")), "<br>\r\n<br>\r\n");
}

TEST(Html, PlainTextIsEscapedWithTheSameBreaks) {
    std::u16string Out;
    AppendPlainText(Out, u"Bak <5 min> & \"keer\"\r\nom's");
    EXPECT_EQ(U8(Out), "Bak &lt;5 min&gt; &amp; &quot;keer&quot;<br>\r\nom&#39;s");
}

TEST(Html, IsUrl) {
    // The scheme may stand anywhere in the text and in any case, and nothing has to follow it.
    // Without the colon, mailto is an ordinary word.
    const std::pair<const char16_t *, bool> Cases[] = {
        {u"mailto:a", true},    {u"zie HTTPS://x.nl/recept", true},
        {u"http://", true},     {u"www.mandolo.nl", false},
        {u"", false},           {u"mailto", false},
        {u"ftp://x.nl", false},
    };
    for (const auto &[Text, Want] : Cases)
        EXPECT_EQ(IsUrl(Text), Want) << U8(std::u16string_view(Text));
}

TEST(Html, OpenUrlOpensOnlyAddresses) {
    // Static storage lets the lambda, which captures nothing, write to it.
    static std::u16string Opened;
    const TShellOpenHook Old = SetShellOpenHook([](std::u16string_view Target) {
        Opened = Target;
        return true;
    });
    EXPECT_FALSE(OpenUrl(u"recept.htm"));
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(OpenUrl(u"https://x.nl/"));
    EXPECT_EQ(U8(Opened), "https://x.nl/");
    // Emptied first, so that a leftover address cannot hide whether the empty search opened
    // something.
    Opened.clear();
    WebSearch(u"");
    EXPECT_TRUE(Opened.empty());
    WebSearch(u"crème brûlée");
    EXPECT_EQ(U8(Opened), "https://www.google.com/search?q=cr%C3%A8me%20br%C3%BBl%C3%A9e");
    // Later tests must not reach this lambda, so the previous hook goes back before the last
    // check.
    SetShellOpenHook(Old);
    EXPECT_FALSE(OpenUrl(u"https://x.nl/")); // no desktop: nothing opens
}

TEST(Html, WebSearchTakesTheFirst80Characters) {
    const std::u16string Long(100, u'a');
    EXPECT_EQ(WebSearchAddress(Long), u"https://www.google.com/search?q=" + std::u16string(80, u'a'));
    // The menu shows the first 16 of the 27 characters, followed by three dots.
    EXPECT_EQ(U8(WebSearchMenuText(u"gehaktballen in tomatensaus")), "Zoeken bij google naar: gehaktballen in ...");
}

TEST(Html, Base64LinesOf76AndBack) {
    std::string Bytes;
    for (int I = 0; I < 200; ++I)
        Bytes.push_back(static_cast<char>(I * 7));
    // The lengths sit around the padding and line limits: 57 bytes make 19 groups of 4, exactly
    // one line of 76, while 58 bytes need a twentieth group on a second line.
    for (size_t Len : {0, 1, 2, 3, 56, 57, 58, 200}) {
        const std::u16string Text = StreamToBase64(Bytes.data(), Len);
        size_t Start = 0, End;
        while ((End = Text.find(u"\r\n", Start)) != std::u16string::npos) {
            EXPECT_EQ(End - Start, 76u);
            Start = End + 2;
        }
        // What follows the last break may be shorter or even empty, so only its upper limit is
        // checked.
        EXPECT_LE(Text.size() - Start, 76u);
        std::string Back;
        Base64ToStream(Text, Back);
        EXPECT_EQ(Back, Bytes.substr(0, Len)) << Len;
    }
    EXPECT_EQ(U8(StreamToBase64("Mandolo", 7)), "TWFuZG9sbw==");
}

TEST(Html, PictureFormatBySignature) {
    // Signatures with a zero byte inside carry an explicit length, because a string built from a
    // bare literal ends at the first zero.
    const std::pair<std::string, TPictureFormat> Cases[] = {
        {"GIF89a", TPictureFormat::Gif},
        {"BM\x36\x00", TPictureFormat::Bitmap},
        {std::string("\x00\x00\x01\x00", 4), TPictureFormat::Icon},
        {"\xFF\xD8\xFF\xE0", TPictureFormat::Jpeg},
        {"\x89PNG\r\n", TPictureFormat::Png},
        {std::string("II*\x00", 4), TPictureFormat::Tiff},
        {std::string("MM\x00*", 4), TPictureFormat::Tiff},
        {"\xD7\xCD\xC6\x9A", TPictureFormat::Metafile},
        {std::string("\x01\x00\x00\x00", 4), TPictureFormat::Metafile},
    };
    for (const auto &[Bytes, Want] : Cases)
        EXPECT_EQ(PictureFormatOf(Bytes.data(), Bytes.size()), Want) << Bytes;
    // Near misses: an icon header with 2 in its third byte, half a bitmap mark, and no bytes at
    // all, which must not be read past their end.
    for (const std::string &Bytes : {std::string("\x00\x00\x02\x00", 4), std::string("B"), std::string()}) {
        ClearError();
        EXPECT_EQ(PictureFormatOf(Bytes.data(), Bytes.size()), TPictureFormat::None);
        EXPECT_EQ(U8(LastError), "Unrecognized picture stream");
    }
}

TEST(Html, BuiltInTemplatesAndPictures) {
    std::u16string S;
    for (const char16_t *Name :
         {u"dish_viewer", u"dish_browser", u"menu_browser", u"slist_viewer", u"slist_browser", u"slist_cloud"}) {
        EXPECT_TRUE(LoadTemplateResource(S, Name)) << U8(std::u16string_view(Name));
        EXPECT_NE(S.find(u"</html>"), std::u16string::npos);
    }
    EXPECT_TRUE(LoadTemplateResource(S, u"DISH_VIEWER"));
    // A failed load still fills S, replacing the earlier template with a heading that names the
    // missing one.
    EXPECT_FALSE(LoadTemplateResource(S, u"dish_printer"));
    EXPECT_EQ(U8(S), "<h4 style=\"text-align: center; color: red\">missing rsc dish_printer</h4>");
    for (const char16_t *Name : {u"LOGO", u"star0", u"STAR1", u"STAR2", u"STAR3", u"STAR4", u"STAR5"}) {
        std::string Png;
        Base64ToStream(ResourceToBase64(Name, TResourceType::Image), Png);
        EXPECT_EQ(PictureFormatOf(Png.data(), Png.size()), TPictureFormat::Png) << U8(std::u16string_view(Name));
    }
    EXPECT_TRUE(ResourceToBase64(u"STAR6", TResourceType::Image).empty());
    // The type is part of the lookup: the same name under another type finds nothing.
    EXPECT_TRUE(ResourceToBase64(u"LOGO", TResourceType::String).empty());
}

class HtmlFiles : public TestFolder {};

TEST_F(HtmlFiles, TemplateFilesAreUtf8WithOrWithoutMark) {
    Write("a.htm", "\xEF\xBB\xBF<p>Crème</p>");
    Write("b.htm", "<p>Crème</p>");
    std::u16string S;
    EXPECT_TRUE(LoadTemplateFile(S, Path("a.htm")));
    EXPECT_EQ(U8(S), "<p>Crème</p>");
    EXPECT_TRUE(LoadTemplateFile(S, Path("b.htm")));
    EXPECT_EQ(U8(S), "<p>Crème</p>");
    // S still holds the page from b.htm here, and the failure must overwrite it.
    EXPECT_FALSE(LoadTemplateFile(S, Path("c.htm")));
    EXPECT_EQ(U8(S), "<h4 style=\"text-align: center; color: red\">missing " + Path8("c.htm") + "</h4>");
}

TEST_F(HtmlFiles, SaveHtmlWritesAMarkAndCrLfLines) {
    // A lone LF, a CR LF and a lone CR each become one CR LF, and a final CR LF is added after the
    // last line.
    EXPECT_TRUE(SaveHtml(u"<p>\nCrème\r\nbrûlée\r</p>", Path("p.htm")));
    EXPECT_EQ(Read("p.htm"), "\xEF\xBB\xBF<p>\r\nCrème\r\nbrûlée\r\n</p>\r\n");
    EXPECT_FALSE(SaveHtml(u"x", Path("geen/map/p.htm")));
    EXPECT_EQ(U8(LastError), "HTML save error");
}

} // namespace

// A phone address as a QR code: a version that holds it, the three finder squares in their corners, a timing line
// between them; nothing for an empty text.
TEST(QrCode, AnAddressGetsACodeAPhoneFinds) {
    const TQrCode Code = MakeQrCode("http://192.168.1.20:8478/cloud/0123456789abcdef/sldata.htm");
    // These are ASSERTs because the loops below index modules by Size and make no sense for a code
    // that is too small.
    ASSERT_GE(Code.Size, 25);
    ASSERT_EQ((Code.Size - 17) % 4, 0); // 21 + 4 per version
    const int N = Code.Size;
    for (const auto &[X0, Y0] : {std::pair{0, 0}, std::pair{N - 7, 0}, std::pair{0, N - 7}})
        for (int Y = 0; Y < 7; ++Y)
            for (int X = 0; X < 7; ++X) {
                // Distance in square rings from the middle of the 7 by 7 pattern: rings 0 and 1
                // form the dark core, ring 2 is light, ring 3 is the dark border. Module (1,1)
                // gives max(2,2) = 2, so it is light.
                const int Ring = std::max(std::abs(X - 3), std::abs(Y - 3));
                EXPECT_EQ(Code.At(X0 + X, Y0 + Y), Ring != 2) << X0 << "," << Y0 << ": " << X << "," << Y;
            }
    // Row 6 between the two upper finders and their light margins, dark at even columns; at size
    // 25 that is columns 8 to 16.
    for (int X = 8; X < N - 8; ++X)
        EXPECT_EQ(Code.At(X, 6), X % 2 == 0);
    EXPECT_EQ(MakeQrCode("").Size, 0);
}
