// mandolo-cli: Mandolo's data tools on the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/command_line.h"
#include "foundation/last_error.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace {

const char kHelp[] = "Usage: mandolo-cli [--xpath DIR] [--xdatapath DIR] COMMAND ...\n"
                     "\n"
                     "Commands:\n"
                     "  --help              show this text\n"
                     "  --version           show the program version\n"
                     "\n"
                     "Folder parameters (anywhere on the line, also as /XPath=DIR and /XDataPath=DIR):\n"
                     "  --xpath DIR         use DIR as the program folder\n"
                     "  --xdatapath DIR     use DIR as the data folder\n";

int Fail(const std::u16string &Message) {
    std::fprintf(stderr, "mandolo-cli: %s\n", TextToUtf8(Message).c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::u16string> Args;
    for (int I = 1; I < argc; ++I)
        Args.push_back(Utf8ToText(argv[I]));
    TCommandLine Line;
    if (!ParseCommandLine(Args, Line)) return Fail(LastError);
    if (Line.Words.empty()) return Fail(u"no command given; try --help");
    const std::u16string &Command = Line.Words[0];
    if (Command == u"--help" || Command == u"-h" || Command == u"help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (Command == u"--version" || Command == u"version") {
        std::printf("Mandolo %s\n", TextToUtf8(VersionStr()).c_str());
        return 0;
    }
    return Fail(u"unknown command: " + Command);
}
