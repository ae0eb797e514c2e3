// The kitchen commands of mandolo-cli: books, dishes, plan, needs, shoplist and render. Each one works on the data folder
// of the program, loads everything with LoadAllData and saves with SaveAllData when it changed something.
#pragma once

#include "cli/cli_common.h"

// Runs the command W[0] when it is one of these; Handled tells whether it was.
int KitchenCommand(const TArgs &W, bool &Handled);
