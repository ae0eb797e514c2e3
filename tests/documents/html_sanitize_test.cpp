/*
 * Checks which HTML in a recipe text survives AppendSanitizedHtml, by comparing exact output
 * strings. The tests go from markup that must come back unchanged, through tags, attributes and
 * addresses that must vanish, to tags left open or closed without an opening. Each case passes
 * through Clean, which starts with an empty output, so the cases do not affect each other.
 */
#include "documents/html_sanitize.h"

#include <gtest/gtest.h>

#include "test_text.h"

namespace {

std::string Clean(std::string_view Html) {
    std::u16string Out;
    AppendSanitizedHtml(Out, T(Html));
    return U8(Out);
}

TEST(HtmlSanitize, FormattingStays) {
    // Output equals input to the letter, so text that went through once does not change when it
    // goes through again. References stay as they were written, and an apostrophe in a picture's
    // path is allowed.
    const char *Kept[] = {
        "<p>Snijd de <b>ui</b> en <i>fruit</i> hem.</p>",
        "<ol start=\"2\"><li>Kook</li><li>Pureer</li></ol><ul><li>x</li></ul>",
        "<table border=\"1\" cellpadding=\"2\"><tr><td colspan=\"2\">a</td></tr></table>",
        "<h3>Saus</h3><br><hr><em>x</em><strong>y</strong><span style=\"color: red\">z</span>",
        "<img src=\"data:image/png;base64,AAAA\" width=\"200\"><img src=\"foto's/appeltaart.jpg\" alt=\"a\">",
        "<a href=\"http://x.nl/\">x</a> <a href=\"mailto:kok@x.nl\">kok</a>",
        "5 &lt; 6 &amp; 7 &gt; 3 # 4",
    };
    for (const char *Html : Kept)
        EXPECT_EQ(Clean(Html), Html);
}

TEST(HtmlSanitize, WhatCouldRunIsDropped) {
    // What is dropped differs by tag: script, style, iframe, object and form go with their
    // content, while button, svg, html and body lose only their tags. Attribute values are judged
    // after references and leading spaces are resolved, so "&#106;avascript:" is seen as
    // "javascript:". Kept values are written back in double quotes. A "<" that starts no complete
    // tag becomes "&lt;"; in the last case the open quote swallows the ">", so the whole tag turns
    // into text.
    const std::pair<const char *, const char *> Cases[] = {
        {"a<script>alert(1)</script>b", "ab"},
        {"a<SCRIPT src=x.js></SCRIPT >b", "ab"},
        {"a<script>never closed", "a"},
        {"<p onclick=\"x()\" ONMOUSEOVER='y()' align=center>t</p>", "<p align=\"center\">t</p>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"  https://x.nl/\">x</a>", "<a href=\"https://x.nl/\">x</a>"},
        {"<a href=\"&#106;avascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"recept.htm\">x</a>", "<a>x</a>"},
        {"<img src=\"data:text/html;base64,AAAA\">", "<img>"},
        {"<img src=x.png onerror=alert(1)>", "<img src=\"x.png\">"},
        // Pictures from other addresses would be fetched when the page opens: a reader could be tracked.
        {"<img src=\"https://x.nl/pixel.gif\"><img src=\"//x.nl/p.gif\"><img src=\"/etc/p.png\">", "<img><img><img>"},
        {"<img src=\"../../p.png\"><img src=\"a/../../p.png\"><img src=\"file:p.png\"><img src=\"p.png?x\">",
         "<img><img><img><img>"},
        // A name that could only be written back with references would read differently the second time.
        {"<img src=\"a<b>.png\"><img src='a\"b.png'>", "<img><img>"},
        {"<iframe src=\"http://x.nl\">in</iframe>na", "na"},
        {"<object data=x>o</object><embed src=x>e", "e"},
        {"<form action=\"http://x.nl\"><input name=a>f</form>g", "g"},
        {"<input value=x><button>knop</button>", "knop"},
        {"<style>body{}</style><link rel=stylesheet href=x><meta http-equiv=refresh content=0>s", "s"},
        {"<span style=\"background:url(http://x)\">s</span>", "<span>s</span>"},
        {"<svg><script>x</script></svg>s", "s"},
        {"<!-- <script>x</script> -->s<!DOCTYPE html>", "s"},
        {"<html><body><div title='a\"b'>d</div></body></html>", "<div title=\"a&quot;b\">d</div>"},
        {"a < b <3 <", "a &lt; b &lt;3 &lt;"},
        {"<b unclosed", "&lt;b unclosed"},
        {"<p title=\"no end>x", "&lt;p title=\"no end>x"},
    };
    for (const auto &[Html, Want] : Cases)
        EXPECT_EQ(Clean(Html), Want) << Html;
}

// The text is one part of a page: what it leaves open must not take in the page's parts after it.
TEST(HtmlSanitize, WhatIsLeftOpenEndsWithTheText) {
    // Missing end tags are added innermost first: after "zacht" come b, li and ol. There is one
    // "</li>" for two items, because a new li already ends the one before it. An end tag also
    // closes what is open inside its element, as "</table>" does for td and tr, while one that
    // matches nothing open is left out.
    const std::pair<const char *, const char *> Cases[] = {
        {"<ol><li>Kook<li>Pureer <b>zacht", "<ol><li>Kook<li>Pureer <b>zacht</b></li></ol>"},
        {"<p>Een<p>Twee", "<p>Een<p>Twee</p>"},
        {"<table><tr><td>a<td>b<tr><td>c</table>na", "<table><tr><td>a<td>b<tr><td>c</td></tr></table>na"},
        {"<div><b>vet</div>", "<div><b>vet</b></div>"},
        // End tags of what the text did not open would close the page around it.
        {"stap</div></body><div>", "stap<div></div>"},
        {"<i>a</b>b</i>", "<i>ab</i>"},
    };
    for (const auto &[Html, Want] : Cases)
        EXPECT_EQ(Clean(Html), Want) << Html;
}

} // namespace
