// mandolo-cli-all: every command of mandolo-cli; the front program mandolo-cli hands it what it does not answer
// itself.

#include "cli/cli_common.h"
#include "cli/kitchen_commands.h"
#include "cli/online_commands.h"
#include "cli/tool_commands.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/text.h"
#include "kitchen/import_run.h"
#include "pictures/picture_fit.h"

namespace {

// StartCommandLine has to run first: it refuses an empty word list, so W[0] exists below. The
// groups are then asked in turn, and the first that claims the command supplies the exit status.
int Run(int argc, char **argv) {
    if (const int Status = StartCommandLine(argc, argv)) return Status;
    SetPictureFit(FitDishPicture);
    const TArgs &W = ProgramArgs.Words;
    const std::u16string &Command = W[0];
    bool Handled = false;
    // Handled decides, not the status: an unclaimed command also comes back with 0.
    if (const int Status = ToolCommand(W, Handled); Handled) return Status;
    if (const int Status = OnlineCommand(W, Handled); Handled) return Status;
    const int Status = KitchenCommand(W, Handled);
    if (Handled) return Status;
    return Fail(u"onbekende opdracht: " + Command);
}

} // namespace

int main(int argc, char **argv) {
    return RunGuarded(Run, argc, argv);
}
