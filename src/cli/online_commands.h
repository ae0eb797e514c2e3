// The online commands of mandolo-cli: service params, messages, books web, books download, cloud and mail. They
// open the data folder like the kitchen commands and talk to the service the settings name (setting 40).
#pragma once

#include "cli/cli_common.h"

// Runs the command W[0] when it is one of these; Handled tells whether it was.
int OnlineCommand(const TArgs &W, bool &Handled);
