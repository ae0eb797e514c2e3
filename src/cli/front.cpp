// mandolo-cli: the commands that need no kitchen (the help, lh5, crc32, rx, settings) are answered here; every other
// command is handed to mandolo-cli-all, the program of all commands. Loading the libraries of recipes, pictures and
// the network takes most of a start, and this program links none of them, so that the data tools start at once.
#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cli/tool_commands.h"
#include "foundation/command_line.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/text.h"

namespace {

// The program of all commands: beside this one (a build, a portable folder), or where an installation keeps
// programs that are not run by hand (bin/../libexec/mandolo/). Only these two places: never one from the PATH.
std::u16string AllCommands() {
    const std::u16string Beside = ExecutableFolder + u"mandolo-cli-all";
    if (FileExists(Beside)) return Beside;
    return ExecutableFolder + u"../libexec/mandolo/mandolo-cli-all";
}

int Run(int argc, char **argv) {
    if (const int Status = StartCommandLine(argc, argv)) return Status;
    bool Handled = false;
    if (const int Status = ToolCommand(ProgramArgs.Words, Handled); Handled) return Status;
    const std::string All = TextToUtf8(AllCommands());
    execv(All.c_str(), argv);
    return Fail(u"kan " + Utf8ToText(All) + u" niet starten: " + SystemErrorText(errno));
}

} // namespace

int main(int argc, char **argv) {
    return RunGuarded(Run, argc, argv);
}
