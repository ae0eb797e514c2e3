/*
 * Runs ParseCommandLine over a table of argument lists and compares the two folders and the
 * remaining words, which keep their order. A folder may follow = or, in the long form, stand as
 * the next argument.
 */
#include "foundation/command_line.h"

#include <gtest/gtest.h>

#include "foundation/last_error.h"

namespace {

struct ArgsCase {
    const char *name;
    std::vector<std::u16string> args;
    bool ok;
    std::u16string xpath, xdatapath;
    std::vector<std::u16string> words;
};
// A switch matches by its whole name in any case, so /XPathology stays an ordinary word. A switch
// with no folder after it, or an empty one, is an error.
const ArgsCase kArgsCases[] = {
    {"Nothing", {}, true, u"", u"", {}},
    {"WindowsForm", {u"/XPath=/opt/m", u"show", u"/XDataPath=/d"}, true, u"/opt/m", u"/d", {u"show"}},
    {"AnyCase", {u"/xpath=/a", u"/XDATAPATH=/b"}, true, u"/a", u"/b", {}},
    {"LongForms",
     {u"settings", u"--xpath", u"/a", u"--xdatapath=/b", u"show"},
     true,
     u"/a",
     u"/b",
     {u"settings", u"show"}},
    {"AfterCommandWords",
     {u"rx", u"dump", u"f.rx", u"--xdatapath", u"/d"},
     true,
     u"",
     u"/d",
     {u"rx", u"dump", u"f.rx"}},
    {"SimilarWordsStay", {u"/XPathology", u"--xpaths"}, true, u"", u"", {u"/XPathology", u"--xpaths"}},
    {"MissingFolder", {u"--xpath"}, false, u"", u"", {}},
    {"EmptyFolder", {u"/XDataPath="}, false, u"", u"", {}},
};

class CommandLineTable : public testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineTable, Parses) {
    const ArgsCase &C = GetParam();
    TCommandLine Line;
    ClearError();
    ASSERT_EQ(ParseCommandLine(C.args, Line), C.ok);
    if (!C.ok) {
        // A refusal needs some message; the contents of Line are not looked at.
        EXPECT_NE(LastError, u"");
        return;
    }
    EXPECT_EQ(Line.XPath, C.xpath);
    EXPECT_EQ(Line.XDataPath, C.xdatapath);
    EXPECT_EQ(Line.Words, C.words);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTable, testing::ValuesIn(kArgsCases),
                         [](const auto &I) { return std::string(I.param.name); });

} // namespace
